/*
 * Drives a complete set of program windows through their buttons, menus and actions, and checks
 * the outcome in the results model, the settings and the files on disk. Each test builds its own
 * windows, installs scripted dialogs that hand out queued answers and record what was asked, and
 * fills the results with real files from a temporary tree. ScanStatus is shared by all tests, so
 * those that depend on its counters reset them before filling the results. Permanent deletes have
 * ended when the click or trigger returns, whereas trashing goes on in a worker, so those tests
 * check Busy() first and then wait or close.
 */
#include "FileResults.h"
#include "ScriptedDialogs.h"
#include "TestTree.h"
#include "clFileActions.h"
#include "wProgram.h"
#include "wResultsMenu.h"
#include "wResultsPage.h"
#include "wResultsView.h"
#include "wSearchPage.h"
#include "wTipsPanel.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

// The file commands from the main window: the Delete button and its drop-down, the results
// menu, and the commands held while the trash worker runs.
class TestFileCommands : public QObject
{
    Q_OBJECT

    static QAction *DeleteItem(TProgramWindows &W, const char *Name)
    {
        // Items are looked up by object name, since the captions change with the settings. An
        // unknown name gives null, and the callers use the result without checking it.
        return W.Form.ResultsPage()->DeleteMenu()->findChild<QAction *>(QString::fromLatin1(Name));
    }

private slots:
    // The Delete button deletes the checked files while the results are on screen; the
    // summary follows.
    void deleteButton()
    {
        TProgramWindows W;
        TScriptedDialogs Dialogs;
        W.Form.SetDialogs(&Dialogs);
        TestTree Tree;
        // The counters may still hold values from an earlier test, and the summary checked below
        // is built on them.
        ScanStatus.FilesFound = 0;
        ScanStatus.DuplicateSize = 0;
        // In the layout string a comma separates files, a bar separates groups and a star marks a
        // checked file. Here a/2, a/3 and b/1 are checked, so 5 files less 3 leaves the 2 files in
        // 2 groups of the summary.
        FillResultsWithFiles(W.Form.Results(), Tree, QStringLiteral("a/1,a/2*,a/3*|b/1*,b/2"));
        W.Form.show();
        W.Form.ShowResultsPage();
        QVERIFY(QTest::qWaitForWindowExposed(&W.Form));
        W.Settings.SetDeleteMode(dmPermanent);
        // The answer has to be queued before the click, because the question is asked and the
        // delete carried out inside click().
        Dialogs.NoticeAnswers.enqueue({nrYes, false});
        ScanStatus.NextAPM = 0;
        W.Form.ResultsPage()->DeleteButton()->click();
        QCOMPARE(ResultsLayout(W.Form.Results(), Tree.Root()), QStringLiteral("a/1|b/2"));
        QVERIFY(!QFile::exists(Tree.Path(QStringLiteral("a/2"))));
        // Only the start is compared; what follows the bracket is left open.
        QVERIFY(W.Form.ResultsPage()->Tips()->PlainText().startsWith(QStringLiteral("Found 2 files in 2 groups (")));
        QVERIFY(W.Form.isEnabled());
        QVERIFY(!W.Progress.isVisible());
    }

