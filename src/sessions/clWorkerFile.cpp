#include "clWorkerFile.h"

#include "clFileWorker.h"
#include "clSessionFile.h"
#include "plFileIdentity.h"
#include "plPathBytes.h"
#include "plReservedNames.h"
#include "plTempJournal.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray FolderOf(const QByteArray &Path)
{
    const qsizetype Slash = Path.lastIndexOf('/');
    return Slash < 0 ? QByteArray(".") : Slash == 0 ? QByteArray("/") : Path.left(Slash);
}

struct TTransfer
{
    QByteArray Data;
    qint64 Count = 0;
    int Error = 0;
};

} // namespace

// Shared by the device and its jobs: a job left behind owns it until its call returns, and
// whoever lets it go last (always on a worker) closes the file and removes a temporary file
// that never took its target's name.
struct TWorkerFile::TState
{
    QByteArray Target;
    QByteArray Folder, Temporary; // writing
    uint64_t Key = 0;
    int Fd = -1;
    bool Finished = false; // the temporary file took its name or was removed

    ~TState()
    {
        if (Fd >= 0)
            ::close(Fd);
        Remove();
    }

    void Remove()
    {
        if (Temporary.isEmpty() || Finished)
            return;
        Finished = true;
        ::unlink(QByteArray(Folder + '/' + Temporary).constData());
        TempJournal::Done(Key);
    }

    QString OpenForReading()
    {
        QString Error;
        Fd = OpenSessionFd(Target, Error);
        return Error;
    }

