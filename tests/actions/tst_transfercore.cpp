/*
 * Runs the transfer functions on real files and checks bytes, times, permission bits and result
 * codes. One group covers TransferOne() with the helpers that choose a free name and a target
 * folder, and its refusal of a file that no longer matches its listing. The other covers three
 * functions that copy or move between two given paths. Record() and Listed() supply the two forms
 * of listing, Content() and MTime() read back what is on disk. Tests that touch the disk build
 * their own TestTree, so no row depends on the files of another.
 */
#include "TestTree.h"
#include "clTransferCore.h"
#include "plFileIO.h"
#include "plFileTransfer.h"
#include "srTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

namespace {

// Returns a marker text when the file cannot be opened, so a missing file is not mistaken for an
// empty one and the failure message shows which it was.
QByteArray Content(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("<missing>");
}

// Cuts the time to whole seconds, the unit in which the tests set it.
qint64 MTime(const QString &Path)
{
    return QFileInfo(Path).lastModified().toSecsSinceEpoch();
}

// Takes the record from the file as it is now, so it must be called while the file exists and
// after its time has been set. Tests that need a stale record change the fields afterwards.
TFileData Record(const QString &Path)
{
    const QFileInfo Info(Path);
    const TPathInfo Now = StatPath(QFile::encodeName(Path).constData());
    TFileData R;
    // absolutePath() has no closing slash except for the root folder, while the record's folder is
    // given one here so that the name can follow directly.
    R.Dir = Info.absolutePath() + QLatin1Char('/');
    R.Name = Info.fileName();
    R.Size = Info.size();
    // The DOS format counts in steps of two seconds, so this field is much coarser than MTimeNs
    // below.
    R.Age = PackDosDateTime(std::time_t(Info.lastModified().toSecsSinceEpoch()));
    R.Device = Now.Device;
    R.Inode = Now.Inode;
    R.MTimeNs = Now.MTimeNs;
    return R;
}

// Describes a listed file by size and time alone; whatever else the structure holds keeps its
// default.
TFileIdentity Listed(int64_t Size, int64_t Seconds)
{
    TFileIdentity Id;
    Id.Size = Size;
    // Multiplied in 64 bits: 1300000000 seconds become 1.3e18 nanoseconds, well below the limit of
    // about 9.2e18.
    Id.MTimeNs = Seconds * 1000000000;
    return Id;
}

} // namespace

class TransferCoreTest : public QObject
{
    Q_OBJECT

private slots:
    void uniqueFileName_data()
    {
        QTest::addColumn<QStringList>("Files");
        QTest::addColumn<QStringList>("Folders");
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Expected");
        const QStringList None;
        QTest::newRow("free") << None << None << QStringLiteral("photo.jpg") << QStringLiteral("photo.jpg");
        QTest::newRow("taken") << QStringList{QStringLiteral("photo.jpg")} << None
                               << QStringLiteral("photo.jpg") << QStringLiteral("photo (1).jpg");
        // Numbering goes on until a name is free: (1) is taken, so (2) is next.
        QTest::newRow("two taken") << QStringList{QStringLiteral("a.jpg"), QStringLiteral("a (1).jpg")} << None
                                   << QStringLiteral("a.jpg") << QStringLiteral("a (2).jpg");
        // The lowest free number is used, not the one after the highest: (2) exists, but (1) is
        // free.
        QTest::newRow("gap filled") << QStringList{QStringLiteral("a.jpg"), QStringLiteral("a (2).jpg")} << None
                                    << QStringLiteral("a.jpg") << QStringLiteral("a (1).jpg");
        QTest::newRow("no extension") << QStringList{QStringLiteral("readme")} << None
                                      << QStringLiteral("readme") << QStringLiteral("readme (1)");
        // The number goes before the last dot, so only .gz counts as the extension.
        QTest::newRow("last dot") << QStringList{QStringLiteral("a.tar.gz")} << None
                                  << QStringLiteral("a.tar.gz") << QStringLiteral("a.tar (1).gz");
        // A folder of the same name does not make the name taken; the name comes back unchanged.
        QTest::newRow("folder is no file") << None << QStringList{QStringLiteral("photo.jpg")}
                                           << QStringLiteral("photo.jpg") << QStringLiteral("photo.jpg");
    }
    void uniqueFileName()
    {
        QFETCH(QStringList, Files);
        QFETCH(QStringList, Folders);
        QFETCH(QString, Name);
        QFETCH(QString, Expected);
        TestTree Tree;
        for (const QString &F : Files)
            Tree.File(F, "x");
        for (const QString &F : Folders)
            Tree.Folder(F);
        QCOMPARE(UniqueFileName(Tree.Root(), Name), Tree.Path(Expected));
        // The same folder without its closing slash has to give the same full path.
        QCOMPARE(UniqueFileName(Tree.Root().chopped(1), Name), Tree.Path(Expected));
    }

