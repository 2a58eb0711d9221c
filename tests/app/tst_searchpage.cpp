/*
 * Drives a real search page with simulated clicks and keys, then checks what the page reports,
 * what lands in the settings store and what reaches a results model. Tests that show the page
 * build a fixture owning a settings store, scripted dialogs and the page, so no state passes
 * between them in memory; the configuration file is removed before each run. Tests of "Manage"
 * buttons queue a zero timer first, because the click returns only when the dialog closes. A test
 * that needs stored settings writes them before the call that reads them, be it a form restore or
 * the handing over of the services.
 */
#include "ConfigHome.h"
#include "IconTheme.h"
#include "ScriptedDialogs.h"
#include "clExcludeDirs.h"
#include "clFilterIcons.h"
#include "clFilterMasks.h"
#include "clProtectDirs.h"
#include "clResultsModel.h"
#include "fExcludeDirs.h"
#include "fManageFilters.h"
#include "plSettingsStore.h"
#include "wFormStorage.h"
#include "wSearchPage.h"

#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Stands in for the machine's folders: only /usr and /tmp count as directories, so the expected
// exclusion list is the same wherever the tests run.
TSystemDirSources FakeSources()
{
    TSystemDirSources S;
    S.TempDir = QStringLiteral("/tmp");
    S.IsDirectory = [](const QString &Path) { return Path == QLatin1String("/usr") || Path == QLatin1String("/tmp"); };
    return S;
}

// The Search page with its services, shown.
struct TPageFixture
{
    // The page is given the store and the dialogs, so they are declared before it: members are
    // destroyed in reverse order, and the page goes first.
    SettingsStore Store;
    TScriptedDialogs Dialogs;
    TSearchPage Page;

    // With Services false the page is shown without SetServices, the state
    // manageButtonsNeedServices() checks.
    explicit TPageFixture(bool Services = true)
    {
        if (Services)
            Page.SetServices(Store, Dialogs, FakeSources());
        Page.resize(980, 600);
        Page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Page));
    }
    // Searches the page's whole widget tree by object name and type. A wrong name or type gives
    // null, which most callers use unchecked.
    template <typename T> T *Find(const char *Name) { return Page.findChild<T *>(QLatin1String(Name)); }
    // Clicks 8 pixels from the left edge at half height, where the indicator is drawn. The default
    // click point is the widget's centre, which in a wide button can lie beyond the text and
    // toggle nothing. Polishing first makes sure the style is applied.
    void ClickIndicator(QAbstractButton *Button)
    {
        Button->ensurePolished();
        QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(8, Button->height() / 2));
    }
    // Returns the boxes in category order, with their names taken from the category table, so a
    // new category is covered without a change here.
    QList<QCheckBox *> FilterBoxes()
    {
        QList<QCheckBox *> Boxes;
        for (int C = 0; C < FilterCategoryCount; ++C)
            Boxes << Find<QCheckBox>(FilterCategoryInfo(C).CheckBox);
        return Boxes;
    }
};

} // namespace

class TestSearchPage : public QObject
{
    Q_OBJECT
public:
    explicit TestSearchPage(const QString &ConfigHome) : FConfig(ConfigHome) {}

private:
    TestConfigHome FConfig;

private slots:
    // Qt Test runs this before each test function and each data row. A missing file is fine, as
    // the result of the removal is not looked at.
    void init() { QFile::remove(FConfig.ConfigFile()); }

