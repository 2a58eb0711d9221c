#include "FileResults.h"
#include "ScriptedDialogs.h"
#include "StalledMount.h"
#include "TestTree.h"
#include "clFileActions.h"
#include "wProgram.h"
#include "wResultsMenu.h"
#include "wResultsPage.h"
#include "plPathBytes.h"

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <iostream>
#include <string>
#include <ctime>
#include <sys/stat.h>

// Closing the main window while a file action runs, through the real windows offscreen: the
// program asks whether to stop; Yes stops between files, tells the outcome and quits, No goes
// on. With a drive that stopped answering, the process still ends within two seconds of the
// answer (in a child process, so that the test sees it end).

namespace {

const QString StopQuestion = QStringLiteral("Stop the file action and quit?");

// The questions a command asks before it starts, answered Yes, and what it needs set.
void Prepare(TProgramWindows &W, TScriptedDialogs &Dialogs, const QString &Command, const QString &Folder)
{
    W.Settings.SetConfirmDeletion(true);
    W.Settings.SetProtectLastFile(true);
    if (Command == QLatin1String("copy") || Command == QLatin1String("move")) {
        Dialogs.FolderAnswers.enqueue(Folder);
        return;
    }
    if (Command == QLatin1String("backup")) {
        W.Settings.SetDeleteMode(dmBackup);
        W.Form.DestinationDirs().BackupDir = Folder + u'/';
    } else {
        W.Settings.SetDeleteMode(Command == QLatin1String("trash")    ? dmRecycle
                                 : Command == QLatin1String("delete") ? dmPermanent
                                                                      : dmHardLink);
    }
    Dialogs.NoticeAnswers.enqueue({nrYes, false}); // the confirmation
}

void Start(TProgramWindows &W, const QString &Command)
{
    if (Command == QLatin1String("copy"))
        W.Form.ResultsMenu()->Item("PCopyFiles")->trigger();
    else if (Command == QLatin1String("move"))
        W.Form.ResultsMenu()->Item("PMoveFiles")->trigger();
    else
        W.Form.ResultsPage()->DeleteButton()->click();
}

int FilesBelow(const QString &Folder)
{
    int Count = 0;
    QDirIterator It(Folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (It.hasNext()) {
        It.next();
        ++Count;
    }
    return Count;
}

// Milliseconds of the monotonic clock, the same in the parent and the child.
// One group of Count files of which all but the first (g/f0000) are checked.
const int Count = 1000;
void FillOneGroup(TProgramWindows &W, TestTree &Tree)
{
    QStringList Layout{QStringLiteral("g/f0000")};
    for (int i = 1; i < Count; ++i)
        Layout << QStringLiteral("g/f%1*").arg(i, 4, 10, QLatin1Char('0'));
    FillResultsWithFiles(W.Form.Results(), Tree, Layout.join(u','));
}

// Shows the main window and lets its first activation restore the settings.
bool ShowReady(TProgramWindows &W)
{
    W.Form.show();
    W.Form.ShowResultsPage();
    if (!QTest::qWaitForWindowExposed(&W.Form))
        return false;
    QTest::qWait(20);
    return true;
}

qint64 Now()
{
    timespec Time {};
    ::clock_gettime(CLOCK_MONOTONIC, &Time);
    return qint64(Time.tv_sec) * 1000 + Time.tv_nsec / 1000000;
}

// Scripted answers that also print each notice, with the time it was answered, for the
// parent test to read.
class TPrintingDialogs : public TScriptedDialogs
{
public:
    int ShowNotice(TNoticeRequest &Request) override
    {
        const int Answer = TScriptedDialogs::ShowNotice(Request);
        QString Text = Request.Instruction + QStringLiteral(" | ") + Request.Content;
        Text.replace(u'\n', u' ');
        std::printf("notice %lld %s\n", Now(), qPrintable(Text));
        std::fflush(stdout);
        return Answer;
    }
};

// Waits for the child to print Signal, stops the mount, tells the child to go on and waits
// for its end. The monotonic time of the end; -1 when the child never gave the signal, or
// did not end while the drive stood still (the mount is resumed then, so that it ends).
qint64 StallAndWaitForEnd(QProcess &Child, TStalledMount &Mount, const QByteArray &Signal)
{
    QElapsedTimer Wait;
    Wait.start();
    QByteArray Line;
    while (Line != Signal && Wait.elapsed() < 30000 && Child.state() == QProcess::Running) {
        if (Child.canReadLine())
            Line = Child.readLine().trimmed();
        else
            Child.waitForReadyRead(100);
    }
    if (Line != Signal)
        return -1;
    Mount.Stop();
    Child.write("go\n");
    const bool Ended = Child.waitForFinished(20000);
    const qint64 EndedAt = Now();
    if (Ended)
        return EndedAt;
    Mount.Resume();
    Child.waitForFinished(10000);
    return -1;
}

// The child: results with one file on the stalled mount (the checked file's copy, or the file
// itself); the command is started, and half a second after its progress window shows, the
// main window is closed and the question answered Yes. It runs the program's own event loop
// to its end.
int CloseWithStalledMount(const QString &Command, const QString &Root)
{
    TProgramWindows W;
    TPrintingDialogs Dialogs;
    W.Form.SetDialogs(&Dialogs);
    const QString Checked = Root + (Command == QLatin1String("copy") || Command == QLatin1String("replace")
                                        ? QStringLiteral("mnt/f")
                                        : QStringLiteral("a/f"));
    const QString Kept = Root + (Command == QLatin1String("replace") ? QStringLiteral("mnt/g")
                                 : Command == QLatin1String("copy")  ? QStringLiteral("a/f")
                                                                     : QStringLiteral("mnt/f"));
    TResultNode *Group = W.Form.Results().AddGroup(QFileInfo(Checked).size());
    AddResultFile(W.Form.Results(), Group, Checked, true);
    AddResultFile(W.Form.Results(), Group, Kept, false);
    W.Form.show();
    W.Form.ShowResultsPage();
    // The parent stops the mount now.
    std::printf("ready\n");
    std::fflush(stdout);
    std::string Go;
    std::getline(std::cin, Go);
    // After the window's first activation, which restores the settings.
    QTimer::singleShot(0, &W.Form, [&] {
        Prepare(W, Dialogs, Command, Root + QStringLiteral("dest"));
        Dialogs.NoticeAnswers.enqueue({nrYes, false}); // stop and quit
        Dialogs.NoticeAnswers.enqueue({nrOK, false});  // the outcome
        Start(W, Command);
    });
    QTimer Watch;
    qint64 ShownAt = -1;
    QObject::connect(&Watch, &QTimer::timeout, &W.Form, [&] {
        if (ShownAt < 0 && W.Progress.isVisible())
            ShownAt = Now();
        if (ShownAt >= 0 && Now() - ShownAt >= 500) {
            Watch.stop();
            W.Form.close();
        }
    });
    Watch.start(10);
    return W.Run();
}

// The child for a session command: results whose session file lies on the stalled mount
// (saved there first while it answers). It asks the parent to stop the mount ("stop", then
// waits for a line) right before a load, or while a save or export asks about overwriting;
// half a second after the progress window shows, the main window is closed. It prints when.
int CloseDuringSession(const QString &Command, const QString &Root)
{
    TProgramWindows W;
    struct TStopDialogs : TScriptedDialogs
    {
        int ShowNotice(TNoticeRequest &Request) override
        {
            if (Request.Instruction == QLatin1String("File already exists"))
                AskToStop();
            return TScriptedDialogs::ShowNotice(Request);
        }
        static void AskToStop()
        {
            std::printf("stop\n");
            std::fflush(stdout);
            std::string Go;
            std::getline(std::cin, Go);
        }
    } Dialogs;
    W.Form.SetDialogs(&Dialogs);
    TResultNode *Group = W.Form.Results().AddGroup(100);
    AddResultFile(W.Form.Results(), Group, Root + QStringLiteral("a/f"), true);
    AddResultFile(W.Form.Results(), Group, Root + QStringLiteral("a/g"), false);
    const char *Action = Command == QLatin1String("load")   ? "Import1"
                         : Command == QLatin1String("save") ? "ExportResults1"
                                                            : "ExportResults2";
    const QString Path = Root + (Command == QLatin1String("export") ? QStringLiteral("mnt/s.csv") : QStringLiteral("mnt/s.session"));
    W.Form.show();
    W.Form.ShowResultsPage();
    QTimer::singleShot(0, &W.Form, [&] {
        // Written while the mount answers.
        Dialogs.FileAnswers.enqueue(Path);
        W.Form.findChild<QAction *>(QLatin1String(Command == QLatin1String("load") ? "ExportResults1" : Action))->trigger();
        Dialogs.FileAnswers.enqueue(Path);
        Dialogs.NoticeAnswers.enqueue({nrYes, false});
        if (Command == QLatin1String("load"))
            TStopDialogs::AskToStop();
        W.Form.findChild<QAction *>(QLatin1String(Action))->trigger();
    });
    QTimer Watch;
    qint64 ShownAt = -1;
    QObject::connect(&Watch, &QTimer::timeout, &W.Form, [&] {
        if (ShownAt < 0 && W.Progress.isVisible())
            ShownAt = Now();
        if (ShownAt >= 0 && Now() - ShownAt >= 500) {
            Watch.stop();
            std::printf("closed %lld\n", Now());
            std::fflush(stdout);
            W.Form.close();
        }
    });
    Watch.start(10);
    return W.Run();
}

} // namespace

class CloseDuringTest : public QObject
{
    Q_OBJECT

private slots:
    void closeDuringAction_data()
    {
        QTest::addColumn<QString>("Command");
        QTest::addColumn<bool>("Yes");
        QTest::addColumn<bool>("CtrlQ");
        for (const char *Command : {"trash", "delete", "backup", "move", "copy", "replace"}) {
            QTest::addRow("%s, Yes", Command) << QString::fromLatin1(Command) << true << false;
            QTest::addRow("%s, No", Command) << QString::fromLatin1(Command) << false << false;
        }
        QTest::newRow("trash, Ctrl+Q in the progress window, Yes") << "trash" << true << true;
        QTest::newRow("delete, Ctrl+Q in the progress window, No") << "delete" << false << true;
    }
    // Closing part way through asks; Yes stops between files, tells the outcome and closes
    // the window; No goes on to the end. Every file is at its place or gone as asked.
    void closeDuringAction()
    {
        QFETCH(QString, Command);
        QFETCH(bool, Yes);
        QFETCH(bool, CtrlQ);
        TestTree Tree;
        QTemporaryDir Dest;
        TProgramWindows W;
        TScriptedDialogs Dialogs;
        W.Form.SetDialogs(&Dialogs);
        FillOneGroup(W, Tree);
        const QString Trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files");
        const int InTrash = FilesBelow(Trash);
        QVERIFY(ShowReady(W));
        Prepare(W, Dialogs, Command, Dest.path());
        Dialogs.NoticeAnswers.enqueue({Yes ? nrYes : nrNo, false});
        Dialogs.NoticeAnswers.enqueue({nrOK, false}); // the outcome

        struct stat Kept {};
        QVERIFY(::stat(PathToBytes(Tree.Path(QStringLiteral("g/f0000"))).constData(), &Kept) == 0);
        const auto Done = [&] {
            if (Command == QLatin1String("trash"))
                return FilesBelow(Trash) - InTrash;
            if (Command == QLatin1String("replace")) {
                int Linked = 0;
                for (int i = 1; i < Count; ++i) {
                    struct stat Info {};
                    const QString Path = Tree.Path(QStringLiteral("g/f%1").arg(i, 4, 10, QLatin1Char('0')));
                    Linked += ::stat(PathToBytes(Path).constData(), &Info) == 0 && Info.st_ino == Kept.st_ino;
                }
                return Linked;
            }
            if (Command == QLatin1String("delete"))
                return Count - FilesBelow(Tree.Path(QStringLiteral("g")));
            return FilesBelow(Dest.path());
        };
        // Ten files in, the main window is closed (the close box, Alt+F4), or Ctrl+Q is
        // pressed in the progress window.
        bool Closed = false;
        QTimer Watch;
        connect(&Watch, &QTimer::timeout, &W.Form, [&] {
            if (Closed || Done() < 10)
                return;
            Closed = true;
            Watch.stop();
            if (CtrlQ) {
                W.Progress.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&W.Progress));
                QTest::keyClick(&W.Progress, Qt::Key_Q, Qt::ControlModifier);
            }
            else
                W.Form.close();
        });
        Watch.start(1);
        Start(W, Command);
        QTRY_VERIFY_WITH_TIMEOUT(Closed && !W.Form.FileActions()->Busy(), 60000);
        QTest::qWait(50); // the closing that follows the end of the action

