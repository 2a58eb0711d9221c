#include "ByteNamesTree.h"
#include "clResultsModel.h"
#include "clSessionFile.h"
#include "plPathBytes.h"

#include <QFile>
#include <QTemporaryDir>

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// paxmere-find on names in any bytes and on places it may not read.
class TestFindBytes : public QObject
{
    Q_OBJECT

private slots:
    // The groups as the command line saves them in a session and the window loads them back:
    // the same as fdupes finds, every name byte for byte.
    void sameGroupsAsFdupes()
    {
        ByteNamesTree Tree;
        QVERIFY(Tree.IsValid());
        QTemporaryDir Out;
        const QString Session = Out.filePath(QStringLiteral("found.session"));
        QProcess P;
        P.start(QStringLiteral(PAXMERE_FIND), {QStringLiteral("--session"), Session, Tree.RootPath()});
        QVERIFY(P.waitForFinished(30000));
        // A session record holds at most SessionPathMax bytes of a path: the two long names stay out.
        QCOMPARE(P.readAllStandardError(),
                 QByteArray("paxmere-find: " + PathToBytes(Session) + ": 2 files left out of the session: their paths are too long\n"));
        QCOMPARE(P.exitCode(), 0);
        const auto Storable = [](const ByteNamesTree::TGroups &Groups) {
            return ByteNamesTree::ShortPathGroups(Groups, SessionPathMax);
        };
        QFile File;
        QString Error;
        QVERIFY2(OpenSessionFile(Session, File, Error), qPrintable(Error));
        TResultsModel Model;
        QCOMPARE(ReadSessionFile(File, Model).Missing, 0);
        ByteNamesTree::TGroups Found;
        for (const auto &Group : Model.Groups()) {
            QSet<QByteArray> Paths;
            for (const auto &Node : Group->Children)
                Paths << PathToBytes(Node->Data->FullPath());
            Found << Paths;
        }
        QCOMPARE(Found, Storable(Tree.Groups()));
        ByteNamesTree::TGroups ByFdupes;
        if (!Tree.FdupesGroups(ByFdupes))
            QSKIP("fdupes is not installed");
        QCOMPARE(Storable(ByFdupes), Found);
    }

    // Run as an unprivileged user, each place it may not read is one line on standard error,
    // the path and the reason, and the exit status is 2; the rest is searched.
    void unreadablePlaces()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to run as another user");
        ByteNamesTree Tree;
        Tree.Write("closed\xFF/inside.bin", "latin-1 copy\n");
        const QByteArray Locked = Tree.Write("locked\xE9.bin", "latin-1 copy\n");
        QCOMPARE(::chmod(Tree.Root().constData(), 0755), 0);
        QCOMPARE(::chmod(Tree.Under("closed\xFF").constData(), 0), 0);
        QCOMPARE(::chmod(Locked.constData(), 0), 0);
        // The build folder may lie where that user cannot go (a checkout in a private folder):
        // the program runs from a copy that user can reach.
        QTemporaryDir Reachable;
        QVERIFY(Reachable.isValid());
        const QString Program = Reachable.path() + QStringLiteral("/paxmere-find");
        QVERIFY(QFile::copy(QStringLiteral(PAXMERE_FIND), Program));
        QCOMPARE(::chmod(PathToBytes(Reachable.path()).constData(), 0755), 0);
        QCOMPARE(::chmod(PathToBytes(Program).constData(), 0755), 0);
        QProcess P;
        P.setChildProcessModifier([] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(99);
        });
        P.start(Program, {Tree.RootPath()});
        QVERIFY2(P.waitForStarted(10000), qPrintable(P.errorString()));
        QVERIFY(P.waitForFinished(30000));
        QCOMPARE(P.exitCode(), 2);
        const QByteArray Root = Tree.Root();
        QCOMPARE(P.readAllStandardError(),
                 QByteArray("paxmere-find: " + Root + "/closed\\xFF: Permission denied\n"
                            "paxmere-find: " + Root + "/locked\\xE9.bin: Permission denied\n"));
        // The groups themselves are read in the session test above.
        QVERIFY(!P.readAllStandardOutput().isEmpty());
    }

    // A folder that vanishes between the listing of its parent and its own is named with the
    // reason. The parent's listing is held back (strace delays the first directory read of each
    // thread) until the folder is gone.
    void folderVanishesWhileListed()
    {
        const QString Strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (Strace.isEmpty())
            QSKIP("strace is not installed");
        ByteNamesTree Tree;
        const QByteArray Gone = Tree.Under("gone\xE9");
        Tree.Write("gone\xE9/inside.bin", "latin-1 copy\n");
        QTemporaryDir Out;
        const QString Trace = Out.filePath(QStringLiteral("trace"));
        QProcess P;
        // A leak checker cannot work under a tracer.
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        P.setProcessEnvironment(Env);
        P.start(Strace, {QStringLiteral("-f"), QStringLiteral("-o"), Trace, QStringLiteral("-e"), QStringLiteral("trace=getdents64"),
                         QStringLiteral("-e"), QStringLiteral("inject=getdents64:delay_exit=2000000:when=1"),
                         QStringLiteral(PAXMERE_FIND), Tree.RootPath()});
        QVERIFY(P.waitForStarted());
        // The root's entries are read (and told) before the delay.
        QDeadlineTimer Limit(10000);
        while (!Read(Trace).contains("(DELAYED)") && P.state() == QProcess::Running && !Limit.hasExpired())
            QTest::qWait(20);
        if (P.state() != QProcess::Running && P.readAllStandardError().contains("ptrace"))
            QSKIP("tracing is not allowed here");
        QVERIFY(Read(Trace).contains("(DELAYED)"));
        QVERIFY(RemoveTreeBytes(Gone));
        QVERIFY(P.waitForFinished(30000));
        QCOMPARE(P.exitCode(), 2);
        QCOMPARE(P.readAllStandardError(),
                 QByteArray("paxmere-find: " + Tree.Root() + "/gone\\xE9: No such file or directory\n"));
        QVERIFY(!P.readAllStandardOutput().isEmpty());
    }

private:
    static QByteArray Read(const QString &Path)
    {
        QFile F(Path);
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }
};

QTEST_GUILESS_MAIN(TestFindBytes)
#include "tst_findbytes.moc"
