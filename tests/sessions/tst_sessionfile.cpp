/*
 * Checks the reader and writer of session files against records that Rec builds on its own, so a
 * mistake shared by both sides still shows. A session is a run of 280-byte records in which a
 * group record, kind 4, comes before the files of that group. Reading goes over the data twice,
 * first counting and then rebuilding the model, and several tests turn on which pass is
 * interrupted. Most tests use memory buffers through Read and Write, while the paths in the
 * records lead to real files in temporary trees. Results and totals pass through the global
 * ScanStatus, so init() resets it before each test.
 */
#include "FileResults.h"
#include "ResultsFixture.h"
#include "TestTree.h"
#include "clHideEntries.h"
#include "clResultsItemModel.h"
#include "clSessionFile.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QRandomGenerator>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A record as the format fixes it, built field by field with a little-endian stream.
QByteArray Rec(const QByteArray &Path, qint64 Size, qint32 Kind, qint32 Age = 0, qint32 GroupID = 0,
               quint8 Checked = 0)
{
    // Layout by offset: length byte at 0, path in 1 to 255 filled up with zeros, size at 256, kind
    // at 264, age at 268, group number at 272, checked at 276 and three zero bytes up to 280.
    QByteArray Bytes;
    QDataStream Out(&Bytes, QIODevice::WriteOnly);
    // QDataStream writes big-endian unless told otherwise.
    Out.setByteOrder(QDataStream::LittleEndian);
    // Path may have at most 255 bytes: its length has to fit one byte, and the zero fill below is
    // 255 minus that length.
    Out << quint8(Path.size());
    // Raw bytes, because streaming a QByteArray with << would put a four-byte length in front of
    // it.
    Out.writeRawData(Path.constData(), int(Path.size()));
    Out.writeRawData(QByteArray(255 - Path.size(), '\0').constData(), int(255 - Path.size()));
    Out << Size << Kind << Age << GroupID << Checked << quint8(0) << quint8(0) << quint8(0);
    return Bytes;
}

// A group carries a single backslash where a file has its path. The writer must produce it
// exactly, but the reader takes only the size from such a record.
QByteArray GroupRec(qint64 Size) { return Rec(QByteArrayLiteral("\\"), Size, 4); }

// The results as "size:file,file*|size:..." with paths relative to Root.
QString Describe(const TResultsModel &Model, const QString &Root)
{
    QStringList Groups;
    for (const auto &Group : Model.Groups()) {
        QStringList Files;
        for (const auto &File : Group->Children)
        {
            QString Path = File->Data->FullPath();
            // Paths outside Root stay whole. That is how untouched old results are recognised
            // later, as "1:/data/old". A group without files ends at its colon, as in "5:".
            if (Path.startsWith(Root))
                Path = Path.mid(Root.size());
            Files << Path + (File->Checked ? QStringLiteral("*") : QString());
        }
        Groups << QString::number(Group->Size()) + u':' + Files.join(u',');
    }
    return Groups.join(u'|');
}

// The tree keeps its layout and its totals describe it.
void CheckShape(const TResultsModel &Model)
{
    // A failed QCOMPARE returns from this helper only. The test is marked as failed, but the
    // caller goes on after the call.
    int Files = 0;
    int64_t Bytes = 0;
    for (const auto &Group : Model.Groups()) {
        QCOMPARE(int(Group->NodeKind), int(nkGroup));
        QVERIFY(Group->Expanded);
        for (const auto &File : Group->Children) {
            QCOMPARE(int(File->NodeKind), int(nkFile));
            // Loaded files have this kind whatever number their record held; the row "other kinds
            // are files" feeds in 0, 7 and -1.
            QCOMPARE(File->Data->kind, int32_t(fkDuplicate));
            QVERIFY(File->Data->Dir.endsWith(u'/'));
            QVERIFY(!File->Data->Name.isEmpty());
            ++Files;
            Bytes += File->Data->Size;
        }
    }
    // ScanStatus describes the model that was read last, so the check has to follow the read of
    // the same model.
    QCOMPARE(ScanStatus.FilesFound, Files);
    QCOMPARE(ScanStatus.DuplicateSize, Bytes);
    QCOMPARE(ScanStatus.Groups, Model.GroupCount());
}

