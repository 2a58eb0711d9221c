#include "FileResults.h"
#include "OtherFileSystem.h"
#include "ScriptedDialogs.h"
#include "TestTree.h"
#include "clFileActions.h"
#include "fTaskDialog.h"
#include "plFileIO.h"
#include "plFileTransfer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>

// Quitting while files are being trashed, and a move killed part way: each runs in a child
// process of this program, so that the test sees the process end (or die).

namespace {

// The child that quits while its trash worker runs. With Stuck the worker hangs in the file
// system (a trash call that never returns); else it trashes many real files. Prints how
// long quitting took, in ms, and what became of the files.
int QuitWhileTrashing(int argc, char *argv[], bool Stuck)
{
    QTemporaryDir Home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(Home.path() + QStringLiteral("/data")));
    QApplication App(argc, argv);
    TestTree Tree;
    TResultsModel Model;
    QStringList Layout{QStringLiteral("g/f0000")};
    const int Count = Stuck ? 3 : 3000;
    for (int i = 1; i < Count; ++i)
        Layout << QStringLiteral("g/f%1*").arg(i, 4, 10, QLatin1Char('0'));
    FillResultsWithFiles(Model, Tree, Layout.join(u','));
    TDestinationDirs Dirs;
    QWidget Owner;
    TTaskDialog1 Window(&Owner);
    TTaskDialogProgress Progress(Window);
    TScriptedDialogs Dialogs;
    TFileActions Actions(Model, Dirs);
    Actions.SetDialogs(&Dialogs);
    Actions.SetProgressWindow(&Progress);
    Actions.ReadOptions = [] {
        TFileActionOptions Options;
        Options.ConfirmDeletion = false;
        return Options;
    };
    static QSemaphore Never;
    static std::atomic<int> Entered{0};
    if (Stuck)
        Actions.TrashFile = [](const QString &, int *) {
            ++Entered;
            Never.acquire();
            return false;
        };
    Actions.DeleteCheckedFiles();
    if (!Actions.Busy())
        return 3;
    QElapsedTimer Wait;
    Wait.start();
    while (Stuck ? Entered == 0 : QDir(Home.path() + QStringLiteral("/data/Trash/files")).entryList(QDir::Files).size() < 12) {
        if (Wait.elapsed() > 10000)
            return 4;
        QTest::qWait(1);
    }
    QElapsedTimer Quit;
    Quit.start();
    // What the main window does when it closes.
    const bool Ended = Actions.StopWorker(1500);
    const qint64 Ms = Quit.elapsed();
    int Listed = 0, There = 0;
    for (int i = 0; i < Count; ++i) {
        const QString Rel = QStringLiteral("g/f%1").arg(i, 4, 10, QLatin1Char('0'));
        There += QFileInfo::exists(Tree.Path(Rel));
        Listed += FindResult(Model, Tree.Root(), Rel) != nullptr;
    }
    const int Trashed = QDir(Home.path() + QStringLiteral("/data/Trash/files")).entryList(QDir::Files).size();
    std::printf("quit %lld ended %d there %d trashed %d listed %d count %d\n", Ms, int(Ended),
                There, Trashed, Listed, Count);
    std::fflush(stdout);
    return 0;
}

// The child that moves Source to Target (a move, or the copying move between file systems)
// with a file-size limit that kills it part way.
int KilledMove(const char *Source, const char *Target, bool ByCopy)
{
    struct rlimit Small {};
    ::getrlimit(RLIMIT_FSIZE, &Small);
    Small.rlim_cur = 65536;
    ::setrlimit(RLIMIT_FSIZE, &Small);
    std::signal(SIGXFSZ, SIG_DFL);
    if (ByCopy)
        MoveByCopy(QString::fromLocal8Bit(Source), QString::fromLocal8Bit(Target));
    else
        MoveFileSafely(QString::fromLocal8Bit(Source), QString::fromLocal8Bit(Target));
    return 0; // not reached: the write beyond the limit ends the process
}

} // namespace

class QuitTest : public QObject
{
    Q_OBJECT

private slots:
    void quitWhileTrashing_data()
    {
        QTest::addColumn<bool>("Stuck");
        QTest::newRow("worker stuck in the file system") << true;
        QTest::newRow("worker trashing real files") << false;
    }
    // Quitting ends the process within two seconds whatever the worker does; a worker that
    // can stop stops between files, and every file is either at its place, listed, or in
    // the trash.
    void quitWhileTrashing()
    {
        QFETCH(bool, Stuck);
        QProcess Child;
        Child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), Stuck ? QStringLiteral("stuck") : QStringLiteral("trashing")});
        QVERIFY(Child.waitForFinished(60000));
        QCOMPARE(Child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(Child.exitCode(), 0);
        const QList<QByteArray> Words = Child.readAllStandardOutput().simplified().split(' ');
        QCOMPARE(Words.size(), 12);
        const int Ms = Words[1].toInt(), Ended = Words[3].toInt(), There = Words[5].toInt(),
                  Trashed = Words[7].toInt(), Listed = Words[9].toInt(), Count = Words[11].toInt();
        QVERIFY2(Ms < 2000, Words[1].constData());
        QCOMPARE(Ended, Stuck ? 0 : 1);
        QCOMPARE(There + Trashed, Count);
        if (!Stuck) {
            QVERIFY(Trashed < Count - 1); // stopped part way
            QVERIFY(Listed >= There);
        }
    }

    void killedMove_data()
    {
        QTest::addColumn<bool>("OtherFileSystem");
        QTest::newRow("by copy on this file system") << false;
        QTest::newRow("to another file system") << true;
    }
    // A move across file systems killed part way leaves the source whole and no file under
    // the target's name (at most a hidden temporary file).
    void killedMove()
    {
        QFETCH(bool, OtherFileSystem);
        TestTree Tree;
        const QByteArray Data(300000, 'm');
        const QString Source = Tree.File(QStringLiteral("big.bin"), Data);
        TOtherFileSystemDir Other(Tree.Root());
        QString Dest = Tree.Folder(QStringLiteral("dest"));
        if (OtherFileSystem) {
            if (!Other.Valid())
                QSKIP("no second file system here");
            Dest = Other.Path();
        }
        const QString Target = Dest + QStringLiteral("/big.bin");
        QProcess Child;
        Child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), OtherFileSystem ? QStringLiteral("move") : QStringLiteral("move-by-copy"),
                     Source, Target});
        QVERIFY(Child.waitForFinished(60000));
        QCOMPARE(Child.exitStatus(), QProcess::CrashExit);
        QVERIFY(!QFileInfo::exists(Target));
        for (const QString &Left : QDir(Dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            QVERIFY2(Left.startsWith(u'.'), qPrintable(Left));
        QFile File(Source);
        QVERIFY(File.open(QIODevice::ReadOnly));
        QCOMPARE(File.readAll(), Data);
    }
};

int main(int argc, char *argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qstrcmp(argv[2], "stuck") == 0 || qstrcmp(argv[2], "trashing") == 0)
            return QuitWhileTrashing(1, argv, qstrcmp(argv[2], "stuck") == 0);
        if (argc >= 5 && (qstrcmp(argv[2], "move") == 0 || qstrcmp(argv[2], "move-by-copy") == 0))
            return KilledMove(argv[3], argv[4], qstrcmp(argv[2], "move-by-copy") == 0);
        return 2;
    }
    QCoreApplication App(argc, argv);
    QuitTest Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_quit.moc"
