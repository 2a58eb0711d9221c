#include "plReplaceFile.h"

#include "plMainThread.h"
#include "plPathBytes.h"
#include "plReservedNames.h"
#include "plTempJournal.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <map>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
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

TReplaceOutcome Outcome(TReplaceStatus Status, int Error = 0) { return {Status, Error, false}; }

// The temporary name in the open folder Dir (Folder), beside the checked file Original (of
// inode Inode); removed when the replacement does not finish. It is journalled before it
// exists, so that a start after a kill swaps the checked file back or removes the copy.
class TTemporary
{
public:
    TTemporary(int Dir, const QByteArray &Folder, const QByteArray &Original, uint64_t Inode)
        : FDir(Dir), FFolder(Folder), FOriginal(Original), FInode(Inode)
    {
    }
    ~TTemporary()
    {
        if (!FName.isEmpty())
            ::unlinkat(FDir, FName.constData(), 0);
        Release();
    }
    TTemporary(const TTemporary &) = delete;
    TTemporary &operator=(const TTemporary &) = delete;
    // A fresh short hidden name (255-byte names fit beside it), journalled; empty when the
    // journal cannot be written.
    QByteArray Reserve()
    {
        Release();
        const QByteArray Name = OwnTemporaryName("swap");
        FKey = TempJournal::Add(TTempKind::SwapBack, FFolder, Name, FOriginal, FInode);
        return FKey ? Name : QByteArray();
    }
    // The reserved name was not made after all (Gone false: another file has it).
    void Release(bool Gone = true)
    {
        if (FKey)
            TempJournal::Done(FKey, Gone);
        FKey = 0;
    }
    const char *Name() const { return FName.constData(); }
    void Set(const QByteArray &Name) { FName = Name; }
    // The name is gone (renamed onto the checked file's, or removed): nothing is left to do.
    void Keep()
    {
        FName.clear();
        Release();
    }
    // The checked file stays under the hidden name; the journal keeps it for the next start.
    void Strand()
    {
        FName.clear();
        FKey = 0;
    }

private:
    int FDir;
    QByteArray FFolder, FOriginal;
    uint64_t FInode;
    QByteArray FName;
    uint64_t FKey = 0;
};

using TAttributes = std::map<QByteArray, QByteArray>;

// The extended attributes of the open file Fd, names and values; 0 or the error number. A
// file system without them has none. A file opened only as a path (O_PATH) is read through
// its entry in /proc, which names the open file itself.
int ReadAttributes(int Fd, TAttributes &Attributes)
{
    Attributes.clear();
    const QByteArray Self = "/proc/self/fd/" + QByteArray::number(Fd);
    bool ByPath = false;
    const auto List = [&](char *Buffer, size_t Size) {
        return ByPath ? ::listxattr(Self.constData(), Buffer, Size) : ::flistxattr(Fd, Buffer, Size);
    };
    const auto Get = [&](const char *Name, char *Buffer, size_t Size) {
        return ByPath ? ::getxattr(Self.constData(), Name, Buffer, Size) : ::fgetxattr(Fd, Name, Buffer, Size);
    };
    // Sized first, then read; ERANGE means it grew between the two calls.
    QByteArray Names;
    for (int Try = 0;; ++Try) {
        ssize_t Size = List(nullptr, 0);
        if (Size < 0 && errno == EBADF && !ByPath) {
            ByPath = true;
            Size = List(nullptr, 0);
        }
        if (Size < 0)
            return errno == ENOTSUP ? 0 : errno;
        Names.resize(Size);
        if (Size == 0)
            break;
        Size = List(Names.data(), size_t(Names.size()));
        if (Size >= 0) {
            Names.resize(Size);
            break;
        }
        if (errno != ERANGE || Try == 8)
            return errno;
    }
    for (const QByteArray &Name : Names.split('\0')) {
        if (Name.isEmpty())
            continue;
        QByteArray Value;
        for (int Try = 0;; ++Try) {
            ssize_t Size = Get(Name.constData(), nullptr, 0);
            if (Size >= 0) {
                Value.resize(Size);
                Size = Size == 0 ? 0 : Get(Name.constData(), Value.data(), size_t(Value.size()));
            }
            if (Size >= 0) {
                Value.resize(Size);
                Attributes[Name] = Value;
                break;
            }
            if (errno == ENODATA)
                break; // removed since it was listed
            if (errno != ERANGE || Try == 8)
                return errno;
        }
    }
    return 0;
}

