#include "PrivateBus.h"
#include "ScriptedDialogs.h"
#include "TestMount.h"
#include "TestTree.h"
#include "clScanAreaModel.h"
#include "fScanProgress.h"
#include "wAutoSelect.h"
#include "wProgram.h"
#include "wResultsMenu.h"
#include "wResultsPage.h"
#include "wResultsView.h"
#include "wSearchPage.h"
#include "wTipsPanel.h"

#include "plPathBytes.h"
#include "plTaskbarProgress.h"
#include "srTypes.h"

#include <QAction>
#include <QApplication>
#include <QDBusArgument>
#include <QScopeGuard>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Home;

QString Documents() { return Home + QStringLiteral("/Documents"); }
QString Fixture() { return Documents() + QStringLiteral("/fixture"); }

// Writes a file below the documents folder with the given modification time (seconds).
void Put(const QString &Relative, const QByteArray &Content, qint64 MTime)
{
    const QString Path = Fixture() + u'/' + Relative;
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile F(Path);
    QVERIFY(F.open(QIODevice::WriteOnly));
    F.write(Content);
    QVERIFY(F.setFileTime(QDateTime::fromSecsSinceEpoch(MTime), QFileDevice::FileModificationTime));
}

// The results as "size: path path* ..." per group in tree order, paths below the fixture,
// '*' on checked files. Sorted, the files of a group come in name order (the walk's order
// among equal sizes is the file system's).
QStringList GroupLines(TResultsModel &Results, bool SortFiles)
{
    QStringList Out;
    for (const auto &Group : Results.Groups()) {
        QStringList Files;
        for (const auto &File : Group->Children)
            Files << File->Data->FullPath().mid(Fixture().size() + 1) + (File->Checked ? QStringLiteral("*") : QString());
        if (SortFiles)
            Files.sort();
        Out << QString::number(Group->Size()) + QStringLiteral(": ") + Files.join(u' ');
    }
    return Out;
}

QStringList Groups(TResultsModel &Results) { return GroupLines(Results, true); }
QStringList GroupsInOrder(TResultsModel &Results) { return GroupLines(Results, false); }

// Scripted answers that let the test act while a notice is open, as a user who takes a while.
class TAnsweringLate : public TScriptedDialogs
{
public:
    std::function<void(const TNoticeRequest &)> Answering;
    int ShowNotice(TNoticeRequest &Request) override
    {
        if (Answering)
            Answering(Request);
        return TScriptedDialogs::ShowNotice(Request);
    }
};

} // namespace

// A search run from the window on real files: ticked in the scan-area tree, started with
// the button, followed in the progress window, left with Continue.
class TestSearch : public QObject
{
    Q_OBJECT

    // Runs Step every 20 ms while the progress window is open (it is modal).
    static void WhileOpen(TScanProgressForm *Progress, const std::function<void()> &Step)
    {
        auto *Timer = new QTimer(Progress);
        QObject::connect(Timer, &QTimer::timeout, Progress, [Progress, Step] {
            if (Progress->isVisible())
                Step();
        });
        Timer->start(20);
    }

    // Continue is on and the window shows how the search ended; or 10 s have passed.
    static bool Ended(TScanProgressForm *Progress, int Ticks)
    {
        const QString Status = Progress->LabelStatus->text();
        return Ticks > 500
            || (Progress->ButtonContinue->isEnabled()
                && (Status == QLatin1String("Scan finished") || Status == QLatin1String("Aborted by user")));
    }

    // Presses "Start Search" and waits until the results are in and auto-selected.
    static void RunSearch(TProgramWindows &W)
    {
        W.Form.SearchPage()->StartSearchButton()->click();
        QTRY_VERIFY(!W.Form.Searching());
        QTRY_VERIFY(!W.Form.AutoSelect()->Running());
    }

    // The same, leaving the progress window with Continue once the search has ended.
    static void SearchAndContinue(TProgramWindows &W)
    {
        TScanProgressForm *Progress = W.Form.ScanProgress();
        auto Ticks = std::make_shared<int>(0);
        WhileOpen(Progress, [Progress, Ticks] {
            if (Ended(Progress, ++*Ticks))
                Progress->ButtonContinue->click();
        });
        RunSearch(W);
    }

    // Pauses the search the moment the chosen step begins, as if the user clicked Pause then.
    static QMetaObject::Connection PauseAtStep(TProgramWindows &W, bool WhileComparing)
    {
        TScanProgressForm *Progress = W.Form.ScanProgress();
        auto Pause = [Progress] { Progress->ButtonPause->click(); };
        return WhileComparing
                   ? connect(&W.Form, &TPaxmereForm::SearchComparing, Progress, Pause, Qt::DirectConnection)
                   : connect(&W.Form, &TPaxmereForm::SearchStarting, Progress, Pause, Qt::DirectConnection);
    }