    void destinationFor_data()
    {
        QTest::addColumn<QString>("Root");
        QTest::addColumn<QString>("Dir");
        QTest::addColumn<bool>("Keep");
        QTest::addColumn<QString>("Expected");
        QTest::newRow("keep") << QStringLiteral("/dest/") << QStringLiteral("/home/ann/photos/") << true
                              << QStringLiteral("/dest/home/ann/photos/");
        // The missing slash is supplied, so both spellings of the root lead to the same place.
        QTest::newRow("root without slash") << QStringLiteral("/dest") << QStringLiteral("/a/") << true
                                            << QStringLiteral("/dest/a/");
        // Without Keep the source folder plays no part and the file goes straight into the root.
        QTest::newRow("flat") << QStringLiteral("/dest") << QStringLiteral("/home/ann/") << false
                              << QStringLiteral("/dest/");
        // Colons are dropped and runs of slashes count as one: c: becomes c, x:y becomes xy, and
        // the double slash before z leaves no empty part.
        QTest::newRow("colons and runs") << QStringLiteral("/dest/") << QStringLiteral("//c:/x:y//z/") << true
                                         << QStringLiteral("/dest/c/xy/z/");
        // The part that is just a colon becomes empty and disappears with its slash.
        QTest::newRow("only colon") << QStringLiteral("/dest/") << QStringLiteral("/:/a/") << true
                                    << QStringLiteral("/dest/a/");
        // Parts of one or two dots are left out, not resolved. Following them would climb above
        // the root; here a and b simply remain, so the result stays under /dest.
        QTest::newRow("no escape") << QStringLiteral("/dest/") << QStringLiteral("/a/../../b/./") << true
                                   << QStringLiteral("/dest/a/b/");
        QTest::newRow("spaces, non-ASCII") << QStringLiteral("/dest/") << QStringLiteral("/my docs/Ünï ✓/") << true
                                           << QStringLiteral("/dest/my docs/Ünï ✓/");
    }
    void destinationFor()
    {
        QFETCH(QString, Root);
        QFETCH(QString, Dir);
        QFETCH(bool, Keep);
        QFETCH(QString, Expected);
        QCOMPARE(DestinationFor(Root, Dir, Keep), Expected);
    }

    void transfers_data()
    {
        QTest::addColumn<bool>("Move");
        QTest::addColumn<bool>("ByRecord");
        QTest::addColumn<bool>("Keep");
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QStringList>("Taken");
        QTest::addColumn<QString>("Expected");
        const QString Plain = QStringLiteral("a b.txt");
        const QStringList None;
        // With the plain name and (1) both present, the expected name is (2).
        const QStringList Two{Plain, QStringLiteral("a b (1).txt")};
        // Six cases for each mode, twelve rows in all; the mode is put into the row name so that a
        // failure can be told apart.
        for (const bool Move : {false, true}) {
            const char *M = Move ? "move" : "copy";
            QTest::addRow("%s plain", M) << Move << false << false << Plain << None << Plain;
            QTest::addRow("%s by record", M) << Move << true << false << Plain << None << Plain;
            QTest::addRow("%s taken", M) << Move << false << false << Plain << Two << QStringLiteral("a b (2).txt");
            QTest::addRow("%s keep path", M) << Move << true << true << Plain << None << Plain;
            QTest::addRow("%s non-ASCII", M) << Move << false << false << QStringLiteral("Ünïcödé ✓.dat") << None
                                             << QStringLiteral("Ünïcödé ✓.dat");
            // A line break is legal in a Linux file name. The name has no dot, so the number goes
            // at its very end.
            QTest::addRow("%s newline", M) << Move << true << false << QStringLiteral("line\nbreak")
                                           << QStringList{QStringLiteral("line\nbreak")}
                                           << QStringLiteral("line\nbreak (1)");
        }
    }
    // The target holds the source's bytes and time under the expected free name; taken
    // names keep their content; a move leaves no source, a copy leaves it untouched.
    void transfers()
    {
        QFETCH(bool, Move);
        QFETCH(bool, ByRecord);
        QFETCH(bool, Keep);
        QFETCH(QString, Name);
        QFETCH(QStringList, Taken);
        QFETCH(QString, Expected);
        TestTree Tree;
        // 300004 bytes with a distinct ending, so a copy that stops early or loses its last block
        // does not compare equal.
        const QByteArray Data = QByteArray(300000, 'q') + "tail";
        const QString Source = Tree.File(QStringLiteral("src/") + Name, Data);
        // Set after the content is written, since writing would move the time on. The value must
        // match the one given to Listed() below.
        Tree.SetMTime(QStringLiteral("src/") + Name, 1300000000);
        const QString Dest = Tree.Folder(QStringLiteral("dest"));
        // With Keep, the expected folder is computed by DestinationFor() itself. This row thus
        // checks that TransferOne() agrees with it; the results of that function are checked in
        // destinationFor().
        const QString TargetDir = Keep ? DestinationFor(Dest, Tree.Path(QStringLiteral("src/")), true) : Dest + QLatin1Char('/');
        // Placed directly in dest, which is enough because the rows that keep the path have no
        // taken names.
        for (const QString &T : Taken)
            Tree.File(QStringLiteral("dest/") + T, "old");
        const TTransferMode Mode = Move ? TTransferMode::Move : TTransferMode::Copy;
        // The two overloads take the listing as a full record or as a path with size and time, and
        // have to behave alike.
        const TTransferOutcome Out = ByRecord
            ? TransferOne(Record(Source), Dest, Keep, Mode)
            : TransferOne(Source, Listed(Data.size(), 1300000000), Dest, Keep, Mode);
        QCOMPARE(Out.Result, TTransferResult::Done);
        QCOMPARE(Out.Target, TargetDir + Expected);
        QCOMPARE(Content(Out.Target), Data);
        QCOMPARE(MTime(Out.Target), 1300000000);
        for (const QString &T : Taken)
            QCOMPARE(Content(Tree.Path(QStringLiteral("dest/") + T)), QByteArray("old"));
        QCOMPARE(QFileInfo::exists(Source), !Move);
        if (!Move)
            QCOMPARE(Content(Source), Data);
    }

