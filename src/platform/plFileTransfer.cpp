/*
 * Copies and moves single files so that a target name appears only with its complete content. A
 * move first tries RenameNoReplace and turns to MoveByCopy when the error says the file system
 * cannot do it. Copy does the work for both copying entry points: it fills a journalled temporary
 * file, then renames it to the target. TAsideCheck, when given, has the last word on a move after
 * the file has left its old name.
 */
#include "plFileTransfer.h"

#include "plMainThread.h"
#include "plFileIdentity.h"
#include "plPathBytes.h"
#include "plReservedNames.h"
#include "plTempJournal.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

// Owns one descriptor and closes it once on every way out; copying is disabled because two owners
// would close the same number.
class TFd
{
public:
    explicit TFd(int Fd) : FFd(Fd) {}
    ~TFd() { Close(); }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    int Get() const { return FFd; }
    bool Close()
    {
        // A delayed write error may show only at close, so the result matters for a written file.
        // A second call finds -1 and returns true.
        const bool Ok = FFd < 0 || ::close(FFd) == 0;
        FFd = -1;
        return Ok;
    }

private:
    int FFd;
};

bool WriteAll(int Fd, const char *Data, ssize_t Length)
{
    while (Length > 0) {
        const ssize_t Written = ::write(Fd, Data, size_t(Length));
        if (Written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take fewer bytes than asked: of 100 bytes with 60 written, the next round
        // sends the last 40.
        Data += Written;
        Length -= Written;
    }
    return true;
}

bool CopyContent(int From, int To, int64_t &Copied)
{
    static constexpr size_t BlockSize = 256 * 1024;
    QByteArray Buffer(qsizetype(BlockSize), Qt::Uninitialized);
    Copied = 0;
    for (;;) {
        const ssize_t Got = ::read(From, Buffer.data(), BlockSize);
        if (Got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (Got == 0)
            return true;
        if (!WriteAll(To, Buffer.constData(), Got))
            return false;
        Copied += Got;
    }
}

QByteArray FolderOf(const QByteArray &Path)
{
    const qsizetype Slash = Path.lastIndexOf('/');
    // "/a/b" gives "/a", "/b" gives "/", and "b" gives ".".
    return Slash < 0 ? QByteArray(".") : Slash == 0 ? QByteArray("/") : Path.left(Slash);
}


int Fail(int *Error, int Code)
{
    if (Error)
        *Error = Code;
    return Code;
}

// The copy; SourceStat receives what the source was when it was opened.
TFileTransferStatus Copy(const QByteArray &Source, const QByteArray &Target, struct stat &SourceStat, int *Error)
{
    TFd From(::open(Source.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (From.Get() < 0 || ::fstat(From.Get(), &SourceStat) != 0) {
        Fail(Error, errno);
        return TFileTransferStatus::Failed;
    }
    if (!S_ISREG(SourceStat.st_mode)) {
        Fail(Error, EINVAL);
        return TFileTransferStatus::Failed;
    }
    struct stat Taken {};
    // An early exit that saves a useless copy; a name taken later is still caught by
    // RenameNoReplace. lstat makes a dangling link count as taken.
    if (::lstat(Target.constData(), &Taken) == 0)
        return TFileTransferStatus::TargetExists;
    // A hidden name beside Target that no listing of ours shows, journalled before it exists
    // so that a kill cannot leave it behind for good.
    const QByteArray Folder = FolderOf(Target);
    QByteArray Temporary;
    uint64_t Key = 0;
    int Fd = -1;
    // Only a name collision (EEXIST) leads to another try with a new name; other errors end the
    // loop at once.
    for (int Try = 0; Try < 16 && Fd < 0; ++Try) {
        const QByteArray Name = OwnTemporaryName("part");
        Key = TempJournal::Add(TTempKind::Remove, Folder, Name);
        if (Key == 0) {
            errno = EIO;
            break;
        }
        Temporary = Folder + '/' + Name;
        // O_EXCL refuses a name already in use, and mode 0600 keeps others from reading the
        // content until the source's permissions are set.
        Fd = ::open(Temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (Fd < 0) {
            // Saved because the journal call may change errno, which is reported after the loop.
            const int Code = errno;
            TempJournal::Done(Key, Code != EEXIST);
            errno = Code;
            if (Code != EEXIST)
                break;
        }
    }
    TFd To(Fd);
    if (To.Get() < 0) {
        Fail(Error, errno);
        return TFileTransferStatus::Failed;
    }
    // From here on the temporary file is ours: every failure removes it.
    int64_t Copied = 0;
    struct stat TargetStat {};
    const struct timespec Times[2] = {SourceStat.st_atim, SourceStat.st_mtim};
    // The times are set after the last write, which would otherwise update the modification time.
    // The chain stops at its first failure, so errno below belongs to that step.
    bool Ok = CopyContent(From.Get(), To.Get(), Copied) && ::fsync(To.Get()) == 0
        && ::fstat(To.Get(), &TargetStat) == 0 && ::fchmod(To.Get(), SourceStat.st_mode & 0777) == 0
        && ::futimens(To.Get(), Times) == 0;
    int Code = Ok ? 0 : errno;
    // If the source was 100 bytes at the open and 120 were read, the copy matches no single known
    // state and is dropped.
    if (Ok && (Copied != SourceStat.st_size || TargetStat.st_size != SourceStat.st_size)) {
        Ok = false;
        Code = EIO; // the source changed its length while it was copied
    }
    // Close runs even after a failure, but its error is taken only if nothing failed earlier.
    if (!To.Close() && Ok) {
        Ok = false;
        Code = errno;
    }
    if (Ok) {
        Code = RenameNoReplace(Temporary.constData(), Target.constData());
        if (Code == 0) {
            TempJournal::Done(Key);
            SyncFolder(Folder.constData());
            return TFileTransferStatus::Done;
        }
    }
    ::unlink(Temporary.constData());
    TempJournal::Done(Key);
    if (Code == EEXIST)
        return TFileTransferStatus::TargetExists;
    Fail(Error, Code);
    return TFileTransferStatus::Failed;
}

bool SameFile(const struct stat &A, const struct stat &B)
{
    // The change time is left out, since renaming a file may update it.
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino && A.st_size == B.st_size
        && A.st_mtim.tv_sec == B.st_mtim.tv_sec && A.st_mtim.tv_nsec == B.st_mtim.tv_nsec;
}

// Errors of link() that mean this file system cannot do it, not that the move must fail.
bool LinkUnsupported(int Error)
{
    // The code may come from the rename as well: EXDEV is what a rename between two file systems
    // gives.
    return Error == EXDEV || Error == EPERM || Error == EOPNOTSUPP || Error == EMLINK || Error == ENOSYS;
}

} // namespace

int RenameNoReplace(const char *From, const char *To)
{
    NoteFileCall("RenameNoReplace");
#ifdef SYS_renameat2
    if (::syscall(SYS_renameat2, AT_FDCWD, From, AT_FDCWD, To, RENAME_NOREPLACE) == 0)
        return 0;
    // ENOSYS means the kernel lacks the call, EINVAL that the file system lacks the flag; other
    // errors, EEXIST among them, are final.
    if (errno != ENOSYS && errno != EINVAL)
        return errno;
#endif
    // link fails with EEXIST when To is taken, so this way replaces nothing either. Until the
    // unlink below, the file has both names.
    if (::link(From, To) != 0)
        return errno;
    if (::unlink(From) == 0)
        return 0;
    // Kept before the second name is taken away again, since that unlink may overwrite errno.
    const int Code = errno;
    ::unlink(To);
    return Code;
}

TFileTransferStatus CopyFileExclusive(const QString &Source, const QString &Target, int *Error)
{
    NoteFileCall("CopyFileExclusive");
    struct stat SourceStat {};
    return Copy(PathToBytes(Source), PathToBytes(Target), SourceStat, Error);
}

TFileTransferStatus MoveByCopy(const QString &Source, const QString &Target, int *Error, const TAsideCheck &Check)
{
    NoteFileCall("MoveByCopy");
    const QByteArray From = PathToBytes(Source), To = PathToBytes(Target);
    struct stat Copied {};
    const TFileTransferStatus Status = Copy(From, To, Copied, Error);
    if (Status != TFileTransferStatus::Done)
        return Status;
    // The copy is complete and on disk under its name; only now may the source go, taken aside
    // first and removed only while it is still the file that was copied.
    bool Unchanged = true;
    // Unchanged records which test said no, because both a changed source and a refusing Check
    // come back as the same Refused status.
    const TAsideResult Removed = RemoveAfterCheck(Source, [&](const QByteArray &Now) {
        struct stat Info {};
        Unchanged = ::stat(Now.constData(), &Info) == 0 && SameFile(Copied, Info);
        return Unchanged && (!Check || Check(Now));
    });
    if (Removed.Status == TAsideStatus::Done)
        return TFileTransferStatus::Done;
    // The source changed, was refused or cannot be removed: it stays, the copy goes.
    ::unlink(To.constData());
    if (Removed.Status == TAsideStatus::Refused && Unchanged)
        return TFileTransferStatus::Refused;
    // A source that changed since it was copied is reported as EBUSY.
    Fail(Error, Removed.Status == TAsideStatus::Refused ? EBUSY : Removed.Error);
    return TFileTransferStatus::Failed;
}

TFileTransferStatus MoveFileSafely(const QString &Source, const QString &Target, int *Error, const TAsideCheck &Check)
{
    NoteFileCall("MoveFileSafely");
    const QByteArray From = PathToBytes(Source), To = PathToBytes(Target);
    struct stat Info {};
    if (::lstat(From.constData(), &Info) != 0) {
        Fail(Error, errno);
        return TFileTransferStatus::Failed;
    }
    // A rename would move a whole folder as readily as a file, so folders are turned away first. A
    // symbolic link passes, as lstat looks at the link itself.
    if (S_ISDIR(Info.st_mode)) {
        Fail(Error, EISDIR);
        return TFileTransferStatus::Failed;
    }
    const int Code = RenameNoReplace(From.constData(), To.constData());
    if (Code == 0) {
        // Check runs on the file at its new name, where changes made through the old path no
        // longer reach it.
        if (!Check || Check(To))
            return TFileTransferStatus::Done;
        if (PutBack(To, From).isEmpty()) {
            Fail(Error, errno);
            return TFileTransferStatus::Failed; // it stays at the target rather than anywhere else
        }
        return TFileTransferStatus::Refused;
    }
    if (Code == EEXIST)
        return TFileTransferStatus::TargetExists;
    if (LinkUnsupported(Code))
        return MoveByCopy(Source, Target, Error, Check);
    Fail(Error, Code);
    return TFileTransferStatus::Failed;
}