    // Each category shows its icon, also without an icon theme (the drawn pictures), and
    // the theme's icon where the theme has one.
    void categoryIcons_data()
    {
        QTest::addColumn<bool>("withTheme");
        QTest::newRow("no theme") << false;
        QTest::newRow("theme") << true;
    }
    void categoryIcons()
    {
        QFETCH(bool, withTheme);
        QTemporaryDir ThemeDir;
        QVERIFY(ThemeDir.isValid());
        // The theme is settled before the fixture builds the page, so the page's icons are made
        // under the theme being tested.
        if (withTheme) {
            QStringList Names;
            for (int C = 0; C < FilterCategoryCount; ++C)
                Names << FilterCategoryIconName(C);
            QVERIFY(InstallTestIconTheme(ThemeDir.path(), Names, Qt::blue));
        } else {
            QIcon::setThemeName(QString());
        }
        TPageFixture F;
        QList<QImage> Pictures;
        for (QCheckBox *Box : F.FilterBoxes()) {
            QVERIFY(!Box->icon().isNull());
            const QImage Picture = Box->icon().pixmap(16, 16).toImage();
            // Samples just below the middle; in a 16 by 16 picture that is (8, 10). A transparent
            // pixel there counts as a missing picture.
            const QRgb Centre = Picture.pixel(Picture.width() / 2, Picture.height() / 2 + 2);
            QVERIFY2(qAlpha(Centre) > 0, qPrintable(Box->text()));
            if (withTheme)
                QCOMPARE(QColor(Centre), QColor(Qt::blue));
            // Kept for the pairwise comparison below. Its loop condition skips that with a theme,
            // where the icons are all the same blue and would be equal.
            Pictures << Picture;
        }
        // The drawn pictures differ from one another.
        for (int A = 0; !withTheme && A < Pictures.size(); ++A)
            for (int B = A + 1; B < Pictures.size(); ++B)
                QVERIFY(Pictures[A] != Pictures[B]);
        // The theme name is global to the application, and this theme's folder is deleted when
        // ThemeDir goes out of scope.
        QIcon::setThemeName(QString());
    }

    // The category panel follows the radio buttons; before the first choice the boxes are
    // disabled and "Manage" works.
    void radioButtonsEnablePanel()
    {
        TPageFixture F;
        auto *Manage = F.Find<QPushButton>("ButtonManageFilters");
        for (QCheckBox *Box : F.FilterBoxes())
            QVERIFY(!Box->isEnabled());
        QVERIFY(Manage->isEnabled());
        F.ClickIndicator(F.Find<QRadioButton>("OPT_RadioButton_UseFilter"));
        for (QCheckBox *Box : F.FilterBoxes())
            QVERIFY(Box->isEnabled());
        QVERIFY(Manage->isEnabled());
        F.ClickIndicator(F.Find<QRadioButton>("OPT_RadioButton_NoFileFilter"));
        for (QCheckBox *Box : F.FilterBoxes())
            QVERIFY(!Box->isEnabled());
        // Choosing no filter also disables "Manage", unlike the state before any choice, where
        // only the boxes are disabled.
        QVERIFY(!Manage->isEnabled());
    }

    void manageButtonsNeedServices()
    {
        TPageFixture F(false);
        for (const char *Name : {"ButtonManageFilters", "ButtonManageSysDirs", "ButtonManageCustomDirs",
                                 "ButtonManageProtectDirs"})
            QVERIFY(!F.Find<QPushButton>(Name)->isEnabled());
    }

    // A stored "Look only for:" enables the panel when the section is restored.
    void restoredUseFilter()
    {
        TPageFixture F;
        // A check state is stored under the widget's name plus "_Checked", as 1 or 0.
        F.Store.WriteInteger(QStringLiteral("Main"), QStringLiteral("OPT_RadioButton_UseFilter_Checked"), 1);
        F.Store.WriteInteger(QStringLiteral("Main"), QStringLiteral("OPT_RadioButton_NoFileFilter_Checked"), 0);
        F.Store.WriteInteger(QStringLiteral("Main"), QStringLiteral("OPT_CheckBox_FilterVideo_Checked"), 1);
        // The fixture has already built the page, so the values written above reach the widgets
        // only through this call.
        TFormStorage(F.Store, QStringLiteral("Main"), &F.Page, MainStoredProperties).Restore();
        for (QCheckBox *Box : F.FilterBoxes())
            QVERIFY(Box->isEnabled());
        // Video is the one category stored as checked, so the list is as long as its default
        // masks. Only the length is compared.
        QCOMPARE(F.Page.BuildMaskList().size(), FilterDefaults(fcVideo).size());
    }

    void maskList()
    {
        TPageFixture F;
        // Set by code because the box is still disabled and would ignore a click. A checked
        // category has no effect until the filter is chosen.
        F.Find<QCheckBox>("OPT_CheckBox_FilterCustom")->setChecked(true);
        QCOMPARE(F.Page.BuildMaskList(), QStringList()); // all file types
        F.ClickIndicator(F.Find<QRadioButton>("OPT_RadioButton_UseFilter"));
        QCOMPARE(F.Page.BuildMaskList(), QStringList{QStringLiteral("*")});
    }

