#include "FileResults.h"
#include "ScriptedDialogs.h"
#include "StallWatch.h"
#include "StalledMount.h"
#include "TestTree.h"
#include "fPaxmere.h"
#include "plFileIO.h"
#include "plMainThread.h"
#include "wMainMenus.h"
#include "wProgram.h"
#include "wResultsMenu.h"
#include "wResultsPage.h"
#include "wResultsView.h"
#include "wSearchPage.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

// The window's thread touches no file: the real main window driven through painting,
// scrolling, sorting, the scan-area tree, the menus and the file commands calls none of the
// platform layer's file functions there, and with its results and folders on a mount that
// stopped answering, its event loop keeps turning.

namespace {

// The window's thread is marked for as long as this lives, whatever the test does.
struct TMarkedWindowThread
{
    TMarkedWindowThread()
    {
        ResetWindowThreadFileCalls();
        MarkWindowThread(TWindowThreadCheck::Count);
    }
    ~TMarkedWindowThread() { UnmarkWindowThread(); }
};

// What the file commands handed to the desktop; nothing is opened.
struct TRecordedShell
{
    QStringList Opened, Shown, Told;
    QStringList Properties; // our own window's targets

    void Attach(TShellHooks &Hooks)
    {
        Hooks.OpenUrl = [this](const QUrl &Url, const TDesktopAnswer &, QString *) {
            Opened << Url.toLocalFile();
            return true;
        };
        Hooks.ShowItems = [this](const QStringList &Paths) {
            Shown << Paths;
            return true;
        };
        Hooks.ShowItemProperties = [](const QString &) { return false; };
        Hooks.ShowOwnProperties = [this](const TShellTarget &Target) { Properties << Target.Path; };
        Hooks.Unanswered = [this](const QString &Command, const QString &, const QString &Reason) {
            Told << Command + QStringLiteral(": ") + Reason;
        };
    }
};

QModelIndex ChildNamed(const QAbstractItemModel *Model, const QModelIndex &Parent, const QString &Name)
{
    for (int Row = 0; Row < Model->rowCount(Parent); ++Row)
        if (Model->index(Row, 0, Parent).data().toString() == Name)
            return Model->index(Row, 0, Parent);
    return {};
}

QStringList ChildNames(const QAbstractItemModel *Model, const QModelIndex &Parent)
{
    QStringList Names;
    for (int Row = 0; Row < Model->rowCount(Parent); ++Row)
        Names << Model->index(Row, 0, Parent).data().toString();
    return Names;
}

// Drops Urls onto the tree as a file manager does; true when the tree took them.
bool DropOnto(QTreeView *Tree, const QList<QUrl> &Urls)
{
    QMimeData Data;
    Data.setUrls(Urls);
    const QPoint At = Tree->viewport()->rect().center();
    QDragEnterEvent Enter(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Tree->viewport(), &Enter);
    QDropEvent Drop(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Tree->viewport(), &Drop);
    return Drop.isAccepted();
}

} // namespace

class TestWindowThread : public QObject
{
    Q_OBJECT

public:
    TestWindowThread(const QString &Home, const QString &NoMounts) : FHome(Home), FNoMounts(NoMounts) {}

private slots:
    void windowThreadTouchesNoFile();
    void stalledResultsKeepWindowTurning();
    void treeOpensOntoStalledFolders();

private:
    // Every step of a user on the results: repaint, scroll, sort by each column both ways,
    // open and close the groups, walk the rows, open the menus of the list.
    static void UseResults(TProgramWindows &W);
    // Opens Desktop and Home in the scan-area tree.
    static QModelIndex OpenHome(TProgramWindows &W);
    void SaveShot(QWidget &Window, const QString &Name) const;

    QString FHome;
    QString FNoMounts; // why this test cannot mount, or empty
};

void TestWindowThread::UseResults(TProgramWindows &W)
{
    // Each step is one input of the user's: the event loop turns between them.
    const auto Next = [] { QTest::qWait(2); };
    TResultsView *View = W.Form.ResultsPage()->ListView();
    for (int I = 0; I < 3; ++I) {
        View->viewport()->repaint();
        Next();
    }
    View->verticalScrollBar()->setValue(View->verticalScrollBar()->maximum());
    Next();
    View->verticalScrollBar()->setValue(0);
    Next();
    for (int Column = 0; Column < View->header()->count(); ++Column)
        for (const Qt::SortOrder Order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            View->sortByColumn(Column, Order);
            View->viewport()->repaint();
            Next();
        }
    View->collapseAll();
    Next();
    View->expandAll();
    Next();
    View->setFocus();
    QAbstractItemModel *Model = View->model();
    for (int Group = 0; Group < Model->rowCount(); ++Group) {
        const QModelIndex G = Model->index(Group, 0);
        for (int Row = 0; Row < Model->rowCount(G); ++Row) {
            View->setCurrentIndex(Model->index(Row, 0, G));
            QTest::keyClick(View, Qt::Key_Down);
            View->viewport()->repaint();
            Next();
        }
    }
    for (QMenu *Menu : W.Form.findChildren<QMenu *>()) {
        emit Menu->aboutToShow();
        emit Menu->aboutToHide();
        Next();
    }
}

