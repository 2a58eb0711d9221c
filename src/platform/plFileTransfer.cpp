#include "plFileTransfer.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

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

// The copy; SourceStat receives what the source was when it was opened.
TFileTransferStatus Copy(const QByteArray &Source, const QByteArray &Target, struct stat &SourceStat)
{
    TFd From(::open(Source.constData(), O_RDONLY | O_CLOEXEC));
    if (From.Get() < 0 || ::fstat(From.Get(), &SourceStat) != 0 || !S_ISREG(SourceStat.st_mode))
        return TFileTransferStatus::Failed;
    TFd To(::open(Target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (To.Get() < 0)
        return errno == EEXIST ? TFileTransferStatus::TargetExists : TFileTransferStatus::Failed;
    // From here on the target is ours: every failure removes it.
    int64_t Copied = 0;
    struct stat TargetStat {};
    const struct timespec Times[2] = {SourceStat.st_atim, SourceStat.st_mtim};
    const bool Ok = CopyContent(From.Get(), To.Get(), Copied) && ::fsync(To.Get()) == 0
        && ::fstat(To.Get(), &TargetStat) == 0 && Copied == SourceStat.st_size
        && TargetStat.st_size == SourceStat.st_size
        && ::fchmod(To.Get(), SourceStat.st_mode & 0777) == 0
        && ::futimens(To.Get(), Times) == 0;
    if (To.Close() && Ok)
        return TFileTransferStatus::Done;
    ::unlink(Target.constData());
    return TFileTransferStatus::Failed;
}

bool SameFile(const struct stat &A, const struct stat &B)
{
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino && A.st_size == B.st_size
        && A.st_mtim.tv_sec == B.st_mtim.tv_sec && A.st_mtim.tv_nsec == B.st_mtim.tv_nsec;
}

// Errors of link() that mean this file system cannot do it, not that the move must fail.
bool LinkUnsupported(int Error)
{
    return Error == EXDEV || Error == EPERM || Error == EOPNOTSUPP || Error == EMLINK
        || Error == ENOSYS;
}

} // namespace

TFileTransferStatus CopyFileExclusive(const QString &Source, const QString &Target)
{
    struct stat SourceStat {};
    return Copy(QFile::encodeName(Source), QFile::encodeName(Target), SourceStat);
}

TFileTransferStatus MoveByCopy(const QString &Source, const QString &Target)
{
    const QByteArray From = QFile::encodeName(Source), To = QFile::encodeName(Target);
    struct stat Copied {};
    const TFileTransferStatus Status = Copy(From, To, Copied);
    if (Status != TFileTransferStatus::Done)
        return Status;
    struct stat Now {};
    if (::stat(From.constData(), &Now) == 0 && SameFile(Copied, Now) && ::unlink(From.constData()) == 0)
        return TFileTransferStatus::Done;
    // The source changed while it was copied, or cannot be removed: it stays, the copy goes.
    ::unlink(To.constData());
    return TFileTransferStatus::Failed;
}

TFileTransferStatus MoveFileSafely(const QString &Source, const QString &Target)
{
    const QByteArray From = QFile::encodeName(Source), To = QFile::encodeName(Target);
    struct stat Info {};
    if (::lstat(From.constData(), &Info) != 0 || S_ISDIR(Info.st_mode))
        return TFileTransferStatus::Failed;
#ifdef SYS_renameat2
    if (::syscall(SYS_renameat2, AT_FDCWD, From.constData(), AT_FDCWD, To.constData(), RENAME_NOREPLACE) == 0)
        return TFileTransferStatus::Done;
    if (errno == EEXIST)
        return TFileTransferStatus::TargetExists;
    if (errno == EXDEV)
        return MoveByCopy(Source, Target);
    if (errno != ENOSYS && errno != EINVAL)
        return TFileTransferStatus::Failed;
#endif
    // No renameat2 here, or not on this file system: a second name, then the first goes.
    if (::link(From.constData(), To.constData()) != 0) {
        if (errno == EEXIST)
            return TFileTransferStatus::TargetExists;
        return LinkUnsupported(errno) ? MoveByCopy(Source, Target) : TFileTransferStatus::Failed;
    }
    if (::unlink(From.constData()) == 0)
        return TFileTransferStatus::Done;
    ::unlink(To.constData());
    return TFileTransferStatus::Failed;
}