    // Off by default; the search asks the page at its start.
    void followFolderLinks()
    {
        TPageFixture F;
        auto *Box = F.Find<QCheckBox>("OPT_CheckBox_FollowFolderLinks");
        QVERIFY(Box);
        QCOMPARE(Box->text(), QStringLiteral("Follow links to folders outside the selected places"));
        QVERIFY(!Box->isChecked());
        QVERIFY(!F.Page.FollowFolderLinks());
        Box->click();
        QVERIFY(F.Page.FollowFolderLinks());
    }

    void sizeLimits()
    {
        TPageFixture F;
        // -1 means no limit, which keeps it apart from a limit of 0 bytes.
        QCOMPARE(F.Page.MinSize(), -1);
        QCOMPARE(F.Page.MaxSize(), -1);
        F.ClickIndicator(F.Find<QCheckBox>("OPT_CheckBox_IgnoreSmaller"));
        F.ClickIndicator(F.Find<QCheckBox>("OPT_CheckBox_IgnoreLarger"));
        // 524288 is 512 * 1024, and the upper limit is 1024 * 1024 * 1024. The number fields are
        // untouched, so these are the defaults.
        QCOMPARE(F.Page.MinSize(), 524288);
        QCOMPARE(F.Page.MaxSize(), 1073741824);
        F.Find<QComboBox>("OPT_ComboBox_OgnoreSmaller")->setCurrentIndex(2);
        // The number stays 512 and only the unit changes, giving 549755813888 bytes. LL is needed
        // because the product does not fit in an int.
        QCOMPARE(F.Page.MinSize(), 512LL * 1024 * 1024 * 1024);
    }

    // Letters are swallowed; 5000 stays until the field is left, then shows 1024; an
    // emptied field reads as 0.
    void sizeFieldTyping()
    {
        TPageFixture F;
        auto *Spin = F.Find<QSpinBox>("OPT_SpinEdit_IgnoreSmaller");
        auto *Check = F.Find<QCheckBox>("OPT_CheckBox_IgnoreSmaller");
        Check->setChecked(true);
        Spin->setFocus();
        QVERIFY(Spin->hasFocus());
        Spin->selectAll();
        QTest::keyClicks(Spin, QStringLiteral("5x0a00"));
        QCOMPARE(Spin->text(), QStringLiteral("5000"));
        // The limit is already capped while the field still shows 5000: 1024 * 1024 = 1048576, not
        // 5000 * 1024.
        QCOMPARE(F.Page.MinSize(), 1024 * 1024);
        Check->setFocus(); // leave the field
        QCOMPARE(Spin->text(), QStringLiteral("1024"));
        QCOMPARE(Spin->value(), 1024);
        Spin->setFocus();
        Spin->selectAll();
        QTest::keyClick(Spin, Qt::Key_Backspace);
        QCOMPARE(Spin->text(), QString());
        QCOMPARE(F.Page.MinSize(), 0);
        // Typing works again from the emptied field, and the arrow key steps from the typed 7 to
        // 8.
        QTest::keyClick(Spin, Qt::Key_7);
        QTest::keyClick(Spin, Qt::Key_Up);
        QCOMPARE(Spin->value(), 8);
    }

    // Either check box makes the active exclusions out of date; a rebuild stores both lists.
    void exclusions()
    {
        TPageFixture F;
        // The temporary folder is listed with a trailing slash, /usr without one. Other system
        // folders drop out because FakeSources() reports them as no directory.
        QCOMPARE(F.Page.BuildActiveExclusions(), (QStringList{QStringLiteral("/tmp/"), QStringLiteral("/usr")}));
        QVERIFY(F.Store.KeyExists(QStringLiteral("ExcludeDirs/windows")));
        F.ClickIndicator(F.Find<QCheckBox>("OPT_CheckBox_IgnoreCustomDirs"));
        // The click only marks the list as out of date; the next BuildActiveExclusions() call
        // makes the new one.
        QVERIFY(!F.Page.ExcludeDirs()->ActiveExclusionsCurrent());
        F.ClickIndicator(F.Find<QCheckBox>("OPT_CheckBox_IgnoreSysDirs"));
        QCOMPARE(F.Page.BuildActiveExclusions(), QStringList());
    }