QModelIndex TestWindowThread::OpenHome(TProgramWindows &W)
{
    QTreeView *Tree = W.Form.SearchPage()->ScanTree();
    const QAbstractItemModel *Model = Tree->model();
    const QModelIndex Desktop = Model->index(0, 0);
    Tree->expand(Desktop);
    const QModelIndex Home = ChildNamed(Model, Desktop, QStringLiteral("Home"));
    Tree->expand(Home);
    return Home;
}

void TestWindowThread::SaveShot(QWidget &Window, const QString &Name) const
{
    // Kept where PAXMERE_SHOT_DIR points, to be looked at.
    const QString Dir = qEnvironmentVariable("PAXMERE_SHOT_DIR");
    if (!Dir.isEmpty())
        QVERIFY(Window.grab().save(Dir + u'/' + Name + QStringLiteral(".png")));
}

void TestWindowThread::windowThreadTouchesNoFile()
{
    TestTree Tree;
    QVERIFY(Tree.IsValid());
    TProgramWindows W;
    TScriptedDialogs Dialogs;
    W.Form.SetDialogs(&Dialogs);
    TRecordedShell Shell;
    Shell.Attach(W.Form.ShellHooks());
    FillResultsWithFiles(W.Form.Results(), Tree, QStringLiteral("a/1.txt,a/2.txt*,b/3.txt|c/1.jpg*,c/2.jpg"));
    QDir(FHome).mkpath(QStringLiteral("folder/inner"));
    W.Form.resize(1000, 700);
    W.Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&W.Form));

    {
        // The check itself sees a call.
        const TMarkedWindowThread Probe;
        StatPath(PathToBytes(Tree.Root()).constData());
        QCOMPARE(WindowThreadFileCalls(), QStringList{QStringLiteral("StatPath")});
    }
    const TMarkedWindowThread Marked;
    W.Form.ShowResultsPage();
    UseResults(W);

    // The file commands on the focused file.
    TResultsView *View = W.Form.ResultsPage()->ListView();
    const QModelIndex First = View->model()->index(0, 0, View->model()->index(0, 0));
    View->setCurrentIndex(First);
    const QString Path = Tree.Path(QStringLiteral("a/1.txt"));
    for (const char *Item : {"POpenFile", "POpenFileLocation", "PProperties"})
        W.Form.findChild<QAction *>(QLatin1String(Item))->trigger();
    QTRY_COMPARE(Shell.Opened, QStringList{Path});
    QTRY_COMPARE(Shell.Shown, QStringList{Path});
    QTRY_COMPARE(Shell.Properties, QStringList{Path});
    QCOMPARE(Shell.Told, QStringList());
    // Help without its guide: the web site instead.
    QStringList Pages;
    W.Form.OpenTarget = [&Pages](const QString &Target) { Pages << Target; };
    W.Form.HelpFile = Tree.Path(QStringLiteral("no guide.html"));
    W.Form.findChild<QAction *>(QStringLiteral("MenuOpenHelp"))->trigger();
    QCOMPARE(Pages.size(), 1);

    // The session commands: saved, exported, saved again over the first (the question),
    // loaded back.
    const QString Session = Tree.Path(QStringLiteral("s.session"));
    Dialogs.FileAnswers << Session << Tree.Path(QStringLiteral("e.csv")) << Session << Session;
    Dialogs.NoticeAnswers << TNoticeResult{nrOK, false} << TNoticeResult{nrOK, false} << TNoticeResult{nrYes, false};
    for (const char *Item : {"ExportResults1", "ExportResults2", "ExportResults1", "Import1"})
        W.Form.findChild<QAction *>(QLatin1String(Item))->trigger();
    QCOMPARE(Dialogs.Notices.size(), 5);
    QCOMPARE(Dialogs.Notices.last().Instruction, QStringLiteral("Session restored"));
    Dialogs.Notices.clear();

    // The scan-area tree: the places, Home and a folder in it, the drives.
    W.Form.ShowSearchPage();
    QTreeView *ScanTree = W.Form.SearchPage()->ScanTree();
    const QAbstractItemModel *Model = ScanTree->model();
    const QModelIndex Home = OpenHome(W);
    QVERIFY(Home.isValid());
    QModelIndex Folder;
    QTRY_VERIFY((Folder = ChildNamed(Model, Home, QStringLiteral("folder"))).isValid());
    ScanTree->expand(Folder);
    QTRY_COMPARE(ChildNames(Model, Folder), QStringList{QStringLiteral("inner")});
    const QModelIndex Computer = ChildNamed(Model, Model->index(0, 0), QStringLiteral("Computer"));
    ScanTree->expand(Computer);
    QTRY_VERIFY(ChildNamed(Model, Computer, QStringLiteral("File System")).flags() & Qt::ItemIsUserCheckable);
    for (int Row = 0; Row < 10; ++Row)
        ScanTree->viewport()->repaint();
    QDir(FHome).mkpath(QStringLiteral("folder/new")); // seen by the watch on the expanded folder
    QTRY_COMPARE(ChildNames(Model, Folder), QStringList({QStringLiteral("inner"), QStringLiteral("new")}));
    ScanTree->collapse(Folder);

    // A folder dropped from a file manager is ticked.
    QVERIFY(DropOnto(ScanTree, {QUrl::fromLocalFile(FHome + QStringLiteral("/folder/inner")),
                                QUrl::fromLocalFile(FHome + QStringLiteral("/none"))}));
    QTRY_COMPARE(Dialogs.Notices.size(), 1); // the missing one is told
    QTRY_COMPARE(ChildNamed(Model, ChildNamed(Model, Home, QStringLiteral("folder")), QStringLiteral("inner"))
                     .data(Qt::CheckStateRole)
                     .toInt(),
                 int(Qt::Checked));

    QCOMPARE(WindowThreadFileCalls(), QStringList());
    QCOMPARE(WindowThreadFileCallCount(), 0);
}