// Whether a hard link of Survivor may stand for Checked (both open): the two paths become
// one file, with one owner, group, mode and set of extended attributes (ACLs among them).
TReplaceStatus CompareAccess(int Survivor, int Checked, int &Error)
{
    struct stat A {}, B {};
    if (::fstat(Survivor, &A) != 0 || ::fstat(Checked, &B) != 0) {
        Error = errno;
        return TReplaceStatus::Failed;
    }
    if (A.st_uid != B.st_uid || A.st_gid != B.st_gid || (A.st_mode & 07777) != (B.st_mode & 07777))
        return TReplaceStatus::AccessDiffers;
    TAttributes OfSurvivor, OfChecked;
    if ((Error = ReadAttributes(Survivor, OfSurvivor)) != 0 || (Error = ReadAttributes(Checked, OfChecked)) != 0)
        return TReplaceStatus::Failed;
    return OfSurvivor == OfChecked ? TReplaceStatus::Done : TReplaceStatus::AccessDiffers;
}

// Gives the open file To exactly the extended attributes of the open file From; 0 or the
// error number. Attributes the file system does not keep are passed over.
int CopyAttributes(int From, int To)
{
    TAttributes Wanted, Present;
    if (int Error = ReadAttributes(From, Wanted); Error != 0)
        return Error;
    if (int Error = ReadAttributes(To, Present); Error != 0)
        return Error;
    for (const auto &[Name, Value] : Wanted) {
        const auto Was = Present.find(Name);
        if ((Was == Present.end() || Was->second != Value)
            && ::fsetxattr(To, Name.constData(), Value.constData(), size_t(Value.size()), 0) != 0 && errno != ENOTSUP)
            return errno;
    }
    // What the new file got from its folder (a default ACL) and the checked file lacks.
    for (const auto &Entry : Present)
        if (!Wanted.count(Entry.first) && ::fremovexattr(To, Entry.first.constData()) != 0 && errno != ENOTSUP
            && errno != ENODATA)
            return errno;
    return 0;
}

// Errors of the dedupe call that mean "not here": the clone-and-swap may still work.
bool DedupeUnsupported(int Error)
{
    return Error == EOPNOTSUPP || Error == EINVAL || Error == ENOTTY || Error == EXDEV || Error == EPERM
        || Error == ENOSYS;
}