    // The drop-down shows the settings' delete mode and captions each time it opens and
    // changes the setting when a mode is chosen.
    void deleteMenu()
    {
        TProgramWindows W;
        TScriptedDialogs Dialogs;
        W.Form.SetDialogs(&Dialogs);
        QTemporaryDir Backup;
        // A folder that doesn't exist brings out the longer caption. The caption shows the path
        // without its closing slash.
        W.Form.DestinationDirs().BackupDir = QStringLiteral("/nowhere/backup/");
        W.Settings.SetDeleteMode(dmPermanent);
        QMenu *Menu = W.Form.ResultsPage()->DeleteMenu();
        // Emitting the signal runs the refresh that opening the menu would, without a popup that
        // waits for input.
        emit Menu->aboutToShow();
        QCOMPARE(DeleteItem(W, "MOVETOBIN1")->text(), QStringLiteral("Move deleted files to Trash (recommended)"));
        QCOMPARE(DeleteItem(W, "PERMADELETE1")->text(), QStringLiteral("Delete files permanently"));
        // Whether the folder is there is answered by a worker.
        QTRY_COMPARE(DeleteItem(W, "BACKUP1")->text(),
                     QStringLiteral("Backup deleted files to: '/nowhere/backup' (Folder does not exist)"));
        QCOMPARE(DeleteItem(W, "PROTECTLAST1")->text(),
                 QStringLiteral("Prevent deletion of at least one file per group"));
        QCOMPARE(DeleteItem(W, "HIDEEMPTY1")->text(), QStringLiteral("Auto hide groups with one file or less"));
        QVERIFY(DeleteItem(W, "PERMADELETE1")->isChecked());
        QVERIFY(DeleteItem(W, "PROTECTLAST1")->isChecked());
        // The five modes in their stored order, then the two group settings.
        QStringList Names;
        // Separators have no object name worth comparing, so they are written as a dash and their
        // position is checked too.
        for (const QAction *A : Menu->actions())
            Names << (A->isSeparator() ? QStringLiteral("-") : A->objectName());
        QCOMPARE(Names.join(u' '), QStringLiteral("MOVETOBIN1 PERMADELETE1 BACKUP1 REFLINK1 HARDLINK1 - PROTECTLAST1 HIDEEMPTY1"));
        QCOMPARE(DeleteItem(W, "REFLINK1")->text(),
                 QStringLiteral("Replace duplicates with reflinks (copy-on-write clones)"));
        QCOMPARE(DeleteItem(W, "HARDLINK1")->text(), QStringLiteral("Replace duplicates with hard links"));
        // The mode is dmPermanent before the loop and differs on each pass, so every trigger has
        // to change the setting for the comparison to hold.
        for (const TDeleteMode Mode : {dmHardLink, dmReflink}) {
            DeleteItem(W, DeleteModeItems[Mode])->trigger();
            QCOMPARE(W.Settings.DeleteMode(), Mode);
            emit Menu->aboutToShow();
            QVERIFY(DeleteItem(W, DeleteModeItems[Mode])->isChecked());
            QVERIFY(!DeleteItem(W, "PERMADELETE1")->isChecked());
        }

        DeleteItem(W, "MOVETOBIN1")->trigger();
        QCOMPARE(W.Settings.DeleteMode(), dmRecycle);
        DeleteItem(W, "BACKUP1")->trigger(); // no folder chosen: the mode stays
        QCOMPARE(Dialogs.DirectoryQuestions, QStringList{QStringLiteral("Select default Backup Directory")});
        QCOMPARE(W.Settings.DeleteMode(), dmRecycle);
        // With a folder queued, the same item now stores both the mode and the path.
        Dialogs.DirectoryAnswers.enqueue(Backup.path());
        DeleteItem(W, "BACKUP1")->trigger();
        QCOMPARE(W.Settings.DeleteMode(), dmBackup);
        QCOMPARE(W.Settings.BackupDirText(), Backup.path());
        emit Menu->aboutToShow();
        QTRY_COMPARE(DeleteItem(W, "BACKUP1")->text(), QStringLiteral("Backup deleted files to: '%1'").arg(Backup.path()));
        QVERIFY(DeleteItem(W, "BACKUP1")->isChecked());

        // Protection was on at the start, so one trigger turns it off; the same single trigger
        // turns hiding on.
        DeleteItem(W, "PROTECTLAST1")->trigger();
        QVERIFY(!W.Settings.ProtectLastFile());
        DeleteItem(W, "HIDEEMPTY1")->trigger();
        emit Menu->aboutToShow();
        QVERIFY(DeleteItem(W, "HIDEEMPTY1")->isChecked());
        QVERIFY(!DeleteItem(W, "PROTECTLAST1")->isChecked());
    }

