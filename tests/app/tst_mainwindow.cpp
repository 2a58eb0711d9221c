/*
 * Drives the program's windows through their actions and widgets, and reads the outcome from the
 * results model, the settings file and the window states. Each test builds its own TProgramWindows
 * and finds widgets and actions by object name. What would leave the process or wait for a person
 * is caught by replaceable hooks: OpenTarget, ShellHooks and SetDialogs record the request
 * instead. Work that ends later is awaited with the QTRY_ macros, which keep the event loop
 * running. ScanStatus is not part of TProgramWindows, so its values can be read even after the
 * windows are deleted.
 */
#include "ConfigHome.h"
#include "ScriptedDialogs.h"
#include "fHelpWindow.h"
#include "fPaxmere.h"
#include "wAutoSelect.h"
#include "wProgram.h"
#include "wResultsMenu.h"
#include "wResultsPage.h"
#include "wResultsView.h"
#include "wTipsPanel.h"
#include "utsUpdateAddress.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QCheckBox>
#include <QFile>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

// The main window: pages and navigation, the commands of its menus, help and web pages.
class TestMainWindow : public QObject
{
    Q_OBJECT

    TestConfigHome FConfig;

    // Searches the children of W at any depth. An unknown name gives null and the callers use the
    // result at once, so names here must match the object names exactly.
    static QAction *Action(QWidget &W, const char *Name) { return W.findChild<QAction *>(QString::fromLatin1(Name)); }

public:
    explicit TestMainWindow(const QString &ConfigHome) : FConfig(ConfigHome) {}

private slots:
    // Qt Test calls this before every test function and every data row, so each starts without a
    // settings file. The result is ignored because the file may not exist yet.
    void init() { QFile::remove(FConfig.ConfigFile()); }

