/*
 * Carries control properties, window placement and colours between live Qt objects and one section
 * of a settings store. Restore and Save walk the same property list and share PropertyInfo,
 * FindControl and ValueName, so both agree on the kind, the object and the stored name;
 * ReadProperty and WriteProperty then convert by kind. Placement comes before the properties in
 * both directions and lives in free functions that need no TFormStorage. A read that fails yields
 * an empty optional, and the target keeps its present state. Colours share one table, searched by
 * number when saving and by name when reading.
 */
#include "wFormStorage.h"

#include "plSettingsStore.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QWidget>

#include <optional>

namespace {

// Red sits in the lowest byte, the reverse of the usual 0xRRGGBB: clMaroon 0x000080 is red 128 and
// clNavy 0x800000 is blue 128.
const TStandardColor StandardColorTable[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x000080},  {"clGreen", 0x008000},
    {"clOlive", 0x008080},  {"clNavy", 0x800000},    {"clPurple", 0x800080},
    {"clTeal", 0x808000},   {"clGray", 0x808080},    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},    {"clLime", 0x00FF00},    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},  {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},  {"clMedGray", 0xA4A0A0},
};

enum class TKind { Boolean, Integer, Color, Text, Unknown };

struct TPropertyInfo
{
    TKind Kind;
    const char *QtName; // the Qt property behind the stored name
};

// Names match case-sensitively. For any other name QtName is null, so callers must test Kind
// before they use it.
TPropertyInfo PropertyInfo(const QString &Property)
{
    if (Property == QLatin1String("Checked"))
        return {TKind::Boolean, "checked"};
    if (Property == QLatin1String("ItemIndex"))
        return {TKind::Integer, "currentIndex"};
    if (Property == QLatin1String("Value"))
        return {TKind::Integer, "value"};
    if (Property == QLatin1String("Color"))
        return {TKind::Color, "color"};
    if (Property == QLatin1String("Text"))
        return {TKind::Text, "text"};
    return {TKind::Unknown, nullptr};
}

QObject *FindControl(QWidget *Root, const QString &Name)
{
    // findChild looks at descendants only, so the root has to be compared separately for its own
    // properties to be stored.
    if (Root->objectName() == Name)
        return Root;
    return Root->findChild<QObject *>(Name);
}

// Control "OPT_SpinEdit_IgnoreLarger" with "Value" gives "OPT_SpinEdit_IgnoreLarger_Value". Saved
// settings are found by this exact text, so changing either part orphans them.
QString ValueName(const TStoredProperty &Property)
{
    return QLatin1String(Property.Control) + QLatin1Char('_') + QLatin1String(Property.Property);
}

// The stored value converted to what the control's Qt property takes; empty when absent or
// of the wrong kind.
std::optional<QVariant> ReadProperty(const SettingsStore &Store, const QString &Section,
                                     const QString &Name, TKind Kind, const QObject *Control)
{
    switch (Kind) {
    case TKind::Boolean:
        if (const auto Value = Store.ReadInteger(Section, Name))
            return QVariant(*Value != 0);
        return std::nullopt;
    case TKind::Integer: {
        const auto Value = Store.ReadInteger(Section, Name);
        if (!Value)
            return std::nullopt;
        // The index is checked against the items present now: with 5 items 0 to 4 pass, while 5
        // and -1 are refused. Fill the combo box before restoring, or its stored index is dropped.
        // Other controls skip this test.
        if (const auto *Combo = qobject_cast<const QComboBox *>(Control);
            Combo && (*Value < 0 || *Value >= Combo->count()))
            return std::nullopt;
        return QVariant(*Value);
    }
    case TKind::Color: {
        QColor Color;
        // The name is tried only when no integer can be read. An integer outside the colour range
        // leaves Color invalid and ends as no value.
        if (const auto Number = Store.ReadInteger(Section, Name))
            Color = NumberToColor(*Number);
        else if (const auto Text = Store.ReadString(Section, Name))
            Color = StandardColor(*Text);
        if (!Color.isValid())
            return std::nullopt;
        return QVariant(Color);
    }
    case TKind::Text:
        if (const auto Value = Store.ReadString(Section, Name))
            return QVariant(*Value);
        return std::nullopt;
    case TKind::Unknown:
        break;
    }
    return std::nullopt;
}