void TestWindowThread::stalledResultsKeepWindowTurning()
{
    if (!FNoMounts.isEmpty())
        QSKIP(qPrintable(FNoMounts));
    TestTree Tree;
    QVERIFY(Tree.IsValid());
    TStalledMount Mount(Tree.Folder(QStringLiteral("source")), Tree.Path(QStringLiteral("stalled")));
    QVERIFY2(Mount.Valid(), qPrintable(Mount.Reason()));
    TProgramWindows W;
    TScriptedDialogs Dialogs;
    W.Form.SetDialogs(&Dialogs);
    TRecordedShell Shell;
    Shell.Attach(W.Form.ShellHooks());
    // Many groups, so that the list scrolls; written through the mount while it answers.
    QStringList Layout;
    for (int G = 0; G < 30; ++G)
        Layout << QStringLiteral("stalled/g%1/a.txt,stalled/g%1/b.jpg*,stalled/g%1/c.pdf").arg(G);
    FillResultsWithFiles(W.Form.Results(), Tree, Layout.join(u'|'));
    W.Form.resize(1000, 700);
    W.Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&W.Form));
    W.Form.ShowResultsPage();
    QTest::qWait(50);

    Mount.Stop();
    const TLoopWatch Watch;
    UseResults(W);
    // The file commands wait for the disk on a worker; the window goes on.
    TResultsView *View = W.Form.ResultsPage()->ListView();
    View->setCurrentIndex(View->model()->index(0, 0, View->model()->index(0, 0)));
    for (const char *Item : {"POpenFile", "POpenFileLocation", "PProperties"})
        W.Form.findChild<QAction *>(QLatin1String(Item))->trigger();
    UseResults(W);
    SaveShot(W.Form, QStringLiteral("stalled-results"));
    QTest::qWait(200);
    const qint64 Longest = Watch.Longest();
    qInfo("longest event-loop pause with the mount stopped: %lld ms", Longest);
    QVERIFY2(Longest < 100, qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(Longest)));
    QVERIFY(Shell.Opened.isEmpty());
    // The commands told that the disk did not answer, and their late answers are dropped.
    QTRY_COMPARE_WITH_TIMEOUT(Shell.Told.size(), 3, 10000);
    for (const QString &Told : std::as_const(Shell.Told))
        QVERIFY2(Told.endsWith(QStringLiteral("the disk did not answer")), qPrintable(Told));
    Mount.Resume();
    QTest::qWait(200);
    QVERIFY(Shell.Opened.isEmpty());
    QVERIFY(Shell.Properties.isEmpty());
}