    // Cancel enables the main window while the delete still runs: commands clicked then are
    // refused until it has ended, so none of them frees an entry it still holds.
    void commandsAfterCancel()
    {
        TProgramWindows W;
        TScriptedDialogs Dialogs;
        W.Form.SetDialogs(&Dialogs);
        TestTree Tree;
        QStringList Layout;
        // 40 groups of two files with one checked in each make 80 files, 40 of them to be deleted,
        // so plenty is left when the cancel arrives.
        for (int g = 0; g < 40; ++g)
            Layout << QStringLiteral("g%1/a,g%1/b*").arg(g);
        ScanStatus.FilesFound = 0;
        FillResultsWithFiles(W.Form.Results(), Tree, Layout.join(u'|'));
        W.Settings.SetDeleteMode(dmPermanent);
        // Without the confirmation the delete asks nothing, so any notice recorded during the run
        // comes from a command that wasn't refused.
        W.Settings.SetConfirmDeletion(false);
        ScanStatus.NextAPM = 0;
        bool Refused = false;
        // Armed before the delete starts, because the trigger below returns only when the delete
        // has ended. The timer fires when the delete first lets events through, so the lambda runs
        // in the middle of it; the locals it captures by reference are still alive then.
        QTimer::singleShot(0, &W.Progress, [&] {
            W.Progress.ButtonCancel->click();
            QVERIFY(W.Form.isEnabled());
            const int Groups = W.Form.Results().GroupCount();
            W.Form.ResultsMenu()->Item("PDeleteSelected")->trigger();
            W.Form.ResultsPage()->DeleteButton()->click();
            // Hiding needs a current group. Without one the command would do nothing anyway and
            // its refusal would prove nothing.
            W.Form.ResultsPage()->ListView()->setCurrentIndex(W.Form.ResultsPage()->ListView()->model()->index(5, 0));
            W.Form.ResultsMenu()->Item("PHideGroup")->trigger();
            W.Form.findChild<QAction *>(QStringLiteral("Import1"))->trigger();
            W.Form.StartSearch();
            // Each command would leave its own trace: hiding lowers the group count, importing
            // asks for a file, and a search with nothing ticked gives a notice. A second delete
            // would show in the count of deleted files further down.
            Refused = W.Form.Results().GroupCount() == Groups && Dialogs.FileQuestions.isEmpty()
                && Dialogs.Notices.isEmpty();
        });
        W.Form.ResultsMenu()->Item("PDeleteSelected")->trigger();
        // Refused also stays false if the timer never fired, so this proves that the lambda ran.
        QVERIFY(Refused);
        QCOMPARE(W.Form.Results().GroupCount(), 40);
        int Deleted = 0;
        for (int g = 0; g < 40; ++g)
            Deleted += !QFile::exists(Tree.Path(QStringLiteral("g%1/b").arg(g)));
        // The cancel takes effect after the first file: 1 of 40 is gone, and 80 less 1 leaves the
        // 79 below. The group that lost its file still counts among the 40.
        QCOMPARE(Deleted, 1);
        QCOMPARE(ScanStatus.FilesFound, 79);
        QVERIFY(W.Form.ResultsMenu()->Item("PDeleteSelected")->isEnabled());
    }

    // Closing the program while the trash worker runs stops it between two files and waits
    // for it while every window its notice uses still exists; nothing is lost on the way.
    void closeWhileTrashing()
    {
        TestTree Tree;
        // On the heap, so that the windows can be destroyed in mid-test while the dialogs and the
        // file tree still exist.
        auto *W = new TProgramWindows;
        TScriptedDialogs Dialogs;
        W->Form.SetDialogs(&Dialogs);
        FillResultsWithFiles(W->Form.Results(), Tree, QStringLiteral("c/keep1,c/gone1*|d/gone2*,d/keep2"));
        W->Settings.SetDeleteMode(dmRecycle);
        W->Settings.SetConfirmDeletion(false);
        W->Form.ResultsPage()->DeleteButton()->click();
        // Shows that the worker is still running; otherwise the delete below would not test
        // closing during the work.
        QVERIFY(W->Form.FileActions()->Busy());
        // The files are checked straight afterwards without waiting, so the destructor must not
        // return before the worker has stopped.
        delete W;
        QVERIFY(QFile::exists(Tree.Path(QStringLiteral("c/keep1"))) && QFile::exists(Tree.Path(QStringLiteral("d/keep2"))));
        const QString Trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files/");
        // How many files were moved before the stop is a matter of timing, so either outcome
        // passes. Each file must be in exactly one place: mid(2) cuts the folder, so c/gone1 is
        // looked for in the trash as gone1.
        for (const QString &Rel : {QStringLiteral("c/gone1"), QStringLiteral("d/gone2")})
            QVERIFY2(QFile::exists(Tree.Path(Rel)) != QFile::exists(Trash + Rel.mid(2)), qPrintable(Rel));
    }

