#include "plReplaceFile.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace {

class TFd
{
public:
    explicit TFd(int Fd = -1) : FFd(Fd) {}
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

bool SameInode(const struct stat &A, const struct stat &B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

// A short hidden name, whatever the length of the checked file's name (255 bytes fit).
QByteArray TemporaryName()
{
    return ".paxmere-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".swap";
}

TReplaceOutcome Outcome(TReplaceStatus Status, int Error = 0) { return {Status, Error, false}; }

// The temporary name in the open folder Dir; removed when the replacement does not finish.
class TTemporary
{
public:
    explicit TTemporary(int Dir) : FDir(Dir) {}
    ~TTemporary()
    {
        if (!FName.isEmpty())
            ::unlinkat(FDir, FName.constData(), 0);
    }
    TTemporary(const TTemporary &) = delete;
    TTemporary &operator=(const TTemporary &) = delete;
    const char *Name() const { return FName.constData(); }
    void Set(const QByteArray &Name) { FName = Name; }
    void Keep() { FName.clear(); }

private:
    int FDir;
    QByteArray FName;
};

// A hard link of the open file Survivor; 0 or the error number.
int MakeLink(int Survivor, int Dir, TTemporary &Temporary)
{
    // Links the open file itself, not whatever its path names now.
    const QByteArray Self = "/proc/self/fd/" + QByteArray::number(Survivor);
    for (int Try = 0; Try < 16; ++Try) {
        const QByteArray Name = TemporaryName();
        if (::linkat(AT_FDCWD, Self.constData(), Dir, Name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            Temporary.Set(Name);
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// A clone of the open file Survivor with the checked file's mode, owner (where permitted)
// and times; 0 or the error number.
int MakeClone(int Survivor, int Dir, const struct stat &Checked, TTemporary &Temporary)
{
    int Fd = -1;
    for (int Try = 0; Try < 16 && Fd < 0; ++Try) {
        const QByteArray Name = TemporaryName();
        Fd = ::openat(Dir, Name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (Fd >= 0)
            Temporary.Set(Name);
        else if (errno != EEXIST)
            return errno;
    }
    if (Fd < 0)
        return EEXIST;
    TFd Clone(Fd);
    if (::ioctl(Fd, FICLONE, Survivor) != 0)
        return errno;
    // The owner first: changing it clears the set-user and set-group bits.
    if (::fchown(Fd, Checked.st_uid, Checked.st_gid) != 0 && errno != EPERM)
        return errno;
    const struct timespec Times[2] = {Checked.st_atim, Checked.st_mtim};
    if (::fchmod(Fd, Checked.st_mode & 07777) != 0 || ::futimens(Fd, Times) != 0)
        return errno;
    return 0;
}

TReplaceStatus ShareError(int Error, TShareKind Kind)
{
    if (Error == EXDEV)
        return TReplaceStatus::OtherFileSystem;
    if (Kind == TShareKind::Clone && (Error == EOPNOTSUPP || Error == EINVAL || Error == ENOTTY || Error == ENOSYS))
        return TReplaceStatus::NoClones;
    return TReplaceStatus::Failed;
}

// Whether Checked (open) is still what the path Name in Dir holds, with the listed identity.
bool StillListed(int Dir, const char *Name, int Checked, const TFileIdentity &Listed)
{
    struct stat AtPath {}, Open {};
    return ::fstatat(Dir, Name, &AtPath, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(AtPath.st_mode)
        && ::fstat(Checked, &Open) == 0 && SameInode(AtPath, Open) && MatchesIdentity(IdentityOfStat(Open), Listed);
}

int RenameExchange(int Dir, const char *A, const char *B)
{
#ifdef SYS_renameat2
    return ::syscall(SYS_renameat2, Dir, A, Dir, B, RENAME_EXCHANGE) == 0 ? 0 : errno;
#else
    return ENOSYS;
#endif
}

} // namespace

TReplaceOutcome ReplaceWithShared(const QString &Target, const TFileIdentity &Listed, const QString &Survivor,
                                  const TFileIdentity &Proven, TShareKind Kind, const TReplaceHook &Hook)
{
    const QByteArray Path = QFile::encodeName(Target);
    const qsizetype Slash = Path.lastIndexOf('/');
    const QByteArray Folder = Slash < 0 ? QByteArray(".") : Slash == 0 ? QByteArray("/") : Path.left(Slash);
    const QByteArray Name = Path.mid(Slash + 1);

    struct stat Checked {};
    if (::lstat(Path.constData(), &Checked) != 0)
        return Outcome(errno == ENOENT ? TReplaceStatus::Vanished : TReplaceStatus::Failed, errno);
    if (S_ISLNK(Checked.st_mode))
        return Outcome(TReplaceStatus::IsLink);
    // Watched to the end, without reading it (it may be unreadable) and never through a link.
    const TFd CheckedFd(::open(Path.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat Open {};
    if (CheckedFd.Get() < 0 || ::fstat(CheckedFd.Get(), &Open) != 0 || !S_ISREG(Open.st_mode)
        || !SameInode(Open, Checked) || !MatchesIdentity(IdentityOfStat(Open), Listed))
        return Outcome(TReplaceStatus::Changed);

    const TFd SurvivorFd(::open(QFile::encodeName(Survivor).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat Kept {};
    if (SurvivorFd.Get() < 0)
        return Outcome(errno == ENOENT ? TReplaceStatus::SurvivorGone : TReplaceStatus::Failed, errno);
    if (::fstat(SurvivorFd.Get(), &Kept) != 0 || !S_ISREG(Kept.st_mode)
        || !MatchesIdentity(IdentityOfStat(Kept), Proven))
        return Outcome(TReplaceStatus::SurvivorChanged);
    if (SameInode(Kept, Open))
        return Outcome(TReplaceStatus::SameFile);
    if (Kind == TShareKind::HardLink && Kept.st_dev != Open.st_dev)
        return Outcome(TReplaceStatus::OtherFileSystem);

    const TFd Dir(::open(Folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (Dir.Get() < 0)
        return Outcome(TReplaceStatus::Failed, errno);
    TTemporary Temporary(Dir.Get());
    int Error = Hook ? Hook(TReplaceStep::BeforeShare) : 0;
    if (Error != 0)
        return Outcome(TReplaceStatus::Failed, Error);
    Error = Kind == TShareKind::HardLink ? MakeLink(SurvivorFd.Get(), Dir.Get(), Temporary)
                                             : MakeClone(SurvivorFd.Get(), Dir.Get(), Open, Temporary);
    if (Error != 0) {
        // A link of a file that lost its last name meanwhile fails with ENOENT.
        if (Error == ENOENT && ::fstat(SurvivorFd.Get(), &Kept) == 0 && Kept.st_nlink == 0)
            return Outcome(TReplaceStatus::SurvivorGone);
        return Outcome(ShareError(Error, Kind), Error);
    }
    if (Hook && (Error = Hook(TReplaceStep::TemporaryMade)) != 0)
        return Outcome(TReplaceStatus::Failed, Error);
    // The temporary file must be the survivor's bytes: its inode, or a clone of its size
    // while the survivor still has a name (a clone of a removed file would be no copy).
    struct stat Made {};
    if (::fstatat(Dir.Get(), Temporary.Name(), &Made, AT_SYMLINK_NOFOLLOW) != 0)
        return Outcome(TReplaceStatus::Failed, errno);
    if (::fstat(SurvivorFd.Get(), &Kept) != 0 || Kept.st_nlink == 0)
        return Outcome(TReplaceStatus::SurvivorGone);
    if (!MatchesIdentity(IdentityOfStat(Kept), Proven))
        return Outcome(TReplaceStatus::SurvivorChanged);
    if ((Kind == TShareKind::HardLink && !SameInode(Made, Kept)) || Made.st_size != Kept.st_size)
        return Outcome(TReplaceStatus::SurvivorChanged);
    if (Hook && (Error = Hook(TReplaceStep::BeforeRename)) != 0)
        return Outcome(TReplaceStatus::Failed, Error);
    if (!StillListed(Dir.Get(), Name.constData(), CheckedFd.Get(), Listed))
        return Outcome(TReplaceStatus::Changed);

    // The two names swap in one step; the checked file, now under the temporary name, is
    // looked at once more (nothing can have changed it unseen) and only then removed.
    Error = RenameExchange(Dir.Get(), Temporary.Name(), Name.constData());
    if (Error == 0) {
        if (!StillListed(Dir.Get(), Temporary.Name(), CheckedFd.Get(), Listed)) {
            if (RenameExchange(Dir.Get(), Temporary.Name(), Name.constData()) != 0)
                Temporary.Keep(); // the checked file stays under the hidden name rather than be lost
            return Outcome(TReplaceStatus::Changed);
        }
    } else if (Error == EINVAL || Error == ENOSYS) {
        // The file system cannot swap names: the checked file was checked just above.
        if (::renameat(Dir.Get(), Temporary.Name(), Dir.Get(), Name.constData()) != 0)
            return Outcome(TReplaceStatus::Failed, errno);
        Temporary.Keep();
    } else {
        return Outcome(TReplaceStatus::Failed, Error);
    }
    if (Temporary.Name()[0] != '\0' && ::unlinkat(Dir.Get(), Temporary.Name(), 0) != 0) {
        // The old file could not be removed: swap back, so that nothing is left half done.
        Error = errno;
        if (RenameExchange(Dir.Get(), Temporary.Name(), Name.constData()) != 0)
            Temporary.Keep();
        return Outcome(TReplaceStatus::Failed, Error);
    }
    Temporary.Keep();
    TReplaceOutcome Done = Outcome(TReplaceStatus::Done);
    struct stat After {};
    Done.Freed = ::fstat(CheckedFd.Get(), &After) == 0 && After.st_nlink == 0;
    return Done;
}