void TestWindowThread::treeOpensOntoStalledFolders()
{
    if (!FNoMounts.isEmpty())
        QSKIP(qPrintable(FNoMounts));
    // In Home: "stalled", the root of a mount that stops answering, and "slow", a folder
    // holding the root of a second one, so that reading "slow" waits in its stat of that
    // entry until the second mount is resumed a second later.
    TestTree Sources;
    QVERIFY(Sources.IsValid());
    Sources.File(QStringLiteral("one/in stalled.txt"), "x");
    Sources.File(QStringLiteral("two/in delayed.txt"), "y");
    QDir(FHome).mkpath(QStringLiteral("slow"));
    TStalledMount Stalled(Sources.Path(QStringLiteral("one")), FHome + QStringLiteral("/stalled"));
    QVERIFY2(Stalled.Valid(), qPrintable(Stalled.Reason()));
    TStalledMount Delayed(Sources.Path(QStringLiteral("two")), FHome + QStringLiteral("/slow/delayed"));
    QVERIFY2(Delayed.Valid(), qPrintable(Delayed.Reason()));

    TProgramWindows W;
    TScriptedDialogs Dialogs;
    W.Form.SetDialogs(&Dialogs);
    W.Form.resize(1000, 700);
    W.Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&W.Form));
    QTreeView *Tree = W.Form.SearchPage()->ScanTree();
    const QAbstractItemModel *Model = Tree->model();
    const QModelIndex Home = OpenHome(W);
    QModelIndex StalledRoot, Slow;
    QTRY_VERIFY((StalledRoot = ChildNamed(Model, Home, QStringLiteral("stalled"))).isValid()
                && (Slow = ChildNamed(Model, Home, QStringLiteral("slow"))).isValid());

    const TLoopWatch Watch;
    Stalled.Stop();
    Delayed.Stop();
    // The stalled mount's root: read and watched on workers, it shows "Loading...".
    Tree->expand(StalledRoot);
    Tree->expand(Slow);
    QTRY_COMPARE(ChildNames(Model, StalledRoot), QStringList{QStringLiteral("Loading...")});
    QTRY_COMPARE(ChildNames(Model, Slow), QStringList{QStringLiteral("Loading...")});
    for (int I = 0; I < 20; ++I) {
        Tree->viewport()->repaint();
        Tree->collapse(Home);
        Tree->expand(Home);
        QTest::qWait(10);
    }
    // A file of the stalled mount dropped from a file manager: looked at on a worker.
    QVERIFY(DropOnto(Tree, {QUrl::fromLocalFile(FHome + QStringLiteral("/stalled/in stalled.txt"))}));
    SaveShot(W.Form, QStringLiteral("stalled-tree"));
    // Update reads every listed folder again, Home included.
    W.Form.findChild<QAction *>(QStringLiteral("MenuTreeUpdate"))->trigger();
    QTest::qWait(1000);
    Delayed.Resume();
    QTRY_COMPARE(ChildNames(Model, Slow), QStringList{QStringLiteral("delayed")});
    QCOMPARE(ChildNames(Model, StalledRoot), QStringList{QStringLiteral("Loading...")});
    const qint64 Longest = Watch.Longest();
    qInfo("longest event-loop pause with the mount stopped: %lld ms", Longest);
    QVERIFY2(Longest < 100, qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(Longest)));
    Stalled.Resume();
    QTRY_COMPARE(ChildNames(Model, StalledRoot), QStringList{QStringLiteral("in stalled.txt")});
    // The dropped file is ticked once its mount answers.
    QTRY_COMPARE(Model->index(0, 0, StalledRoot).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(Dialogs.Notices.isEmpty());
}

int main(int argc, char *argv[])
{
    // The test's mounts stay in its own namespace, seen by nothing else on the machine.
    QString NoMounts;
    PrivateMounts(&NoMounts);
    QTemporaryDir Home;
    if (!Home.isValid())
        return 1;
    qputenv("HOME", PathToBytes(Home.path()));
    qputenv("XDG_DATA_HOME", PathToBytes(Home.path() + QStringLiteral("/.data")));
    qputenv("XDG_CONFIG_HOME", PathToBytes(Home.path() + QStringLiteral("/.config")));
    QApplication App(argc, argv);
    TestWindowThread Test(Home.path(), NoMounts);
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_windowthread.moc"