// Shares the extents of the checked file at Path (open as a path, status Open) with those of
// Survivor by the kernel's dedupe call, which compares the bytes under the file system's lock:
// the checked file keeps its inode and all that belongs to it, no name changes. Nothing when
// the file system cannot do it here.
std::optional<TReplaceOutcome> DedupeInPlace(const QByteArray &Path, const struct stat &Open,
                                             const TFileIdentity &Listed, int Survivor, const TFileIdentity &Proven,
                                             const TReplaceHook &Hook)
{
    const TFd Target(::open(Path.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (Target.Get() < 0) {
        if (errno == ENOENT)
            return Outcome(TReplaceStatus::Vanished);
        if (errno == ELOOP || errno == ENXIO || errno == EISDIR)
            return Outcome(TReplaceStatus::Changed);
        return std::nullopt; // it cannot be written (EACCES, EPERM, ETXTBSY, ...): the swap may still do
    }
    struct stat Now {};
    if (::fstat(Target.Get(), &Now) != 0 || !S_ISREG(Now.st_mode) || !SameInode(Now, Open)
        || !MatchesIdentity(IdentityOfStat(Now), Listed))
        return Outcome(TReplaceStatus::Changed);

    int Error = Hook ? Hook(TReplaceStep::Dedupe) : 0;
    const uint64_t Size = uint64_t(Now.st_size);
    uint64_t Offset = 0;
    alignas(struct file_dedupe_range) char Buffer[sizeof(struct file_dedupe_range)
                                                  + sizeof(struct file_dedupe_range_info)];
    auto *Range = reinterpret_cast<struct file_dedupe_range *>(Buffer);
    // At most 16 MiB a call, as btrfs caps it (each call holds both files locked while it
    // compares); the kernel may share less than asked, so go on from where it stopped.
    constexpr uint64_t Step = 16 << 20;
    while (Error == 0 && Offset < Size) {
        std::memset(Buffer, 0, sizeof(Buffer));
        Range->src_offset = Offset;
        Range->src_length = std::min(Size - Offset, Step);
        Range->dest_count = 1;
        Range->info[0].dest_fd = Target.Get();
        Range->info[0].dest_offset = Offset;
        if (::ioctl(Survivor, FIDEDUPERANGE, Range) != 0) {
            Error = errno;
            break;
        }
        const struct file_dedupe_range_info &Info = Range->info[0];
        if (Info.status == FILE_DEDUPE_RANGE_DIFFERS) {
            TFileIdentity Kept;
            const bool KeptSame = IdentityOfFd(Survivor, Kept) && MatchesIdentity(Kept, Proven);
            return Outcome(KeptSame ? TReplaceStatus::Changed : TReplaceStatus::SurvivorChanged);
        }
        if (Info.status < 0)
            Error = -Info.status;
        else if (Info.bytes_deduped == 0)
            Error = EINVAL; // no progress: leave the rest to a clone rather than loop
        else
            Offset += Info.bytes_deduped;
    }
    if (Error != 0)
        return DedupeUnsupported(Error) ? std::nullopt : std::optional(Outcome(TReplaceStatus::Failed, Error));

    // Shared with a copy that lost its last name meanwhile would be sharing with nothing.
    struct stat Kept {};
    if (::fstat(Survivor, &Kept) != 0 || Kept.st_nlink == 0)
        return Outcome(TReplaceStatus::SurvivorGone);
    if (!MatchesIdentity(IdentityOfStat(Kept), Proven))
        return Outcome(TReplaceStatus::SurvivorChanged);
    if (::fstat(Target.Get(), &Now) != 0 || !MatchesIdentity(IdentityOfStat(Now), Listed))
        return Outcome(TReplaceStatus::Changed);
    TReplaceOutcome Done = Outcome(TReplaceStatus::Done);
    Done.Freed = true; // every name of the checked file now shares the copy's space
    return Done;
}

// Whether the survivor's own path still opens as the file proven (Kept: device, inode, size,
// modification time) and not as the checked file, which may be the same file under two names.
bool SurvivorInPlace(const QByteArray &Path, const struct stat &Kept, int CheckedFd)
{
    const TFd Fd(::open(Path.constData(), O_PATH | O_CLOEXEC));
    struct stat Now {}, Checked {};
    return Fd.Get() >= 0 && ::fstat(Fd.Get(), &Now) == 0 && ::fstat(CheckedFd, &Checked) == 0
        && SameInode(Now, Kept) && Now.st_size == Kept.st_size && Now.st_mtim.tv_sec == Kept.st_mtim.tv_sec
        && Now.st_mtim.tv_nsec == Kept.st_mtim.tv_nsec && !SameInode(Now, Checked);
}

// A hard link of the open file Survivor; 0 or the error number.
int MakeLink(int Survivor, int Dir, TTemporary &Temporary)
{
    // Links the open file itself, not whatever its path names now.
    const QByteArray Self = "/proc/self/fd/" + QByteArray::number(Survivor);
    for (int Try = 0; Try < 16; ++Try) {
        const QByteArray Name = Temporary.Reserve();
        if (Name.isEmpty())
            return EIO;
        if (::linkat(AT_FDCWD, Self.constData(), Dir, Name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            Temporary.Set(Name);
            return 0;
        }
        const int Code = errno;
        Temporary.Release(Code != EEXIST);
        if (Code != EEXIST)
            return Code;
    }
    return EEXIST;
}

// A clone of the open file Survivor with the checked file's (CheckedFd) mode, owner (where
// permitted), extended attributes and times; 0 or the error number. Cloned tells whether the
// clone itself was made, so that a later error is not taken for a file system without clones.
int MakeClone(int Survivor, int Dir, const struct stat &Checked, int CheckedFd, TTemporary &Temporary, bool &Cloned)
{
    Cloned = false;
    int Fd = -1;
    for (int Try = 0; Try < 16 && Fd < 0; ++Try) {
        const QByteArray Name = Temporary.Reserve();
        if (Name.isEmpty())
            return EIO;
        Fd = ::openat(Dir, Name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (Fd >= 0) {
            Temporary.Set(Name);
        } else {
            const int Code = errno;
            Temporary.Release(Code != EEXIST);
            if (Code != EEXIST)
                return Code;
        }
    }
    if (Fd < 0)
        return EEXIST;
    TFd Clone(Fd);
    if (::ioctl(Fd, FICLONE, Survivor) != 0)
        return errno;
    Cloned = true;
    // The owner first: changing it clears the set-user and set-group bits and file capabilities.
    if (::fchown(Fd, Checked.st_uid, Checked.st_gid) != 0 && errno != EPERM)
        return errno;
    if (const int Error = CopyAttributes(CheckedFd, Fd); Error != 0)
        return Error;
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

TReplaceStatus HardLinkFits(const QString &Target, const QString &Survivor)
{
    NoteFileCall("HardLinkFits");
    const TFd Checked(::open(PathToBytes(Target).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (Checked.Get() < 0)
        return errno == ENOENT ? TReplaceStatus::Vanished : TReplaceStatus::Failed;
    const TFd Kept(::open(PathToBytes(Survivor).constData(), O_PATH | O_CLOEXEC));
    if (Kept.Get() < 0)
        return errno == ENOENT ? TReplaceStatus::SurvivorGone : TReplaceStatus::Failed;
    struct stat A {}, B {};
    if (::fstat(Checked.Get(), &A) != 0 || ::fstat(Kept.Get(), &B) != 0)
        return TReplaceStatus::Failed;
    if (S_ISLNK(A.st_mode))
        return TReplaceStatus::IsLink;
    if (!S_ISREG(A.st_mode) || !S_ISREG(B.st_mode))
        return TReplaceStatus::Failed;
    if (SameInode(A, B))
        return TReplaceStatus::SameFile;
    if (A.st_dev != B.st_dev)
        return TReplaceStatus::OtherFileSystem;
    int Error = 0;
    return CompareAccess(Kept.Get(), Checked.Get(), Error);
}

bool FileSystemClones(const QString &Path)
{
    NoteFileCall("FileSystemClones");
    const TFd Fd(::open(PathToBytes(Path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (Fd.Get() < 0)
        return false;
    // An empty dedupe of the file with itself changes nothing; a file system without the
    // call refuses it.
    alignas(struct file_dedupe_range) char Buffer[sizeof(struct file_dedupe_range)
                                                  + sizeof(struct file_dedupe_range_info)] = {};
    auto *Range = reinterpret_cast<struct file_dedupe_range *>(Buffer);
    Range->dest_count = 1;
    Range->info[0].dest_fd = Fd.Get();
    if (::ioctl(Fd.Get(), FIDEDUPERANGE, Range) != 0 || Range->info[0].status < 0)
        return false;
    // XFS has the call even where the volume was made without shared extents: its geometry
    // (the kernel's XFS_IOC_FSGEOMETRY_V1, 112 bytes) has a flag for them at byte 92.
    struct statfs Fs {};
    constexpr long XfsMagic = 0x58465342;
    if (::fstatfs(Fd.Get(), &Fs) == 0 && Fs.f_type == XfsMagic) {
        unsigned char Geometry[112] = {};
        uint32_t Flags = 0;
        if (::ioctl(Fd.Get(), _IOR('X', 100, unsigned char[112]), Geometry) == 0) {
            std::memcpy(&Flags, Geometry + 92, sizeof Flags);
            return (Flags & 0x100000u) != 0;
        }
    }
    return true;
}

TReplaceOutcome ReplaceWithShared(const QString &Target, const TFileIdentity &Listed, const QString &Survivor,
                                  const TFileIdentity &Proven, TShareKind Kind, const TReplaceHook &Hook)
{
    NoteFileCall("ReplaceWithShared");
    const QByteArray Path = PathToBytes(Target);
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

    const QByteArray SurvivorPath = PathToBytes(Survivor);
    const TFd SurvivorFd(::open(SurvivorPath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat Kept {};
    if (SurvivorFd.Get() < 0)
        return Outcome(errno == ENOENT ? TReplaceStatus::SurvivorGone : TReplaceStatus::Failed, errno);
    if (::fstat(SurvivorFd.Get(), &Kept) != 0 || !S_ISREG(Kept.st_mode)
        || !MatchesIdentity(IdentityOfStat(Kept), Proven))
        return Outcome(TReplaceStatus::SurvivorChanged);
    if (SameInode(Kept, Open))
        return Outcome(TReplaceStatus::SameFile);
    int Error = 0;
    if (Kind == TShareKind::HardLink) {
        if (Kept.st_dev != Open.st_dev)
            return Outcome(TReplaceStatus::OtherFileSystem);
        if (const TReplaceStatus Access = CompareAccess(SurvivorFd.Get(), CheckedFd.Get(), Error);
            Access != TReplaceStatus::Done)
            return Outcome(Access, Error);
    }

    const TFd Dir(::open(Folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (Dir.Get() < 0)
        return Outcome(TReplaceStatus::Failed, errno);
    TTemporary Temporary(Dir.Get(), Folder, Name, uint64_t(Open.st_ino));
    Error = Hook ? Hook(TReplaceStep::BeforeShare) : 0;
    if (Error != 0)
        return Outcome(TReplaceStatus::Failed, Error);
    if (Kind == TShareKind::Clone)
        if (const auto Deduped = DedupeInPlace(Path, Open, Listed, SurvivorFd.Get(), Proven, Hook))
            return *Deduped;
    bool Cloned = false;
    Error = Kind == TShareKind::HardLink
        ? MakeLink(SurvivorFd.Get(), Dir.Get(), Temporary)
        : MakeClone(SurvivorFd.Get(), Dir.Get(), Open, CheckedFd.Get(), Temporary, Cloned);
    if (Error != 0) {
        // A link of a file that lost its last name meanwhile fails with ENOENT.
        if (Error == ENOENT && ::fstat(SurvivorFd.Get(), &Kept) == 0 && Kept.st_nlink == 0)
            return Outcome(TReplaceStatus::SurvivorGone);
        return Outcome(Cloned ? TReplaceStatus::Failed : ShareError(Error, Kind), Error);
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
    if (Kind == TShareKind::HardLink) {
        // Its owner, mode or attributes may have changed since the first look.
        if (const TReplaceStatus Access = CompareAccess(SurvivorFd.Get(), CheckedFd.Get(), Error);
            Access != TReplaceStatus::Done)
            return Outcome(Access, Error);
    }

    // The two names swap in one step; the checked file, now under the temporary name, is
    // looked at once more (nothing can have changed it unseen), and so is the survivor by its
    // own path; only then is the checked file removed.
    Error = RenameExchange(Dir.Get(), Temporary.Name(), Name.constData());
    if (Error == 0) {
        const int HookError = Hook ? Hook(TReplaceStep::Swapped) : 0;
        const TReplaceStatus Wrong = HookError != 0 ? TReplaceStatus::Failed
            : !StillListed(Dir.Get(), Temporary.Name(), CheckedFd.Get(), Listed)
            ? TReplaceStatus::Changed
            : !SurvivorInPlace(SurvivorPath, Kept, CheckedFd.Get()) ? TReplaceStatus::SurvivorChanged
                                                                    : TReplaceStatus::Done;
        if (Wrong != TReplaceStatus::Done) {
            if (RenameExchange(Dir.Get(), Temporary.Name(), Name.constData()) != 0)
                Temporary.Strand(); // the checked file stays under the hidden name rather than be lost
            return Outcome(Wrong, HookError);
        }
    } else if (Error == EINVAL || Error == ENOSYS) {
        // The file system cannot swap names: the checked file was checked just above, and the
        // survivor is looked at now, as nothing can be undone after the rename.
        if (!SurvivorInPlace(SurvivorPath, Kept, CheckedFd.Get()))
            return Outcome(TReplaceStatus::SurvivorChanged);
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
            Temporary.Strand();
        return Outcome(TReplaceStatus::Failed, Error);
    }
    Temporary.Keep();
    TReplaceOutcome Done = Outcome(TReplaceStatus::Done);
    struct stat After {};
    Done.Freed = ::fstat(CheckedFd.Get(), &After) == 0 && After.st_nlink == 0;
    return Done;
}
