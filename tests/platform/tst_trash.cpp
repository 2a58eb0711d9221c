/*
 * Moves real files with MoveToTrash and checks what lies on disk afterwards: the file's bytes, its
 * place in the trash and the original path in its information entry. Before a test row runs,
 * init() points XDG_DATA_HOME at a new numbered folder, so the home trash starts out empty and
 * names cannot clash between rows. The failure tests first put an obstacle in the way, then check
 * that the source file is kept and that an error or an empty result comes back. Rows that need a
 * locked folder or a second file system are skipped where these cannot be had. IsTrashLocation is
 * tested apart, on path strings alone.
 */
#include "TempHome.h"
#include "TestMount.h"
#include "RemovalLock.h"
#include "TestTree.h"
#include "plTrash.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

#include <cerrno>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names in a trash's files folder and the paths their information entries record.
QStringList TrashedNames(const QString &Trash)
{
    // Hidden entries count too, so a leftover with a leading dot is noticed. A folder that does
    // not exist lists as empty, so a comparison with {} also holds when no trash was ever made.
    return QDir(Trash + QStringLiteral("/files")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// A file that cannot be opened gives a marker instead of empty bytes, so that a missing file is
// not mistaken for an empty one in a comparison.
QByteArray ReadAll(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("<unreadable>");
}

// The original path recorded in a trash information entry.
QString RecordedPath(const QString &InfoFile)
{
    // The split by lines works even for a name with a line break, as the entry holds it
    // percent-encoded: "Path=/t/line%0Abreak" is one line and decodes to the name with its real
    // break. mid(5) drops "Path=".
    for (const QByteArray &Line : ReadAll(InfoFile).split('\n'))
        if (Line.startsWith("Path="))
            return QUrl::fromPercentEncoding(Line.mid(5));
    // Also reached when the entry cannot be read, since the marker from ReadAll has no such line;
    // the empty result then differs from any path expected here.
    return QString();
}

} // namespace

class TrashTest : public QObject
{
    Q_OBJECT
public:
    explicit TrashTest(const QString &Home) : FHome(Home) {}

private slots:
    // Qt Test calls this before each test function and again for each data row, so the folders run
    // data1, data2 and so on. The variable is set anew here, which also undoes the changes that
    // missingDataFolder and failsWithoutLoss make to it.
    void init()
    {
        FData = FHome + QStringLiteral("/data") + QString::number(++FRun);
        QVERIFY(QDir().mkpath(FData));
        qputenv("XDG_DATA_HOME", QFile::encodeName(FData));
    }

    void trashesFile_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::newRow("plain") << QStringLiteral("plain.txt");
        QTest::newRow("spaces") << QStringLiteral("with  some spaces .txt");
        QTest::newRow("non-ASCII") << QStringLiteral("Grüße ✓ 日本.dat");
        // Written raw, this name would split the Path line of the entry in two.
        QTest::newRow("newline") << QStringLiteral("line\nbreak");
        // The percent sign must itself be encoded, or decoding could take it for the start of an
        // escape.
        QTest::newRow("percent") << QStringLiteral("100% #1?.bin");
    }
    void trashesFile()
    {
        QFETCH(QString, Name);
        TestTree Tree;
        // The file's content is its own name, which ties the bytes found in the trash to this row.
        const QString Path = Tree.File(QStringLiteral("sub dir/") + Name, Name.toUtf8());
        QString Trashed;
        QVERIFY(MoveToTrash(Path, &Trashed));
        QCOMPARE(Trashed, FData + QStringLiteral("/Trash/files/") + Name);
        QVERIFY(!QFileInfo::exists(Path));
        QCOMPARE(ReadAll(Trashed), Name.toUtf8());
        QCOMPARE(RecordedPath(FData + QStringLiteral("/Trash/info/") + Name + QStringLiteral(".trashinfo")), Path);
    }

    // A fresh account has no data folder yet; the file must still reach the real trash and
    // nothing may appear in the current directory.
    void missingDataFolder()
    {
        // init() made only FData, so three levels of folders are missing above the trash.
        const QString Data = FData + QStringLiteral("/not/there/yet");
        qputenv("XDG_DATA_HOME", QFile::encodeName(Data));
        TestTree Tree, WorkDir;
        const QString Path = Tree.File(QStringLiteral("a.txt"), "a");
        const QString OldCwd = QDir::currentPath();
        // With an empty working folder as the current directory, anything written to a relative
        // path would show up in WorkDir.
        QVERIFY(QDir::setCurrent(WorkDir.Root()));
        QString Trashed;
        // The result is kept and checked only after the old directory is back: a failing QVERIFY
        // returns at once and would leave the process inside a temporary folder that is about to
        // be removed.
        const bool Done = MoveToTrash(Path, &Trashed);
        QVERIFY(QDir::setCurrent(OldCwd));
        QVERIFY(Done);
        QCOMPARE(Trashed, Data + QStringLiteral("/Trash/files/a.txt"));
        QVERIFY(!QFileInfo::exists(Path));
        QCOMPARE(QDir(WorkDir.Root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), {});
    }

    void failsWithoutLoss_data()
    {
        QTest::addColumn<QString>("Case");
        QTest::newRow("vanished file") << QStringLiteral("vanished");
        QTest::newRow("data folder cannot be made") << QStringLiteral("blocked");
        QTest::newRow("trash files folder is a file") << QStringLiteral("not a folder");
    }
    void failsWithoutLoss()
    {
        QFETCH(QString, Case);
        TestTree Tree;
        const QString Path = Tree.File(QStringLiteral("keep me.txt"), "precious");
        if (Case == QLatin1String("vanished"))
            QVERIFY(QFile::remove(Path));
        // The data folder would have to lie below a regular file, the very one being trashed, so
        // it cannot be created.
        if (Case == QLatin1String("blocked"))
            qputenv("XDG_DATA_HOME", QFile::encodeName(Path + QStringLiteral("/data")));
        if (Case == QLatin1String("not a folder")) {
            QVERIFY(QDir().mkpath(FData + QStringLiteral("/Trash")));
            QFile Blocker(FData + QStringLiteral("/Trash/files"));
            QVERIFY(Blocker.open(QIODevice::WriteOnly));
        }
        // Filled beforehand, so that the check for empty proves that a failed call clears the
        // result.
        QString Trashed = QStringLiteral("stale");
        QVERIFY(!MoveToTrash(Path, &Trashed));
        QVERIFY(Trashed.isEmpty());
        if (Case != QLatin1String("vanished"))
            QCOMPARE(ReadAll(Path), QByteArray("precious"));
        // No information entry may remain for a file that was not moved. An info folder that was
        // never made passes too.
        const QDir Info(FData + QStringLiteral("/Trash/info"));
        QCOMPARE(Info.entryList(QDir::Files | QDir::Hidden), {});
    }

    void longNames_data()
    {
        QTest::addColumn<QString>("Name");
        // The entry's name adds ".trashinfo", 10 bytes, and a file name may have 255. 241 + 4 + 10
        // = 255 just fits; the next row makes 256 and is the first that needs shortening.
        QTest::newRow("245 bytes") << QString(241, u'n') + QStringLiteral(".txt");
        QTest::newRow("246 bytes") << QString(242, u'n') + QStringLiteral(".txt");
        QTest::newRow("250 bytes") << QString(246, u'n') + QStringLiteral(".txt");
        QTest::newRow("255 bytes, no extension") << QString(255, u'n');
        // Each character takes 3 bytes in UTF-8, so 82 make 246 and the entry's name would have
        // 256. One byte too many has to cost a whole character.
        QTest::newRow("82 CJK characters") << QString(82, QChar(0x65E5));
        QTest::newRow("83 CJK characters and extension") << QString(83, QChar(0x65E5)) + QStringLiteral(".jpg");
    }
    // A name too long for its information entry lands in the trash under a shorter name that
    // keeps the extension and ends in whole characters; the entry records the original path.
    // Twice the same name gets two names.
    void longNames()
    {
        QFETCH(QString, Name);
        TestTree Tree;
        const QString Trash = FData + QStringLiteral("/Trash");
        // The first move frees the path, so the same name can be made again. The round's number is
        // the content, which tells the two trashed files apart.
        for (int Copy = 0; Copy < 2; ++Copy) {
            const QString Path = Tree.File(Name, QByteArray::number(Copy));
            QString Trashed;
            int Error = 0;
            QVERIFY2(MoveToTrash(Path, &Trashed, &Error), qPrintable(qt_error_string(Error)));
            QVERIFY(!QFileInfo::exists(Path));
            QCOMPARE(ReadAll(Trashed), QByteArray::number(Copy));
            const QString Short = QFileInfo(Trashed).fileName();
            // The limit counts encoded bytes, not characters.
            QVERIFY(QFile::encodeName(Short + QStringLiteral(".trashinfo")).size() <= 255);
            QVERIFY(Short.toUtf8() == QFile::encodeName(Short)); // whole characters
            if (Name.contains(u'.'))
                QVERIFY(Short.endsWith(Name.mid(Name.lastIndexOf(u'.'))));
            QCOMPARE(RecordedPath(Trash + QStringLiteral("/info/") + Short + QStringLiteral(".trashinfo")), Path);
        }
        QCOMPARE(TrashedNames(Trash).size(), 2);
    }

    void unwritableTrash_data()
    {
        QTest::addColumn<QString>("Case");
        QTest::newRow("info folder locked") << QStringLiteral("locked");
        QTest::newRow("info folder is a file") << QStringLiteral("info file");
        QTest::newRow("trash is a file") << QStringLiteral("trash file");
    }
    // A trash that cannot take the file: reported with its reason, the file stays, nothing is
    // left half done.
    void unwritableTrash()
    {
        QFETCH(QString, Case);
        TestTree Tree;
        const QString Path = Tree.File(QStringLiteral("keep.txt"), "precious");
        const QString Trash = FData + QStringLiteral("/Trash");
        // Declared outside the branches so that the lock still holds when MoveToTrash runs.
        std::unique_ptr<TRemovalLock> Lock;
        if (Case == QLatin1String("trash file")) {
            QFile Blocker(Trash);
            QVERIFY(Blocker.open(QIODevice::WriteOnly));
        } else if (Case == QLatin1String("info file")) {
            QVERIFY(QDir().mkpath(Trash + QStringLiteral("/files")));
            QFile Blocker(Trash + QStringLiteral("/info"));
            QVERIFY(Blocker.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(Trash + QStringLiteral("/files")) && QDir().mkpath(Trash + QStringLiteral("/info")));
            Lock = std::make_unique<TRemovalLock>(Trash + QStringLiteral("/info"));
            if (!Lock->Locked())
                QSKIP("folders cannot be locked here");
        }
        int Error = 0;
        QString Trashed;
        QVERIFY(!MoveToTrash(Path, &Trashed, &Error));
        QVERIFY(Error != 0);
        QVERIFY(Trashed.isEmpty());
        QCOMPARE(ReadAll(Path), QByteArray("precious"));
        // In the "trash file" case there is no such folder to list. In the others it exists and
        // must be empty, so the file was not moved in without its entry.
        if (QFileInfo(Trash + QStringLiteral("/files")).isDir())
            QCOMPARE(TrashedNames(Trash), {});
    }

    void otherMount_data()
    {
        QTest::addColumn<QString>("Case");
        QTest::addColumn<QString>("TrashFolder"); // relative to the mount, empty when it fails
        // For user id 1000 the two forms are ".Trash-1000" and ".Trash/1000".
        const QString Uid = QString::number(geteuid());
        QTest::newRow("own trash made") << QStringLiteral("plain") << QStringLiteral(".Trash-") + Uid;
        QTest::newRow("shared trash with sticky bit") << QStringLiteral("sticky") << QStringLiteral(".Trash/") + Uid;
        // A shared trash that fails the checks is passed over for the user's own folder, as is the
        // link in the next row.
        QTest::newRow("shared trash without sticky bit") << QStringLiteral("not sticky") << QStringLiteral(".Trash-") + Uid;
        QTest::newRow("shared trash is a link") << QStringLiteral("link") << QStringLiteral(".Trash-") + Uid;
        QTest::newRow("own trash is a link") << QStringLiteral("own link") << QString();
        QTest::newRow("read-only mount") << QStringLiteral("read-only") << QString();
    }
    // A file on another mount goes to that mount's trash, after the checks of the trash
    // format; where no safe trash can be used it stays, reported.
    void otherMount()
    {
        QFETCH(QString, Case);
        QFETCH(QString, TrashFolder);
        TTestMount Mount;
        if (!Mount.Mounted())
            QSKIP("no second file system can be mounted here");
        const QString Root = Mount.Root();
        const QString Uid = QString::number(geteuid());
        TestTree Elsewhere;
        QVERIFY(QDir().mkpath(Root + QStringLiteral("/sub")));
        const QString Path = Root + QStringLiteral("/sub/f.txt");
        {
            // The inner block closes the file, so its 8 bytes are written out before the mount may
            // turn read-only.
            QFile F(Path);
            QVERIFY(F.open(QIODevice::WriteOnly) && F.write("precious") == 8);
        }
        const QByteArray Shared = QFile::encodeName(Root + QStringLiteral("/.Trash"));
        if (Case == QLatin1String("sticky") || Case == QLatin1String("not sticky")) {
            QCOMPARE(::mkdir(Shared.constData(), 0777), 0);
            // mkdir's mode is cut by the umask, so the exact bits, with or without the sticky one,
            // are set separately.
            QCOMPARE(::chmod(Shared.constData(), Case == QLatin1String("sticky") ? 01777 : 0777), 0);
        }
        if (Case == QLatin1String("link")) {
            Elsewhere.Folder(QStringLiteral("shared"));
            // The link's target gets the sticky bit, so that being a link is the one reason left
            // to refuse it.
            QCOMPARE(::chmod(QFile::encodeName(Elsewhere.Path(QStringLiteral("shared"))).constData(), 01777), 0);
            QVERIFY(QFile::link(Elsewhere.Path(QStringLiteral("shared")), Root + QStringLiteral("/.Trash")));
        }
        if (Case == QLatin1String("own link"))
            QVERIFY(QFile::link(Elsewhere.Folder(QStringLiteral("own")), Root + QStringLiteral("/.Trash-") + Uid));
        if (Case == QLatin1String("read-only")) {
            // Made while the mount can still be written, so that the folders are there and the
            // move itself meets the read-only state.
            QVERIFY(QDir().mkpath(Root + QStringLiteral("/.Trash-") + Uid + QStringLiteral("/files")));
            QVERIFY(QDir().mkpath(Root + QStringLiteral("/.Trash-") + Uid + QStringLiteral("/info")));
            if (!Mount.MakeReadOnly())
                QSKIP("the mount cannot be made read-only here");
        }
        QString Trashed;
        int Error = 0;
        const bool Done = MoveToTrash(Path, &Trashed, &Error);
        // An empty TrashFolder stands for an expected failure.
        QCOMPARE(Done, !TrashFolder.isEmpty());
        if (!Done) {
            QVERIFY(Error != 0);
            QCOMPARE(ReadAll(Path), QByteArray("precious"));
            QCOMPARE(QDir(Elsewhere.Root()).entryList(QDir::Files), {});
            // The home trash must not serve as a substitute when the mount's own trash is refused.
            QCOMPARE(TrashedNames(FData + QStringLiteral("/Trash")), {});
            return;
        }
        QCOMPARE(Trashed, Root + u'/' + TrashFolder + QStringLiteral("/files/f.txt"));
        QCOMPARE(ReadAll(Trashed), QByteArray("precious"));
        QVERIFY(!QFileInfo::exists(Path));
        // On a mount's own trash the path is recorded relative to the mount.
        QCOMPARE(RecordedPath(Root + u'/' + TrashFolder + QStringLiteral("/info/f.txt.trashinfo")), QStringLiteral("sub/f.txt"));
        const QFileInfo Folder(Root + u'/' + TrashFolder);
        QVERIFY(Folder.isDir() && !Folder.isSymLink());
    }

    void trashLocation_data()
    {
        const QString Uid = QString::number(geteuid());
        QTest::addColumn<QString>("Path");
        QTest::addColumn<bool>("Expected");
        QTest::newRow("home trash") << QStringLiteral("/h/.local/share/Trash/files/a b") << true;
        QTest::newRow("mount trash") << (QStringLiteral("/media/x/.Trash-") + Uid + QStringLiteral("/files/a")) << true;
        QTest::newRow("shared mount trash") << (QStringLiteral("/media/x/.Trash/") + Uid + QStringLiteral("/files/a")) << true;
        QTest::newRow("relative fallback") << QStringLiteral("./files/a") << false;
        QTest::newRow("relative trash") << QStringLiteral("Trash/files/a") << false;
        QTest::newRow("files without trash") << QStringLiteral("/home/u/files/a") << false;
        // With user id 1000 this is ".Trash-10009": the id has to match whole, not just as a
        // prefix.
        QTest::newRow("other user's trash") << (QStringLiteral("/m/.Trash-") + Uid + QStringLiteral("9/files/a")) << false;
        QTest::newRow("info folder") << QStringLiteral("/h/Trash/info/a") << false;
        QTest::newRow("trash itself") << QStringLiteral("/h/Trash/files/") << false;
        // The two upward steps lead out of the trash, to "/h/a", although the text contains
        // "Trash/files/".
        QTest::newRow("escape upwards") << QStringLiteral("/h/Trash/files/../../a") << false;
    }
    void trashLocation()
    {
        QFETCH(QString, Path);
        QFETCH(bool, Expected);
        QCOMPARE(IsTrashLocation(Path), Expected);
    }

private:
    QString FHome;
    // The data folder of the current row, set by init(); the home trash is its "Trash" subfolder.
    QString FData;
    int FRun = 0;
};

PAXMERE_TEST_MAIN_WITH_HOME(QCoreApplication, TrashTest)

#include "tst_trash.moc"