void WriteProperty(SettingsStore &Store, const QString &Section, const QString &Name, TKind Kind,
                   const QVariant &Value)
{
    switch (Kind) {
    case TKind::Boolean:
        Store.WriteInteger(Section, Name, Value.toBool() ? 1 : 0);
        break;
    case TKind::Integer:
        Store.WriteInteger(Section, Name, Value.toInt());
        break;
    case TKind::Color: {
        const QColor Color = Value.value<QColor>();
        // A name wins over a number: opaque 0xFFFFFF is stored as "clWhite", while 0x123456 has no
        // name and is stored as an integer.
        const QString StandardName = StandardColorName(Color);
        if (StandardName.isEmpty())
            Store.WriteInteger(Section, Name, ColorToNumber(Color));
        else
            Store.WriteString(Section, Name, StandardName);
        break;
    }
    case TKind::Text:
        Store.WriteString(Section, Name, Value.toString());
        break;
    case TKind::Unknown:
        break;
    }
}

QString FourNumbers(int A, int B, int C, int D)
{
    return QString::number(A) + QLatin1Char(',') + QString::number(B) + QLatin1Char(',')
        + QString::number(C) + QLatin1Char(',') + QString::number(D);
}

// Accepts exactly four integers, with blanks allowed around each. A wrong count, a part that is no
// number, or a rectangle without width or height gives nothing.
std::optional<QRect> ParseRect(const QString &Text)
{
    const QStringList Parts = Text.split(QLatin1Char(','));
    if (Parts.size() != 4)
        return std::nullopt;
    int Numbers[4];
    for (int I = 0; I < 4; ++I) {
        bool Ok = false;
        Numbers[I] = Parts[I].trimmed().toInt(&Ok);
        if (!Ok)
            return std::nullopt;
    }
    // Stored right and bottom are exclusive, but QRect's corner points are inclusive, hence the -
    // 1: "100,50,900,650" becomes corners (100,50) and (899,649), which is 800 by 600.
    const QRect Rect(QPoint(Numbers[0], Numbers[1]), QPoint(Numbers[2] - 1, Numbers[3] - 1));
    if (Rect.width() <= 0 || Rect.height() <= 0)
        return std::nullopt;
    return Rect;
}

// The frame around Window's client area: what the window system reports once the window is
// shown, else an estimate from the style, so that the title bar is kept on the screen too.
QMargins FrameOf(const QWidget *Window)
{
    if (Window->isVisible()) {
        const QRect Outer = Window->frameGeometry();
        const QRect Inner = Window->geometry();
        const QMargins Known(Inner.left() - Outer.left(), Inner.top() - Outer.top(),
                             Outer.right() - Inner.right(), Outer.bottom() - Inner.bottom());
        // All-zero margins on a visible window are taken as not yet reported, and the estimate
        // below is used instead.
        if (!Known.isNull())
            return Known;
    }
    const QStyle *Style = Window->style();
    const int Border = qMax(1, Style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, Window));
    const int TitleBar = Style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, Window);
    // The top margin holds the title bar and the border: a border of 4 and a title bar of 24 give
    // 4, 28, 4, 4.
    return QMargins(Border, TitleBar + Border, Border, Border);
}

} // namespace

// Only the section name is copied. The store, the root widget and the array behind Properties must
// outlive this object.
TFormStorage::TFormStorage(SettingsStore &Store, const QString &Section, QWidget *Root,
                           std::span<const TStoredProperty> Properties, bool KeepPlacement)
    : FStore(Store), FSection(Section), FRoot(Root), FProperties(Properties),
      FKeepPlacement(KeepPlacement)
{
}