    int Create()
    {
        // A link is followed, so that the file it names gets the new content.
        struct stat Info {};
        if (::lstat(Target.constData(), &Info) == 0 && S_ISLNK(Info.st_mode)) {
            char Real[PATH_MAX];
            if (::realpath(Target.constData(), Real))
                Target = QByteArray(Real);
        }
        const bool Replacing = ::stat(Target.constData(), &Info) == 0;
        if (Replacing && S_ISDIR(Info.st_mode))
            return EISDIR;
        Folder = FolderOf(Target);
        int Code = EEXIST;
        for (int Try = 0; Try < 16 && Code == EEXIST; ++Try) {
            const QByteArray Name = OwnTemporaryName("part");
            // Without a record (its folder cannot be written) the save goes on: a hidden
            // leftover of ours is never taken for a session, nor listed by a search.
            Key = TempJournal::Add(TTempKind::Remove, Folder, Name);
            Fd = ::open(QByteArray(Folder + '/' + Name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            Code = Fd < 0 ? errno : 0;
            if (Code == 0)
                Temporary = Name;
            else
                TempJournal::Done(Key, Code != EEXIST);
        }
        // The new file keeps the permissions of the one it replaces.
        if (Code == 0 && Replacing)
            ::fchmod(Fd, Info.st_mode & 07777);
        return Code;
    }

    int Commit(const std::function<bool()> &Between)
    {
        if (::fsync(Fd) != 0)
            return errno;
        const int Closed = ::close(Fd);
        Fd = -1;
        if (Closed != 0)
            return errno;
        // Stopped or left behind meanwhile: the old file stays.
        if (!Between())
            return ECANCELED;
        if (::rename(QByteArray(Folder + '/' + Temporary).constData(), Target.constData()) != 0)
            return errno;
        Finished = true;
        TempJournal::Done(Key);
        SyncFolder(Folder.constData());
        return 0;
    }
};

TWorkerFile::TWorkerFile(const QString &Path) : FPath(Path) {}

TWorkerFile::~TWorkerFile() { close(); }

QString TWorkerFile::NoAnswerText() { return QStringLiteral("the disk did not answer"); }

void TWorkerFile::Failed(int Code) { setErrorString(qt_error_string(Code)); }

void TWorkerFile::NotAnswered()
{
    FNoAnswer = true;
    setErrorString(NoAnswerText());
}

bool TWorkerFile::open(OpenMode Mode)
{
    if (isOpen() || FNoAnswer)
        return false;
    auto State = std::make_shared<TState>();
    State->Target = PathToBytes(FPath);
    const bool Write = Mode & WriteOnly;
    const std::optional<QString> Error = RunAnswered([State, Write](const std::function<bool()> &) {
        if (!Write)
            return State->OpenForReading();
        const int Code = State->Create();
        return Code == 0 ? QString() : qt_error_string(Code);
    });
    if (!Error) {
        NotAnswered();
        FileWorker::Post([Done = std::move(State)] {});
        return false;
    }
    if (!Error->isEmpty()) {
        setErrorString(*Error);
        FileWorker::Post([Done = std::move(State)] {});
        return false;
    }
    FState = std::move(State);
    FOffset = 0;
    return QIODevice::open((Mode & ReadWrite) | Unbuffered);
}

void TWorkerFile::close()
{
    if (FState)
        // The last reference goes on the worker: closing a file may wait for its disk.
        FileWorker::Post([Done = std::move(FState)] {});
    FState.reset();
    if (isOpen())
        QIODevice::close();
}

bool TWorkerFile::seek(qint64 Position)
{
    if (!FState || Position < 0)
        return false;
    FOffset = Position;
    return QIODevice::seek(Position);
}

qint64 TWorkerFile::readData(char *Data, qint64 MaxSize)
{
    if (!FState)
        return -1;
    const std::optional<TTransfer> Got = RunAnswered([State = FState, Offset = FOffset, MaxSize](const std::function<bool()> &) {
        TTransfer Out;
        Out.Data.resize(MaxSize);
        ssize_t Read;
        while ((Read = ::pread(State->Fd, Out.Data.data(), size_t(MaxSize), off_t(Offset))) < 0 && errno == EINTR) {
        }
        Out.Count = Read;
        Out.Error = Read < 0 ? errno : 0;
        return Out;
    });
    if (!Got) {
        NotAnswered();
        return -1;
    }
    if (Got->Count < 0) {
        Failed(Got->Error);
        return -1;
    }
    std::memcpy(Data, Got->Data.constData(), size_t(Got->Count));
    FOffset += Got->Count;
    return Got->Count;
}

qint64 TWorkerFile::writeData(const char *Data, qint64 Size)
{
    if (!FState)
        return -1;
    const std::optional<TTransfer> Put = RunAnswered(
        [State = FState, Offset = FOffset, Bytes = QByteArray(Data, Size)](const std::function<bool()> &Between) {
            TTransfer Out;
            while (Out.Count < Bytes.size()) {
                const ssize_t Wrote = ::pwrite(State->Fd, Bytes.constData() + Out.Count, size_t(Bytes.size() - Out.Count),
                                               off_t(Offset + Out.Count));
                if (Wrote < 0 && errno == EINTR)
                    continue;
                if (Wrote <= 0) {
                    Out.Error = Wrote < 0 ? errno : EIO;
                    break;
                }
                Out.Count += Wrote;
                // A stop is heeded between the pieces of a write cut short.
                if (!Between())
                    break;
            }
            return Out;
        });
    if (!Put) {
        NotAnswered();
        return -1;
    }
    FOffset += Put->Count;
    if (Put->Count == 0 && Put->Error != 0) {
        Failed(Put->Error);
        return -1;
    }
    return Put->Count;
}

bool TWorkerFile::Commit()
{
    if (!FState || FNoAnswer)
        return false;
    const std::optional<int> Code
        = RunAnswered([State = FState](const std::function<bool()> &Between) { return State->Commit(Between); });
    if (!Code)
        NotAnswered();
    else if (*Code != 0)
        Failed(*Code);
    close();
    return Code && *Code == 0;
}

void TWorkerFile::Discard()
{
    if (FState && !FNoAnswer && !RunAnswered([State = FState](const std::function<bool()> &) {
                                     State->Remove();
                                     return true;
                                 }, FileWorker::QuickLimitMs()))
        NotAnswered();
    close();
}
