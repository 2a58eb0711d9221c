#pragma once

// Keeps chosen properties of a window's controls in one section of the settings store.
// Each property is the value "<objectName>_<Property>":
//   Checked   (check box, radio button, checkable QAction)  integer 0 or 1
//   ItemIndex (QComboBox)                                    integer
//   Value     (spin box)                                     integer
//   Color     (a widget with a QColor "color" property)      standard name (clWhite) or
//                                                            number, red in the lowest byte
//   Text      (QLineEdit or any widget with a "text")        string
// Controls are found by objectName under the root widget (QActions too).
//
// Restoring sets each property as code would, with these side effects:
// - check boxes and radio buttons: setChecked, so `toggled` handlers run when the state
//   changes (a radio that becomes selected emits toggled(true)); handlers that must also run
//   on restore connect to `toggled`, not `clicked`.
// - QAction: setChecked emits `toggled` but never `triggered`; menu-item handlers connect to
//   `triggered` and so run only when the user picks the item. Signals are not blocked, so
//   exclusive QActionGroups stay consistent.
// - combo boxes and spin boxes: signals are blocked while the value is set; nothing runs.
// A missing value, or one that does not convert to the property's kind (text where an
// integer belongs, an unknown colour name, an item index outside the list), leaves the
// control as it is.

#include <QColor>
#include <QMargins>
#include <QRect>
#include <QString>

#include <span>

class QWidget;
class SettingsStore;

struct TStoredProperty
{
    const char *Control;
    const char *Property;
};

// The main window's section "Main", restored in this order.
inline constexpr TStoredProperty MainStoredProperties[] = {
    {"OPT_CheckBox_FilterArchives", "Checked"},
    {"OPT_CheckBox_FilterAudio", "Checked"},
    {"OPT_CheckBox_FilterCustom", "Checked"},
    {"OPT_CheckBox_FilterDocuments", "Checked"},
    {"OPT_CheckBox_FilterImages", "Checked"},
    {"OPT_CheckBox_FilterVideo", "Checked"},
    {"OPT_CheckBox_FollowFolderLinks", "Checked"},
    {"OPT_CheckBox_IgnoreCustomDirs", "Checked"},
    {"OPT_CheckBox_IgnoreLarger", "Checked"},
    {"OPT_CheckBox_IgnoreSmaller", "Checked"},
    {"OPT_CheckBox_IgnoreSysDirs", "Checked"},
    {"OPT_CheckBox_ProtectDirs", "Checked"},
    {"OPT_CheckBox_Results_Preview", "Checked"},
    {"OPT_ComboBox_IgnoreLarger", "ItemIndex"},
    {"OPT_ComboBox_OgnoreSmaller", "ItemIndex"}, // spelled "Ognore" in the file format
    {"OPT_MenuItem_SmartSelectionOptions_KeepFirst", "Checked"},
    {"OPT_MenuItem_SmartSelectionOptions_KeepLast", "Checked"},
    {"OPT_MenuItem_SmartSelectionOptions_KeepNewest", "Checked"},
    {"OPT_MenuItem_SmartSelectionOptions_KeepOldest", "Checked"},
    {"OPT_MenuItem_SmartSelectionOptions_KeepwithlongestFilename", "Checked"},
    {"OPT_MenuItem_SmartSelectionOptions_KeepwithlongestPath", "Checked"},
    {"OPT_MenuItem_SmartSelectionOptions_KeepwithshortestFilename", "Checked"},
    {"OPT_MenuItem_SmartSelectionOptions_KeepwithshortestPath", "Checked"},
    {"OPT_MenuItem_SmartSelectionOptions_KeepOriginalNames", "Checked"},
    {"OPT_MenuItem_SmartSelectionOptions_KeepCopyNames", "Checked"},
    {"OPT_MenuItem_SmartSelectionOptions_KeepLocalDrives", "Checked"},
    {"OPT_MenuItem_SmartSelectionOptions_KeepRemovableDrives", "Checked"},
    {"OPT_RadioButton_UseFilter", "Checked"},
    {"OPT_SpinEdit_IgnoreLarger", "Value"},
    {"OPT_SpinEdit_IgnoreSmaller", "Value"},
    {"OPT_RadioButton_NoFileFilter", "Checked"},
};

// One form section: its key, the root widget under which the controls are found, the
// stored properties in restore order, and whether the root's window placement is kept too.
class TFormStorage
{
public:
    TFormStorage(SettingsStore &Store, const QString &Section, QWidget *Root,
                 std::span<const TStoredProperty> Properties, bool KeepPlacement = false);

    // Restores when "FormVersion" is absent or at least 0: the placement, then each
    // property in list order. Controls that do not exist are skipped.
    void Restore();
    // Writes "FormVersion" = 0, the placement and every property, then syncs the store.
    // False when the store could not be written.
    bool Save();

private:
    SettingsStore &FStore;
    QString FSection;
    QWidget *FRoot;
    std::span<const TStoredProperty> FProperties;
    bool FKeepPlacement;
};

// The window placement values "ShowCmd" (1 normal, 2 minimized, 3 maximized), "Flags"
// (2 when a minimized window returns maximized), "PixelsPerInch", "MinMaxPos" and "NormPos"
// ("left,top,right,bottom" of the normal rectangle, right and bottom exclusive).
void SavePlacement(SettingsStore &Store, const QString &Section, const QWidget *Window);
// Restores the normal rectangle, fitted into the available area of the screen it will show
// on (the screen under its centre, else the primary), frame and title bar included: numbers
// stored at another scale factor or on a screen that is gone come back whole and reachable.
// Without a stored rectangle a window larger than that area is made smaller, and left where
// the window manager puts it. A window stored maximized (or minimized from maximized) is set
// maximized, one stored minimized comes back normal.
void RestorePlacement(SettingsStore &Store, const QString &Section, QWidget *Window);

// The client rectangle Rect, with the window frame Frame around it, shrunk and moved so that
// the whole frame lies inside Area. A rectangle that fits already comes back as it is.
QRect FitIntoArea(const QRect &Rect, const QMargins &Frame, const QRect &Area);
// The available area of the screen under the centre of Rect, else of the primary screen;
// empty without screens.
QRect AvailableAreaFor(const QRect &Rect);

// Colours as numbers: red in the lowest byte, then green, then blue.
qint32 ColorToNumber(const QColor &Color);
// Invalid for numbers outside 0 .. 0xFFFFFF.
QColor NumberToColor(qint32 Number);

struct TStandardColor
{
    const char *Name; // "clWhite"
    qint32 Number;
};
// The named colours, in palette order.
std::span<const TStandardColor> StandardColors();
// "clWhite" for a standard colour, else empty.
QString StandardColorName(const QColor &Color);
// The colour of a standard name; invalid for any other text.
QColor StandardColor(const QString &Name);