void TFormStorage::Restore()
{
    const auto Version = FStore.ReadInteger(FSection, QStringLiteral("FormVersion"));
    if (Version && *Version < 0)
        return;
    if (FKeepPlacement)
        RestorePlacement(FStore, FSection, FRoot);
    // Order counts for exclusive buttons: setting a later one checked clears the one set before
    // it.
    for (const TStoredProperty &Property : FProperties) {
        const TPropertyInfo Info = PropertyInfo(QLatin1String(Property.Property));
        QObject *Control = FindControl(FRoot, QLatin1String(Property.Control));
        if (!Control || Info.Kind == TKind::Unknown)
            continue;
        const auto Value = ReadProperty(FStore, FSection, ValueName(Property), Info.Kind, Control);
        if (!Value)
            continue;
        const bool Silent = qobject_cast<QComboBox *>(Control)
            || qobject_cast<QAbstractSpinBox *>(Control);
        // QSignalBlocker accepts null and then does nothing. It is declared inside the loop so
        // that blocking ends with each property.
        const QSignalBlocker Blocker(Silent ? Control : nullptr);
        Control->setProperty(Info.QtName, *Value);
    }
}

bool TFormStorage::Save()
{
    FStore.WriteInteger(FSection, QStringLiteral("FormVersion"), 0);
    if (FKeepPlacement)
        SavePlacement(FStore, FSection, FRoot);
    for (const TStoredProperty &Property : FProperties) {
        const TPropertyInfo Info = PropertyInfo(QLatin1String(Property.Property));
        const QObject *Control = FindControl(FRoot, QLatin1String(Property.Control));
        if (!Control || Info.Kind == TKind::Unknown)
            continue;
        const QVariant Value = Control->property(Info.QtName);
        // A control without the Qt property returns an invalid variant; nothing is written for it,
        // so an older stored value stays.
        if (Value.isValid())
            WriteProperty(FStore, FSection, ValueName(Property), Info.Kind, Value);
    }
    return FStore.Sync();
}

void SavePlacement(SettingsStore &Store, const QString &Section, const QWidget *Window)
{
    const Qt::WindowStates State = Window->windowState();
    int ShowCmd = 1;
    // Minimized is tested first because a window minimized from maximized has both bits set. It is
    // saved as ShowCmd 2 with Flags 2, a plain maximized one as 3 with 0.
    if (State & Qt::WindowMinimized)
        ShowCmd = 2;
    else if (State & Qt::WindowMaximized)
        ShowCmd = 3;
    const bool RestoreToMaximized = (State & Qt::WindowMinimized) && (State & Qt::WindowMaximized);
    const QScreen *Screen = Window->screen();
    // normalGeometry keeps the size from before maximizing, so the maximized size is not saved as
    // the normal one. Where it is not valid, the current geometry serves.
    const QRect Normal = Window->normalGeometry().isValid() ? Window->normalGeometry()
                                                             : Window->geometry();
    Store.WriteInteger(Section, QStringLiteral("ShowCmd"), ShowCmd);
    Store.WriteInteger(Section, QStringLiteral("Flags"), RestoreToMaximized ? 2 : 0);
    Store.WriteInteger(Section, QStringLiteral("PixelsPerInch"),
                       Screen ? qRound(Screen->logicalDotsPerInch()) : 96);
    Store.WriteString(Section, QStringLiteral("MinMaxPos"), FourNumbers(-1, -1, -1, -1));
    // Left plus width is used because QRect::right() is one less: 800 by 600 at (100,50) is
    // written as "100,50,900,650", the form ParseRect expects.
    Store.WriteString(Section, QStringLiteral("NormPos"),
                      FourNumbers(Normal.left(), Normal.top(), Normal.left() + Normal.width(),
                                  Normal.top() + Normal.height()));
}