    // While the trash worker runs, the commands that change the results are off; they come
    // back when it is done.
    void heldWhileTrashing()
    {
        TProgramWindows W;
        TScriptedDialogs Dialogs;
        W.Form.SetDialogs(&Dialogs);
        TestTree Tree;
        FillResultsWithFiles(W.Form.Results(), Tree, QStringLiteral("a/1,a/2*|b/1*,b/2"));
        W.Settings.SetDeleteMode(dmRecycle);
        W.Settings.SetConfirmDeletion(false);
        W.Form.ResultsMenu()->Item("PDeleteSelected")->trigger();
        QVERIFY(W.Form.FileActions()->Busy());
        for (const char *Name : {"PDeleteSelected", "PCopyFiles", "PMoveFiles", "PHideGroup", "PAutoSelect"})
            QVERIFY2(!W.Form.ResultsMenu()->Item(Name)->isEnabled(), Name);
        QAction *Export = W.Form.findChild<QAction *>(QStringLiteral("ExportResults2"));
        QVERIFY(!Export->isEnabled());
        QVERIFY(!W.Form.ResultsPage()->DeleteButton()->isEnabled());
        QVERIFY(!W.Form.ResultsPage()->AutoSelectButton()->isEnabled());
        // Waiting here runs the event loop, which lets the end of the worker reach the windows.
        QTRY_VERIFY(!W.Form.FileActions()->Busy());
        QVERIFY(W.Form.ResultsMenu()->Item("PDeleteSelected")->isEnabled());
        QVERIFY(W.Form.ResultsPage()->DeleteButton()->isEnabled());
        QVERIFY(Export->isEnabled());
        QCOMPARE(ResultsLayout(W.Form.Results(), Tree.Root()), QStringLiteral("a/1|b/2"));
    }

    // File > Export Results..., right after Save Results, writes the results to the file chosen.
    void exportFromMenu()
    {
        TProgramWindows W;
        TScriptedDialogs Dialogs;
        W.Form.SetDialogs(&Dialogs);
        TestTree Tree;
        ScanStatus.FilesFound = 0;
        FillResultsWithFiles(W.Form.Results(), Tree, QStringLiteral("a/1,a/2*|b/1*,b/2"));
        QMenu *File = W.Form.findChild<QMenu *>(QStringLiteral("MenuFile"));
        const QList<QAction *> Items = File->actions();
        // If the action isn't in the menu, indexOf gives -1 and the name comparison on the next
        // line looks at the first item instead.
        const qsizetype Save = Items.indexOf(W.Form.findChild<QAction *>(QStringLiteral("ExportResults1")));
        QCOMPARE(Items.value(Save + 1)->objectName(), QStringLiteral("ExportResults2"));
        QVERIFY(Items.value(Save + 2)->isSeparator());
        const QString Path = Tree.Path(QStringLiteral("out.json"));
        Dialogs.FileAnswers.enqueue(Path);
        Items[Save + 1]->trigger();
        QCOMPARE(Dialogs.FileQuestions.size(), 1);
        QCOMPARE(Dialogs.FileQuestions[0].Title, QStringLiteral("Export Results"));
        QCOMPARE(Dialogs.Notices.last().Instruction, QStringLiteral("Saving finished"));
        // Two groups of two files make the 4 entries; unchecked files are exported as well.
        QCOMPARE(Dialogs.Notices.last().Content, QStringLiteral("4 entries saved to file."));
        QFile Out(Path);
        QVERIFY(Out.open(QIODevice::ReadOnly));
        // This is group b, where b/1 is checked and b/2 is not; group a would read the other way
        // round.
        QVERIFY(Out.readAll().contains("\"checked\": [true, false]"));
        QVERIFY(W.Form.isEnabled());
    }
};

int main(int argc, char *argv[])
{
    // Settings and trash in temporary folders, from before the application exists.
    QTemporaryDir Home;
    // Without the temporary folder the tests would work on the user's own settings and trash, so
    // nothing is run.
    if (!Home.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home.path() + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(Home.path() + QStringLiteral("/data")));
    // Created after Home and so destroyed before it: the folder is removed only once the
    // application is gone.
    QApplication App(argc, argv);
    TestFileCommands Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_filecommands.moc"