        const auto Asked = std::find_if(Dialogs.Notices.cbegin(), Dialogs.Notices.cend(),
                                        [](const TNoticeRequest &R) { return R.Instruction == StopQuestion; });
        QVERIFY(Asked != Dialogs.Notices.cend());
        const int Went = Done();
        const int There = FilesBelow(Tree.Path(QStringLiteral("g")));
        QVERIFY(QFile::exists(Tree.Path(QStringLiteral("g/f0000"))));
        if (Command == QLatin1String("copy") || Command == QLatin1String("replace"))
            QCOMPARE(There, Count);
        else
            QCOMPARE(There + Went, Count); // nothing lost
        if (Yes) {
            QVERIFY2(Went >= 10 && Went < Count - 1, qPrintable(QString::number(Went)));
            QVERIFY(!W.Form.isVisible());
            // The usual outcome notice, after the question, with what went.
            QVERIFY(Asked + 1 < Dialogs.Notices.cend());
            const TNoticeRequest &Outcome = Dialogs.Notices.back();
            QVERIFY2(QString(Outcome.Instruction + Outcome.Content).contains(QString::number(Went) + QStringLiteral(" file")),
                     qPrintable(Outcome.Instruction + u'|' + Outcome.Content));
        } else {
            QCOMPARE(Went, Count - 1);
            QVERIFY(W.Form.isVisible());
        }
    }

    // Closing while the confirmation is still open, answered Yes: once confirmed, nothing is
    // deleted, and the program closes.
    void closeDuringConfirmation()
    {
        TestTree Tree;
        TProgramWindows W;
        struct TClosingDialogs : TScriptedDialogs
        {
            std::function<void()> OnFirst;
            int ShowNotice(TNoticeRequest &Request) override
            {
                if (OnFirst)
                    std::exchange(OnFirst, nullptr)();
                return TScriptedDialogs::ShowNotice(Request);
            }
        } Dialogs;
        W.Form.SetDialogs(&Dialogs);
        FillResultsWithFiles(W.Form.Results(), Tree, QStringLiteral("g/a,g/b*,g/c*"));
        QVERIFY(ShowReady(W));
        QTemporaryDir Unused;
        Prepare(W, Dialogs, QStringLiteral("delete"), Unused.path());
        // The confirmation is answered after the question asked by the closing.
        Dialogs.NoticeAnswers.prepend({nrYes, false});
        Dialogs.OnFirst = [&] { W.Form.close(); };
        Start(W, QStringLiteral("delete"));
        QTRY_VERIFY(!W.Form.FileActions()->Busy() && !W.Form.isVisible());
        QCOMPARE(Dialogs.Notices.size(), 2);
        QCOMPARE(Dialogs.Notices.front().Instruction, StopQuestion);
        QCOMPARE(ResultsLayout(W.Form.Results(), Tree.Root()), QStringLiteral("g/a,g/b*,g/c*"));
    }

    // While the question is open, the trash worker takes no further file; No lets it go on
    // to the end.
    void trashWaitsWhileAsked()
    {
        TestTree Tree;
        TProgramWindows W;
        const QString Trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files");
        const int Before = FilesBelow(Trash);
        int WhenAsked = -1, WhenAnswered = -1;
        struct TWaitingDialogs : TScriptedDialogs
        {
            std::function<void()> WhileAsked;
            int ShowNotice(TNoticeRequest &Request) override
            {
                if (Request.Instruction == StopQuestion && WhileAsked)
                    WhileAsked();
                return TScriptedDialogs::ShowNotice(Request);
            }
        } Dialogs;
        Dialogs.WhileAsked = [&] {
            WhenAsked = FilesBelow(Trash);
            QTest::qWait(500); // the user reads the question
            WhenAnswered = FilesBelow(Trash);
        };
        W.Form.SetDialogs(&Dialogs);
        FillOneGroup(W, Tree);
        QVERIFY(ShowReady(W));
        QTemporaryDir Unused;
        Prepare(W, Dialogs, QStringLiteral("trash"), Unused.path());
        Dialogs.NoticeAnswers.enqueue({nrNo, false});
        Dialogs.NoticeAnswers.enqueue({nrOK, false});
        QTimer Watch;
        connect(&Watch, &QTimer::timeout, &W.Form, [&] {
            if (FilesBelow(Trash) - Before >= 10) {
                Watch.stop();
                W.Form.close();
            }
        });
        Watch.start(1);
        Start(W, QStringLiteral("trash"));
        QTRY_VERIFY_WITH_TIMEOUT(WhenAnswered >= 0 && !W.Form.FileActions()->Busy(), 60000);
        QVERIFY2(WhenAnswered - WhenAsked <= 1, qPrintable(QStringLiteral("%1 %2").arg(WhenAsked).arg(WhenAnswered)));
        QCOMPARE(FilesBelow(Trash) - Before, Count - 1);
        QVERIFY(W.Form.isVisible());
    }

    void quitWithStalledMount_data()
    {
        QTest::addColumn<QString>("Command");
        for (const char *Command : {"trash", "delete", "backup", "move", "copy", "replace"})
            QTest::newRow(Command) << QString::fromLatin1(Command);
    }
    // A worker stuck in the kernel on a drive that stopped answering: closing and answering
    // Yes ends the process within two seconds, after the outcome notice that tells the file
    // as left; nothing is lost.
    void quitWithStalledMount()
    {
        QFETCH(QString, Command);
        TestTree Tree;
        TStalledMount Mount(Tree.Folder(QStringLiteral("far")), Tree.Path(QStringLiteral("mnt")));
        if (!Mount.Valid())
            QSKIP(qPrintable(Mount.Reason()));
        const QByteArray Bytes(100, 'a');
        for (const char *Name : {"a/f", "mnt/f", "mnt/g"})
            Tree.File(QString::fromLatin1(Name), Bytes);
        Tree.Folder(QStringLiteral("dest"));
        QProcess Child;
        Child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), Command, Tree.Root()});
        QVERIFY(Child.waitForStarted());
        const qint64 EndedAt = StallAndWaitForEnd(Child, Mount, "ready");
        QVERIFY2(EndedAt > 0, "the program did not end while the drive did not answer");
        QCOMPARE(Child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(Child.exitCode(), 0);
        const QList<QByteArray> Lines = Child.readAllStandardOutput().split('\n');
        qint64 AnsweredAt = -1;
        QByteArray Outcome;
        for (const QByteArray &Line : Lines) {
            const QList<QByteArray> Words = Line.split(' ');
            if (Words.size() < 3 || Words[0] != "notice")
                continue;
            if (Line.contains(StopQuestion.toLatin1()))
                AnsweredAt = Words[1].toLongLong();
            else if (AnsweredAt >= 0)
                Outcome = Line;
        }
        QVERIFY(AnsweredAt > 0);
        QVERIFY2(EndedAt - AnsweredAt < 2000, qPrintable(QString::number(EndedAt - AnsweredAt)));
        QVERIFY2(Outcome.contains("the disk did not answer"), Outcome.constData());
        Mount.Resume();
        QTest::qWait(200);
        for (const char *Name : {"a/f", "mnt/f", "mnt/g"}) {
            QFile File(Tree.Path(QString::fromLatin1(Name)));
            QVERIFY2(File.open(QIODevice::ReadOnly) && File.readAll() == Bytes, Name);
        }
    }
    void quitDuringSession_data()
    {
        QTest::addColumn<QString>("Command");
        for (const char *Command : {"load", "save", "export"})
            QTest::newRow(Command) << QString::fromLatin1(Command);
    }
    // A session load, save or export whose file lies on a drive that stopped answering:
    // closing the main window ends the process within two seconds, and the session file
    // saved before is whole.
    void quitDuringSession()
    {
        QFETCH(QString, Command);
        TestTree Tree;
        TStalledMount Mount(Tree.Folder(QStringLiteral("far")), Tree.Path(QStringLiteral("mnt")));
        if (!Mount.Valid())
            QSKIP(qPrintable(Mount.Reason()));
        for (const char *Name : {"a/f", "a/g"})
            Tree.File(QString::fromLatin1(Name), QByteArray(100, 'a'));
        QProcess Child;
        Child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--session-child"), Command, Tree.Root()});
        QVERIFY(Child.waitForStarted());
        const qint64 EndedAt = StallAndWaitForEnd(Child, Mount, "stop");
        QVERIFY2(EndedAt > 0, "the program did not end while the drive did not answer");
        QCOMPARE(Child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(Child.exitCode(), 0);
        qint64 ClosedAt = -1;
        for (const QByteArray &Out : Child.readAllStandardOutput().split('\n'))
            if (Out.startsWith("closed "))
                ClosedAt = Out.mid(7).toLongLong();
        QVERIFY(ClosedAt > 0);
        qInfo("closed to ended: %lld ms", EndedAt - ClosedAt);
        QVERIFY2(EndedAt - ClosedAt < 2000, qPrintable(QString::number(EndedAt - ClosedAt)));
        Mount.Resume();
        const QString Saved = Tree.Path(Command == QLatin1String("export") ? QStringLiteral("far/s.csv") : QStringLiteral("far/s.session"));
        if (Command != QLatin1String("export"))
            QCOMPARE(QFileInfo(Saved).size(), 3 * 280);
        else
            QVERIFY(QFileInfo(Saved).size() > 0);
    }
};

int main(int argc, char *argv[])
{
    if (argc >= 4 && qstrcmp(argv[1], "--session-child") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        int Argc = 1;
        QApplication App(Argc, argv);
        return CloseDuringSession(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        int Argc = 1;
        QApplication App(Argc, argv);
        return CloseWithStalledMount(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    // Settings and trash in temporary folders, from before the application exists.
    QTemporaryDir Home;
    if (!Home.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", PathToBytes(Home.path() + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", PathToBytes(Home.path() + QStringLiteral("/data")));
    QApplication App(argc, argv);
    CloseDuringTest Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_closeduring.moc"
