#include "clSessionFile.h"

#include "plMainThread.h"
#include "plPathBytes.h"
#include "utsCommonFuncs.h"

#include <QByteArrayView>
#include <QFile>
#include <QIODevice>

#include <cerrno>
#include <climits>
#include <cstring>
#include <atomic>
#include <memory>
#include <set>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records are read and written this many at a time.
constexpr int ChunkRecords = 512;

constexpr int OffsetSize = 256;
constexpr int OffsetKind = 264;
constexpr int OffsetAge = 268;
constexpr int OffsetGroupID = 272;
constexpr int OffsetChecked = 276;

const char GroupPath = '\\';

void PutLE(char *Out, uint64_t Value, int Bytes)
{
    for (int i = 0; i < Bytes; ++i)
        Out[i] = char(uint8_t(Value >> (8 * i)));
}

uint64_t GetLE(const char *In, int Bytes)
{
    uint64_t Value = 0;
    for (int i = 0; i < Bytes; ++i)
        Value |= uint64_t(uint8_t(In[i])) << (8 * i);
    return Value;
}

int32_t RecordKind(const char *In) { return int32_t(uint32_t(GetLE(In + OffsetKind, 4))); }

int64_t AddClamped(int64_t A, int64_t B)
{
    int64_t Sum = 0;
    if (__builtin_add_overflow(A, B, &Sum))
        return B > 0 ? INT64_MAX : INT64_MIN;
    return Sum;
}

// Whole records from a device, a chunk at a time; a partial record at the end is dropped.
class TRecordReader
{
public:
    explicit TRecordReader(QIODevice &In) : FIn(In), FBuffer(ChunkRecords * SessionRecordSize, Qt::Uninitialized) {}

    // The next record, or none at the end or after a read error (then Error is set).
    const char *Next()
    {
        while (FEnd - FPos < SessionRecordSize) {
            if (FDone)
                return nullptr;
            const qsizetype Left = FEnd - FPos;
            std::memmove(FBuffer.data(), FBuffer.constData() + FPos, size_t(Left));
            FPos = 0;
            FEnd = Left;
            const qint64 Got = FIn.read(FBuffer.data() + FEnd, FBuffer.size() - FEnd);
            if (Got < 0) {
                Error = FIn.errorString();
                FDone = true;
            } else if (Got == 0) {
                FDone = true;
            }
            FEnd += qMax<qint64>(Got, 0);
        }
        const char *Record = FBuffer.constData() + FPos;
        FPos += SessionRecordSize;
        return Record;
    }

    QString Error;

private:
    QIODevice &FIn;
    QByteArray FBuffer;
    qsizetype FPos = 0;
    qsizetype FEnd = 0;
    bool FDone = false;
};

// Records gathered in a chunk and handed to the device in one write.
class TRecordWriter
{
public:
    explicit TRecordWriter(QIODevice &Out) : FOut(Out) { FBuffer.reserve(ChunkRecords * SessionRecordSize); }

    bool Add(const TSessionRecord &Record, bool FileRecord)
    {
        const qsizetype At = FBuffer.size();
        FBuffer.resize(At + SessionRecordSize);
        EncodeSessionRecord(Record, FBuffer.data() + At);
        FPendingFiles += FileRecord;
        return FBuffer.size() < ChunkRecords * SessionRecordSize || Flush();
    }

    bool Flush()
    {
        if (FBuffer.isEmpty() || !Error.isEmpty())
            return Error.isEmpty();
        Error = WriteFully(FOut, FBuffer.constData(), FBuffer.size());
        if (!Error.isEmpty())
            return false;
        FBuffer.clear();
        Files += FPendingFiles;
        FPendingFiles = 0;
        return true;
    }

    int Files = 0; // file records the device has taken
    QString Error;

private:
    QIODevice &FOut;
    QByteArray FBuffer;
    int FPendingFiles = 0;
};

TSessionRecord FileRecord(const TResultNode &File)
{
    const TFileData &Data = *File.Data;
    TSessionRecord Record;
    Record.Path = SessionPathBytes(AddPathDelimiter(Data.Dir) + Data.Name);
    Record.Size = Data.Size;
    Record.Kind = Data.kind;
    Record.Age = Data.Age;
    Record.GroupID = Data.gID;
    Record.Checked = File.Checked ? 1 : 0;
    return Record;
}