void RestorePlacement(SettingsStore &Store, const QString &Section, QWidget *Window)
{
    const auto Text = Store.ReadString(Section, QStringLiteral("NormPos"));
    // The geometry is set before the window state, so that a maximized window has this rectangle
    // to return to. Text that does not parse counts as no rectangle.
    if (const auto Rect = Text ? ParseRect(*Text) : std::nullopt) {
        Window->setGeometry(FitIntoArea(*Rect, FrameOf(Window), AvailableAreaFor(*Rect)));
    } else {
        // Only the size changes here, each side on its own: 1200 by 700 in a usable 1000 by 800
        // becomes 1000 by 700. An empty area, as without screens, is skipped.
        const QRect Area = AvailableAreaFor(Window->geometry()).marginsRemoved(FrameOf(Window));
        if (!Area.isEmpty() && (Window->width() > Area.width() || Window->height() > Area.height()))
            Window->resize(Window->size().boundedTo(Area.size()));
    }
    const auto ShowCmd = Store.ReadInteger(Section, QStringLiteral("ShowCmd"));
    const auto Flags = Store.ReadInteger(Section, QStringLiteral("Flags"));
    if (!ShowCmd)
        return;
    // ShowCmd 2 with Flags 2 gives maximized, 2 with Flags 0 or none gives normal. Both branches
    // clear the minimized bit and keep other state bits, such as full screen.
    const bool Maximized = *ShowCmd == 3 || (*ShowCmd == 2 && Flags && (*Flags & 2));
    if (Maximized)
        Window->setWindowState((Window->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    else
        Window->setWindowState(Window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
}

// With Area 1000 by 800 at the origin and margins 4, 28, 4, 4, the client area may span 4 to 995
// across and 28 to 795 down. A 500 by 400 rectangle at (600,500) is moved to (496,396) and keeps
// its size.
QRect FitIntoArea(const QRect &Rect, const QMargins &Frame, const QRect &Area)
{
    if (Area.isEmpty())
        return Rect;
    const QRect Inner = Area.marginsRemoved(Frame);
    // The lower bound of 1 by 1 keeps the size valid when the frame takes up the whole area.
    const QSize Size = Rect.size().boundedTo(Inner.size()).expandedTo(QSize(1, 1));
    QRect Fitted(Rect.topLeft(), Size);
    // Right and bottom first, so that a frame wider than the area keeps its top left visible.
    if (Fitted.right() > Inner.right())
        Fitted.moveRight(Inner.right());
    if (Fitted.bottom() > Inner.bottom())
        Fitted.moveBottom(Inner.bottom());
    if (Fitted.left() < Inner.left())
        Fitted.moveLeft(Inner.left());
    if (Fitted.top() < Inner.top())
        Fitted.moveTop(Inner.top());
    return Fitted;
}

QRect AvailableAreaFor(const QRect &Rect)
{
    // screenAt returns null when the centre lies on no screen, as after a monitor was unplugged.
    const QScreen *Screen = QGuiApplication::screenAt(Rect.center());
    if (!Screen)
        Screen = QGuiApplication::primaryScreen();
    return Screen ? Screen->availableGeometry() : QRect();
}

// Alpha is not part of the number. Red 166, green 202, blue 240 gives 0xF0CAA6.
qint32 ColorToNumber(const QColor &Color)
{
    const QColor Rgb = Color.toRgb();
    return Rgb.red() | (Rgb.green() << 8) | (Rgb.blue() << 16);
}

QColor NumberToColor(qint32 Number)
{
    // Checked before masking, since the masks would drop the high byte and turn a bad number into
    // some valid colour.
    if (Number < 0 || Number > 0xFFFFFF)
        return {};
    return QColor(Number & 0xFF, (Number >> 8) & 0xFF, (Number >> 16) & 0xFF);
}

std::span<const TStandardColor> StandardColors()
{
    // The span views a table with static lifetime, so callers may keep it.
    return StandardColorTable;
}

QString StandardColorName(const QColor &Color)
{
    // The names stand for opaque colours, so a translucent one gets no name even if its red, green
    // and blue match.
    if (!Color.isValid() || Color.alpha() != 255)
        return {};
    const qint32 Number = ColorToNumber(Color);
    for (const TStandardColor &Entry : StandardColorTable)
        if (Entry.Number == Number)
            return QLatin1String(Entry.Name);
    return {};
}

// Case is ignored but blanks are not trimmed: "CLWHITE" is found, " clWhite" is not.
QColor StandardColor(const QString &Name)
{
    for (const TStandardColor &Entry : StandardColorTable)
        if (Name.compare(QLatin1String(Entry.Name), Qt::CaseInsensitive) == 0)
            return NumberToColor(Entry.Number);
    return {};
}