TSessionCounts Read(const QByteArray &Bytes, TResultsModel &Model, const TSessionReadHooks &Hooks = {})
{
    QBuffer Buffer;
    Buffer.setData(Bytes);
    Buffer.open(QIODevice::ReadOnly);
    return ReadSessionFile(Buffer, Model, Hooks);
}

// The bytes come back even if entries were left out or the writer stopped early. A caller that
// needs to know passes Result.
QByteArray Write(const TResultsModel &Model, TSessionWriteResult *Result = nullptr)
{
    QBuffer Buffer;
    Buffer.open(QIODevice::WriteOnly);
    const TSessionWriteResult R = WriteSessionFile(Buffer, Model);
    if (Result)
        *Result = R;
    return Buffer.data();
}

// A device that takes or gives Limit bytes and then fails.
class TFailingDevice : public QIODevice
{
public:
    // Limit counts from the start of the data, for reading and writing alike. Data matters only
    // for reading.
    TFailingDevice(const QByteArray &Data, qint64 Limit) : FData(Data), FLimit(Limit) {}
    bool isSequential() const override { return false; }
    qint64 size() const override { return FData.size(); }
    bool seek(qint64 Pos) override
    {
        // readData and writeData are given no offset, so the device keeps its own position. It
        // must follow each seek, or the second pass of the reader would carry on at the end of the
        // first.
        FAt = Pos;
        return QIODevice::seek(Pos);
    }

protected:
    qint64 readData(char *Out, qint64 Max) override
    {
        if (FAt >= FLimit) {
            // The text set here is what errorString() returns, and the tests expect it unchanged
            // in the Error field of the result.
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        // Gives what is left before the limit or the end of the data, whichever comes first. With
        // 840 bytes and a limit of 285, the reads give 285 bytes in total and the next one fails.
        // With a limit beyond the data, the count becomes 0 at the end, which is no error.
        const qint64 Count = qMax<qint64>(0, qMin(Max, qMin(FLimit, qint64(FData.size())) - FAt));
        memcpy(Out, FData.constData() + FAt, size_t(Count));
        FAt += Count;
        return Count;
    }
    qint64 writeData(const char *, qint64 Length) override
    {
        // A block that would cross the limit is refused as a whole, so less than Limit bytes may
        // have been taken when the error comes.
        if (FAt + Length > FLimit) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        FAt += Length;
        return Length;
    }

private:
    QByteArray FData;
    qint64 FLimit = 0;
    qint64 FAt = 0;
};

// The number of UTF-8 bytes of the longest run of whole characters of Text that fits 255.
int WholeCharacterBytes(const QString &Text)
{
    int Bytes = 0;
    // Going through code points rather than QChar keeps a surrogate pair together as one four-byte
    // character.
    for (const char32_t Code : Text.toUcs4()) {
        const int Length = Code < 0x80 ? 1 : Code < 0x800 ? 2 : Code < 0x10000 ? 3 : 4;
        // Stops at the first character that does not fit, even if a shorter one follows, since the
        // result has to be a prefix. With 254 bytes taken, a two-byte character would make 256, so
        // 254 is returned.
        if (Bytes + Length > 255)
            break;
        Bytes += Length;
    }
    return Bytes;
}

} // namespace

class SessionFileTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The four names are the files that records can restore; everything else in the tree
        // serves the cases that must count as missing.
        for (const char *Name : {"a", "b", "c", "d"})
            FTree.File(QString::fromLatin1(Name), QByteArray(10, 'x'));
        FTree.Folder(QStringLiteral("dir"));
        // A name that is not UTF-8.
        const QByteArray Raw = QFile::encodeName(FTree.Root()) + QByteArrayLiteral("\xff\xfe");
        const int Fd = ::open(Raw.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        QVERIFY(Fd >= 0);
        ::close(Fd);
        // Relative paths would find these files from here.
        QVERIFY(QDir::setCurrent(FTree.Root()));
    }

    void cleanupTestCase()
    {
        // Leaves the tree that initTestCase() made the current folder, so that the process does
        // not go on working inside it.
        QDir::setCurrent(QDir::tempPath());
        const QByteArray Raw = QFile::encodeName(FTree.Root()) + QByteArrayLiteral("\xff\xfe");
        ::unlink(Raw.constData());
    }

    void init()
    {
        // Runs before each test and each data row. A cancel flag left set by an earlier test would
        // stop the next read or write at once.
        ScanStatus.CancelProcess = false;
        ScanStatus.FilesFound = 0;
        ScanStatus.DuplicateSize = 0;
        ScanStatus.Groups = 0;
    }

    // Two groups of two files: six records in pre-order, 1,680 bytes, exactly as built by hand.
    void twoGroupsBytes()
    {
        TResultsModel Model;
        FillResults(Model, QStringLiteral("100:a,b*|2000:c*,d"));
        int Gid = 7;
        for (const auto &Group : Model.Groups())
            for (const auto &File : Group->Children) {
                // Group number and age rise together, from 7 for the first file to 10 for the
                // last, so values swapped between files or fields change the bytes.
                File->Data->gID = Gid;
                File->Data->Age = 0x5A6B0000 + Gid++;
            }
        TSessionWriteResult Result;
        const QByteArray Bytes = Write(Model, &Result);
        QCOMPARE(Bytes.size(), 1680);
        // Counts files only: the two group records are written but not included.
        QCOMPARE(Result.Files, 4);
        QVERIFY(!Result.Cancelled);
        QVERIFY(Result.Error.isEmpty());
        const QByteArray Expected = GroupRec(100) + Rec("/data/a", 100, 3, 0x5A6B0007, 7, 0)
            + Rec("/data/b", 100, 3, 0x5A6B0008, 8, 1) + GroupRec(2000) + Rec("/data/c", 2000, 3, 0x5A6B0009, 9, 1)
            + Rec("/data/d", 2000, 3, 0x5A6B000A, 10, 0);
        // Compared as hex, so a mismatch is printed in readable form.
        QCOMPARE(Bytes.toHex(), Expected.toHex());
    }

    // The numbers of one record, byte for byte.
    void recordTail()
    {
        TSessionRecord Record;
        Record.Path = QByteArrayLiteral("/x");
        // Every byte is different, so a wrong byte order or a wrong width cannot pass unnoticed.
        Record.Size = 0x0102030405060708;
        Record.Kind = 3;
        Record.Age = 0x11223344;
        // A negative number shows that the sign survives: -2 is stored as fe ff ff ff.
        Record.GroupID = -2;
        Record.Checked = 1;
        // Filled with 'z' beforehand, so a byte that the encoder fails to write stands out, above
        // all in the fill after the path and in the last three bytes.
        QByteArray Bytes(SessionRecordSize, 'z');
        EncodeSessionRecord(Record, Bytes.data());
        QCOMPARE(Bytes.left(3), QByteArrayLiteral("\x02/x"));
        // The length byte and two path bytes take 0 to 2; the remaining 253 bytes of the path
        // field, 3 to 255, must be zero.
        QCOMPARE(Bytes.mid(3, 253), QByteArray(253, '\0'));
        QCOMPARE(Bytes.mid(256).toHex(), QByteArray("0807060504030201" "03000000" "44332211" "feffffff" "01000000"));
        const TSessionRecord Back = DecodeSessionRecord(Bytes.constData());
        QCOMPARE(Back.Path, Record.Path);
        QCOMPARE(Back.Size, Record.Size);
        QCOMPARE(Back.Kind, Record.Kind);
        QCOMPARE(Back.Age, Record.Age);
        QCOMPARE(Back.GroupID, Record.GroupID);
        QCOMPARE(Back.Checked, Record.Checked);
    }

    void longPaths_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::newRow("ASCII, 300 characters") << QString(300, u'n');
        // With "/d/" in front, 251 letters make 254 bytes. The next character needs two, so the
        // path is cut at 254 and one byte of the field stays unused.
        QTest::newRow("two-byte character across the limit") << QString(251, u'n') + QStringLiteral("\u00e9\u00e9");
        // Here the path stands at 253 bytes and two are left, too few for a character of three
        // bytes or, in the next row, of four.
        QTest::newRow("three-byte character across the limit") << QString(250, u'n') + QStringLiteral("\u20ac\u20ac");
        QTest::newRow("four-byte character across the limit")
            << QString(250, u'n') + QString::fromUcs4(U"\U0001F600\U0001F600");
        // 3 + 252 = 255 bytes, the longest path that can be stored, and the only row in which the
        // entry is written.
        QTest::newRow("fits exactly") << QString(252, u'n');
    }
    // A path over 255 bytes is cut at a character boundary: never half a character. The writer
    // leaves such an entry out and counts it: a cut path would name another file or none.
    void longPaths()
    {
        QFETCH(QString, Name);
        const QString Path = QStringLiteral("/d/") + Name;
        const QByteArray Bytes = SessionPathBytes(Path);
        QCOMPARE(int(Bytes.size()), WholeCharacterBytes(Path));
        QVERIFY(Path.toUtf8().startsWith(Bytes));
        QVERIFY(QByteArrayView(Bytes).isValidUtf8());

        TResultsModel Model;
        FillResults(Model, QStringLiteral("5:x"));
        Model.Group(0)->Child(0)->Data->Dir = QStringLiteral("/d"); // the delimiter is added
        Model.Group(0)->Child(0)->Data->Name = Name;
        TSessionWriteResult Result;
        const QByteArray File = Write(Model, &Result);
        const bool Fits = Path.toUtf8().size() <= SessionPathMax;
        QCOMPARE(Result.Files, Fits ? 1 : 0);
        QCOMPARE(Result.TooLong, Fits ? 0 : 1);
        // If the path does not fit, the group record is still written and stands alone: 280 bytes
        // instead of 560.
        QCOMPARE(File.size(), (Fits ? 2 : 1) * SessionRecordSize);
        if (Fits) {
            // Compared as unsigned, because a plain char may be signed and would then hold 255 as
            // -1.
            QCOMPARE(uint8_t(File[SessionRecordSize]), uint8_t(Bytes.size()));
            QCOMPARE(File.mid(SessionRecordSize + 1, Bytes.size()), Bytes);
        }
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("Bytes");
        QTest::addColumn<QString>("Layout");
        QTest::addColumn<int>("Items");
        QTest::addColumn<int>("Missing");
        const QByteArray R = QFile::encodeName(FTree.Root());
        // Builds a record for a file below the tree's root. The defaults describe the usual case:
        // unchecked, kind 3 and the 10 bytes the files really have.
        auto F = [&R](const char *Rel, quint8 Checked = 0, qint32 Kind = 3, qint64 Size = 10) {
            return Rec(R + Rel, Size, Kind, 0, 0, Checked);
        };
        QTest::newRow("0-byte file") << QByteArray() << "" << 0 << 0;
        QTest::newRow("two groups") << GroupRec(100) + F("a") + F("b", 1) + GroupRec(110) + F("c") + F("d")
                                    << "100:a,b*|110:c,d" << 4 << 0;
        // The second file lacks its last byte, so 279 of 280 are there. It is dropped without an
        // error and does not count as an item.
        QTest::newRow("trailing partial record")
            << GroupRec(100) + F("a", 1) + F("b").left(SessionRecordSize - 1) << "100:a*" << 1 << 0;
        // Files with no group in front of them still need a parent. They get a group whose size is
        // that of the files, 10.
        QTest::newRow("files before the first group")
            << F("a", 0, 3, 10) + F("b", 1, 3, 10) + GroupRec(110) + F("c") << "10:a,b*|110:c" << 3 << 0;
        // That extra group appears only when a file is restored: the missing one is counted, and
        // the tree begins with the group of 110.
        QTest::newRow("missing files before the first group") << F("zz") + GroupRec(110) + F("c") << "110:c" << 2 << 1;
        // Anything but 0 counts as checked, including 2 and 255.
        QTest::newRow("checked values") << GroupRec(10) + F("a", 0) + F("b", 1) + F("c", 2) + F("d", 255)
                                        << "10:a,b*,c*,d*" << 4 << 0;
        QTest::newRow("empty groups stay") << GroupRec(5) + GroupRec(6) + F("gone") + GroupRec(7)
                                           << "5:|6:|7:" << 1 << 1;
        QTest::newRow("other kinds are files") << GroupRec(10) + F("a", 0, 0) + F("b", 0, 7) + F("c", 0, -1)
                                               << "10:a,b,c" << 3 << 0;
        // The group record names a file that exists, yet that file is neither listed nor counted.
        QTest::newRow("group path ignored") << Rec(R + "a", 9, 4) + F("b") << "9:b" << 1 << 0;
        // Seven records, none of which gives a file: a relative name, a folder, a trailing "/", a
        // zero byte inside the name, a name that is not UTF-8, an empty path and "/" alone. The
        // relative "a" does exist in the current folder, so only a check for absolute paths keeps
        // it out.
        QTest::newRow("unusable paths")
            << GroupRec(10) + Rec("a", 10, 3) + Rec(R + "dir", 10, 3) + Rec(R + "a/", 10, 3)
                   + Rec(R + QByteArray("a\0b", 3), 10, 3) + Rec(R + "\xff\xfe", 10, 3) + Rec(QByteArray(), 10, 3)
                   + Rec("/", 10, 3)
            << "10:" << 7 << 7;
    }
    // What each record gives; every file that is not there counts as missing.
    void reading()
    {
        QFETCH(QByteArray, Bytes);
        QFETCH(QString, Layout);
        QFETCH(int, Items);
        QFETCH(int, Missing);
        TResultsModel Model;
        // An old entry is put in first, so each row, even the 0-byte file, also shows that the
        // model is cleared.
        FillResults(Model, QStringLiteral("1:old"));
        const TSessionCounts Counts = Read(Bytes, Model);
        QVERIFY(Counts.Rebuilt);
        QVERIFY(!Counts.Cancelled);
        QVERIFY(Counts.Error.isEmpty());
        QCOMPARE(Counts.Items, Items);
        QCOMPARE(Counts.Missing, Missing);
        QCOMPARE(Counts.Restored, Items - Missing);
        QCOMPARE(Describe(Model, FTree.Root()), Layout);
        CheckShape(Model);
    }

    void normalisedFolders_data()
    {
        QTest::addColumn<QByteArray>("path"); // {root} stands for the tree's root without its "/"
        QTest::newRow("plain") << QByteArray("{root}/p/keep/a");
        QTest::newRow("dot") << QByteArray("{root}/p/./keep/a");
        QTest::newRow("repeated delimiters") << QByteArray("{root}//p///keep//a");
        // "x" leads to elsewhere/y, so the system would take "x/.." as elsewhere and open
        // elsewhere/keep/a. By the text alone, "x/.." cancels out and p/keep/a is meant.
        QTest::newRow("dot dot after a link") << QByteArray("{root}/p/x/../keep/a");
        // The system would refuse this path because "missing" does not exist; by its text it still
        // leads to the file.
        QTest::newRow("dot dot after a missing folder") << QByteArray("{root}/p/missing/../keep/a");
        QTest::newRow("dot dot back to the same folder") << QByteArray("{root}/p/keep/../keep/a");
        QTest::newRow("all of them") << QByteArray("{root}/./p//x/./../keep/.//a");
        QTest::newRow("above the top") << QByteArray("/../..{root}/p/keep/a");
        QTest::newRow("far above the top") << QByteArray("/../../../../../../../../../../..{root}/./p/keep/a");
    }
    // A folder path is normalised by its text when loaded: "." and repeated "/" go, ".." takes
    // the component before it and stays at "/" at the top. The entry then names, and has the
    // identity of, the file at the normalised path, even where "x" is a link to elsewhere.
    void normalisedFolders()
    {
        QFETCH(QByteArray, path);
        // A tree for this test alone, so the link and the extra folders do not get into the shared
        // one.
        TestTree N;
        const QString Keep = N.File(QStringLiteral("p/keep/a"), QByteArray(10, 'k'));
        // What the system would reach through the link: another file of the same size.
        N.File(QStringLiteral("elsewhere/keep/a"), QByteArray(10, 'e'));
        N.Folder(QStringLiteral("elsewhere/y"));
        QVERIFY(QFile::link(N.Path(QStringLiteral("elsewhere/y")), N.Path(QStringLiteral("p/x"))));
        QByteArray Root = QFile::encodeName(N.Root());
        // The rows have a "/" after {root}, so the one at the end of the root is taken off;
        // otherwise the row "plain" would contain a repeated delimiter as well.
        Root.chop(1);
        path.replace("{root}", Root);
        TResultsModel Model;
        const TSessionCounts Counts = Read(GroupRec(10) + Rec(path, 10, 3), Model);
        QCOMPARE(Counts.Missing, 0);
        QCOMPARE(Counts.Restored, 1);
        const TFileData &Data = *Model.Group(0)->Child(0)->Data;
        QCOMPARE(Data.Dir, N.Path(QStringLiteral("p/keep/")));
        QCOMPARE(Data.Name, QStringLiteral("a"));
        struct stat St {};
        QCOMPARE(::stat(QFile::encodeName(Keep).constData(), &St), 0);
        // Both files have the name "a" and the same size, so only inode and device prove which of
        // them was looked up.
        QCOMPARE(Data.Inode, uint64_t(St.st_ino));
        QCOMPARE(Data.Device, uint64_t(St.st_dev));
        CheckShape(Model);
        // Saving writes the path as it now stands.
        QCOMPARE(Write(Model).mid(SessionRecordSize), Rec(QFile::encodeName(Keep), 10, 3));
    }

    // Written and read back: the same groups, order, marks, sizes, dates and group numbers;
    // hidden entries are gone for good; files deleted meanwhile are missing.
    void roundTrip()
    {
        TestTree Tree;
        TResultsModel Model;
        FillResultsWithFiles(Model, Tree, QStringLiteral("g1/a,g1/b*,g1/c|g2/a*,g2/b,g2/c*|g3/x,g3/y*"));
        HideFile(Model, FindResult(Model, Tree.Root(), QStringLiteral("g1/c")));
        HideGroup(Model, FindResult(Model, Tree.Root(), QStringLiteral("g3/x")));
        const QByteArray Bytes = Write(Model);
        // Five visible files and two groups; neither the hidden file nor the hidden group has left
        // a record.
        QCOMPARE(Bytes.size(), 7 * SessionRecordSize);

        TResultsModel Loaded;
        TSessionCounts Counts = Read(Bytes, Loaded);
        QCOMPARE(Counts.Items, 5);
        QCOMPARE(Counts.Missing, 0);
        QCOMPARE(ResultsLayout(Loaded, Tree.Root()), QStringLiteral("g1/a,g1/b*|g2/a*,g2/b,g2/c*"));
        QCOMPARE(ResultsLayout(Loaded, Tree.Root()), ResultsLayout(Model, Tree.Root()));
        for (int G = 0; G < 2; ++G) {
            QCOMPARE(Loaded.Group(G)->Size(), Model.Group(G)->Size());
            for (int F = 0; F < Model.Group(G)->ChildCount(); ++F) {
                const TFileData &A = *Model.Group(G)->Child(F)->Data;
                const TFileData &B = *Loaded.Group(G)->Child(F)->Data;
                QCOMPARE(B.Size, A.Size);
                QCOMPARE(B.Age, A.Age);
                QCOMPARE(B.gID, A.gID);
            }
        }
        CheckShape(Loaded);

        QVERIFY(QFile::remove(Tree.Path(QStringLiteral("g2/a"))));
        QVERIFY(QFile::remove(Tree.Path(QStringLiteral("g2/c"))));
        // The same bytes go into the model that is already filled. The two deleted files drop out,
        // and nothing from the first load may remain or be doubled.
        Counts = Read(Bytes, Loaded);
        QCOMPARE(Counts.Items, 5);
        QCOMPARE(Counts.Missing, 2);
        QCOMPARE(Counts.Restored, 3);
        QCOMPARE(ResultsLayout(Loaded, Tree.Root()), QStringLiteral("g1/a,g1/b*|g2/b"));
        CheckShape(Loaded);
    }

    // Entries without a record are left out; the rest is written.
    void entriesWithoutRecord()
    {
        TResultsModel Model;
        FillResults(Model, QStringLiteral("5:a|6:b"));
        // Adds an entry whose data pointer is null. Two groups and two real files make the four
        // records expected below; a fifth would belong to this entry.
        Model.AddFile(Model.Group(0), nullptr, true, false);
        TSessionWriteResult Result;
        const QByteArray Bytes = Write(Model, &Result);
        QCOMPARE(Bytes.size(), 4 * SessionRecordSize);
        QCOMPARE(Result.Files, 2);
    }

    void cancel_data()
    {
        QTest::addColumn<int>("CancelAt");
        QTest::addColumn<bool>("Rebuilt");
        // The session has four records and the hook runs once per record in each pass, so calls 1
        // to 4 belong to counting and 5 to 8 to building.
        QTest::newRow("counting pass") << 2 << false;
        // Call 6 is the second record of the building pass: the group and "a" are in place, "b"
        // and "c" are not.
        QTest::newRow("building pass") << 6 << true;
    }
    // The cancel flag stops reading before the next record; cancelled while counting, the
    // results stay as they were.
    void cancel()
    {
        QFETCH(int, CancelAt);
        QFETCH(bool, Rebuilt);
        const QByteArray R = QFile::encodeName(FTree.Root());
        const QByteArray Bytes = GroupRec(10) + Rec(R + "a", 10, 3) + Rec(R + "b", 10, 3) + Rec(R + "c", 10, 3);
        TResultsModel Model;
        FillResults(Model, QStringLiteral("1:old"));
        int Records = 0;
        TSessionReadHooks Hooks;
        Hooks.AfterRecord = [&] {
            if (++Records == CancelAt)
                ScanStatus.CancelProcess = true;
        };
        const TSessionCounts Counts = Read(Bytes, Model, Hooks);
        QVERIFY(Counts.Cancelled);
        QCOMPARE(Counts.Rebuilt, Rebuilt);
        // The hook was not called again after it set the flag, so no further record was handled.
        QCOMPARE(Records, CancelAt);
        QCOMPARE(Describe(Model, FTree.Root()), Rebuilt ? QStringLiteral("10:a") : QStringLiteral("1:/data/old"));

        // Writing stops the same way.
        ScanStatus.CancelProcess = false;
        TResultsModel Many;
        FillResults(Many, QStringLiteral("5:a,b,c|6:d"));
        TSessionWriteHooks WriteHooks;
        // The flag is set after the second file. The group record, "a" and "b" are then in the
        // buffer, which makes the three records checked below; "c" and the second group never get
        // there.
        WriteHooks.AfterRecord = [](int Files, bool) {
            if (Files == 2)
                ScanStatus.CancelProcess = true;
        };
        QBuffer Out;
        Out.open(QIODevice::WriteOnly);
        const TSessionWriteResult Result = WriteSessionFile(Out, Many, WriteHooks);
        QVERIFY(Result.Cancelled);
        QCOMPARE(Result.Files, 2);
        QCOMPARE(Out.data().size(), 3 * SessionRecordSize);
    }

    // A read error while counting leaves the results alone; one while building keeps what
    // was restored; a write error is reported with what the device took.
    void deviceErrors()
    {
        const QByteArray R = QFile::encodeName(FTree.Root());
        const QByteArray Bytes = GroupRec(10) + Rec(R + "a", 10, 3) + Rec(R + "b", 10, 3);
        TResultsModel Model;
        FillResults(Model, QStringLiteral("1:old"));
        // One whole record and five bytes of the next can be read, so the error comes while
        // counting, before the model has been touched.
        TFailingDevice Broken(Bytes, SessionRecordSize + 5);
        // Unbuffered, so that QIODevice does not put a read buffer of its own between the reader
        // and the point of failure.
        QVERIFY(Broken.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        TSessionCounts Counts = ReadSessionFile(Broken, Model);
        QCOMPARE(Counts.Error, QStringLiteral("Input/output error"));
        QVERIFY(!Counts.Rebuilt);
        QCOMPARE(Describe(Model, FTree.Root()), QStringLiteral("1:/data/old"));

        // One more than the size. With a limit equal to the size, the read at the end would be
        // answered with an error rather than with the end of the data.
        TFailingDevice Whole(Bytes, Bytes.size() + 1);
        QVERIFY(Whole.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        Counts = ReadSessionFile(Whole, Model);
        QVERIFY(Counts.Error.isEmpty());
        QCOMPARE(Describe(Model, FTree.Root()), QStringLiteral("10:a,b"));

        TResultsModel Many;
        QStringList Names;
        for (int i = 0; i < 1000; ++i)
            Names << QString::number(i);
        FillResults(Many, QStringLiteral("5:") + Names.join(u','));
        TFailingDevice Full(QByteArray(), 600 * SessionRecordSize);
        QVERIFY(Full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const TSessionWriteResult Result = WriteSessionFile(Full, Many);
        QCOMPARE(Result.Error, QStringLiteral("No space left on device"));
        // There is room for 600 records and the first is the group, so 599 files at most can have
        // been taken. How many it is depends on how the writer groups its writes, so only the
        // bound is checked.
        QVERIFY(Result.Files < 600);
        QVERIFY(!Result.Cancelled);
    }

    // Thousands of random and mutated inputs: each loads without a crash, gives a tree of the
    // right shape with matching totals and counts that add up. The item model over the tree
    // is checked throughout.
    void generatedInputs()
    {
        TResultsModel Model;
        TResultsItemModel Items(Model);
        // Attached for the whole run: it follows the signals of the item model while each load
        // clears and refills the tree, and reports broken index or row rules as test failures.
        QAbstractItemModelTester Tester(&Items, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QByteArray R = QFile::encodeName(FTree.Root());
        // The first four can be restored. The others are a folder, a name that does not exist, a
        // relative name, the top folder and an empty path.
        const QList<QByteArray> Paths = {R + "a", R + "b", R + "c", R + "d", R + "dir", R + "none", "a", "/", ""};
        const QByteArray Valid = GroupRec(10) + Rec(R + "a", 10, 3, 1, 2, 1) + Rec(R + "b", 10, 3) + GroupRec(20)
            + Rec(R + "c", 20, 3, 0, 0, 1) + Rec(R + "d", 20, 3);
        // A fixed seed gives the same inputs on each run of the program, so a failure can be
        // repeated. The 6000 runs are split evenly, 2000 for each kind of input.
        QRandomGenerator Random(20240307);
        for (int Run = 0; Run < 6000; ++Run) {
            QByteArray Input;
            switch (Run % 3) {
            case 0: { // noise
                // Up to 839 bytes, so two whole records at most and usually a partial one behind
                // them.
                Input.resize(Random.bounded(3 * SessionRecordSize));
                for (char &Byte : Input)
                    Byte = char(Random.bounded(256));
                break;
            }
            case 1: { // a valid session, mutated
                Input = Valid;
                const int Changes = 1 + Random.bounded(8);
                for (int i = 0; i < Changes; ++i) {
                    const int At = Random.bounded(int(Input.size()));
                    Input[At] = char(Random.bounded(256));
                }
                // One input in four is also cut short. The + 1 lets the full length come up as
                // well as 0.
                if (Random.bounded(4) == 0)
                    Input.truncate(Random.bounded(int(Input.size()) + 1));
                break;
            }
            default: { // records from parts that matter: kinds, lengths, existing paths
                const int Count = Random.bounded(12);
                for (int i = 0; i < Count; ++i) {
                    // The shift spreads the sizes over all magnitudes, and since the value is
                    // signed, negative ones occur too. Two records in three are of kind 3 or 4,
                    // file or group; the rest get any 32-bit number.
                    QByteArray Record = Rec(Paths[Random.bounded(int(Paths.size()))],
                                            qint64(Random.generate64()) >> Random.bounded(64),
                                            Random.bounded(3) ? 3 + Random.bounded(2) : qint32(Random.generate()),
                                            qint32(Random.generate()), qint32(Random.generate()),
                                            quint8(Random.bounded(256)));
                    // A wrong length byte makes the path end too early or reach into the zero fill
                    // behind it.
                    if (Random.bounded(5) == 0)
                        Record[0] = char(Random.bounded(256)); // any length byte
                    Input += Record;
                }
                break;
            }
            }
            ScanStatus.CancelProcess = false;
            const TSessionCounts Counts = Read(Input, Model);
            QVERIFY(Counts.Rebuilt);
            QVERIFY(Counts.Error.isEmpty());
            QCOMPARE(Counts.Restored + Counts.Missing, Counts.Items);
            // Whole records are the upper limit: group records are not items, and a partial record
            // at the end is ignored.
            QVERIFY(Counts.Items <= int(Input.size() / SessionRecordSize));
            QCOMPARE(Items.rowCount(), Model.GroupCount());
            int Files = 0;
            for (const auto &Group : Model.Groups()) {
                QCOMPARE(int(Group->NodeKind), int(nkGroup));
                for (const auto &File : Group->Children) {
                    QCOMPARE(int(File->NodeKind), int(nkFile));
                    // Whatever the bytes say, a restored file can only be one that exists in the
                    // tree, after its path has been normalised.
                    QVERIFY(Paths.contains(QFile::encodeName(File->Data->FullPath())));
                    ++Files;
                }
            }
            QCOMPARE(Files, Counts.Restored);
            QCOMPARE(ScanStatus.FilesFound, Files);
        }
    }

private:
    // Shared by all tests and built along with the test object. Its files must stay as
    // initTestCase() made them, so tests that delete files or add links use a tree of their own.
    TestTree FTree;
};

QTEST_MAIN(SessionFileTest)
#include "tst_sessionfile.moc"
