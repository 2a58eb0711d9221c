/*
 * Checks that settings survive a round trip through the config file: control values of section
 * "Main" through TFormStorage, window position and state through SavePlacement and
 * RestorePlacement, and the rectangle arithmetic of FitIntoArea behind a fitted window. The usual
 * path is to write or save the config file, build fresh controls or a bare window holding other
 * values, restore, and compare. Restoring into objects that differ from the stored data is what
 * makes a pass meaningful. The config file is the state shared between tests, so init() removes it
 * before each of them runs.
 */
#include "ConfigHome.h"
#include "plSettingsStore.h"
#include "wFormStorage.h"

#include <QtTest>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>

namespace {

// The controls of section "Main" as the main window has them, with their designed defaults.
struct TMainControls
{
    // Parent of all the controls, directly or through Menu. Its destructor deletes them, so a test
    // only has to let the struct go out of scope.
    QWidget Root;
    QMenu *Menu = nullptr;

    // Builds one control per table entry, choosing the class by the name's prefix, and sets the
    // defaults only after the loop, when all the controls exist. A table entry with a known prefix
    // gets its control without a change here.
    TMainControls()
    {
        // The menu is a child of Root so that the recursive findChild() in Find() also reaches the
        // actions, which are children of the menu.
        Menu = new QMenu(&Root);
        for (const TStoredProperty &Entry : MainStoredProperties) {
            const QString Name = QLatin1String(Entry.Control);
            QObject *Control = nullptr;
            if (Name.startsWith(QLatin1String("OPT_CheckBox_"))) {
                Control = new QCheckBox(Name, &Root);
            } else if (Name.startsWith(QLatin1String("OPT_RadioButton_"))) {
                Control = new QRadioButton(Name, &Root);
            } else if (Name.startsWith(QLatin1String("OPT_ComboBox_"))) {
                auto *Combo = new QComboBox(&Root);
                // Three items make 0 to 2 the valid indexes. The tests rely on this: 2 is restored
                // as the last item, 7 is refused. Adding items to the empty box also selects index
                // 0, the value of a box that gets no default below.
                Combo->addItems({QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")});
                Control = Combo;
            } else if (Name.startsWith(QLatin1String("OPT_SpinEdit_"))) {
                auto *Spin = new QSpinBox(&Root);
                // The range has to come before the default values: a new spin box ends at 99 and
                // would clamp 512 and 1024 to that.
                Spin->setRange(0, 1024);
                Control = Spin;
            } else if (Name.startsWith(QLatin1String("OPT_MenuItem_"))) {
                auto *Action = Menu->addAction(Name);
                // Actions are not checkable when created, and the defaults below check four of
                // them.
                Action->setCheckable(true);
                Control = Action;
            }
            // A name with an unknown prefix is reported as a failure with that name, and the
            // constructor returns at this point.
            QVERIFY2(Control, Entry.Control);
            // Find() looks controls up by this object name, so it must equal the table's name
            // exactly.
            Control->setObjectName(Name);
        }
        // The tests use these defaults as the "before" state: a refused value must leave them in
        // place, and a restored one must differ from them to prove anything.
        Set("OPT_CheckBox_IgnoreSysDirs", "checked", true);
        Set("OPT_CheckBox_Results_Preview", "checked", true);
        Set("OPT_ComboBox_IgnoreLarger", "currentIndex", 1);
        Set("OPT_MenuItem_SmartSelectionOptions_KeepFirst", "checked", true);
        Set("OPT_MenuItem_SmartSelectionOptions_KeepNewest", "checked", true);
        Set("OPT_MenuItem_SmartSelectionOptions_KeepwithshortestFilename", "checked", true);
        Set("OPT_MenuItem_SmartSelectionOptions_KeepwithshortestPath", "checked", true);
        Set("OPT_SpinEdit_IgnoreLarger", "value", 1024);
        Set("OPT_SpinEdit_IgnoreSmaller", "value", 512);
        // Radio buttons with the same parent exclude each other, so exactly this one is checked
        // afterwards. Checking another one later unchecks it without a further call.
        Set("OPT_RadioButton_NoFileFilter", "checked", true);
    }
    // Gives null for an unknown name. Set() and Get() use the result directly, so their names must
    // come from MainStoredProperties.
    QObject *Find(const char *Name) { return Root.findChild<QObject *>(QLatin1String(Name)); }
    // Goes through the Qt property and therefore the control's real setter, with its clamping, its
    // radio button exclusion and its signals.
    void Set(const char *Name, const char *Property, const QVariant &Value)
    {
        Find(Name)->setProperty(Property, Value);
    }
    QVariant Get(const char *Name, const char *Property) { return Find(Name)->property(Property); }
};

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestFormStorage : public QObject
{
    Q_OBJECT
public:
    explicit TestFormStorage(const QString &ConfigHome) : FConfig(ConfigHome) {}

private:
    QString ConfigFile() const { return FConfig.ConfigFile(); }
    void WriteConfig(const QByteArray &Content) { FConfig.WriteConfig(Content); }
    QByteArray ReadConfig() const { return FConfig.ReadConfig(); }

    TestConfigHome FConfig;
    const QString FConfigHome = FConfig.Path();

private slots:
    // QtTest calls this before each test function and again before each data row, so values
    // written for one row cannot leak into the next. A file that does not exist yet is no error.
    void init() { QFile::remove(ConfigFile()); }

    void savesEveryValueOfMain()
    {
        TMainControls Controls;
        SettingsStore Store;
        QVERIFY(TFormStorage(Store, QStringLiteral("Main"), &Controls.Root, MainStoredProperties, true)
                    .Save());

        // The six names stored besides the control values. The whole sorted lists are compared
        // further down, so a name too many fails as surely as a missing one.
        QStringList Expected = {QStringLiteral("FormVersion"), QStringLiteral("ShowCmd"),
                                QStringLiteral("Flags"),       QStringLiteral("PixelsPerInch"),
                                QStringLiteral("MinMaxPos"),   QStringLiteral("NormPos")};
        for (const TStoredProperty &Entry : MainStoredProperties)
            Expected << QLatin1String(Entry.Control) + QLatin1Char('_') + QLatin1String(Entry.Property);
        // Both lists are sorted because the order in which the store reports its names does not
        // matter here.
        Expected.sort();
        SettingsStore Reader;
        QStringList Names = Reader.ValueNames(QStringLiteral("Main"));
        Names.sort();
        QCOMPARE(Names, Expected);
        QCOMPARE(Reader.ReadInteger(QStringLiteral("Main"), QStringLiteral("FormVersion")), 0);
        const QByteArray File = ReadConfig();
        // The line breaks on both sides make this match a whole line, not the end of a longer name
        // or the start of a longer number. The index is 0 because this box has no default of its
        // own.
        QVERIFY(File.contains("\nOPT_ComboBox_OgnoreSmaller_ItemIndex=0\n"));
        // The stored name must keep the control's spelling "OgnoreSmaller". The spin box line for
        // IgnoreSmaller does not match, since it ends in _Value.
        QVERIFY(!File.contains("IgnoreSmaller_ItemIndex"));
        QVERIFY(File.contains("\nOPT_CheckBox_IgnoreSysDirs_Checked=1\n"));
        QVERIFY(File.contains("\nOPT_SpinEdit_IgnoreSmaller_Value=512\n"));
    }

    void restoresWhatWasSaved()
    {
        {
            // The inner scope destroys the first controls and their store before the second set is
            // built, so the values can only come back through what was saved. Each value set here
            // differs from its default.
            TMainControls Controls;
            Controls.Set("OPT_CheckBox_IgnoreSysDirs", "checked", false);
            Controls.Set("OPT_CheckBox_FilterVideo", "checked", true);
            Controls.Set("OPT_ComboBox_OgnoreSmaller", "currentIndex", 2);
            Controls.Set("OPT_SpinEdit_IgnoreLarger", "value", 77);
            Controls.Set("OPT_MenuItem_SmartSelectionOptions_KeepFirst", "checked", false);
            Controls.Set("OPT_MenuItem_SmartSelectionOptions_KeepLast", "checked", true);
            Controls.Set("OPT_RadioButton_UseFilter", "checked", true);
            SettingsStore Store;
            QVERIFY(TFormStorage(Store, QStringLiteral("Main"), &Controls.Root, MainStoredProperties)
                        .Save());
        }
        TMainControls Controls;
        SettingsStore Store;
        TFormStorage(Store, QStringLiteral("Main"), &Controls.Root, MainStoredProperties).Restore();
        QCOMPARE(Controls.Get("OPT_CheckBox_IgnoreSysDirs", "checked"), QVariant(false));
        QCOMPARE(Controls.Get("OPT_CheckBox_FilterVideo", "checked"), QVariant(true));
        QCOMPARE(Controls.Get("OPT_ComboBox_OgnoreSmaller", "currentIndex"), QVariant(2));
        QCOMPARE(Controls.Get("OPT_SpinEdit_IgnoreLarger", "value"), QVariant(77));
        QCOMPARE(Controls.Get("OPT_MenuItem_SmartSelectionOptions_KeepFirst", "checked"), QVariant(false));
        QCOMPARE(Controls.Get("OPT_MenuItem_SmartSelectionOptions_KeepLast", "checked"), QVariant(true));
        QCOMPARE(Controls.Get("OPT_RadioButton_UseFilter", "checked"), QVariant(true));
        // Was never set by hand: checking UseFilter unchecked it before saving. The restored state
        // must again have only one of the two checked.
        QCOMPARE(Controls.Get("OPT_RadioButton_NoFileFilter", "checked"), QVariant(false));
    }

    // Check boxes and radio buttons behave as set from code (toggled runs); menu items run
    // no triggered handler; drop-downs and number fields emit nothing.
    void restoreSideEffects()
    {
        // The values are chosen against the defaults: FilterAudio goes from unchecked to checked,
        // IgnoreSysDirs stays checked, the drop-down goes from 1 to 2 and the number from 512 to
        // 3.
        WriteConfig("[Main]\n"
                    "OPT_CheckBox_FilterAudio_Checked=1\n"
                    "OPT_CheckBox_IgnoreSysDirs_Checked=1\n"
                    "OPT_RadioButton_UseFilter_Checked=1\n"
                    "OPT_RadioButton_NoFileFilter_Checked=0\n"
                    "OPT_ComboBox_IgnoreLarger_ItemIndex=2\n"
                    "OPT_SpinEdit_IgnoreSmaller_Value=3\n"
                    "OPT_MenuItem_SmartSelectionOptions_KeepOldest_Checked=1\n");
        TMainControls Controls;
        // The spies are attached after the constructor has set the defaults, so they count only
        // what Restore() causes.
        QSignalSpy Audio(Controls.Find("OPT_CheckBox_FilterAudio"), SIGNAL(toggled(bool)));
        QSignalSpy SysDirs(Controls.Find("OPT_CheckBox_IgnoreSysDirs"), SIGNAL(toggled(bool)));
        QSignalSpy UseFilter(Controls.Find("OPT_RadioButton_UseFilter"), SIGNAL(toggled(bool)));
        QSignalSpy Combo(Controls.Find("OPT_ComboBox_IgnoreLarger"), SIGNAL(currentIndexChanged(int)));
        QSignalSpy Spin(Controls.Find("OPT_SpinEdit_IgnoreSmaller"), SIGNAL(valueChanged(int)));
        QObject *Oldest = Controls.Find("OPT_MenuItem_SmartSelectionOptions_KeepOldest");
        // An action emits triggered() when activated but not when setChecked() is called, so a
        // count of 0 together with a checked state shows that it was restored without being
        // activated.
        QSignalSpy OldestTriggered(Oldest, SIGNAL(triggered(bool)));

        SettingsStore Store;
        TFormStorage(Store, QStringLiteral("Main"), &Controls.Root, MainStoredProperties).Restore();

        QCOMPARE(Audio.count(), 1);
        QCOMPARE(SysDirs.count(), 0); // already checked: no change, no handler
        QCOMPARE(UseFilter.count(), 1);
        QCOMPARE(UseFilter.at(0).at(0), QVariant(true));
        QCOMPARE(Combo.count(), 0);
        // The value did change, so the count of 0 above means a silent change and not a skipped
        // one. The number field is checked in the same way.
        QCOMPARE(Controls.Get("OPT_ComboBox_IgnoreLarger", "currentIndex"), QVariant(2));
        QCOMPARE(Spin.count(), 0);
        QCOMPARE(Controls.Get("OPT_SpinEdit_IgnoreSmaller", "value"), QVariant(3));
        QCOMPARE(OldestTriggered.count(), 0);
        QCOMPARE(Oldest->property("checked"), QVariant(true));
    }

    // Values that do not fit their property leave the default; the others are restored.
    void wrongValuesKeepDefaults_data()
    {
        // Line is written to the file as it stands. Control and Property say where to look
        // afterwards, and Default repeats what TMainControls sets for that control.
        QTest::addColumn<QByteArray>("Line");
        QTest::addColumn<QByteArray>("Control");
        QTest::addColumn<QByteArray>("Property");
        QTest::addColumn<QVariant>("Default");
        QTest::newRow("text for a check") << QByteArray("OPT_CheckBox_IgnoreSysDirs_Checked=no")
                                          << QByteArray("OPT_CheckBox_IgnoreSysDirs")
                                          << QByteArray("checked") << QVariant(true);
        QTest::newRow("index past the list") << QByteArray("OPT_ComboBox_IgnoreLarger_ItemIndex=7")
                                             << QByteArray("OPT_ComboBox_IgnoreLarger")
                                             << QByteArray("currentIndex") << QVariant(1);
        // QComboBox itself accepts -1 and then shows no selection, so this value has to be refused
        // before it reaches the control.
        QTest::newRow("negative index") << QByteArray("OPT_ComboBox_IgnoreLarger_ItemIndex=-1")
                                        << QByteArray("OPT_ComboBox_IgnoreLarger")
                                        << QByteArray("currentIndex") << QVariant(1);
        // Must not be rounded or cut to 2, which would lie within the range of the spin box.
        QTest::newRow("fraction for a number") << QByteArray("OPT_SpinEdit_IgnoreLarger_Value=2.5")
                                               << QByteArray("OPT_SpinEdit_IgnoreLarger")
                                               << QByteArray("value") << QVariant(1024);
    }
    void wrongValuesKeepDefaults()
    {
        QFETCH(QByteArray, Line);
        QFETCH(QByteArray, Control);
        QFETCH(QByteArray, Property);
        QFETCH(QVariant, Default);
        // The good line comes after the bad one and its box is unchecked by default, so the last
        // check shows that one refused value does not stop the rest.
        WriteConfig("[Main]\n" + Line + "\nOPT_CheckBox_FilterImages_Checked=1\n");
        TMainControls Controls;
        SettingsStore Store;
        TFormStorage(Store, QStringLiteral("Main"), &Controls.Root, MainStoredProperties).Restore();
        QCOMPARE(Controls.Get(Control.constData(), Property.constData()), Default);
        QCOMPARE(Controls.Get("OPT_CheckBox_FilterImages", "checked"), QVariant(true));
    }

    void negativeFormVersionSkipsTheSection_data()
    {
        QTest::addColumn<QByteArray>("Version");
        QTest::addColumn<bool>("Restored");
        // An empty text adds no line, so the section has no FormVersion at all. Of the five rows
        // only the number below zero blocks restoring; a missing, larger or unreadable version
        // does not.
        QTest::newRow("absent") << QByteArray() << true;
        QTest::newRow("zero") << QByteArray("FormVersion=0\n") << true;
        QTest::newRow("newer") << QByteArray("FormVersion=3\n") << true;
        QTest::newRow("not a number") << QByteArray("FormVersion=x\n") << true;
        QTest::newRow("negative") << QByteArray("FormVersion=-1\n") << false;
    }
    void negativeFormVersionSkipsTheSection()
    {
        QFETCH(QByteArray, Version);
        QFETCH(bool, Restored);
        WriteConfig("[Main]\n" + Version + "OPT_CheckBox_FilterImages_Checked=1\n");
        TMainControls Controls;
        SettingsStore Store;
        TFormStorage(Store, QStringLiteral("Main"), &Controls.Root, MainStoredProperties).Restore();
        // The box is unchecked by default, so its state is directly the answer to whether the
        // section was read.
        QCOMPARE(Controls.Get("OPT_CheckBox_FilterImages", "checked"), QVariant(Restored));
    }

    void placement()
    {
        QWidget Window;
        Window.setGeometry(100, 120, 300, 200);
        SettingsStore Store;
        SavePlacement(Store, QStringLiteral("Main"), &Window);
        // Stored as left, top, right, bottom, with right and bottom one past the last pixel: 100 +
        // 300 = 400 and 120 + 200 = 320. QRect::right() would give 399.
        QCOMPARE(Store.ReadString(QStringLiteral("Main"), QStringLiteral("NormPos")),
                 QStringLiteral("100,120,400,320"));
        // 1 stands for a normal window; the rows of placementStates_data() show 2 for minimized
        // and 3 for maximized.
        QCOMPARE(Store.ReadInteger(QStringLiteral("Main"), QStringLiteral("ShowCmd")), 1);
        QVERIFY(Store.ReadString(QStringLiteral("Main"), QStringLiteral("MinMaxPos")).has_value());
        QVERIFY(Store.ReadInteger(QStringLiteral("Main"), QStringLiteral("PixelsPerInch")).value_or(0) > 0);

        QWidget Restored;
        // A different start geometry, so that the comparison below cannot pass if nothing is
        // restored.
        Restored.setGeometry(10, 10, 50, 50);
        RestorePlacement(Store, QStringLiteral("Main"), &Restored);
        QCOMPARE(Restored.geometry(), QRect(100, 120, 300, 200));
        QVERIFY(!Restored.isMaximized());
    }

    void placementStates_data()
    {
        QTest::addColumn<QByteArray>("Values");
        QTest::addColumn<QRect>("Geometry");
        QTest::addColumn<bool>("Maximized");
        // The rectangle 20,30,220,130 is 200 wide and 100 high. A maximized window must still take
        // it over, as the size it goes back to.
        QTest::newRow("maximized") << QByteArray("ShowCmd=3\nNormPos=\"20,30,220,130\"\n")
                                   << QRect(20, 30, 200, 100) << true;
        // Flags=2 marks a window that was maximized before it was minimized, so it comes back
        // maximized. With Flags=0, as in the next row, it comes back normal.
        QTest::newRow("minimized from maximized")
            << QByteArray("ShowCmd=2\nFlags=2\nNormPos=\"20,30,220,130\"\n") << QRect(20, 30, 200, 100)
            << true;
        QTest::newRow("minimized") << QByteArray("ShowCmd=2\nFlags=0\nNormPos=\"20,30,220,130\"\n")
                                   << QRect(20, 30, 200, 100) << false;
        // Left and right are both 20, which gives a width of 0. Such a rectangle is ignored and
        // the window keeps the 5,6 70x80 it had.
        QTest::newRow("empty rectangle") << QByteArray("ShowCmd=1\nNormPos=\"20,30,20,130\"\n")
                                         << QRect(5, 6, 70, 80) << false;
        QTest::newRow("garbage") << QByteArray("ShowCmd=x\nNormPos=1\n") << QRect(5, 6, 70, 80) << false;
    }
    void placementStates()
    {
        QFETCH(QByteArray, Values);
        QFETCH(QRect, Geometry);
        QFETCH(bool, Maximized);
        WriteConfig("[Main]\n" + Values);
        QWidget Window;
        Window.setGeometry(5, 6, 70, 80);
        SettingsStore Store;
        RestorePlacement(Store, QStringLiteral("Main"), &Window);
        // For a maximized window the normal geometry is the one to compare. Where Qt has none, the
        // plain geometry takes its place.
        QCOMPARE(Window.normalGeometry().isValid() ? Window.normalGeometry() : Window.geometry(), Geometry);
        QCOMPARE(bool(Window.windowState() & Qt::WindowMaximized), Maximized);
        // Holds for all rows, also those stored with ShowCmd=2: a window never comes back
        // minimized.
        QVERIFY(!(Window.windowState() & Qt::WindowMinimized));
    }

    void fitIntoArea_data()
    {
        QTest::addColumn<QRect>("Rect");
        QTest::addColumn<QMargins>("Frame");
        QTest::addColumn<QRect>("Area");
        QTest::addColumn<QRect>("Fitted");
        // The order is left, top, right, bottom, so 30 is the title bar. In the 1600x1000 area
        // this leaves 1596x968 for the window itself, starting at 2,30.
        const QMargins Frame(2, 30, 2, 2);
        const QRect Area(0, 0, 1600, 1000);
        QTest::newRow("twice the scale") << QRect(10, 10, 1960, 1280) << Frame << Area
                                         << QRect(2, 30, 1596, 968);
        QTest::newRow("smaller stays") << QRect(100, 120, 980, 640) << Frame << Area << QRect(100, 120, 980, 640);
        // The limit case: a window that fills the usable space exactly already fits and must not
        // move or shrink by a pixel.
        QTest::newRow("touching the edges stays") << QRect(2, 30, 1596, 968) << Frame << Area
                                                  << QRect(2, 30, 1596, 968);
        // The size fits, so only the position changes: 1600 - 2 - 980 = 618 and 1000 - 2 - 640 =
        // 358.
        QTest::newRow("past the bottom right") << QRect(1000, 700, 980, 640) << Frame << Area
                                               << QRect(618, 358, 980, 640);
        QTest::newRow("title bar above the top") << QRect(-40, 10, 980, 640) << Frame << Area
                                                 << QRect(2, 30, 980, 640);
        // The area does not start at 0,0, so the frame is added to its origin: 1600 + 2 = 1602 and
        // 32 + 30 = 62.
        QTest::newRow("second screen with a panel")
            << QRect(1500, 0, 900, 600) << Frame << QRect(1600, 32, 1280, 992) << QRect(1602, 62, 900, 600);
        // Only the width is too large and is cut from 2000 to 1600; the height of 200 stays.
        QTest::newRow("no frame") << QRect(-5, -5, 2000, 200) << QMargins() << Area << QRect(0, 0, 1600, 200);
        // With an empty area there is nothing to fit into, and the rectangle comes back unchanged.
        QTest::newRow("no screen") << QRect(-5, -5, 2000, 200) << Frame << QRect() << QRect(-5, -5, 2000, 200);
    }
    void fitIntoArea()
    {
        QFETCH(QRect, Rect);
        QFETCH(QMargins, Frame);
        QFETCH(QRect, Area);
        QFETCH(QRect, Fitted);
        QCOMPARE(FitIntoArea(Rect, Frame, Area), Fitted);
        // Checks the rule behind the expected values: the window including its frame lies inside
        // the area. An empty area can contain nothing, so that row is left out.
        if (!Area.isEmpty())
            QVERIFY(Area.contains(Fitted.marginsAdded(Frame)));
    }

    // Runs on the screens the test is started with (one, two, at several scale factors):
    // whatever was stored, the window comes back inside the available area of a screen, and a
    // stored rectangle that fits is restored as stored.
    void restoredWindowFitsTheScreen_data()
    {
        QTest::addColumn<QRect>("Stored");
        QTest::addColumn<bool>("Kept");
        const QRect Primary = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize Twice = Primary.size() * 2;
        QTest::newRow("stored at twice the scale") << QRect(Primary.topLeft(), Twice) << false;
        QTest::newRow("on a screen that is gone") << QRect(-9000, -9000, 300, 200) << false;
        QTest::newRow("larger than the screen, off it") << QRect(-9000, -9000, 5000, 5000) << false;
        // Half the screen's size, starting about 100 pixels before the right edge: the size can
        // stay and only the position has to change.
        QTest::newRow("across the right edge")
            << QRect(Primary.right() - 100, Primary.top() + 40, Primary.width() / 2, Primary.height() / 2) << false;
        const auto Screens = QGuiApplication::screens();
        for (const QScreen *Screen : Screens) {
            const QRect Area = Screen->availableGeometry();
            // Starts one eighth into the area and takes half of it, so it ends at five eighths.
            // That leaves room for a frame on all sides, and the rectangle must come back
            // unchanged.
            const QRect Inside(Area.left() + Area.width() / 8, Area.top() + Area.height() / 8, Area.width() / 2,
                               Area.height() / 2);
            QTest::addRow("fits on %s", qPrintable(Screen->name())) << Inside << true;
        }
    }
    void restoredWindowFitsTheScreen()
    {
        QFETCH(QRect, Stored);
        QFETCH(bool, Kept);
        // Writes the edges as left + width and top + height, the form SavePlacement() uses. For
        // example -9000,-9000 with 300x200 becomes "-9000,-9000,-8700,-8800".
        WriteConfig("[Main]\nShowCmd=1\nNormPos=\"" + QByteArray::number(Stored.left()) + ','
                    + QByteArray::number(Stored.top()) + ',' + QByteArray::number(Stored.left() + Stored.width())
                    + ',' + QByteArray::number(Stored.top() + Stored.height()) + "\"\n");
        QWidget Window;
        SettingsStore Store;
        RestorePlacement(Store, QStringLiteral("Main"), &Window);
        const QRect Restored = Window.geometry();
        if (Kept) {
            QCOMPARE(Restored, Stored);
            return;
        }
        QVERIFY(Restored != Stored);
        // Gives null if the centre lies on no screen, which is how a window left outside would
        // show.
        const QScreen *Screen = QGuiApplication::screenAt(Restored.center());
        QVERIFY(Screen);
        const QRect Area = Screen->availableGeometry();
        QVERIFY2(Area.contains(Restored), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                         .arg(Restored.x()).arg(Restored.y())
                                                         .arg(Restored.width()).arg(Restored.height())));
        // Room is left above for the title bar, and a window is never made smaller than needed.
        QVERIFY(Restored.top() > Area.top());
        // A window at most half as wide as the area must only be moved, so its size stays. A wider
        // one may shrink, but not below nine tenths of the area: stored 3200 wide on a 1600 wide
        // area, it must be at least 1440.
        if (Stored.width() <= Area.width() / 2)
            QCOMPARE(Restored.size(), Stored.size());
        else
            QVERIFY(Restored.width() >= qMin(Stored.width(), Area.width() * 9 / 10));
    }

    void unstoredWindowShrinksToTheScreen()
    {
        // The section exists but holds no placement, as with a window whose position was never
        // saved. Only the size can then be adjusted.
        WriteConfig("[Main]\n");
        const QRect Area = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget Large;
        // Too large in both directions, the height by only 10 pixels. Small fits and must keep its
        // size exactly.
        Large.resize(Area.width() * 2, Area.height() + 10);
        QWidget Small;
        Small.resize(Area.width() / 3, Area.height() / 3);
        SettingsStore Store;
        RestorePlacement(Store, QStringLiteral("Main"), &Large);
        RestorePlacement(Store, QStringLiteral("Main"), &Small);
        // The height must be strictly less than the area's, because the title bar needs room as
        // well.
        QVERIFY(Large.width() <= Area.width() && Large.height() < Area.height());
        QCOMPARE(Small.size(), QSize(Area.width() / 3, Area.height() / 3));
        // Qt sets this attribute once a window is given a position. Left unset, the window system
        // still chooses where the window appears.
        QVERIFY(!Large.testAttribute(Qt::WA_Moved));
    }
};

// The tests create widgets and ask for screens, which needs a QApplication and not just a
// QCoreApplication.
PAXMERE_TEST_MAIN_WITH_CONFIG_HOME(QApplication, TestFormStorage)

#include "tst_formstorage.moc"