    // Shows the window and ticks the folder "fixture" in the documents folder as a user
    // does: opens Desktop and the documents folder (below Home), makes its row current and
    // presses Space.
    // The system folders are let in, since the temporary folder is one of them.
    static void ShowAndTickFixture(TProgramWindows &W, const QStringList &Below = {})
    {
        W.Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&W.Form));
        auto *System = W.Form.SearchPage()->findChild<QCheckBox *>(QStringLiteral("OPT_CheckBox_IgnoreSysDirs"));
        if (System->isChecked())
            System->click();
        QTreeView *Tree = W.Form.SearchPage()->ScanTree();
        QAbstractItemModel *Model = Tree->model();
        const QModelIndex Desktop = Model->index(0, 0);
        Tree->expand(Desktop);
        QCOMPARE(Model->index(0, 0, Desktop).data().toString(), QStringLiteral("Home"));
        const QModelIndex Docs = Model->index(1, 0, Desktop);
        QCOMPARE(Docs.data().toString(), QStringLiteral("Documents"));
        Tree->expand(Docs);
        // The folder is read in the background.
        QModelIndex Folder;
        QTRY_VERIFY([&] {
            for (int Row = 0; Row < Model->rowCount(Docs); ++Row)
                if (Model->index(Row, 0, Docs).data().toString() == QLatin1String("fixture"))
                    Folder = Model->index(Row, 0, Docs);
            return Folder.isValid();
        }());
        QList<QModelIndex> Ticked{Folder};
        if (!Below.isEmpty()) {
            Tree->expand(Folder);
            QTRY_VERIFY([&] {
                Ticked.clear();
                for (int Row = 0; Row < Model->rowCount(Folder); ++Row)
                    if (Below.contains(Model->index(Row, 0, Folder).data().toString()))
                        Ticked << Model->index(Row, 0, Folder);
                return Ticked.size() == Below.size();
            }());
        }
        for (const QModelIndex &Item : Ticked) {
            Tree->setCurrentIndex(Item);
            QTest::keyClick(Tree, Qt::Key_Space);
            QCOMPARE(Item.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        }
    }

