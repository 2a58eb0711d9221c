/*
 * Drives a settings dialog through its controls and checks what it stores, restores and shows. In
 * the storage tests, values go from the controls through SaveSettings into the config file, and
 * come back through a fresh store or a second form after RestoreSettings. The config file is the
 * state the tests share, so it is removed before every data row. Tests that need particular
 * content write it before they build the form. Folder and colour pickers are replaced by lambdas,
 * so no modal dialog waits for a user.
 */
#include "ConfigHome.h"
#include "fSettings.h"
#include "wResultsView.h"
#include "plSettingsStore.h"

#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

// A settings dialog over the real store, with its own backup and destination folders.
struct TFormFixture
{
    SettingsStore Store;
    TDestinationDirs Dirs;
    // Built from Store and Dirs, so it must stay declared after them: members are constructed in
    // this order and destroyed in reverse, which also takes the form away before the objects it
    // was given.
    TSettingsForm Form{Store, Dirs};

    // Looks a control up by object name and type together, and gives null when either does not
    // match. The object names are also the first part of the names in the config file, so renaming
    // a control affects both.
    template <typename T> T *Find(const char *Name)
    {
        return Form.findChild<T *>(QLatin1String(Name));
    }
    QLineEdit *VaultDir() { return Find<QLineEdit>("OPT_Edit_VaultDir"); }
    TColorButton *Color(const QByteArray &Name) { return Find<TColorButton>(Name.constData()); }
};

// The text is compared whole, mnemonic included, so a caller has to ask for "&Other..." and not
// "Other...". Gives null when no entry matches; otherwise the action still belongs to the menu.
QAction *MenuAction(TColorButton *Button, const QString &Text)
{
    const auto Actions = Button->menu()->actions();
    for (QAction *Action : Actions)
        if (Action->text() == Text)
            return Action;
    return nullptr;
}

// Clicks a check box or radio button on its indicator (a click past its text does nothing).
void ClickIndicator(QAbstractButton *Button)
{
    // Eight pixels from the left edge at half height lands on the indicator. The default position,
    // the middle of the widget, could fall past a short text in a wide layout.
    QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(8, Button->height() / 2));
}

} // namespace

class TestSettingsForm : public QObject
{
    Q_OBJECT
public:
    explicit TestSettingsForm(const QString &ConfigHome) : FConfig(ConfigHome) {}

private:
    QString ConfigFile() const { return FConfig.ConfigFile(); }
    void WriteConfig(const QByteArray &Content) { FConfig.WriteConfig(Content); }

    TestConfigHome FConfig;
    // Initialised from FConfig, so it has to be declared after it. unwritableConfigFolder uses it
    // to point QSettings back at the test's own folder.
    const QString FConfigHome = FConfig.Path();

private slots:
    // Runs before every data row, so a row starts with no stored settings and cannot see what the
    // row before it saved. The result is ignored because there may be no file to remove.
    void init() { QFile::remove(ConfigFile()); }

