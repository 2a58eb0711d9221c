#pragma once

// The "Settings" dialog: the program-wide options that other parts read at the moment of
// use, kept in section "Settings" of the settings store.

#include "clFileActions.h"
#include "plBackground.h"
#include "wFormStorage.h"

#include <QColor>
#include <QDialog>
#include <QToolButton>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class SettingsStore;

// The start-up rule: the box's text plus "/" when that is an existing directory, else empty;
// the last destination starts there too. It looks at the disk: a worker's call.
TDestinationDirs StartupDestinationDirs(const QString &BackupDirText);

// A button that shows a colour and offers the standard colours and "&Other..." in a menu.
class TColorButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ Color WRITE SetColor NOTIFY ColorChanged)
public:
    // Asks for a colour starting at Current; an invalid colour means cancelled.
    using TColorPicker = std::function<QColor(const QColor &Current)>;

    explicit TColorButton(QWidget *Parent = nullptr);
    QColor Color() const { return FColor; }
    void SetColor(const QColor &Color);
    // Replaces the system colour dialog behind "&Other...".
    void SetColorPicker(TColorPicker Picker) { FPicker = std::move(Picker); }
    // Shows Shown in place of the colour while the colours follow the theme (an invalid
    // colour shows the button's own colour again).
    void ShowAutomatic(const QColor &Shown);
    QColor ShownColor() const { return FAutomatic.isValid() ? FAutomatic : FColor; }

signals:
    void ColorChanged(const QColor &Color);

private:
    void PickOther();
    void UpdateSwatch();

    QColor FColor;
    QColor FAutomatic;
    TColorPicker FPicker;
};

// Section "Settings", restored in this order.
inline constexpr TStoredProperty SettingsStoredProperties[] = {
    {"OPT_CheckBox_AutoUpdate", "Checked"},
    {"OPT_CheckBox_BringToFront", "Checked"},
    {"OPT_CheckBox_Confirm_Deletion", "Checked"},
    {"OPT_CheckBox_DisableScreensaver", "Checked"},
    {"OPT_CheckBox_MinimizeOnSearch", "Checked"},
    {"OPT_Color_File", "Color"},
    {"OPT_Color_Group", "Color"},
    {"OPT_ColorBG_File", "Color"},
    {"OPT_ColorBG_Group", "Color"},
    {"OPT_Edit_VaultDir", "Text"},
    {"OPT_HTMLCheckBox_ProtectLastFileInGroup", "Checked"},
    {"OPT_KeepFilePathWhenMoving", "Checked"},
    {"OPT_RadioButton_MoveToBin", "Checked"},
    {"OPT_RadioButton_MoveToVault", "Checked"},
    {"OPT_RadioButton_PermaDel", "Checked"},
    {"OPT_RadioButton_ReplaceReflink", "Checked"},
    {"OPT_RadioButton_ReplaceHardLink", "Checked"},
};

// The radio buttons of the delete modes, by TDeleteMode.
inline constexpr const char *DeleteModeControls[DeleteModeCount] = {
    "OPT_RadioButton_MoveToBin", "OPT_RadioButton_PermaDel", "OPT_RadioButton_MoveToVault",
    "OPT_RadioButton_ReplaceReflink", "OPT_RadioButton_ReplaceHardLink"};

// The delete mode a restored section "Settings" holds: the one mode stored as selected. No
// value when none of the modes is stored (or the section is not restored); the default
// (the trash) when the stored values select none or several.
std::optional<TDeleteMode> StoredDeleteMode(const SettingsStore &Store);

class TSettingsForm : public QDialog
{
    Q_OBJECT
public:
    // Asks for a folder: the dialog's title, the folder to start at, whether a new folder
    // may be made. Empty when cancelled.
    using TFolderPicker =
        std::function<QString(const QString &Title, const QString &Start, bool AllowNew)>;

    // Store and Dirs must outlive the dialog.
    TSettingsForm(SettingsStore &Store, TDestinationDirs &Dirs, QWidget *Parent = nullptr);

    // Replaces the system folder dialog behind "...".
    void SetFolderPicker(TFolderPicker Picker) { FFolderPicker = std::move(Picker); }

    // Section "Settings". It is saved every time the dialog closes; the program also saves
    // it at its end, so options changed from the main window's menus are kept.
    void RestoreSettings();
    bool SaveSettings();
    // Applies StartupDestinationDirs to the backup directory's text (after RestoreSettings),
    // once a worker has answered.
    void ApplyStartupBackupDir();

    TDeleteMode DeleteMode() const;
    void SetDeleteMode(TDeleteMode Mode);
    bool ProtectLastFile() const;
    void SetProtectLastFile(bool Protect);
    bool KeepFilePath() const;
    bool ConfirmDeletion() const;
    void SetConfirmDeletion(bool Confirm);
    // The caption of the radio button of Mode.
    QString DeleteModeCaption(TDeleteMode Mode) const;
    // Puts Folder into the backup directory's box, as typing it would, without a signal.
    void SetBackupDirText(const QString &Folder);
    bool AutoUpdate() const;
    QString BackupDirText() const;
    QColor GroupTextColor() const;
    QColor GroupBackgroundColor() const;
    QColor FileTextColor() const;
    QColor FileBackgroundColor() const;

signals:
    // BackupDir was changed by the user (typing in the box or "...").
    void BackupDirChanged(const QString &BackupDir);
    // "Preserve file paths when copying / moving files" changed (by a click or a restore).
    void KeepFilePathChanged(bool Keep);
    // One of the four result colours changed.
    void ColorsChanged();

protected:
    void hideEvent(QHideEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QWidget *BuildPage();
    // The colour buttons show the theme's colours while the four colours are the ones the
    // program starts with (which stand for the theme), with a line that says so.
    void UpdateColorSwatches();
    void BackupDirEdited(const QString &Text);
    void SelectBackupDir();

    SettingsStore &FStore;
    TDestinationDirs &FDirs;
    TFormStorage FStorage;
    TFolderPicker FFolderPicker;
    QWidget *FScrollViewport = nullptr;
    int FWheelDelta = 0; // wheel movement not yet turned into whole lines

    QCheckBox *FAutoUpdate = nullptr;
    QRadioButton *FMoveToBin = nullptr;
    QRadioButton *FPermaDel = nullptr;
    QRadioButton *FMoveToVault = nullptr;
    QRadioButton *FReplaceReflink = nullptr;
    QRadioButton *FReplaceHardLink = nullptr;
    QLineEdit *FVaultDir = nullptr;
    QCheckBox *FProtectLast = nullptr;
    QCheckBox *FKeepFilePath = nullptr;
    QCheckBox *FConfirmDeletion = nullptr;
    TColorButton *FColorGroup = nullptr;
    TColorButton *FColorBGGroup = nullptr;
    TColorButton *FColorFile = nullptr;
    TColorButton *FColorBGFile = nullptr;
    TBackgroundRelay FStartupCheck{this}; // the backup folder looked at once at start
    QLabel *FAutomaticColors = nullptr;
    QLabel *FThemeColors = nullptr;
};