private slots:
    // Each test starts from the first-start settings: exclusions saved by a search of an
    // earlier test must not reach the next one.
    void init() { QFile::remove(Home + QStringLiteral("/config/Vantrel/Paxmere.conf")); }

    void initTestCase()
    {
        // Three groups of copies, a single file of a copy's size and an empty file. In each
        // group the file "kN" is the newest and has the shortest path: every default rule
        // keeps it.
        Put(QStringLiteral("a/c3"), QByteArray(3000, 'x'), 1600000000);
        Put(QStringLiteral("b/c3"), QByteArray(3000, 'x'), 1600000100);
        Put(QStringLiteral("k3"), QByteArray(3000, 'x'), 1700000000);
        Put(QStringLiteral("a/c2"), QByteArray(2000, 'y'), 1600000000);
        Put(QStringLiteral("k2"), QByteArray(2000, 'y'), 1700000000);
        Put(QStringLiteral("b/c1"), QByteArray(1000, 'z'), 1600000000);
        Put(QStringLiteral("k1"), QByteArray(1000, 'z'), 1700000000);
        Put(QStringLiteral("a/alone"), QByteArray(1000, 'q'), 1600000000);
        Put(QStringLiteral("empty"), QByteArray(), 1600000000);
    }

    // The whole run: the progress window reaches "Scan finished", Continue shows the
    // Results page with the groups largest first, expanded, auto-selected.
    void searchEndToEnd()
    {
        TProgramWindows W;
        TScriptedDialogs Dialogs;
        W.Form.SetDialogs(&Dialogs);
        ShowAndTickFixture(W);
        TScanProgressForm *Progress = W.Form.ScanProgress();
        QString StatusAtEnd;
        int Ticks = 0;
        WhileOpen(Progress, [&] {
            if (Ended(Progress, ++Ticks)) {
                StatusAtEnd = Progress->LabelStatus->text();
                Progress->ButtonContinue->click();
            }
        });
        W.Form.SearchPage()->StartSearchButton()->click();

        QCOMPARE(StatusAtEnd, QStringLiteral("Scan finished"));
        QVERIFY(Dialogs.Notices.isEmpty());
        QCOMPARE(W.Form.PageControl()->currentWidget(), static_cast<QWidget *>(W.Form.ResultsPage()));
        QTRY_VERIFY(!W.Form.AutoSelect()->Running());
        QCOMPARE(Groups(W.Form.Results()), (QStringList{QStringLiteral("3000: a/c3* b/c3* k3"),
                                                        QStringLiteral("2000: a/c2* k2"),
                                                        QStringLiteral("1000: b/c1* k1")}));
        for (const auto &Group : W.Form.Results().Groups())
            QVERIFY(Group->Expanded);
        QCOMPARE(ScanStatus.Groups, 3);
        QCOMPARE(ScanStatus.FilesFound, 7);
        QVERIFY(W.Form.ResultsPage()->Tips()->PlainText().startsWith(QStringLiteral("Found 7 files in 3 groups (")));
        QVERIFY(!W.Form.Searching());

        // A second search starts from fresh counters and replaces the results.
        W.Form.ShowSearchPage();
        auto *UseFilter = W.Form.SearchPage()->findChild<QRadioButton *>(QStringLiteral("OPT_RadioButton_NoFileFilter"));
        QVERIFY(UseFilter->isChecked());
        W.Form.SearchPage()->StartSearchButton()->click();
        QTRY_VERIFY(!W.Form.AutoSelect()->Running());
        QCOMPARE(ScanStatus.FilesFound, 7);
        QCOMPARE(W.Form.Results().GroupCount(), 3);
    }

    // Nothing ticked: the notice, no progress window, the Search page and no results.
    void emptyArea()
    {
        TProgramWindows W;
        TScriptedDialogs Dialogs;
        W.Form.SetDialogs(&Dialogs);
        W.Form.Results().AddGroup(5); // an earlier result goes all the same
        W.Form.SearchPage()->StartSearchButton()->click();
        QCOMPARE(Dialogs.Notices.size(), 1);
        QVERIFY(!W.Form.ScanProgress()->isVisible());
        QCOMPARE(W.Form.PageControl()->currentWidget(), static_cast<QWidget *>(W.Form.SearchPage()));
        QTRY_VERIFY(!W.Form.Searching());
        QCOMPARE(W.Form.Results().GroupCount(), 0);
    }

    // A ticked folder inside an active exclusion is skipped with a notice that names it and
    // the exclusion; the other ticked folder is still searched. With nothing left, the notice
    // alone, as for an empty scan area.
    void rootInsideExclusion()
    {
        TProgramWindows W;
        TScriptedDialogs Dialogs;
        W.Form.SetDialogs(&Dialogs);
        ShowAndTickFixture(W, {QStringLiteral("a"), QStringLiteral("b")});
        const QString A = Fixture() + QStringLiteral("/a");
        W.Form.SearchPage()->ExcludeDirs()->SetEntries(ecCustom, {MakeEntry(true, A)});
        auto *Custom = W.Form.SearchPage()->findChild<QCheckBox *>(QStringLiteral("OPT_CheckBox_IgnoreCustomDirs"));
        if (!Custom->isChecked())
            Custom->click();
        SearchAndContinue(W);
        QCoreApplication::processEvents();
        // b/c3 and b/c1 differ in size: the end of the search says there are no copies.
        QCOMPARE(Dialogs.Notices.size(), 2);
        QCOMPARE(Dialogs.Notices.first().Title, QStringLiteral("Invalid scan area"));
        QVERIFY(Dialogs.Notices.first().Content.contains(QStringLiteral("%1 (excluded by %1)").arg(A)));
        QCOMPARE(Dialogs.Notices.last().Instruction, QStringLiteral("No duplicates among 2 files."));
        QCOMPARE(ScanStatus.Files, 2); // b/c3 and b/c1

        W.Form.ShowSearchPage();
        W.Form.SearchPage()->ExcludeDirs()->SetEntries(ecCustom, {MakeEntry(true, Fixture())});
        W.Form.SearchPage()->StartSearchButton()->click();
        QCOMPARE(Dialogs.Notices.size(), 3);
        QCOMPARE(Dialogs.Notices.last().Instruction, QStringLiteral("The selected folders lie in excluded directories"));
        QVERIFY(!W.Form.ScanProgress()->isVisible());
        QTRY_VERIFY(!W.Form.Searching());
        QCoreApplication::processEvents();
        QCOMPARE(Dialogs.Notices.size(), 3); // nothing was searched: no word on its end
        QCOMPARE(ScanStatus.Files, 0);
    }

    // Nothing ticked: the dock shows no progress once the "Invalid scan area" notice is gone.
    void dockProgressClearedAfterEmptyArea()
    {
        TPrivateBus Bus;
        if (!Bus.Start()) {
            if (Bus.DaemonMissing())
                QSKIP("dbus-daemon is not installed");
            QFAIL(qPrintable(Bus.Error()));
        }
        const auto Done = qScopeGuard([] { DoneTaskbarProgress(); });
        TProgramWindows W;
        TScriptedDialogs Dialogs;
        W.Form.SetDialogs(&Dialogs);
        QVERIFY(InitTaskbarProgressOn(Bus.Sender()));
        W.Form.SearchPage()->StartSearchButton()->click();
        QCOMPARE(Dialogs.Notices.size(), 1);
        QCOMPARE(Dialogs.Notices.first().Title, QStringLiteral("Invalid scan area"));
        // A last signal of a look not sent before marks the end of what the search sent.
        SetTaskbarProgressState(tpsError);
        auto Shown = [&Bus](qsizetype i) { return qdbus_cast<QVariantMap>(Bus.Messages.at(i).arguments().value(1)); };
        QTRY_VERIFY(!Bus.Messages.isEmpty() && Shown(Bus.Messages.size() - 1).value(QStringLiteral("urgent")).toBool());
        QVERIFY(Bus.Messages.size() >= 2);
        QCOMPARE(Shown(Bus.Messages.size() - 2).value(QStringLiteral("progress-visible")).toBool(), false);
    }

    // While a search runs, keys that would close the progress window or start a command do
    // nothing: the search goes on to its end. The progress window carries the application's
    // title meanwhile; afterwards every window has its own caption, nothing appended.
    void keysDuringSearch_data()
    {
        QTest::addColumn<bool>("WhileComparing");
        QTest::addColumn<int>("Key");
        QTest::addColumn<int>("Modifiers");
        QTest::newRow("Escape while listing") << false << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Escape while comparing") << true << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("F3") << false << int(Qt::Key_F3) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+S") << true << int(Qt::Key_S) << int(Qt::ControlModifier);
        QTest::newRow("Delete") << true << int(Qt::Key_Delete) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+Esc") << true << int(Qt::Key_Escape) << int(Qt::ControlModifier);
    }
    void keysDuringSearch()
    {
        QFETCH(bool, WhileComparing);
        QFETCH(int, Key);
        QFETCH(int, Modifiers);
        TProgramWindows W;
        TScriptedDialogs Dialogs;
        W.Form.SetDialogs(&Dialogs);
        ShowAndTickFixture(W);
        TScanProgressForm *Progress = W.Form.ScanProgress();
        PauseAtStep(W, WhileComparing);
        int Ticks = 0;
        bool OpenAfterKey = false, CancelledByKey = true;
        QString TitleWhilePaused, AppTitleWhilePaused, StatusAtEnd, TitleAtEnd;
        WhileOpen(Progress, [&] {
            ++Ticks;
            if (Ticks == 3) {
                QVERIFY(QTest::qWaitForWindowActive(Progress));
                // Where the user's key goes: the focused control of the active window.
                QWidget *Target = QApplication::focusWidget() ? QApplication::focusWidget() : Progress;
                QTest::keyClick(Target, Qt::Key(Key), Qt::KeyboardModifiers(Modifiers));
                OpenAfterKey = Progress->isVisible();
                CancelledByKey = ScanStatus.CancelProcess;
                TitleWhilePaused = Progress->windowTitle();
                AppTitleWhilePaused = W.Form.windowTitle();
                if (Progress->isVisible())
                    Progress->ButtonPlay->click();
            } else if (Ticks > 3 && Ended(Progress, Ticks - 3)) {
                StatusAtEnd = Progress->LabelStatus->text();
                TitleAtEnd = Progress->windowTitle();
                Progress->ButtonContinue->click();
            }
        });
        RunSearch(W);

        QVERIFY(OpenAfterKey);
        QVERIFY(!CancelledByKey);
        QVERIFY(Dialogs.Notices.isEmpty());
        QVERIFY(Dialogs.FileQuestions.isEmpty()); // Ctrl+S saved nothing
        QVERIFY(W.Form.isVisible());
        QCOMPARE(StatusAtEnd, QStringLiteral("Scan finished"));
        QCOMPARE(W.Form.Results().GroupCount(), 3);
        QCOMPARE(W.Form.PageControl()->currentWidget(), static_cast<QWidget *>(W.Form.ResultsPage()));
        // Titles: the progress on the window and on the program's entry while paused, the
        // end state after, and the program's own title once the window is left.
        const QString Paused = QStringLiteral("Progress 0% - Paused");
        QCOMPARE(TitleWhilePaused, Paused);
        QCOMPARE(AppTitleWhilePaused, Paused);
        QCOMPARE(TitleAtEnd, QStringLiteral("Scan finished"));
        QCOMPARE(W.Form.windowTitle(), QStringLiteral("Vantrel Paxmere"));
        // Once a display name is set, the platform appends it to every window's title.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    }

    // The progress window closed by its close box while the worker still runs: "Start
    // Search" and F3 wait until the worker has delivered what it found, then work again.
    void stoppedSearchStillFinishing_data()
    {
        QTest::addColumn<bool>("WhileComparing");
        QTest::newRow("closed while listing") << false;
        QTest::newRow("closed while comparing") << true;
    }
    void stoppedSearchStillFinishing()
    {
        QFETCH(bool, WhileComparing);
        TProgramWindows W;
        TScriptedDialogs Dialogs;
        W.Form.SetDialogs(&Dialogs);
        ShowAndTickFixture(W);
        TScanProgressForm *Progress = W.Form.ScanProgress();
        QPushButton *Start = W.Form.SearchPage()->StartSearchButton();
        const QMetaObject::Connection Pausing = PauseAtStep(W, WhileComparing);
        int Ticks = 0;
        bool Again = false; // the second search runs to its end
        WhileOpen(Progress, [&] {
            ++Ticks;
            if (!Again && Ticks == 3)
                Progress->close();
            else if (Again && Ended(Progress, Ticks))
                Progress->ButtonContinue->click();
        });
        QTest::mouseClick(Start, Qt::LeftButton);
        // The worker is held until this thread takes its finish notice.
        QVERIFY(W.Form.Searching());
        QVERIFY(!Start->isEnabled());
        QVERIFY(!W.Form.findChild<QAction *>(QStringLiteral("N12"))->isEnabled());
        QTest::mouseClick(Start, Qt::LeftButton);
        QTest::keyClick(W.Form.SearchPage()->ScanTree(), Qt::Key_F3);
        QVERIFY(!Progress->isVisible());
        QVERIFY(W.Form.Searching());
        QTRY_VERIFY(!W.Form.Searching());
        QTRY_VERIFY(!W.Form.AutoSelect()->Running());
        QVERIFY(Start->isEnabled());
        QCOMPARE(W.Form.windowTitle(), QStringLiteral("Vantrel Paxmere"));
        QCOMPARE(W.Form.PageControl()->currentWidget(), static_cast<QWidget *>(W.Form.SearchPage()));
        // And a new search runs.
        disconnect(Pausing);
        Ticks = 0;
        Again = true;
        QTest::mouseClick(Start, Qt::LeftButton);
        QTRY_VERIFY(!W.Form.Searching());
        QTRY_VERIFY(!W.Form.AutoSelect()->Running());
        QCOMPARE(W.Form.Results().GroupCount(), 3);
    }

    void folderLinks_data()
    {
        QTest::addColumn<bool>("follow");
        QTest::addColumn<QString>("smallest"); // the group of 1000 bytes
        QTest::newRow("off, the default") << false << QStringLiteral("1000: b/c1* k1");
        QTest::newRow("ticked") << true << QStringLiteral("1000: StickLink/z1* b/c1* k1");
    }
    // A link in the ticked folder to a folder on another drive: searched only while "Follow
    // links to folders outside the selected places" is ticked.
    void folderLinks()
    {
        QFETCH(bool, follow);
        QFETCH(QString, smallest);
        TTestMount Stick;
        if (!Stick.Mounted())
            QSKIP("cannot mount a file system here (it needs root)");
        {
            QFile F(Stick.Root() + QStringLiteral("/z1"));
            QVERIFY(F.open(QIODevice::WriteOnly));
            F.write(QByteArray(1000, 'z'));
            QVERIFY(F.flush());
            QVERIFY(F.setFileTime(QDateTime::fromSecsSinceEpoch(1600000000), QFileDevice::FileModificationTime));
        }
        const QString Link = Fixture() + QStringLiteral("/StickLink");
        QVERIFY(QFile::link(Stick.Root(), Link));
        const auto RemoveLink = qScopeGuard([&Link] { QFile::remove(Link); });
        TProgramWindows W;
        TScriptedDialogs Dialogs;
        W.Form.SetDialogs(&Dialogs);
        ShowAndTickFixture(W);
        auto *Follow = W.Form.SearchPage()->findChild<QCheckBox *>(QStringLiteral("OPT_CheckBox_FollowFolderLinks"));
        QVERIFY(Follow);
        QVERIFY(!Follow->isChecked());
        if (follow)
            Follow->click();
        SearchAndContinue(W);
        QCOMPARE(Groups(W.Form.Results()), (QStringList{QStringLiteral("3000: a/c3* b/c3* k3"),
                                                        QStringLiteral("2000: a/c2* k2"), smallest}));
    }

    // A search's results with a hidden entry and a changed mark are saved, the program is
    // started again and the session loaded: the same groups, order and marks, less a file
    // deleted in between, which the notice counts as missing.
    void sessionRoundTrip()
    {
        const QString Session = Home + QStringLiteral("/round trip.session");
        QStringList Saved;
        {
            TProgramWindows W;
            TScriptedDialogs Dialogs;
            W.Form.SetDialogs(&Dialogs);
            ShowAndTickFixture(W);
            TScanProgressForm *Progress = W.Form.ScanProgress();
            int Ticks = 0;
            WhileOpen(Progress, [&] {
                if (Ended(Progress, ++Ticks))
                    Progress->ButtonContinue->click();
            });
            W.Form.SearchPage()->StartSearchButton()->click();
            QTRY_VERIFY(!W.Form.AutoSelect()->Running());
            QCOMPARE(W.Form.Results().GroupCount(), 3);
            // Hide one file of the last group and take the mark off one file of the second.
            QTreeView *View = W.Form.ResultsPage()->ListView();
            QAbstractItemModel *Items = View->model();
            const QModelIndex Last = Items->index(2, 0);
            View->setCurrentIndex(Items->index(Items->index(0, 0, Last).data().toString() == QLatin1String("k1") ? 1 : 0, 0, Last));
            W.Form.ResultsMenu()->Item("PHideFile")->trigger();
            const QModelIndex Second = Items->index(1, 0);
            for (int Row = 0; Row < Items->rowCount(Second); ++Row)
                if (Items->index(Row, 0, Second).data(Qt::CheckStateRole).toInt() == Qt::Checked)
                    Items->setData(Items->index(Row, 0, Second), Qt::Unchecked, Qt::CheckStateRole);
            Saved = GroupsInOrder(W.Form.Results());
            QCOMPARE(Saved.join(u'|').count(u'*'), 2);

            Dialogs.FileAnswers.enqueue(Session);
            QAction *Save = W.Form.findChild<QAction *>(QStringLiteral("ExportResults1"));
            QVERIFY(Save->isEnabled());
            Save->trigger();
            QCOMPARE(Dialogs.Notices.last().Instruction, QStringLiteral("Saving finished"));
        }
        QVERIFY(QFile::remove(Fixture() + QStringLiteral("/b/c3")));
        {
            TProgramWindows W;
            TScriptedDialogs Dialogs;
            W.Form.SetDialogs(&Dialogs);
            Dialogs.FileAnswers.enqueue(Session);
            W.Form.findChild<QAction *>(QStringLiteral("Import1"))->trigger();
            QStringList Expected = Saved;
            for (QString &Line : Expected)
                Line.remove(QRegularExpression(QStringLiteral(" b/c3\\*?")));
            QCOMPARE(GroupsInOrder(W.Form.Results()), Expected);
            QCOMPARE(W.Form.PageControl()->currentWidget(), static_cast<QWidget *>(W.Form.ResultsPage()));
            const TNoticeRequest &Notice = Dialogs.Notices.last();
            QCOMPARE(Notice.Instruction, QStringLiteral("Session restored"));
            QCOMPARE(Notice.Content, QStringLiteral("Your saved session contained 6 items.\n1 of those items no longer "
                                                    "exist on your system.\n\n5 items successfully restored to "
                                                    "current session."));
        }
        Put(QStringLiteral("b/c3"), QByteArray(3000, 'x'), 1600000100);
    }

    // A search that finds no copies ends with one notice that says among how many files it
    // looked; a stopped or closed one says nothing.
    void noCopiesNotice_data()
    {
        QTest::addColumn<int>("Files");
        QTest::addColumn<QString>("Ending");
        QTest::addColumn<QString>("Said"); // empty: no notice
        QTest::newRow("three distinct files") << 3 << "finish" << "No duplicates among 3 files.";
        QTest::newRow("one file") << 1 << "finish" << "No duplicates among 1 file.";
        QTest::newRow("stopped while comparing") << 3 << "stop" << QString();
        QTest::newRow("closed while listing") << 3 << "close" << QString();
    }
    void noCopiesNotice()
    {
        QFETCH(int, Files);
        QFETCH(QString, Ending);
        QFETCH(QString, Said);
        // Files of one size, so that they are compared, each unlike the others.
        for (int K = 0; K < Files; ++K)
            Put(QStringLiteral("distinct/f%1").arg(K), QByteArray(4096, char('a' + K)), 1600000000);
        const auto Remove = qScopeGuard([] { QDir(Fixture() + QStringLiteral("/distinct")).removeRecursively(); });
        TProgramWindows W;
        TScriptedDialogs Dialogs;
        W.Form.SetDialogs(&Dialogs);
        ShowAndTickFixture(W, {QStringLiteral("distinct")});
        TScanProgressForm *Progress = W.Form.ScanProgress();
        if (Ending != QLatin1String("finish"))
            PauseAtStep(W, Ending == QLatin1String("stop"));
        int Ticks = 0;
        WhileOpen(Progress, [&] {
            ++Ticks;
            if (Ending == QLatin1String("close") && Ticks == 3) {
                Progress->close();
                return;
            }
            if (Ending == QLatin1String("stop") && Ticks == 3)
                Progress->ButtonStop->click();
            if (Ticks > 3 && Ended(Progress, Ticks))
                Progress->ButtonContinue->click();
        });
        RunSearch(W);
        QCoreApplication::processEvents();
        QCOMPARE(Dialogs.Notices.size(), Said.isEmpty() ? 0 : 1);
        QCOMPARE(W.Form.Results().GroupCount(), 0);
        QCOMPARE(W.Form.PageControl()->currentWidget(), static_cast<QWidget *>(W.Form.SearchPage()));
        if (Said.isEmpty())
            return;
        QCOMPARE(ScanStatus.Files, Files);
        QCOMPARE(Dialogs.Notices.first().Title, QStringLiteral("Search Finished"));
        QCOMPARE(Dialogs.Notices.first().Instruction, Said);
        QCOMPARE(Dialogs.Notices.first().Buttons, TNoticeButtons(nbOK));
    }

    // Places the search may not read (a folder and a file of mode 000, searched with an
    // unprivileged user's file-system rights, which the worker takes from the thread that
    // starts it) are counted in the progress window's status line and listed in one notice.
    void unreadablePlacesNotice()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to take another user's file-system rights");
        Put(QStringLiteral("unread/a"), QByteArray(4096, 'u'), 1600000000);
        Put(QStringLiteral("unread/b"), QByteArray(4096, 'u'), 1600000000);
        Put(QStringLiteral("unread/closed/c"), QByteArray(4096, 'u'), 1600000000);
        Put(QStringLiteral("unread/locked"), QByteArray(4096, 'u'), 1600000000);
        const QString Unread = Fixture() + QStringLiteral("/unread");
        const QList<QPair<QString, mode_t>> Modes = {{Home, 0755}, {Documents(), 0755}, {Fixture(), 0755}, {Unread, 0755},
                                                     {Unread + QStringLiteral("/closed"), 0}, {Unread + QStringLiteral("/locked"), 0}};
        QList<mode_t> Before;
        for (const auto &[Path, Mode] : Modes) {
            struct stat St;
            QCOMPARE(::stat(PathToBytes(Path).constData(), &St), 0);
            Before << St.st_mode;
            QCOMPARE(::chmod(PathToBytes(Path).constData(), Mode), 0);
        }
        const auto Restore = qScopeGuard([&] {
            ::setfsuid(0);
            ::setfsgid(0);
            for (qsizetype I = Modes.size() - 1; I >= 0; --I)
                ::chmod(PathToBytes(Modes[I].first).constData(), Before[I] & 07777);
            QDir(Unread).removeRecursively();
        });
        TProgramWindows W;
        TScriptedDialogs Dialogs;
        W.Form.SetDialogs(&Dialogs);
        ShowAndTickFixture(W, {QStringLiteral("unread")});
        TScanProgressForm *Progress = W.Form.ScanProgress();
        // The worker has its rights once it lists; the window's own thread takes root's back.
        connect(&W.Form, &TPaxmereForm::SearchComparing, Progress, [] { ::setfsuid(0); ::setfsgid(0); }, Qt::DirectConnection);
        QString Status;
        WhileOpen(Progress, [&] {
            if (Progress->ButtonContinue->isEnabled() && Progress->LabelStatus->text().startsWith(QLatin1String("Scan finished"))) {
                Status = Progress->LabelStatus->text();
                Progress->ButtonContinue->click();
            }
        });
        ::setfsgid(65534);
        ::setfsuid(65534);
        RunSearch(W);
        QTRY_COMPARE(Dialogs.Notices.size(), 1);
        QCOMPARE(Status, QStringLiteral("Scan finished; 2 folders or files could not be read"));
        QCOMPARE(Progress->StatusBarPanel->text(), Status);
        const TNoticeRequest &Notice = Dialogs.Notices.first();
        QCOMPARE(Notice.Title, QStringLiteral("Search Finished"));
        QCOMPARE(Notice.Instruction, QStringLiteral("2 folders or files could not be read: they were not searched."));
        QCOMPARE(Notice.Content, Unread + QStringLiteral("/closed \u2014 Permission denied\n") + Unread
                                     + QStringLiteral("/locked \u2014 Permission denied"));
        // The rest was searched.
        QCOMPARE(Groups(W.Form.Results()).join(u'|').remove(u'*'), QStringLiteral("4096: unread/a unread/b"));
    }

    // A notice shown before the worker starts (a ticked folder inside an exclusion) stays
    // open an hour by the progress window's clock: the elapsed time counts from the worker's
    // start, so it shows no more than the whole search took.
    void elapsedFromWorkerStart()
    {
        TProgramWindows W;
        TAnsweringLate Dialogs;
        W.Form.SetDialogs(&Dialogs);
        ShowAndTickFixture(W, {QStringLiteral("a"), QStringLiteral("b")});
        W.Form.SearchPage()->ExcludeDirs()->SetEntries(ecCustom, {MakeEntry(true, Fixture() + QStringLiteral("/a"))});
        // The exclusion is kept with the settings as the search starts: the next tests search all.
        const auto Restore = qScopeGuard([&W] {
            W.Form.SearchPage()->ExcludeDirs()->SetEntries(ecCustom, {});
            W.Form.SearchPage()->BuildActiveExclusions();
        });
        auto *Custom = W.Form.SearchPage()->findChild<QCheckBox *>(QStringLiteral("OPT_CheckBox_IgnoreCustomDirs"));
        if (!Custom->isChecked())
            Custom->click();
        TScanProgressForm *Progress = W.Form.ScanProgress();
        int64_t Late = 0;
        Progress->Now = [&Late] { return GetTickCount64() + Late; };
        Dialogs.Answering = [&Late](const TNoticeRequest &Request) {
            if (Request.Title == QLatin1String("Invalid scan area"))
                Late += 3'600'000;
        };
        int Ticks = 0;
        QString ElapsedAtEnd;
        int64_t SecondsAtEnd = -1;
        WhileOpen(Progress, [&] {
            if (Ended(Progress, ++Ticks)) {
                ElapsedAtEnd = Progress->LabelStep3->text();
                SecondsAtEnd = ScanStatus.CurrentTime;
                Progress->ButtonContinue->click();
            }
        });
        QElapsedTimer Whole;
        Whole.start();
        RunSearch(W);
        const int64_t WholeSeconds = Whole.elapsed() / 1000;
        QCOMPARE(Late, int64_t(3'600'000)); // the notice came before the search
        QCOMPARE(Dialogs.Notices.first().Title, QStringLiteral("Invalid scan area"));
        QVERIFY2(SecondsAtEnd >= 0 && SecondsAtEnd <= WholeSeconds, qPrintable(ElapsedAtEnd));
        QVERIFY2(!ElapsedAtEnd.contains(QStringLiteral("hrs")), qPrintable(ElapsedAtEnd));
    }

    void pause_data()
    {
        QTest::addColumn<bool>("WhileComparing");
        QTest::addColumn<QString>("Ending");
        QTest::newRow("stop while listing") << false << "stop";
        QTest::newRow("stop while comparing") << true << "stop";
        QTest::newRow("close box while listing") << false << "close";
        QTest::newRow("resume while comparing") << true << "resume";
    }
    // A pause holds the worker: no counter moves, Continue stays off, and the pause does not
    // count as time. Stop ends the search with what was found so far (here nothing); the
    // close box stops it and shows the Search page.
    void pause()
    {
        QFETCH(bool, WhileComparing);
        QFETCH(QString, Ending);
        TProgramWindows W;
        TScriptedDialogs Dialogs;
        W.Form.SetDialogs(&Dialogs);
        ShowAndTickFixture(W);
        TScanProgressForm *Progress = W.Form.ScanProgress();
        PauseAtStep(W, WhileComparing);
        constexpr int HoldTicks = 60; // about 1.2 s
        int Ticks = 0;
        int FilesAtPause = -1, ReadAtPause = -1;
        bool HeldStill = true, ContinueWhilePaused = false;
        QString StatusAtEnd, ElapsedAtEnd;
        WhileOpen(Progress, [&] {
            ++Ticks;
            std::unique_lock<std::mutex> Lock(ScanStatusLock);
            if (Ticks == 2) {
                FilesAtPause = ScanStatus.Files;
                ReadAtPause = ScanStatus.FilesRead;
            } else if (Ticks > 2 && Ticks < HoldTicks) {
                HeldStill = HeldStill && ScanStatus.Files == FilesAtPause && ScanStatus.FilesRead == ReadAtPause;
                ContinueWhilePaused = ContinueWhilePaused || Progress->ButtonContinue->isEnabled();
            }
            Lock.unlock();
            if (Ticks == HoldTicks) {
                if (Ending == QLatin1String("close"))
                    Progress->close();
                else if (Ending == QLatin1String("stop"))
                    Progress->ButtonStop->click();
                else
                    Progress->ButtonPlay->click();
            } else if (Ticks > HoldTicks && Ended(Progress, Ticks - HoldTicks)) {
                StatusAtEnd = Progress->LabelStatus->text();
                ElapsedAtEnd = Progress->LabelStep3->text();
                Progress->ButtonContinue->click();
            }
        });
        RunSearch(W);

        QVERIFY(HeldStill);
        QVERIFY(!ContinueWhilePaused);
        QVERIFY(!ScanStatus.Pause);
        QCOMPARE(FilesAtPause, WhileComparing ? 9 : 0); // every file listed, or none yet
        QCOMPARE(ReadAtPause, 0);
        if (Ending == QLatin1String("resume")) {
            QVERIFY(ScanStatus.Pause_Time >= 1000);
            QCOMPARE(StatusAtEnd, QStringLiteral("Scan finished"));
            QCOMPARE(ElapsedAtEnd, QStringLiteral("Elapsed time: 0 sec"));
            QCOMPARE(W.Form.Results().GroupCount(), 3);
            QCOMPARE(W.Form.PageControl()->currentWidget(), static_cast<QWidget *>(W.Form.ResultsPage()));
            return;
        }
        if (Ending == QLatin1String("stop"))
            QCOMPARE(StatusAtEnd, QStringLiteral("Aborted by user"));
        QCOMPARE(W.Form.Results().GroupCount(), 0);
        QCOMPARE(W.Form.PageControl()->currentWidget(), static_cast<QWidget *>(W.Form.SearchPage()));
    }
};

int main(int argc, char *argv[])
{
    QTemporaryDir Dir;
    if (!Dir.isValid())
        return 1;
    Home = Dir.path();
    // The documents folder, the settings and the trash in a temporary home.
    qputenv("HOME", QFile::encodeName(Home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(Home + QStringLiteral("/data")));
    QDir().mkpath(Fixture());
    QApplication App(argc, argv);
    TestSearch Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_search.moc"