    // First start: every control at its default, then every value written with its kind.
    void firstStart_data()
    {
        QTest::addColumn<QByteArray>("Control");
        QTest::addColumn<QByteArray>("Property");
        QTest::addColumn<QVariant>("Default");
        QTest::addColumn<QString>("Stored");
        // The control's name serves as the row name too, so a failure names the control, and one
        // control can be run alone from the command line.
        auto Row = [](const char *Control, const char *Property, const QVariant &Default,
                      const char *Stored) {
            QTest::newRow(Control) << QByteArray(Control) << QByteArray(Property) << Default
                                   << QString::fromLatin1(Stored);
        };
        Row("OPT_CheckBox_AutoUpdate", "checked", true, "1");
        Row("OPT_CheckBox_BringToFront", "checked", true, "1");
        Row("OPT_CheckBox_Confirm_Deletion", "checked", true, "1");
        Row("OPT_CheckBox_DisableScreensaver", "checked", true, "1");
        Row("OPT_CheckBox_MinimizeOnSearch", "checked", false, "0");
        Row("OPT_Color_File", "color", QColor(128, 128, 128), "clGray");
        Row("OPT_Color_Group", "color", QColor(0, 0, 0), "clBlack");
        Row("OPT_ColorBG_File", "color", QColor(255, 255, 255), "clWhite");
        // Not one of the named colours, so it is stored as a number: 212 + 212 * 256 + 212 * 65536
        // = 13948116.
        Row("OPT_ColorBG_Group", "color", QColor(212, 212, 212), "13948116");
        // An empty text compares equal to a null one here, so this row says little about whether
        // the entry exists; firstStartWritesWholeSection checks the names themselves.
        Row("OPT_Edit_VaultDir", "text", QString(), "");
        Row("OPT_HTMLCheckBox_ProtectLastFileInGroup", "checked", true, "1");
        Row("OPT_KeepFilePathWhenMoving", "checked", true, "1");
        Row("OPT_RadioButton_MoveToBin", "checked", true, "1");
        Row("OPT_RadioButton_MoveToVault", "checked", false, "0");
        Row("OPT_RadioButton_PermaDel", "checked", false, "0");
        Row("OPT_RadioButton_ReplaceReflink", "checked", false, "0");
        Row("OPT_RadioButton_ReplaceHardLink", "checked", false, "0");
    }
    void firstStart()
    {
        QFETCH(QByteArray, Control);
        QFETCH(QByteArray, Property);
        QFETCH(QVariant, Default);
        QFETCH(QString, Stored);
        {
            // The block ends the fixture, its form and store included, before Reader opens. The
            // check then rests on what was saved and not on a form that is still alive.
            TFormFixture F;
            F.Form.RestoreSettings();
            QObject *Object = F.Form.findChild<QObject *>(QLatin1String(Control));
            QVERIFY(Object);
            // Compared as QVariant, so the default in the table has to be of the property's own
            // type: bool, QColor or QString.
            QCOMPARE(Object->property(Property.constData()), Default);
            QVERIFY(F.Form.SaveSettings());
        }
        SettingsStore Reader;
        // The stored name is the control, an underscore and the property with a capital first
        // letter: "color" of OPT_Color_File is looked up as OPT_Color_File_Color. A property that
        // is neither "color" nor "text" counts as "checked".
        QCOMPARE(Reader.ReadString(QStringLiteral("Settings"),
                                   QLatin1String(Control) + QLatin1Char('_')
                                       + (Property == "color" ? QLatin1String("Color")
                                          : Property == "text" ? QLatin1String("Text")
                                                               : QLatin1String("Checked"))),
                 Stored);
    }

    void firstStartWritesWholeSection()
    {
        {
            TFormFixture F;
            F.Form.RestoreSettings();
            QVERIFY(F.Form.SaveSettings());
        }
        SettingsStore Reader;
        // FormVersion belongs to no control, so it is added by hand to the names built from
        // SettingsStoredProperties.
        QStringList Expected{QStringLiteral("FormVersion")};
        for (const TStoredProperty &Entry : SettingsStoredProperties)
            Expected << QLatin1String(Entry.Control) + QLatin1Char('_') + QLatin1String(Entry.Property);
        // Lists are compared in order, so this relies on ValueNames giving sorted names. An extra
        // name in the section fails the test just as a lost one does.
        Expected.sort();
        QCOMPARE(Reader.ValueNames(QStringLiteral("Settings")), Expected);
        // The comparison above has already shown that the name is there, so the 0 is a stored
        // value and not a fallback for a missing one.
        QCOMPARE(Reader.ReadInteger(QStringLiteral("Settings"), QStringLiteral("FormVersion")), 0);
    }