    // "Manage" opens the exclusion dialog on its category; closing it rebuilds the list.
    void manageExclusions()
    {
        TPageFixture F;
        // -1 remains if the timer never runs, and -2 means the dialog was not visible, so neither
        // can pass for a category.
        int Shown = -1;
        // Queued before the click, which blocks in the dialog's own event loop. The timer fires
        // inside that loop and closes the dialog; without it the test would hang.
        QTimer::singleShot(0, &F.Page, [&F, &Shown] {
            TExcludeDirsForm *Form = F.Page.ExcludeDirsForm();
            Shown = Form->isVisible() ? Form->CurrentCategory() : -2;
            Form->CancelButton()->click();
        });
        QTest::mouseClick(F.Find<QPushButton>("ButtonManageCustomDirs"), Qt::LeftButton);
        QCOMPARE(Shown, int(ecCustom));
        QVERIFY(F.Page.ExcludeDirs()->ActiveExclusionsCurrent());
    }

    // "Manage" beside "Protect files in these folders": a folder picked, added and confirmed
    // is stored in its own key, as spelled, and protects the results shown at once; "Apply"
    // does so too, and the check box switches the protection.
    void manageProtectedFolders()
    {
        TPageFixture F;
        TResultsModel Results;
        // From here the page passes its protected folders on to Results, which the checks below
        // read instead of asking the page.
        F.Page.ProtectResults(Results);
        auto *Box = F.Find<QCheckBox>("OPT_CheckBox_ProtectDirs");
        QCOMPARE(Box->text(), QStringLiteral("Protect files in these folders"));
        QVERIFY(Box->isChecked());
        QVERIFY(F.Find<QPushButton>("ButtonManageProtectDirs")->isEnabled());
        // Each click on the browse button takes the next answer, in this order. The second folder
        // does not exist and must still be accepted.
        F.Dialogs.FolderAnswers << QStringLiteral("/Data/Photos") << QStringLiteral("/no/such/Folder");
        QStringList AfterApply;
        QString Title;
        // Both start as true, so the checks below fail if the timer's code never runs.
        bool CategoryShown = true, DefaultsShown = true;
        QTimer::singleShot(0, &F.Page, [&] {
            TExcludeDirsForm *Form = F.Page.ProtectDirsForm();
            Title = Form->isVisible() ? Form->windowTitle() : QString();
            CategoryShown = Form->ItemSelection()->isVisible();
            DefaultsShown = Form->DefaultsButton()->isVisible();
            Form->BrowseButton()->click();
            Form->AddButton()->click();
            Form->ApplyButton()->click();
            // Copied while the dialog is still open and before the second folder is added, which
            // shows that "Apply" alone reaches the results.
            AfterApply = Results.ProtectedFolders();
            Form->BrowseButton()->click();
            Form->AddButton()->click();
            Form->OkButton()->click();
        });
        QTest::mouseClick(F.Find<QPushButton>("ButtonManageProtectDirs"), Qt::LeftButton);
        QCOMPARE(Title, QStringLiteral("Protected Folders"));
        QVERIFY(!CategoryShown);
        QVERIFY(!DefaultsShown);
        QCOMPARE(F.Dialogs.FolderQuestions.size(), 2);
        QCOMPARE(F.Dialogs.FolderQuestions.first().Title, QStringLiteral("Select a folder to protect"));
        QCOMPARE(AfterApply, QStringList{QStringLiteral("/Data/Photos")});
        const QStringList Both{QStringLiteral("/Data/Photos"), QStringLiteral("/no/such/Folder")};
        QCOMPARE(Results.ProtectedFolders(), Both);
        // The key is the entry's position, and the value is 1 for checked, a comma and the path.
        QCOMPARE(F.Store.ReadString(QStringLiteral("ProtectDirs"), QStringLiteral("0")), QStringLiteral("1,/Data/Photos"));
        QCOMPARE(F.Store.ReadString(QStringLiteral("ProtectDirs"), QStringLiteral("1")),
                 QStringLiteral("1,/no/such/Folder"));
        F.ClickIndicator(Box);
        // Clearing the box empties the list in force but keeps the entries, so the next click
        // brings both folders back.
        QCOMPARE(Results.ProtectedFolders(), QStringList());
        F.ClickIndicator(Box);
        QCOMPARE(Results.ProtectedFolders(), Both);
    }