    void leftAlone_data()
    {
        QTest::addColumn<bool>("Move");
        QTest::addColumn<bool>("ByRecord");
        QTest::addColumn<int>("SizeDelta");
        QTest::addColumn<int>("TimeDelta");
        QTest::addColumn<bool>("Vanish");
        QTest::addColumn<TTransferResult>("Expected");
        // Two modes, two forms of listing and three kinds of mismatch give twelve rows.
        for (const bool Move : {false, true})
            for (const bool ByRecord : {false, true}) {
                const char *M = Move ? "move" : "copy";
                const char *R = ByRecord ? "record" : "path";
                QTest::addRow("%s %s size", M, R) << Move << ByRecord << 1 << 0 << false << TTransferResult::Changed;
                QTest::addRow("%s %s time", M, R) << Move << ByRecord << 0 << 3600 << false << TTransferResult::Changed;
                // A vanished file is reported as Failed, not as Changed, although both leave the
                // target folder empty.
                QTest::addRow("%s %s vanished", M, R) << Move << ByRecord << 0 << 0 << true << TTransferResult::Failed;
            }
    }
    // A file no longer as listed, or gone, is neither copied nor moved.
    void leftAlone()
    {
        QFETCH(bool, Move);
        QFETCH(bool, ByRecord);
        QFETCH(int, SizeDelta);
        QFETCH(int, TimeDelta);
        QFETCH(bool, Vanish);
        QFETCH(TTransferResult, Expected);
        TestTree Tree;
        const QString Source = Tree.File(QStringLiteral("f.bin"), "12345");
        Tree.SetMTime(QStringLiteral("f.bin"), 1300000000);
        // Taken before the file may be removed, as it is read from the disk.
        TFileData Rec = Record(Source);
        Rec.Size += SizeDelta;
        // Widened before the multiplication, because 3600 * 1000000000 exceeds 32 bits. Age is
        // left as it was, so the difference has to be found in the nanosecond time.
        Rec.MTimeNs += int64_t(TimeDelta) * 1000000000;
        if (Vanish)
            QVERIFY(QFile::remove(Source));
        const QString Dest = Tree.Folder(QStringLiteral("dest"));
        const TTransferMode Mode = Move ? TTransferMode::Move : TTransferMode::Copy;
        const TTransferOutcome Out = ByRecord
            ? TransferOne(Rec, Dest, false, Mode)
            : TransferOne(Source, Listed(5 + SizeDelta, 1300000000 + TimeDelta), Dest, false, Mode);
        QCOMPARE(Out.Result, Expected);
        // A refused transfer names no target, and the folder must hold no half-written file
        // either.
        QVERIFY(Out.Target.isEmpty());
        QVERIFY(QDir(Dest).isEmpty());
        if (!Vanish)
            QCOMPARE(Content(Source), QByteArray("12345"));
    }