    // The section is saved whenever the dialog closes, whatever the way.
    void closingSaves_data()
    {
        QTest::addColumn<QString>("Way");
        QTest::newRow("OK") << QStringLiteral("ok");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("close button") << QStringLiteral("close");
        QTest::newRow("hidden") << QStringLiteral("hide");
    }
    // Picks a delete mode other than the default, leaves the dialog in one of four ways, changes a
    // second option afterwards, and lets a new form show which of the two changes reached the
    // file.
    void closingSaves()
    {
        QFETCH(QString, Way);
        {
            TFormFixture F;
            F.Form.RestoreSettings();
            F.Form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&F.Form));
            ClickIndicator(F.Find<QRadioButton>("OPT_RadioButton_PermaDel"));
            QCOMPARE(F.Form.DeleteMode(), dmPermanent);
            if (Way == QLatin1String("ok")) {
                const auto Buttons = F.Form.findChildren<QPushButton *>();
                // With exactly one push button in the dialog, first() can be no other than OK. The
                // browse button is a QToolButton and is not counted.
                QCOMPARE(Buttons.size(), 1);
                QCOMPARE(Buttons.first()->text(), QStringLiteral("&OK"));
                QTest::mouseClick(Buttons.first(), Qt::LeftButton);
            } else if (Way == QLatin1String("escape")) {
                QTest::keyClick(&F.Form, Qt::Key_Escape);
            } else if (Way == QLatin1String("close")) {
                F.Form.close();
            } else {
                // hide() sends no close event, so this row fails if saving hangs on the close
                // event or on accepting and rejecting alone.
                F.Form.hide();
            }
            QVERIFY(!F.Form.isVisible());
            // Changed after closing: only the next save would keep it.
            F.Form.SetProtectLastFile(false);
        }
        TFormFixture Second;
        Second.Form.RestoreSettings();
        QCOMPARE(Second.Form.DeleteMode(), dmPermanent);
        // Still the default, although the first form was changed after it closed. This also shows
        // that destroying a form does not save it.
        QVERIFY(Second.Form.ProtectLastFile());
    }

    // Options changed from elsewhere without opening the dialog are kept by the save at the
    // program's end.
    void saveAtEndKeepsOptionsSetFromCode()
    {
        {
            TFormFixture F;
            F.Form.RestoreSettings();
            F.Form.SetDeleteMode(dmBackup);
            F.Form.SetProtectLastFile(false);
            QVERIFY(F.Form.SaveSettings());
        }
        TFormFixture Second;
        Second.Form.RestoreSettings();
        QCOMPARE(Second.Form.DeleteMode(), dmBackup);
        QVERIFY(!Second.Form.ProtectLastFile());
        // The mode set from code has to arrive in the radio buttons as well. MoveToBin is the
        // default choice, so the next line makes sure that restoring another mode switches it off.
        QVERIFY(Second.Find<QRadioButton>("OPT_RadioButton_MoveToVault")->isChecked());
        QVERIFY(!Second.Find<QRadioButton>("OPT_RadioButton_MoveToBin")->isChecked());
    }

    // A standard colour is stored by name, any other by number with red in the lowest byte.
    void colours_data()
    {
        QTest::addColumn<QByteArray>("Button");
        QTest::addColumn<QString>("MenuItem");
        QTest::addColumn<QColor>("Picked");
        QTest::addColumn<QColor>("Expected");
        QTest::addColumn<QString>("Stored");
        // Picked is an invalid colour in the palette rows, because those menu entries set their
        // colour without asking the picker.
        QTest::newRow("palette white") << QByteArray("OPT_Color_File") << QStringLiteral("White")
                                       << QColor() << QColor(255, 255, 255) << QStringLiteral("clWhite");
        QTest::newRow("palette money green")
            << QByteArray("OPT_ColorBG_Group") << QStringLiteral("Money Green") << QColor()
            << QColor(0xC0, 0xDC, 0xC0) << QStringLiteral("clMoneyGreen");
        // Red is the lowest byte: 1 + 2 * 256 + 3 * 65536 = 197121. With red and blue swapped the
        // number would be 66051.
        QTest::newRow("other custom") << QByteArray("OPT_ColorBG_File") << QStringLiteral("&Other...")
                                      << QColor(1, 2, 3) << QColor(1, 2, 3) << QStringLiteral("197121");
        // The name depends on the colour's value and not on how it was picked: pure red from the
        // picker is stored as clRed, not as 255.
        QTest::newRow("other picks a standard") << QByteArray("OPT_Color_Group")
                                                << QStringLiteral("&Other...") << QColor(255, 0, 0)
                                                << QColor(255, 0, 0) << QStringLiteral("clRed");
        // An invalid colour from the picker means the user cancelled. The button keeps its default
        // grey, which is then saved by name.
        QTest::newRow("other cancelled") << QByteArray("OPT_Color_File") << QStringLiteral("&Other...")
                                         << QColor() << QColor(128, 128, 128) << QStringLiteral("clGray");
    }
    void colours()
    {
        QFETCH(QByteArray, Button);
        QFETCH(QString, MenuItem);
        QFETCH(QColor, Picked);
        QFETCH(QColor, Expected);
        QFETCH(QString, Stored);
        {
            // Nothing is restored first, so the form has to hold its default colours from
            // construction; the cancelled row depends on that.
            TFormFixture F;
            TColorButton *ColorButton = F.Color(Button);
            QVERIFY(ColorButton);
            // Stands in for the colour dialog, which would otherwise block the test. It has to be
            // set before the action is triggered.
            ColorButton->SetColorPicker([&](const QColor &) { return Picked; });
            QAction *Action = MenuAction(ColorButton, MenuItem);
            QVERIFY(Action);
            Action->trigger();
            QCOMPARE(ColorButton->Color(), Expected);
            F.Form.close(); // never shown: closing saves nothing
            QVERIFY(F.Form.SaveSettings());
        }
        SettingsStore Reader;
        QCOMPARE(Reader.ReadString(QStringLiteral("Settings"), QString::fromLatin1(Button + "_Color")), Stored);
        TFormFixture Second;
        Second.Form.RestoreSettings();
        QCOMPARE(Second.Color(Button)->Color(), Expected);
    }

    // The colours the program starts with stand for the theme: the buttons show the colours
    // the list draws in the palette of the moment, until the user picks one of their own.
    void themeColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void themeColours()
    {
        QFETCH(bool, dark);
        TFormFixture F;
        QPalette Palette = F.Form.palette();
        if (dark) {
            Palette.setColor(QPalette::Base, QColor(35, 35, 35));
            Palette.setColor(QPalette::Text, QColor(230, 230, 230));
            Palette.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
            Palette.setColor(QPalette::Mid, QColor(80, 80, 80));
        }
        // The form and its buttons exist already, so they have to follow a palette that changes
        // later and not just the one they were built with.
        F.Form.setPalette(Palette);
        const TResultsView::TRowColors Theme = TResultsView::PaletteRowColors(Palette);
        // The order is group text, group background, file text, file background. The lists
        // compared with it below, and the use of last() for the file background, depend on that
        // order.
        const auto Shown = [&] {
            return QList<QColor>{F.Color("OPT_Color_Group")->ShownColor(), F.Color("OPT_ColorBG_Group")->ShownColor(),
                                 F.Color("OPT_Color_File")->ShownColor(), F.Color("OPT_ColorBG_File")->ShownColor()};
        };
        auto *Label = F.Find<QLabel>("LabelAutomaticColors");
        auto *Reset = F.Find<QLabel>("LabelThemeColors");
        QVERIFY(Label && Reset);
        QCOMPARE(Shown(), (QList<QColor>{Theme.GroupText, Theme.GroupBackground, Theme.FileText, Theme.FileBackground}));
        // isHidden() is used because the form is not shown in this test: isVisible() would be
        // false for both labels whatever their state.
        QVERIFY(!Label->isHidden());
        QVERIFY(Reset->isHidden());
        // A colour of the user's own: every button shows what it holds.
        F.Color("OPT_ColorBG_File")->SetColor(QColor(1, 2, 3));
        // One colour of the user's own ends the theme for all four buttons. The three untouched
        // ones go from the palette's colours to the stored defaults: black, 212 grey and 128 grey.
        QCOMPARE(Shown(), (QList<QColor>{Qt::black, QColor(212, 212, 212), QColor(128, 128, 128), QColor(1, 2, 3)}));
        QVERIFY(Label->isHidden());
        QVERIFY(!Reset->isHidden());
        // Back to the theme, and the stored colours are the starting ones again.
        QSignalSpy Changed(&F.Form, &TSettingsForm::ColorsChanged);
        // Emitting the signal stands for a click on the link, which needs no shown window or link
        // position.
        emit Reset->linkActivated(QStringLiteral("theme"));
        // A lower bound, so it does not matter whether the reset reports once or once for each
        // button.
        QVERIFY(Changed.count() >= 1);
        // The held colour and the shown one are separate: the button holds white, the default to
        // be stored, while the next line expects it to show the theme's background.
        QCOMPARE(F.Form.FileBackgroundColor(), QColor(Qt::white));
        QCOMPARE(Shown().last(), Theme.FileBackground);
        QVERIFY(!Label->isHidden());
    }

    // Values that cannot be read as their kind leave the defaults; the rest is restored.
    void damagedValues_data()
    {
        QTest::addColumn<QByteArray>("Content");
        QTest::addColumn<int>("Mode");
        QTest::addColumn<bool>("AutoUpdate");
        QTest::addColumn<QColor>("FileColor");
        QTest::addColumn<QString>("VaultText");
        const QColor Gray(128, 128, 128);
        QTest::newRow("empty file") << QByteArray() << int(dmRecycle) << true << Gray << QString();
        // "yes" leaves AutoUpdate on, and the lines after it still count. PermaDel wins although
        // MoveToBin has no entry, so a missing radio button does not count as selected. A text
        // made of digits stays a text.
        QTest::newRow("text where an integer belongs")
            << QByteArray("[Settings]\nOPT_CheckBox_AutoUpdate_Checked=yes\n"
                          "OPT_RadioButton_PermaDel_Checked=1\nOPT_Edit_VaultDir_Text=42\n")
            << int(dmPermanent) << true << Gray << QStringLiteral("42");
        // 4294967296 is 2 to the power of 32. Cut to 32 bits it would be 0 and switch AutoUpdate
        // off, so the expected true shows that the number is refused, not wrapped.
        QTest::newRow("integer too large")
            << QByteArray("[Settings]\nOPT_CheckBox_AutoUpdate_Checked=4294967296\n"
                          "OPT_Color_File_Color=clNavy\n")
            << int(dmRecycle) << true << QColor(0, 0, 128) << QString();
        QTest::newRow("unknown colour name")
            << QByteArray("[Settings]\nOPT_Color_File_Color=clPlaid\nOPT_CheckBox_AutoUpdate_Checked=0\n")
            << int(dmRecycle) << false << Gray << QString();
        // The number must be refused whole: keeping just its low 24 bits would give 15, a very
        // dark red, instead of the default grey.
        QTest::newRow("colour number out of range")
            << QByteArray("[Settings]\nOPT_Color_File_Color=-16777201\nOPT_RadioButton_MoveToVault_Checked=1\n")
            << int(dmBackup) << true << Gray << QString();
        QTest::newRow("garbage around values")
            << QByteArray("\x01\x02junk][\n[Settings]\n\xff\xfe=\n"
                          "OPT_Color_File_Color=255\nOPT_RadioButton_PermaDel_Checked=1\n##\n")
            << int(dmPermanent) << true << QColor(255, 0, 0) << QString();
        // The last line has no line end and is taken as it stands, since a shortened path looks
        // like any other text.
        QTest::newRow("truncated")
            << QByteArray("[Settings]\nOPT_RadioButton_MoveToVault_Checked=1\n"
                          "OPT_Edit_VaultDir_Text=/data/bac")
            << int(dmBackup) << true << Gray << QStringLiteral("/data/bac");
        // A name without an equals sign has no value, so AutoUpdate keeps its default while the
        // complete line before it is used.
        QTest::newRow("cut inside a name")
            << QByteArray("[Settings]\nOPT_RadioButton_PermaDel_Checked=1\nOPT_CheckBox_AutoUpd")
            << int(dmPermanent) << true << Gray << QString();
        // The delete mode is the one radio button stored as selected; values that select none
        // (a mode of a later version) or several give the default.
        QTest::newRow("hard links")
            << QByteArray("[Settings]\nOPT_RadioButton_MoveToBin_Checked=0\nOPT_RadioButton_PermaDel_Checked=0\n"
                          "OPT_RadioButton_MoveToVault_Checked=0\nOPT_RadioButton_ReplaceReflink_Checked=0\n"
                          "OPT_RadioButton_ReplaceHardLink_Checked=1\n")
            << int(dmHardLink) << true << Gray << QString();
        QTest::newRow("reflinks alone") << QByteArray("[Settings]\nOPT_RadioButton_ReplaceReflink_Checked=1\n")
                                        << int(dmReflink) << true << Gray << QString();
        QTest::newRow("two modes selected")
            << QByteArray("[Settings]\nOPT_RadioButton_PermaDel_Checked=1\nOPT_RadioButton_ReplaceReflink_Checked=1\n")
            << int(dmRecycle) << true << Gray << QString();
        QTest::newRow("no mode this version knows")
            << QByteArray("[Settings]\nOPT_RadioButton_MoveToBin_Checked=0\nOPT_RadioButton_PermaDel_Checked=0\n"
                          "OPT_RadioButton_MoveToVault_Checked=0\nOPT_RadioButton_ReplaceReflink_Checked=0\n"
                          "OPT_RadioButton_ReplaceHardLink_Checked=0\nOPT_RadioButton_ReplaceSomehow_Checked=1\n")
            << int(dmRecycle) << true << Gray << QString();
        // The unreadable value does not count as selected and MoveToBin is 0, so no mode is left
        // and the default applies.
        QTest::newRow("text where a mode belongs")
            << QByteArray("[Settings]\nOPT_RadioButton_ReplaceHardLink_Checked=yes\nOPT_RadioButton_MoveToBin_Checked=0\n")
            << int(dmRecycle) << true << Gray << QString();
        // A negative version makes the form pass over the readable PermaDel entry too, unlike the
        // other rows, where one bad value costs just that value.
        QTest::newRow("negative FormVersion")
            << QByteArray("[Settings]\nFormVersion=-1\nOPT_RadioButton_PermaDel_Checked=1\n")
            << int(dmRecycle) << true << Gray << QString();
    }
    void damagedValues()
    {
        QFETCH(QByteArray, Content);
        QFETCH(int, Mode);
        QFETCH(bool, AutoUpdate);
        QFETCH(QColor, FileColor);
        QFETCH(QString, VaultText);
        // Has to come before the fixture, so that the damaged content is in place when the form's
        // store is created.
        WriteConfig(Content);
        TFormFixture F;
        F.Form.RestoreSettings();
        QCOMPARE(int(F.Form.DeleteMode()), Mode);
        QCOMPARE(F.Form.AutoUpdate(), AutoUpdate);
        QCOMPARE(F.Form.FileTextColor(), FileColor);
        QCOMPARE(F.Form.BackupDirText(), VaultText);
        QVERIFY(F.Form.SaveSettings()); // the damaged file is replaced by a whole section
        SettingsStore Reader;
        // In the rows with "yes" or the oversized number, the saved entry is now a plain 1, so the
        // next start reads it without falling back.
        QCOMPARE(Reader.ReadInteger(QStringLiteral("Settings"), QStringLiteral("OPT_CheckBox_AutoUpdate_Checked")),
                 AutoUpdate ? 1 : 0);
    }

    void unwritableConfigFolder()
    {
        QTemporaryDir Dir;
        QVERIFY(Dir.isValid());
        QFile Blocker(Dir.filePath(QStringLiteral("file")));
        QVERIFY(Blocker.open(QIODevice::WriteOnly));
        Blocker.close();
        // The path runs through a regular file, so the folder cannot be created even by a user
        // whom permissions do not stop. QSettings objects made earlier keep their old path, so
        // this comes before the fixture.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           Dir.filePath(QStringLiteral("file/config")));
        {
            TFormFixture F;
            F.Form.RestoreSettings();
            F.Form.show();
            ClickIndicator(F.Find<QRadioButton>("OPT_RadioButton_PermaDel"));
            F.Form.close();
            QVERIFY(!F.Form.SaveSettings());
            // A failed save must not undo the choice: the mode stays in force for as long as the
            // form lives.
            QCOMPARE(F.Form.DeleteMode(), dmPermanent);
        }
        // The path is global to the process and the temporary folder goes away with this test, so
        // later tests need the old one back.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FConfigHome);
    }

    // Typing in the box: BackupDir is the text with one trailing separator, or empty.
    void typedBackupDir_data()
    {
        QTest::addColumn<QString>("Typed");
        QTest::addColumn<QString>("BackupDir");
        QTest::newRow("plain") << QStringLiteral("/data/backup") << QStringLiteral("/data/backup/");
        QTest::newRow("with separator") << QStringLiteral("/data/backup/") << QStringLiteral("/data/backup/");
        QTest::newRow("missing folder is not checked") << QStringLiteral("/no/such") << QStringLiteral("/no/such/");
    }
    void typedBackupDir()
    {
        QFETCH(QString, Typed);
        QFETCH(QString, BackupDir);
        TFormFixture F;
        F.Dirs.LastDestDir = QStringLiteral("/start/");
        QSignalSpy Changed(&F.Form, &TSettingsForm::BackupDirChanged);
        QTest::keyClicks(F.VaultDir(), Typed);
        QCOMPARE(F.Dirs.BackupDir, BackupDir);
        // Typing changes the text key by key and may signal partial paths on the way, so just the
        // last signal is compared with the full one.
        QCOMPARE(Changed.last().at(0).toString(), BackupDir);
        QCOMPARE(F.Dirs.LastDestDir, QStringLiteral("/start/"));
        F.VaultDir()->selectAll();
        // An emptied box must give an empty BackupDir. Adding the separator without looking would
        // give "/", the root folder.
        QTest::keyClick(F.VaultDir(), Qt::Key_Backspace);
        QCOMPARE(F.Dirs.BackupDir, QString());
    }

    void browseBackupDir_data()
    {
        QTest::addColumn<QString>("Answer");
        QTest::newRow("chosen") << QStringLiteral("/data/vault");
        QTest::newRow("cancelled") << QString();
    }
    void browseBackupDir()
    {
        QFETCH(QString, Answer);
        TFormFixture F;
        F.VaultDir()->setText(QStringLiteral("/old"));
        // Comes after setText, which updates BackupDir itself. The first value is BackupDir and
        // the second LastDestDir; they differ so that the test can tell which one the picker
        // starts from.
        F.Dirs = {QStringLiteral("/old/"), QStringLiteral("/last/")};
        QStringList Asked;
        F.Form.SetFolderPicker([&](const QString &Title, const QString &Start, bool AllowNew) {
            Asked << Title << Start << (AllowNew ? QStringLiteral("new") : QStringLiteral("no new"));
            return Answer;
        });
        auto *Browse = F.Find<QToolButton>("OPT_Button_VaultDir");
        QVERIFY(Browse);
        QCOMPARE(Browse->text(), QStringLiteral("..."));
        QCOMPARE(Browse->toolTip(), QStringLiteral("Select backup directory"));
        QTest::mouseClick(Browse, Qt::LeftButton);
        // Three entries mean the picker was asked exactly once. It starts in LastDestDir, not in
        // the current backup folder, and allows a new folder to be made.
        QCOMPARE(Asked, (QStringList{QStringLiteral("Select Destination Directory"),
                                     QStringLiteral("/last/"), QStringLiteral("new")}));
        if (Answer.isEmpty()) {
            QCOMPARE(F.VaultDir()->text(), QStringLiteral("/old"));
            QCOMPARE(F.Dirs.BackupDir, QStringLiteral("/old/"));
            QCOMPARE(F.Dirs.LastDestDir, QStringLiteral("/last/"));
        } else {
            QCOMPARE(F.VaultDir()->text(), Answer);
            QCOMPARE(F.Dirs.BackupDir, Answer + QLatin1Char('/'));
            // LastDestDir takes the answer as given, "/data/vault", while BackupDir gets the
            // separator, "/data/vault/".
            QCOMPARE(F.Dirs.LastDestDir, Answer);
        }
    }

    // At start the stored text becomes BackupDir only when it names an existing folder.
    void startupBackupDir_data()
    {
        QTest::addColumn<QString>("Relative"); // inside a temporary folder; "-" for empty text
        QTest::addColumn<bool>("Kept");
        QTest::newRow("existing folder") << QStringLiteral("vault") << true;
        QTest::newRow("existing folder with separator") << QStringLiteral("vault/") << true;
        QTest::newRow("missing folder") << QStringLiteral("gone") << false;
        QTest::newRow("a file") << QStringLiteral("file.txt") << false;
        QTest::newRow("empty") << QStringLiteral("-") << false;
    }
    void startupBackupDir()
    {
        QFETCH(QString, Relative);
        QFETCH(bool, Kept);
        QTemporaryDir Dir;
        QVERIFY(QDir(Dir.path()).mkdir(QStringLiteral("vault")));
        QFile File(Dir.filePath(QStringLiteral("file.txt")));
        QVERIFY(File.open(QIODevice::WriteOnly));
        File.close();
        const QString Text = Relative == QLatin1String("-") ? QString() : Dir.path() + QLatin1Char('/') + Relative;
        {
            // The first form puts the text into the config file and is gone before the second one
            // restores it, as between two runs of the program.
            TFormFixture Writer;
            Writer.VaultDir()->setText(Text);
            QVERIFY(Writer.Form.SaveSettings());
        }
        TFormFixture F;
        // Neither a real folder nor empty, so the checks below can tell "left alone" from "set"
        // and from "cleared".
        F.Dirs = {QStringLiteral("/before/"), QStringLiteral("/before/")};
        F.Form.RestoreSettings();
        QCOMPARE(F.Dirs.BackupDir, QStringLiteral("/before/")); // restoring alone changes nothing
        F.Form.ApplyStartupBackupDir();
        const QString Expected = Kept ? Dir.path() + QStringLiteral("/vault/") : QString();
        // The answer arrives later, so the comparison is repeated while events run; a plain
        // QCOMPARE could still see "/before/". A refused folder clears the value and does not keep
        // the old one.
        QTRY_COMPARE(F.Dirs.BackupDir, Expected); // a worker looks at the folder
        QCOMPARE(F.Dirs.LastDestDir, Expected);
        // The box keeps the stored text even when the folder is refused, so a drive that is
        // missing at start does not cost the user the setting.
        QCOMPARE(F.Form.BackupDirText(), Text);
    }

    void captionsAndHints_data()
    {
        QTest::addColumn<QByteArray>("Control");
        QTest::addColumn<QString>("Caption");
        QTest::addColumn<QString>("Hint");
        QTest::addColumn<bool>("Shown");
        auto Row = [](const char *Control, const char *Caption, const char *Hint, bool Shown) {
            QTest::newRow(Control) << QByteArray(Control) << QString::fromLatin1(Caption)
                                   << QString::fromLatin1(Hint) << Shown;
        };
        Row("OPT_CheckBox_AutoUpdate", "Check for Updates on Application Start (recommended)",
            "Check this Option to automatically search for <b>Updates</b> on start. ", true);
        Row("OPT_RadioButton_MoveToBin", "Move deleted files to Trash (recommended)",
            "Deleted Files will be sent to your Trash upon deletion", true);
        Row("OPT_RadioButton_PermaDel", "Delete files permanently",
            "Deleted Files will be permanently removed from your disk", true);
        Row("OPT_RadioButton_MoveToVault", "Backup deleted files to:",
            "Deleted Files will be moved to a specified directory", true);
        Row("OPT_HTMLCheckBox_ProtectLastFileInGroup",
            "Prevent deletion of last file in any group of duplicates (recommended)",
            "If this is checked it will not be possible to delete all instances of a file by mistake or accident.",
            true);
        Row("OPT_KeepFilePathWhenMoving", "Preserve file paths when copying / moving files",
            "When moving/copying files, paths will be recreated in the destination location.", true);
        Row("OPT_CheckBox_Confirm_Deletion",
            "Display a confirmation dialog before proceeding with file deletion",
            "Anytime you delete files you will be asked to confirm the action (safety)", true);
        // The last three options are stored and restored like the rest but stay hidden in the
        // dialog, hence false for Shown and no hint.
        Row("OPT_CheckBox_DisableScreensaver", "Disable screensaver during search.", "", false);
        Row("OPT_CheckBox_MinimizeOnSearch", "Minimize on search.", "", false);
        Row("OPT_CheckBox_BringToFront", "Bring to front when search is done.", "", false);
    }
    void captionsAndHints()
    {
        QFETCH(QByteArray, Control);
        QFETCH(QString, Caption);
        QFETCH(QString, Hint);
        QFETCH(bool, Shown);
        TFormFixture F;
        // A child of a window that is not shown reports itself invisible, so without this the
        // Shown column would fail for each row that expects true.
        F.Form.show();
        auto *Button = F.Find<QAbstractButton>(Control.constData());
        QVERIFY(Button);
        QCOMPARE(Button->text(), Caption);
        QCOMPARE(Button->toolTip(), Hint);
        QCOMPARE(Button->isVisible(), Shown);
        QCOMPARE(F.Form.windowTitle(), QStringLiteral("Settings"));
    }
};

// The tests create widgets, so they need a QApplication; a QCoreApplication would not do.
PAXMERE_TEST_MAIN_WITH_CONFIG_HOME(QApplication, TestSettingsForm)

#include "tst_settingsform.moc"