    // The stored list read at start: as stored (an older version's lower-cased list too),
    // sorted ignoring case, unchecked entries kept but not in force,
    // malformed values skipped; a missing key gives an empty list.
    void storedProtectedFolders_data()
    {
        QTest::addColumn<QStringList>("stored"); // values "0", "1", ...; "#n" writes the integer n
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("active");
        QTest::newRow("missing key") << QStringList() << QStringList() << QStringList();
        // The sort covers the whole value with its flag, so "0,/B" precedes "1,/a b" although a
        // comes before B. Ignoring case then puts /a b before /Z, which plain character order
        // would reverse.
        QTest::newRow("case kept and sorted")
            << QStringList{QStringLiteral("1,/Z"), QStringLiteral("0,/B"), QStringLiteral("1,/a b")}
            << QStringList{QStringLiteral("0,/B"), QStringLiteral("1,/a b"), QStringLiteral("1,/Z")}
            << QStringList{QStringLiteral("/a b"), QStringLiteral("/Z")};
        QTest::newRow("older version's lower-cased list")
            << QStringList{QStringLiteral("1,/z"), QStringLiteral("0,/b"), QStringLiteral("1,/a b")}
            << QStringList{QStringLiteral("0,/b"), QStringLiteral("1,/a b"), QStringLiteral("1,/z")}
            << QStringList{QStringLiteral("/a b"), QStringLiteral("/z")};
        // Paths that differ only in case are two folders, and both stay. The tie is broken by
        // character order, so /Music comes first whatever the stored order.
        QTest::newRow("two folders in two cases")
            << QStringList{QStringLiteral("1,/music"), QStringLiteral("1,/Music")}
            << QStringList{QStringLiteral("1,/Music"), QStringLiteral("1,/music")}
            << QStringList{QStringLiteral("/Music"), QStringLiteral("/music")};
        // A bad value does not end the reading: the good entry sits last, under key 3, and is
        // still found.
        QTest::newRow("malformed values skipped")
            << QStringList{QStringLiteral("#7"), QStringLiteral(""), QStringLiteral("1,"), QStringLiteral("1,/ok")}
            << QStringList{QStringLiteral("1,/ok")} << QStringList{QStringLiteral("/ok")};
    }
    void storedProtectedFolders()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, active);
        // The fixture is not used here, since it calls SetServices in its constructor and the
        // store has to be filled before that call.
        SettingsStore Store;
        for (qsizetype I = 0; I < stored.size(); ++I) {
            // "#7" is written as the integer 7, which gives the key a value that is not a string.
            if (stored[I].startsWith(u'#'))
                Store.WriteInteger(QStringLiteral("ProtectDirs"), QString::number(I), stored[I].mid(1).toInt());
            else
                Store.WriteString(QStringLiteral("ProtectDirs"), QString::number(I), stored[I]);
        }
        TScriptedDialogs Dialogs;
        TSearchPage Page;
        Page.SetServices(Store, Dialogs, FakeSources());
        QCOMPARE(Page.ProtectDirs()->Entries(0), entries);
        QCOMPARE(Page.ProtectedFolders(), active);
    }

    void manageFilters()
    {
        TPageFixture F;
        bool Opened = false;
        QTimer::singleShot(0, &F.Page, [&F, &Opened] {
            Opened = F.Page.FilterSettingsForm()->isVisible();
            F.Page.FilterSettingsForm()->CancelButton()->click();
        });
        QTest::mouseClick(F.Find<QPushButton>("ButtonManageFilters"), Qt::LeftButton);
        QVERIFY(Opened);
        // Holds although the dialog was cancelled: the Custom masks are loaded without any change
        // being confirmed.
        QVERIFY(F.Page.FilterMasks()->IsLoaded(fcCustom));
    }

    void screenshot()
    {
        // Runs only on request. The folder must already exist, as saving a picture does not create
        // it, and a failed save fails the test.
        const QByteArray Path = qgetenv("PAXMERE_SCREENSHOT_DIR");
        if (Path.isEmpty())
            QSKIP("set PAXMERE_SCREENSHOT_DIR to save a picture of the page");
        TPageFixture F;
        F.ClickIndicator(F.Find<QRadioButton>("OPT_RadioButton_UseFilter"));
        F.Find<QCheckBox>("OPT_CheckBox_FilterImages")->setChecked(true);
        QVERIFY(F.Page.grab().save(QString::fromLocal8Bit(Path) + QStringLiteral("/searchpage.png")));
    }
};

// Widgets need a QApplication, and the test class has to be given the configuration folder, having
// no default constructor. The include below brings in the meta-object code for a Q_OBJECT class
// declared in a .cpp file.
PAXMERE_TEST_MAIN_WITH_CONFIG_HOME(QApplication, TestSearchPage)
#include "tst_searchpage.moc"