    void fileLevel_data()
    {
        QTest::addColumn<bool>("ByCopy");
        QTest::addColumn<bool>("TargetTaken");
        QTest::newRow("copy") << false << false;
        QTest::newRow("copy onto existing") << false << true;
        QTest::newRow("move by copy") << true << false;
        QTest::newRow("move by copy onto existing") << true << true;
    }
    // The cross-device path and the plain copy: exact bytes, time and permission bits;
    // an existing target is reported and left as it was, with the source in place.
    void fileLevel()
    {
        QFETCH(bool, ByCopy);
        QFETCH(bool, TargetTaken);
        TestTree Tree;
        // An odd length is no multiple of an even buffer size, so the last block read is a partial
        // one.
        const QByteArray Data = QByteArray(700001, '\1');
        const QString Source = Tree.File(QStringLiteral("s p.bin"), Data);
        Tree.SetMTime(QStringLiteral("s p.bin"), 1200000000);
        // 0750 is not what a new file gets under the usual umask of 022, so finding it on the
        // target means it was carried over. chmod does not alter the modification time set above.
        QCOMPARE(::chmod(QFile::encodeName(Source).constData(), 0750), 0);
        const QString Target = Tree.Path(QStringLiteral("t ✓.bin"));
        if (TargetTaken)
            Tree.File(QStringLiteral("t ✓.bin"), "keep me");
        // Both functions take the same arguments and return the same status type, so one body can
        // check them; the difference shows in what becomes of the source.
        const TFileTransferStatus Status = ByCopy ? MoveByCopy(Source, Target) : CopyFileExclusive(Source, Target);
        if (TargetTaken) {
            QCOMPARE(Status, TFileTransferStatus::TargetExists);
            QCOMPARE(Content(Target), QByteArray("keep me"));
            QCOMPARE(Content(Source), Data);
            // What follows describes a finished transfer and does not apply here.
            return;
        }
        QCOMPARE(Status, TFileTransferStatus::Done);
        QCOMPARE(Content(Target), Data);
        QCOMPARE(MTime(Target), 1200000000);
        struct stat Info {};
        QCOMPARE(::stat(QFile::encodeName(Target).constData(), &Info), 0);
        // The mask removes the file type bits from st_mode and keeps the permissions with the
        // setuid, setgid and sticky bits.
        QCOMPARE(Info.st_mode & 07777, mode_t(0750));
        // Moving by copy removes the source at the end, a plain copy keeps it.
        QCOMPARE(QFileInfo::exists(Source), !ByCopy);
    }

    // A missing source or an unwritable target folder leaves nothing behind.
    void fileLevelFailures()
    {
        TestTree Tree;
        const QString Missing = Tree.Path(QStringLiteral("gone"));
        const QString Target = Tree.Path(QStringLiteral("t"));
        QCOMPARE(CopyFileExclusive(Missing, Target), TFileTransferStatus::Failed);
        QCOMPARE(MoveFileSafely(Missing, Target), TFileTransferStatus::Failed);
        QCOMPARE(MoveByCopy(Missing, Target), TFileTransferStatus::Failed);
        // Checked once after three failed calls, none of which may have created the target.
        QVERIFY(!QFileInfo::exists(Target));
        const QString Source = Tree.File(QStringLiteral("s"), "data");
        // The parent folders do not exist, and these functions are expected to fail, not to create
        // them.
        const QString NoDir = Tree.Path(QStringLiteral("no/such/t"));
        QCOMPARE(MoveFileSafely(Source, NoDir), TFileTransferStatus::Failed);
        QCOMPARE(MoveByCopy(Source, NoDir), TFileTransferStatus::Failed);
        // A move may give up its source only after the target is complete, so two failed moves
        // must leave it readable.
        QCOMPARE(Content(Source), QByteArray("data"));
    }

    // A rename never replaces the file at the target.
    void moveNeverReplaces()
    {
        TestTree Tree;
        const QString Source = Tree.File(QStringLiteral("s"), "new");
        const QString Target = Tree.File(QStringLiteral("t"), "old");
        // A plain POSIX rename would silently overwrite the target, so this case needs a rename
        // that refuses one that exists.
        QCOMPARE(MoveFileSafely(Source, Target), TFileTransferStatus::TargetExists);
        QCOMPARE(Content(Target), QByteArray("old"));
        QCOMPARE(Content(Source), QByteArray("new"));
        // The same source is moved to a free name next, which shows that the refused attempt left
        // it fully usable.
        QCOMPARE(MoveFileSafely(Source, Tree.Path(QStringLiteral("u"))), TFileTransferStatus::Done);
        QVERIFY(!QFileInfo::exists(Source));
        QCOMPARE(Content(Tree.Path(QStringLiteral("u"))), QByteArray("new"));
    }
};

// Runs with a QCoreApplication, as nothing here needs a display.
QTEST_GUILESS_MAIN(TransferCoreTest)
#include "tst_transfercore.moc"