// The folder path Dir (absolute, ending in "/") with "." components dropped, each ".." taking
// away the component before it (never climbing above "/") and repeated "/" collapsed. Text
// only: the loader must stay fast and may not ask a file system that stopped answering.
QByteArray NormalFolderPath(QByteArrayView Dir)
{
    // Most folders are spelled plainly already.
    if (!Dir.contains(QByteArrayView("//")) && !Dir.contains(QByteArrayView("/./"))
        && !Dir.contains(QByteArrayView("/../")))
        return Dir.toByteArray();
    QByteArray Out(1, '/');
    Out.reserve(Dir.size());
    for (qsizetype Start = 0; Start < Dir.size();) {
        qsizetype End = Dir.indexOf('/', Start);
        if (End < 0)
            End = Dir.size();
        const QByteArrayView Part = Dir.sliced(Start, End - Start);
        Start = End + 1;
        if (Part.isEmpty() || Part == QByteArrayView("."))
            continue;
        if (Part == QByteArrayView("..")) {
            // Back to the delimiter before the last component; "/" has none to give up.
            if (Out.size() > 1)
                Out.truncate(Out.lastIndexOf('/', Out.size() - 2) + 1);
            continue;
        }
        Out.append(Part).append('/');
    }
    return Out;
}

// Tells whether a file record names an existing regular file by an absolute path, and
// splits that path; the folder part is normalised (see NormalFolderPath) before the file is
// looked at, so that the entry's identity is that of the path it shows. A relative path
// would depend on the current folder. A name in any bytes is held as the program's string
// for those bytes. Sessions list many files of one folder in a row: the folder stays open
// for them, and its text is shared.
class TFileProbe
{
public:
    TFileProbe() = default;
    ~TFileProbe() { CloseDir(); }
    TFileProbe(const TFileProbe &) = delete;
    TFileProbe &operator=(const TFileProbe &) = delete;

