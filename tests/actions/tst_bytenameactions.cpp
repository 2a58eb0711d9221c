#include "ByteNamesTree.h"
#include "FileActionsFixture.h"
#include "TempHome.h"
#include "plPathBytes.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

// The commands on files whose names are not valid UTF-8: each acts on the exact bytes of the
// name, and what it leaves or makes has every byte of every name as it was.
class ByteNameActionsTest : public QObject
{
    Q_OBJECT
public:
    explicit ByteNameActionsTest(const QString &Home) : FHome(Home) {}

private:
    static uint64_t InodeOf(const QByteArray &Path)
    {
        struct stat St;
        return ::lstat(Path.constData(), &St) == 0 ? St.st_ino : 0;
    }

    static QByteArray ContentOf(const QByteArray &Path)
    {
        QByteArray Data;
        const int Fd = ::open(Path.constData(), O_RDONLY | O_CLOEXEC);
        if (Fd < 0)
            return Data;
        char Buffer[4096];
        for (ssize_t N; (N = ::read(Fd, Buffer, sizeof Buffer)) > 0;)
            Data.append(Buffer, N);
        ::close(Fd);
        return Data;
    }

private slots:
    // Qt's own removal cannot name what the trash got: it goes by its bytes.
    void cleanup() { QVERIFY(RemoveTreeBytes(FData)); }

    void init()
    {
        FData = PathToBytes(FHome) + "/data" + QByteArray::number(++FRun);
        qputenv("XDG_DATA_HOME", FData);
    }

    void commands_data()
    {
        QTest::addColumn<QString>("Command");
        QTest::addColumn<int>("Mode");
        QTest::newRow("trash") << QStringLiteral("delete") << int(dmRecycle);
        QTest::newRow("delete for good") << QStringLiteral("delete") << int(dmPermanent);
        QTest::newRow("backup") << QStringLiteral("delete") << int(dmBackup);
        QTest::newRow("replace by hard links") << QStringLiteral("delete") << int(dmHardLink);
        QTest::newRow("move") << QStringLiteral("move") << int(dmRecycle);
        QTest::newRow("copy") << QStringLiteral("copy") << int(dmRecycle);
    }
    void commands()
    {
        QFETCH(QString, Command);
        QFETCH(int, Mode);
        ByteNamesTree Tree;
        QVERIFY(Tree.IsValid());
        TFixture F;
        F.Options.DeleteMode = TDeleteMode(Mode);
        const QList<QByteArray> Checked = FillResultsWithByteGroups(F.Model, Tree.Groups());
        QVERIFY(Checked.size() >= 10);
        QMap<QByteArray, QByteArray> Content;
        QMap<QByteArray, uint64_t> KeptInode;
        for (const QSet<QByteArray> &G : Tree.Groups())
            for (const QByteArray &Path : G)
                Content[Path] = ContentOf(Path);
        // A destination outside the files' folders, whose own name is in stray bytes too.
        ByteNamesTree Away;
        const QByteArray Dest = Away.Under("dest\xFE");
        QCOMPARE(::mkdir(Dest.constData(), 0755), 0);
        if (Command == QLatin1String("delete")) {
            F.Dirs.BackupDir = PathFromBytes(Dest) + u'/';
            F.Dialogs.NoticeAnswers.enqueue({nrYes, false});
        } else {
            F.Dialogs.FolderAnswers.enqueue(PathFromBytes(Dest));
        }
        F.Dialogs.NoticeAnswers.enqueue({nrOK, false});
        F.Run(Command);
        QTRY_VERIFY_WITH_TIMEOUT(!F.Actions.Busy(), 20000);
        // Nothing was left undone.
        for (const TNoticeRequest &N : std::as_const(F.Dialogs.Notices))
            QVERIFY2(!N.Content.contains(QStringLiteral("could not")), qPrintable(N.Instruction + u'\n' + N.Content));
        QVERIFY2(F.Dialogs.Notices.size() == 2 || Command != QLatin1String("delete"), qPrintable(F.Dialogs.Notices.last().Instruction + u'\n' + F.Dialogs.Notices.last().Content));

        const bool Removes = Command == QLatin1String("move") || (Command == QLatin1String("delete") && !IsReplaceMode(TDeleteMode(Mode)));
        for (const QByteArray &Path : Checked) {
            QCOMPARE(ExistsBytes(Path), !Removes);
            // Moves, copies and backups keep the folders below the destination, byte for byte.
            if (Command != QLatin1String("delete") || Mode == dmBackup)
                QCOMPARE(ContentOf(Dest + Path), Content[Path]);
        }
        if (Mode == dmHardLink) {
            for (const QSet<QByteArray> &G : Tree.Groups()) {
                QSet<uint64_t> Inodes;
                for (const QByteArray &Path : G)
                    Inodes << InodeOf(Path);
                QCOMPARE(Inodes.size(), 1);
            }
        }
        if (Mode == dmRecycle && Command == QLatin1String("delete")) {
            // Each trashed file is in the trash under its own bytes (cut where too long), and
            // its information entry gives back its exact path, each byte percent-encoded.
            const QByteArray Trash = FData + "/Trash";
            QSet<QByteArray> Originals;
            for (const QByteArray &Info : ListBytes(Trash + "/info")) {
                const QByteArray Text = ContentOf(Trash + "/info/" + Info);
                const qsizetype At = Text.indexOf("\nPath=") + 6;
                const QByteArray Value = Text.mid(At, Text.indexOf('\n', At) - At);
                const QByteArray Original = QByteArray::fromPercentEncoding(Value);
                Originals << Original;
                const QByteArray Name = Info.chopped(int(sizeof(".trashinfo") - 1));
                QCOMPARE(ContentOf(Trash + "/files/" + Name), Content[Original]);
                const QByteArray Base = Original.mid(Original.lastIndexOf('/') + 1);
                // A name too long to sit beside its entry is cut, keeping its own first bytes.
                if (Base.size() + 10 <= 255)
                    QVERIFY(Name == Base || Name.startsWith(QByteArray(Base.left(Base.lastIndexOf('.')) + " (")));
                else
                    QVERIFY(Name.startsWith(Base.left(200)));
            }
            QCOMPARE(Originals, QSet<QByteArray>(Checked.begin(), Checked.end()));
            const QByteArray Latin = Trash + "/info/caf\xE9.bin.trashinfo";
            QVERIFY(ContentOf(Latin).contains(QByteArray("\nPath=" + Tree.Root().toPercentEncoding("/") + "/dir%FF/caf%E9.bin\n")));
        }
    }

private:
    QString FHome;
    QByteArray FData;
    int FRun = 0;
};

PAXMERE_TEST_MAIN_WITH_HOME(QApplication, ByteNameActionsTest)
#include "tst_bytenameactions.moc"