    // A first start writes both sections in full at its end; a second start restores them.
    void settingsSurviveARestart()
    {
        {
            // The inner scope destroys the first program before the file is read and before the
            // second one starts.
            TProgramWindows W;
            W.Form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&W.Form));
            QTRY_VERIFY(!W.Form.PageControl()->tabBar()->isVisible()); // first activation done
            // With the settings file removed by init(), these two checks see the built-in
            // defaults. The values set below differ from them, so a restored value cannot be
            // mistaken for a default.
            QVERIFY(W.Form.findChild<QCheckBox *>(QStringLiteral("OPT_CheckBox_IgnoreSysDirs"))->isChecked());
            QCOMPARE(W.Settings.DeleteMode(), dmRecycle);
            W.Form.findChild<QCheckBox *>(QStringLiteral("OPT_CheckBox_IgnoreSmaller"))->setChecked(true);
            W.Form.findChild<QSpinBox *>(QStringLiteral("OPT_SpinEdit_IgnoreSmaller"))->setValue(77);
            W.Settings.SetDeleteMode(dmPermanent); // as from a menu, the dialog never opened
            W.Form.close();
            W.Finish();
        }
        // Reads the file independently of the program. In the INI format the part of a key before
        // the slash is the section, so "Main/Flags" is Flags under [Main].
        QSettings File(FConfig.ConfigFile(), QSettings::IniFormat);
        // Only the presence of these keys is checked, not their values. They must match the file
        // letter for letter, OPT_ComboBox_OgnoreSmaller_ItemIndex included, since a renamed key
        // would lose what users have already stored.
        for (const char *Key : {"Main/FormVersion", "Main/ShowCmd", "Main/Flags", "Main/PixelsPerInch",
                                "Main/MinMaxPos", "Main/NormPos", "Main/OPT_ComboBox_OgnoreSmaller_ItemIndex",
                                "Main/OPT_MenuItem_SmartSelectionOptions_KeepFirst_Checked",
                                "Main/OPT_CheckBox_Results_Preview_Checked", "Settings/FormVersion",
                                "Settings/OPT_ColorBG_Group_Color", "Settings/OPT_RadioButton_PermaDel_Checked"})
            QVERIFY2(File.contains(QLatin1String(Key)), Key);
        QCOMPARE(File.value(QStringLiteral("Main/OPT_SpinEdit_IgnoreSmaller_Value")).toInt(), 77);

        // init() does not run between the two starts, so this one reads what the first left
        // behind.
        TProgramWindows Again;
        Again.Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Again.Form));
        QTRY_VERIFY(!Again.Form.PageControl()->tabBar()->isVisible());
        QVERIFY(Again.Form.findChild<QCheckBox *>(QStringLiteral("OPT_CheckBox_IgnoreSmaller"))->isChecked());
        QCOMPARE(Again.Form.findChild<QSpinBox *>(QStringLiteral("OPT_SpinEdit_IgnoreSmaller"))->value(), 77);
        QCOMPARE(Again.Settings.DeleteMode(), dmPermanent);
        Again.Form.close();
    }

    void dialogsOpenAndClose()
    {
        TProgramWindows W;
        W.Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&W.Form));
        for (const char *Name : {"MenuProgramSettings", "MenuTreeProgramSettings"}) {
            // The close has to be queued before trigger(): the dialog runs its own event loop
            // inside that call, and the timer fires there. Queued afterwards, it would never be
            // reached while the dialog waits.
            QTimer::singleShot(0, &W.Settings, [&W] { W.Settings.close(); });
            Action(W.Form, Name)->trigger();
            QVERIFY(!W.Settings.isVisible());
        }
        QTimer::singleShot(0, &W.About, [&W] { W.About.close(); });
        Action(W.Form, "MenuAbout")->trigger();
        QVERIFY(!W.About.isVisible());
        // The progress window holds the main window until it is cancelled.
        bool Cancelled = false;
        // The main window is held by being disabled. Cancelling must call the callback, enable the
        // main window and hide the progress window before ButtonCancelClick() returns, as the
        // checks below do not wait.
        W.Progress.ShowProgressWindow(5, [&Cancelled](TTaskDialog1 *) { Cancelled = true; });
        QVERIFY(W.Progress.isVisible());
        QVERIFY(!W.Form.isEnabled());
        W.Progress.ButtonCancelClick();
        QVERIFY(Cancelled);
        QVERIFY(W.Form.isEnabled());
        QVERIFY(!W.Progress.isVisible());
    }

    // The "Auto Select" button marks every copy but the one the rules keep; checking a rule
    // item unchecks its pair and runs again.
    // Two groups of three files of 100 bytes; the second file of each is the newest.
    static void FillResults(TResultsModel &R)
    {
        // Gives the groups /data/g0/ and /data/g1/, each with f0.txt, f1.txt and f2.txt. The
        // records match the group they go into: gID is its row and Size its 100 bytes.
        for (int G = 0; G < 2; ++G) {
            TResultNode *Group = R.AddGroup(100);
            for (int F = 0; F < 3; ++F) {
                auto Rec = std::make_unique<TFileData>();
                Rec->kind = fkDuplicate;
                Rec->gID = G;
                Rec->Size = 100;
                Rec->Name = QStringLiteral("f%1.txt").arg(F);
                Rec->Dir = QStringLiteral("/data/g%1/").arg(G);
                // Only the lowest part differs: 20 << 16 for f1 against 10 << 16 for f0 and f2. So
                // f1 has the greatest Age, and f0 and f2 tie for the smallest, which autoSelect()
                // relies on.
                Rec->Age = (44 << 25) | (1 << 21) | ((F == 1 ? 20 : 10) << 16);
                // The group takes over the record, so each pass needs a new one. The file starts
                // unchecked.
                R.AddFile(Group, std::move(Rec), false, true);
            }
        }
    }

    // The context menu's submenus follow the focused row; its commands act on it.
    void resultsMenu_data()
    {
        QTest::addColumn<int>("group"); // -1: nothing focused
        QTest::addColumn<int>("file");  // -1: the group row itself
        QTest::addColumn<bool>("fileOptions");
        QTest::addColumn<bool>("groupOptions");
        QTest::newRow("nothing focused") << -1 << -1 << false << false;
        QTest::newRow("group row") << 0 << -1 << false << true;
        QTest::newRow("file row") << 1 << 2 << true << true;
    }
    void resultsMenu()
    {
        QFETCH(int, group);
        QFETCH(int, file);
        QFETCH(bool, fileOptions);
        QFETCH(bool, groupOptions);
        TProgramWindows W;
        FillResults(W.Form.Results());
        QTreeView *View = W.Form.ResultsPage()->ListView();
        QModelIndex Index;
        // Files are children of their group's index, so a file row takes two lookups. With group
        // -1 the index stays invalid, and setting it as current clears the focus.
        if (group >= 0) {
            Index = View->model()->index(group, 0);
            if (file >= 0)
                Index = View->model()->index(file, 0, Index);
        }
        View->setCurrentIndex(Index);
        // The position hits no row, so the enabled state of the submenus has to come from the
        // current index set above.
        emit View->customContextMenuRequested(QPoint(-10, -10)); // outside any row
        TResultsMenu *M = W.Form.ResultsMenu();
        QCOMPARE(M->FileOptions()->isEnabled(), fileOptions);
        QCOMPARE(M->GroupOptions()->isEnabled(), groupOptions);
        M->close();
        // The commands below need a focused file, so only the "file row" case goes on: group 1,
        // file 2.
        if (!fileOptions)
            return;
        // No scan has run here, so the count is set by hand to the 2 x 3 files of FillResults().
        // Hiding one must lower it to 5, both in the counter and in the tips text.
        ScanStatus.FilesFound = 6;
        M->Item("PHideFile")->trigger();
        QCOMPARE(W.Form.Results().Group(1)->ChildCount(), 2);
        QCOMPARE(ScanStatus.FilesFound, 5);
        QVERIFY(W.Form.ResultsPage()->Tips()->PlainText().startsWith(QStringLiteral("Found 5 files in ")));
        QStringList Opened;
        // Stands in for the desktop: it records the address and reports success, so nothing is
        // really launched.
        W.Form.ShellHooks().OpenUrl = [&Opened](const QUrl &Url, const TDesktopAnswer &, QString *) {
            Opened << Url.toString();
            return true;
        };
        TScriptedDialogs Dialogs;
        W.Form.SetDialogs(&Dialogs);
        M->Item("POpenFile")->trigger(); // the file does not exist: nothing is opened, and the user hears why
        QTRY_COMPARE(Dialogs.Notices.size(), 1); // once a worker has looked at the file
        // Meaningful only after the notice has arrived. Checked before the worker had looked at
        // the file, the list would be empty in any case.
        QVERIFY(Opened.isEmpty());
        QCOMPARE(Dialogs.Notices.first().Title, QStringLiteral("Open File"));
        QVERIFY2(Dialogs.Notices.first().Instruction.contains(QStringLiteral("is no longer in")),
                 qPrintable(Dialogs.Notices.first().Instruction));
        M->Item("Menu_ProtectlastfileinGroup")->trigger(); // was on
        QVERIFY(!W.Settings.ProtectLastFile());
        M->Item("HideGroupswithonefileleft")->trigger();
        // Group 0 has three files and group 1 has two after the hiding above, so neither is down
        // to one.
        QCOMPARE(W.Form.Results().GroupCount(), 2); // both still have two files or more
        // Focuses the first file left in group 1. Hiding it leaves that group with a single file,
        // yet the group must stay.
        View->setCurrentIndex(View->model()->index(0, 0, View->model()->index(1, 0)));
        M->Item("PHideFile")->trigger();
        QCOMPARE(W.Form.Results().GroupCount(), 2); // hiding a file prunes nothing by itself
    }

    // With no results and nothing focused every command of the menu is harmless; closing
    // the program while a selection runs waits for it.
    void commandsOnEmptyResults()
    {
        // On the heap, so that the test chooses the moment of destruction: while Dialogs still
        // exists, and before the last check.
        auto *W = new TProgramWindows;
        TScriptedDialogs Dialogs; // the folder questions of copy and move are cancelled
        W->Form.SetDialogs(&Dialogs);
        // The enabled state is asked just before each trigger, so a command that an earlier one
        // disabled is skipped. PNewSearch is left out by its object name.
        for (QAction *A : W->Form.ResultsMenu()->findChildren<QAction *>())
            if (A->isEnabled() && A->objectName() != QLatin1String("PNewSearch"))
                A->trigger();
        QCOMPARE(W->Form.Results().GroupCount(), 0);
        FillResults(W->Form.Results());
        W->Form.StartAutoSelect(nullptr);
        // The test runs no event loop between the start and this check, so the selection still
        // counts as running and the menu's commands must be locked.
        QVERIFY(!W->Form.ResultsMenu()->Item("PHideGroup")->isEnabled());
        // Deleting the windows in the middle of a selection must end it in order; the status has
        // to be back at psIdle once the destructor returns.
        delete W;
        QCOMPARE(ScanStatus.Status.load(), psIdle);
    }

    void autoSelect()
    {
        TProgramWindows W;
        TResultsModel &R = W.Form.Results();
        FillResults(R);
        // Flattens the marks group by group, so file F of group G is at position 3 * G + F;
        // position 4 is f1 of the second group.
        auto Marks = [&R] {
            QList<bool> M;
            for (const auto &G : R.Groups())
                for (const auto &F : G->Children)
                    M << F->Checked;
            return M;
        };
        // The form is never shown; click() and trigger() work on hidden widgets too.
        W.Form.ResultsPage()->AutoSelectButton()->click();
        QTRY_VERIFY(!W.Form.AutoSelect()->Running());
        // Keeping the newest leaves f1 unmarked in both groups, at positions 1 and 4.
        QCOMPARE(Marks(), (QList<bool>{true, false, true, true, false, true}));
        QCOMPARE(ScanStatus.Status.load(), psIdle);

        Action(*W.Form.ResultsPage(), "OPT_MenuItem_SmartSelectionOptions_KeepOldest")->trigger();
        QVERIFY(!Action(*W.Form.ResultsPage(), "OPT_MenuItem_SmartSelectionOptions_KeepNewest")->isChecked());
        QTRY_VERIFY(!W.Form.AutoSelect()->Running());
        // f0 and f2 are equally old, and the first of them is kept: positions 0 and 3 are
        // unmarked. The marks of the first run must not linger, so f1 is now marked.
        QCOMPARE(Marks(), (QList<bool>{false, true, true, false, true, true}));
    }

    void startsOnSearchPage()
    {
        TProgramWindows W;
        TPaxmereForm &F = W.Form;
        F.show();
        QVERIFY(QTest::qWaitForWindowExposed(&F));
        QCOMPARE(F.windowTitle(), QStringLiteral("Vantrel Paxmere"));
        // The tab bar disappears only with the first activation, so the start page is checked
        // after that.
        QTRY_VERIFY(!F.PageControl()->tabBar()->isVisible());
        QCOMPARE(F.PageControl()->currentWidget()->objectName(), QStringLiteral("tsNewSearch"));
        QCOMPARE(F.minimumWidth(), 590);
    }

    // "New Search" only changes the page; "Results" shows the results again.
    void navigation()
    {
        TProgramWindows W;
        TPaxmereForm &F = W.Form;
        F.show();
        QVERIFY(QTest::qWaitForWindowExposed(&F));
        // Pages are told apart by object name, so their order and captions may change freely.
        // Every switch takes effect within the call, without waiting.
        F.ShowResultsPage();
        QCOMPARE(F.PageControl()->currentWidget()->objectName(), QStringLiteral("tsResults"));
        F.findChild<QPushButton *>(QStringLiteral("ButtonNewSearch"))->click();
        QCOMPARE(F.PageControl()->currentWidget()->objectName(), QStringLiteral("tsNewSearch"));
        Action(F, "ToolButtonResults")->trigger();
        QCOMPARE(F.PageControl()->currentWidget()->objectName(), QStringLiteral("tsResults"));
        Action(F, "MenuNewSearch")->trigger();
        QCOMPARE(F.PageControl()->currentWidget()->objectName(), QStringLiteral("tsNewSearch"));
    }

    void menuItems_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<bool>("visible");
        // An empty QKeySequence() in this table demands that the action has no shortcut, and the
        // captions are compared in full, dots included.
        QTest::newRow("new search") << "MenuNewSearch" << "New Search" << QKeySequence(Qt::CTRL | Qt::Key_N) << true;
        QTest::newRow("load") << "Import1" << "Load Results" << QKeySequence(Qt::CTRL | Qt::Key_O) << true;
        QTest::newRow("save") << "ExportResults1" << "Save Results" << QKeySequence(Qt::CTRL | Qt::Key_S) << true;
        QTest::newRow("export") << "ExportResults2" << "Export Results..." << QKeySequence(Qt::CTRL | Qt::Key_E) << true;
        QTest::newRow("updates") << "MenuUpdates" << "Updates" << QKeySequence() << true;
        QTest::newRow("exit") << "MenuExit" << "Exit" << QKeySequence(Qt::CTRL | Qt::Key_Escape) << true;
        QTest::newRow("settings") << "MenuProgramSettings" << "Program Settings" << QKeySequence() << true;
        QTest::newRow("map drive") << "MenuMapNetworkDrive" << "Connect to Server..." << QKeySequence() << true;
        QTest::newRow("help") << "MenuOpenHelp" << "Open Help File" << QKeySequence(Qt::Key_F1) << true;
        QTest::newRow("support") << "MenuContactSupport" << "Contact Support" << QKeySequence() << true;
        QTest::newRow("about") << "MenuAbout" << "About" << QKeySequence() << true;
        QTest::newRow("tree start") << "N12" << "Start Search" << QKeySequence(Qt::Key_F3) << true;
        QTest::newRow("tree reset") << "MenuResetSelection" << "Reset Selection"
                                    << QKeySequence(Qt::ALT | Qt::Key_Backspace) << true;
        // F1 is also the key of MenuOpenHelp. The test compares the shortcut stored in each action
        // and presses no keys.
        QTest::newRow("tree settings") << "MenuTreeProgramSettings" << "Program Settings" << QKeySequence(Qt::Key_F1)
                                       << true;
        // The one hidden action of the table: it must exist with its caption and key, but not be
        // visible.
        QTest::newRow("tree update") << "MenuTreeUpdate" << "Update" << QKeySequence(Qt::Key_F5) << false;
        QTest::newRow("tree view results") << "MenuTreeViewResults" << "View Results" << QKeySequence(Qt::Key_F9)
                                           << true;
        QTest::newRow("tree about") << "MenuTreeAbout" << "About" << QKeySequence(Qt::Key_F10) << true;
    }
    void menuItems()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, key);
        QFETCH(bool, visible);
        TProgramWindows W;
        TPaxmereForm &F = W.Form;
        QAction *A = F.findChild<QAction *>(name);
        // Checked before the pointer is used, so a missing action fails with its name in the
        // message.
        QVERIFY2(A, qPrintable(name));
        QCOMPARE(A->text(), caption);
        QCOMPARE(A->shortcut(), key);
        // This is the action's own visibility, which does not depend on the window being shown.
        QCOMPARE(A->isVisible(), visible);
    }

    void viewResultsNeverEnabledStartSearchIsDefault()
    {
        TProgramWindows W;
        TPaxmereForm &F = W.Form;
        // Looked at right after construction, with no results loaded.
        QVERIFY(!Action(F, "MenuTreeViewResults")->isEnabled());
        QCOMPARE(F.ScanTreeMenu()->defaultAction(), Action(F, "N12"));
    }

    void webPages()
    {
        TProgramWindows W;
        TPaxmereForm &F = W.Form;
        QStringList Opened;
        // Replaces the opening of a browser with a list, which also keeps the order of the
        // requests.
        F.OpenTarget = [&Opened](const QString &T) { Opened << T; };
        Action(F, "MenuUpdates")->trigger();
        Action(F, "MenuContactSupport")->trigger();
        // The update address comes from the function the program offers for it, so this pins which
        // page is asked for and not the text of the address.
        QCOMPARE(Opened, (QStringList{BuildUpdateAddress(), QStringLiteral("https://www.paxmere.example/support")}));
    }

    // A second "Open Help File" brings the open help window back instead of another one.
    void helpWindowOnce()
    {
        QTemporaryDir Dir;
        TProgramWindows W;
        TPaxmereForm &F = W.Form;
        QStringList Opened;
        F.OpenTarget = [&Opened](const QString &T) { Opened << T; };
        // The folder is new and empty, so the first trigger finds no guide. The file is created at
        // this same path later, and the next trigger must notice it without HelpFile being set
        // again.
        F.HelpFile = Dir.filePath(QStringLiteral("instructions.html"));
        Action(F, "MenuOpenHelp")->trigger(); // no guide: the web site instead
        QCOMPARE(Opened, QStringList{QStringLiteral("https://www.paxmere.example")});
        QFile Guide(F.HelpFile);
        QVERIFY(Guide.open(QIODevice::WriteOnly));
        Guide.write("<html><body><h1>Guide</h1></body></html>");
        // Closing writes the buffered text to disk before the program looks at the file.
        Guide.close();
        auto HelpWindows = [] {
            int N = 0;
            // Adds 1 for each visible window with the help title. Qt counts a minimized window as
            // visible, so the window minimized below is still included.
            for (QWidget *Top : QApplication::topLevelWidgets())
                N += Top->windowTitle() == THelpWindow::Title() && Top->isVisible();
            return N;
        };
        Action(F, "MenuOpenHelp")->trigger();
        QCOMPARE(HelpWindows(), 1);
        // Minimized, the window gives the next trigger something to bring back. A count of 1 with
        // the window maximized then shows that it was reused.
        for (QWidget *Top : QApplication::topLevelWidgets())
            if (Top->windowTitle() == THelpWindow::Title())
                Top->showMinimized();
        Action(F, "MenuOpenHelp")->trigger();
        QCOMPARE(HelpWindows(), 1);
        for (QWidget *Top : QApplication::topLevelWidgets())
            if (Top->windowTitle() == THelpWindow::Title()) {
                QVERIFY(Top->windowState() & Qt::WindowMaximized);
                Top->close();
            }
    }
};

PAXMERE_TEST_MAIN_WITH_CONFIG_HOME(QApplication, TestMainWindow)
#include "tst_mainwindow.moc"