    bool Probe(const char *Record, QString &Dir, QString &Name, struct stat &Info)
    {
        const int Length = uint8_t(Record[0]);
        const char *Bytes = Record + 1;
        if (Length < 2 || Bytes[0] != '/' || Bytes[Length - 1] == '/' || std::memchr(Bytes, 0, size_t(Length)))
            return false;
        const int Slash = int(static_cast<const char *>(memrchr(Bytes, '/', size_t(Length))) - Bytes);
        const QByteArrayView DirBytes(Bytes, Slash + 1);
        if (DirBytes != QByteArrayView(FDirBytes)) {
            CloseDir();
            FDirBytes = DirBytes.toByteArray();
            const QByteArray Normal = NormalFolderPath(DirBytes);
            FDirText = PathFromBytes(Normal);
            FDirFd = ::open(Normal.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        if (FDirFd < 0)
            return false;
        char File[SessionPathMax + 1];
        const int NameLength = Length - Slash - 1;
        std::memcpy(File, Bytes + Slash + 1, size_t(NameLength));
        File[NameLength] = 0;
        if (::fstatat(FDirFd, File, &Info, 0) != 0 || !S_ISREG(Info.st_mode))
            return false;
        Dir = FDirText;
        Name = PathFromBytes(QByteArrayView(File, NameLength));
        return true;
    }

private:
    void CloseDir()
    {
        if (FDirFd >= 0)
            ::close(FDirFd);
        FDirFd = -1;
    }

    QByteArray FDirBytes; // the folder as the record spells it
    QString FDirText;     // the same, normalised
    int FDirFd = -1;
};

// What the file of each record of a batch is now; group records get an empty entry.
struct TProbed
{
    bool Ok = false;
    QString Dir, Name;
    struct stat Info {};
};
struct TProbeBatch
{
    QByteArray Records;
    std::vector<TProbed> Found;
    std::atomic<size_t> Looking{0}; // the record being looked at
};

} // namespace

void EncodeSessionRecord(const TSessionRecord &Record, char *Out)
{
    std::memset(Out, 0, SessionRecordSize);
    const int Length = int(qMin<qsizetype>(Record.Path.size(), SessionPathMax));
    Out[0] = char(uint8_t(Length));
    std::memcpy(Out + 1, Record.Path.constData(), size_t(Length));
    PutLE(Out + OffsetSize, uint64_t(Record.Size), 8);
    PutLE(Out + OffsetKind, uint32_t(Record.Kind), 4);
    PutLE(Out + OffsetAge, uint32_t(Record.Age), 4);
    PutLE(Out + OffsetGroupID, uint32_t(Record.GroupID), 4);
    Out[OffsetChecked] = char(Record.Checked);
}

TSessionRecord DecodeSessionRecord(const char *In)
{
    TSessionRecord Record;
    Record.Path = QByteArray(In + 1, uint8_t(In[0]));
    Record.Size = int64_t(GetLE(In + OffsetSize, 8));
    Record.Kind = RecordKind(In);
    Record.Age = int32_t(uint32_t(GetLE(In + OffsetAge, 4)));
    Record.GroupID = int32_t(uint32_t(GetLE(In + OffsetGroupID, 4)));
    Record.Checked = uint8_t(In[OffsetChecked]);
    return Record;
}

QString WriteFully(QIODevice &Out, const char *Data, qint64 Length)
{
    for (qint64 Done = 0; Done < Length;) {
        const qint64 Wrote = Out.write(Data + Done, Length - Done);
        if (Wrote <= 0)
            return Out.errorString();
        Done += Wrote;
    }
    return QString();
}

QByteArray SessionPathBytes(const QString &Path)
{
    QByteArray Bytes = PathToBytes(Path);
    if (Bytes.size() <= SessionPathMax)
        return Bytes;
    // Back up over continuation bytes (10xxxxxx) to the start of the character that does
    // not fit whole.
    qsizetype Cut = SessionPathMax;
    while (Cut > 0 && (uint8_t(Bytes[Cut]) & 0xC0) == 0x80)
        --Cut;
    Bytes.truncate(Cut);
    return Bytes;
}

TSessionWriteResult WriteSessionFile(QIODevice &Out, const TResultsModel &Model, const TSessionWriteHooks &Hooks)
{
    TSessionWriteResult Result;
    TRecordWriter Writer(Out);
    int Files = 0;
    auto Emit = [&](const TSessionRecord &Record, bool IsFile) -> bool {
        if (!Writer.Add(Record, IsFile))
            return false;
        Files += IsFile;
        if (Hooks.AfterRecord)
            Hooks.AfterRecord(Files, IsFile);
        return true;
    };
    TSessionRecord Group;
    Group.Path = QByteArray(1, GroupPath);
    Group.Kind = fkGroupHeader;
    for (const auto &Node : Model.Groups()) {
        if (ScanStatus.CancelProcess) {
            Result.Cancelled = true;
            break;
        }
        Group.Size = Node->Size();
        if (!Emit(Group, false))
            break;
        for (const auto &File : Node->Children) {
            if (ScanStatus.CancelProcess) {
                Result.Cancelled = true;
                break;
            }
            if (!File->Data)
                continue;
            if (PathToBytes(AddPathDelimiter(File->Data->Dir) + File->Data->Name).size() > SessionPathMax) {
                ++Result.TooLong;
                continue;
            }
            if (!Emit(FileRecord(*File), true))
                break;
        }
        if (Result.Cancelled || !Writer.Error.isEmpty())
            break;
    }
    Writer.Flush();
    Result.Files = Writer.Files;
    Result.Error = Writer.Error;
    return Result;
}

TSessionCounts ReadSessionFile(QIODevice &In, TResultsModel &Model, const TSessionReadHooks &Hooks)
{
    TSessionCounts Counts;
    {
        TRecordReader Reader(In);
        while (!ScanStatus.CancelProcess) {
            const char *Record = Reader.Next();
            if (!Record)
                break;
            Counts.Items += RecordKind(Record) != fkGroupHeader;
            if (Hooks.AfterRecord)
                Hooks.AfterRecord();
        }
        Counts.Error = Reader.Error;
    }
    Counts.Cancelled = ScanStatus.CancelProcess;
    if (!Counts.Error.isEmpty() || Counts.Cancelled)
        return Counts;
    if (!In.seek(0)) {
        Counts.Error = In.errorString();
        return Counts;
    }
    if (Hooks.Counted)
        Hooks.Counted(Counts.Items);

    TResultsUpdate Update(Model);
    Model.Clear();
    ScanStatus.Groups = 0;
    {
        std::lock_guard<std::mutex> Lock(ScanStatusLock);
        ScanStatus.FilesFound = 0;
        ScanStatus.DuplicateSize = 0;
    }
    Counts.Rebuilt = true;
    TRecordReader Reader(In);
    const auto Probe = std::make_shared<TFileProbe>();
    TResultNode *Group = nullptr;
    // The files of the current group: one file is never two copies of itself.
    std::set<std::pair<uint64_t, uint64_t>> InGroup;
    auto NewGroup = [&Model, &InGroup](int64_t Size) -> TResultNode * {
        TResultNode *Node = Model.AddGroup(Size);
        Model.SetExpanded(Node, true);
        InGroup.clear();
        return Node;
    };
    for (bool More = true; More;) {
        // A batch of records, whose files are looked at together (on a worker, where the
        // hooks say so).
        auto Batch = std::make_shared<TProbeBatch>();
        while (Batch->Records.size() < ChunkRecords * SessionRecordSize) {
            const char *Record = Reader.Next();
            if (!Record) {
                More = false;
                break;
            }
            Batch->Records.append(Record, SessionRecordSize);
        }
        const auto Work = [Batch, Probe](const std::function<bool()> &Between) {
            for (qsizetype At = 0; At < Batch->Records.size() && Between(); At += SessionRecordSize) {
                TProbed Found;
                const char *Record = Batch->Records.constData() + At;
                if (RecordKind(Record) != fkGroupHeader) {
                    Batch->Looking = size_t(At / SessionRecordSize);
                    Found.Ok = Probe->Probe(Record, Found.Dir, Found.Name, Found.Info);
                }
                Batch->Found.push_back(std::move(Found));
            }
        };
        const bool Answered = Hooks.RunProbe ? Hooks.RunProbe(Work) : (Work([] { return !ScanStatus.CancelProcess; }), true);
        // A batch that did not answer is still being looked at: only its record in work is read.
        if (!Answered) {
            const char *Record = Batch->Records.constData() + Batch->Looking * SessionRecordSize;
            Counts.Unanswered = PathFromBytes(QByteArrayView(Record + 1, uint8_t(Record[0])));
            break;
        }
        const size_t Looked = Batch->Found.size();
        for (size_t I = 0; I < size_t(Batch->Records.size() / SessionRecordSize); ++I) {
            if (ScanStatus.CancelProcess) {
                Counts.Cancelled = true;
                break;
            }
            const char *Record = Batch->Records.constData() + I * SessionRecordSize;
            if (I >= Looked) // stopped part way
                break;
            const TSessionRecord Fields = DecodeSessionRecord(Record);
            const TProbed &Found = Batch->Found[I];
            const struct stat &Info = Found.Info;
            if (Fields.Kind == fkGroupHeader) {
                Group = NewGroup(Fields.Size);
            } else if (!Found.Ok) {
                ++Counts.Missing;
            } else if (Info.st_size != Fields.Size) {
                ++Counts.Missing;
                ++Counts.Changed;
            } else if (Group && InGroup.count({uint64_t(Info.st_dev), uint64_t(Info.st_ino)})) {
                ++Counts.Missing;
                ++Counts.Repeated;
            } else {
                // Files listed before any group record share a group of their own.
                if (!Group)
                    Group = NewGroup(Fields.Size);
                auto Data = std::make_unique<TFileData>();
                Data->Dir = Found.Dir;
                Data->Name = Found.Name;
                // Only duplicates live in the results, whatever kind the record claims.
                Data->kind = fkDuplicate;
                Data->Size = Fields.Size;
                Data->Age = Fields.Age;
                Data->gID = Fields.GroupID;
                Data->Device = uint64_t(Info.st_dev);
                Data->Inode = uint64_t(Info.st_ino);
                Data->Links = uint32_t(Info.st_nlink);
                Data->MTimeNs = int64_t(Info.st_mtim.tv_sec) * 1000000000 + Info.st_mtim.tv_nsec;
                InGroup.insert({Data->Device, Data->Inode});
                Model.AddFile(Group, std::move(Data), Fields.Checked != 0, false);
                {
                    std::lock_guard<std::mutex> Lock(ScanStatusLock);
                    ++ScanStatus.FilesFound;
                    ScanStatus.DuplicateSize = AddClamped(ScanStatus.DuplicateSize, Fields.Size);
                }
                ++Counts.Restored;
                if (Hooks.AfterRestore)
                    Hooks.AfterRestore(Counts.Restored, Counts.Items);
            }
            if (Hooks.AfterRecord)
                Hooks.AfterRecord();
        }
        if (Counts.Cancelled || !Counts.Unanswered.isEmpty())
            break;
    }
    if (!Counts.Cancelled && Counts.Unanswered.isEmpty())
        Counts.Error = Reader.Error;
    // A stop while a batch was looked at is a stop all the same.
    Counts.Cancelled = Counts.Cancelled || ScanStatus.CancelProcess;
    return Counts;
}

int OpenSessionFd(const QByteArray &Path, QString &Error)
{
    NoteFileCall("OpenSessionFd");
    const int Fd = ::open(Path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0) {
        Error = qt_error_string(errno);
        return -1;
    }
    struct stat Info {};
    if (::fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode)) {
        Error = S_ISDIR(Info.st_mode) ? qt_error_string(EISDIR) : QStringLiteral("Not a regular file");
        ::close(Fd);
        return -1;
    }
    ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
    return Fd;
}

bool OpenSessionFile(const QString &Path, QFile &File, QString &Error)
{
    const int Fd = OpenSessionFd(PathToBytes(Path), Error);
    if (Fd < 0)
        return false;
    if (!File.open(Fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        Error = File.errorString();
        ::close(Fd);
        return false;
    }
    return true;
}
