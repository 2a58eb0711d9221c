/*
 * Wraps the Linux calls that list folders, look up, resolve, open and read files, and checks text
 * for valid UTF-8. Paths are handled as raw bytes, and failures come back as false, -1 or an
 * unfilled result instead of exceptions of its own. A listing goes through Open, then Next until
 * it returns false, then Close or the destructor. Functions that take a directory descriptor
 * mostly resolve the path against it, with a negative one standing for the current folder. Two
 * process-wide flags remember that an optional open or read mode was refused, so later calls stop
 * asking for it.
 */
#include "plFileIO.h"

#include "plMainThread.h"
#include "plPathBytes.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

DIR *AsDir(void *P) { return static_cast<DIR *>(P); }

// Size, time and identity are filled for regular files only; other kinds keep the entry's initial
// values. Seconds are widened before multiplying, so 10 s and 5 ns give 10000000005.
void FillFromStat(const struct stat &St, TDirEntry &Entry)
{
    if (S_ISDIR(St.st_mode)) {
        Entry.Type = TEntryType::Directory;
    } else if (S_ISREG(St.st_mode)) {
        Entry.Type = TEntryType::File;
        Entry.Size = St.st_size;
        Entry.MTime = St.st_mtim.tv_sec;
        Entry.MTimeNs = int64_t(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
        Entry.Device = St.st_dev;
        Entry.Inode = St.st_ino;
        Entry.Links = uint32_t(St.st_nlink);
    } else {
        Entry.Type = TEntryType::Other;
    }
}

// O_NOATIME is refused for files the user does not own; once refused, stop asking.
std::atomic<bool> NoAtimeAllowed{true};
// Reads that ask for cached data only; off for good where the file system refuses them.
std::atomic<bool> NoWaitReads{true};

} // namespace

TDirectoryListing::~TDirectoryListing() { Close(); }

TDirectoryListing::TDirectoryListing(TDirectoryListing &&Other) noexcept
    : FDir(Other.FDir), FDevice(Other.FDevice), FInode(Other.FInode), FError(Other.FError)
{
    // The source gives up the stream; otherwise both destructors would close it.
    Other.FDir = nullptr;
}

TDirectoryListing &TDirectoryListing::operator=(TDirectoryListing &&Other) noexcept
{
    // Moving an object onto itself must do nothing, since Close would end the very stream that is
    // to be kept.
    if (this != &Other) {
        Close();
        FDir = Other.FDir;
        FDevice = Other.FDevice;
        FInode = Other.FInode;
        FError = Other.FError;
        Other.FDir = nullptr;
    }
    return *this;
}

bool TDirectoryListing::Open(int ParentFd, const char *Path)
{
    NoteFileCall("TDirectoryListing::Open");
    // An object can be opened again: the earlier stream ends here, and the error left from it is
    // cleared next.
    Close();
    FError = 0;
    const int Fd = openat(ParentFd < 0 ? AT_FDCWD : ParentFd, Path,
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (Fd < 0) {
        FError = errno;
        return false;
    }
    struct stat St;
    // On success fdopendir takes over the descriptor, which closedir later closes. On failure it
    // still belongs to this function and is closed below.
    DIR *D = fstat(Fd, &St) == 0 ? fdopendir(Fd) : nullptr;
    if (!D) {
        // errno is saved before the close, which could overwrite it.
        FError = errno;
        ::close(Fd);
        return false;
    }
    FDir = D;
    FDevice = St.st_dev;
    FInode = St.st_ino;
    return true;
}

bool TDirectoryListing::Next(TDirEntry &Entry)
{
    NoteFileCall("TDirectoryListing::Next");
    if (!FDir)
        return false;
    for (;;) {
        // readdir returns null both at the end and on failure, and sets errno only on failure.
        // Clearing it first lets FError be 0 for a normal end.
        errno = 0;
        const dirent *E = readdir(AsDir(FDir));
        if (!E) {
            FError = errno;
            return false;
        }
        const char *N = E->d_name;
        if (N[0] == '.' && (N[1] == 0 || (N[1] == '.' && N[2] == 0)))
            continue;
        // The entry is reset so that nothing from the previous one, such as IsLink or Error,
        // carries over.
        Entry = TDirEntry();
        Entry.Name = N;
        Entry.NameLength = std::strlen(N);
        const int Fd = dirfd(AsDir(FDir));
        struct stat St;
        switch (E->d_type) {
        // The type reported by readdir is enough for a folder, which spares a stat; its identity
        // fields therefore stay unset.
        case DT_DIR:
            Entry.Type = TEntryType::Directory;
            return true;
        case DT_REG:
            // Raced away or changed kind: report it as something not to list.
            if (fstatat(Fd, N, &St, AT_SYMLINK_NOFOLLOW) != 0) {
                Entry.Type = TEntryType::Other;
                Entry.Error = errno;
            } else
                FillFromStat(St, Entry);
            return true;
        case DT_LNK:
            // The link is followed, so type, size and identity are those of the target, and IsLink
            // is the one sign of how it was reached.
            Entry.IsLink = true;
            if (fstatat(Fd, N, &St, 0) != 0)
                Entry.Type = TEntryType::Other; // dangling link
            else
                FillFromStat(St, Entry);
            return true;
        // Some file systems do not report a type. The first stat does not follow links, so that a
        // link can be recognised; a second one then describes its target. A dangling link gets no
        // Error here, just as in the case above.
        case DT_UNKNOWN:
            if (fstatat(Fd, N, &St, AT_SYMLINK_NOFOLLOW) != 0) {
                Entry.Type = TEntryType::Other;
                Entry.Error = errno;
                return true;
            }
            if (S_ISLNK(St.st_mode)) {
                Entry.IsLink = true;
                if (fstatat(Fd, N, &St, 0) != 0) {
                    Entry.Type = TEntryType::Other;
                    return true;
                }
            }
            FillFromStat(St, Entry);
            return true;
        default: // FIFOs, sockets and devices are never listed
            Entry.Type = TEntryType::Other;
            return true;
        }
    }
}

void TDirectoryListing::Close()
{
    if (FDir) {
        closedir(AsDir(FDir));
        FDir = nullptr;
    }
}

// The descriptor stays owned by the stream: it is valid until Close, and the caller must not close
// it.
int TDirectoryListing::Fd() const { return FDir ? dirfd(AsDir(FDir)) : -1; }

TPathInfo StatPath(const char *Path)
{
    NoteFileCall("StatPath");
    TPathInfo Info;
    struct stat St;
    // Any failure, such as a folder that may not be searched, gives the same result as a missing
    // file. Links are followed.
    if (stat(Path, &St) != 0)
        return Info;
    Info.Exists = true;
    Info.IsDirectory = S_ISDIR(St.st_mode);
    Info.IsFile = S_ISREG(St.st_mode);
    Info.Size = St.st_size;
    Info.MTime = St.st_mtim.tv_sec;
    Info.MTimeNs = int64_t(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
    Info.Device = St.st_dev;
    Info.Inode = St.st_ino;
    Info.Links = uint32_t(St.st_nlink);
    return Info;
}

bool ListFolderItems(const char *Path, std::vector<TFolderItem> &Items)
{
    NoteFileCall("ListFolderItems");
    Items.clear();
    DIR *D = opendir(Path);
    if (!D)
        return false;
    const auto Ns = [](const struct statx_timestamp &T) { return int64_t(T.tv_sec) * 1000000000 + T.tv_nsec; };
    while (const dirent *E = readdir(D)) {
        const char *N = E->d_name;
        if (N[0] == '.' && (N[1] == 0 || (N[1] == '.' && N[2] == 0)))
            continue;
        struct statx St;
        // With flags 0 a link is followed and listed as its target's kind. An item that vanished
        // meanwhile or a dangling link is left out without failing the listing.
        if (statx(dirfd(D), N, 0, STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_ATIME | STATX_BTIME, &St) != 0)
            continue;
        if (!S_ISDIR(St.stx_mode) && !S_ISREG(St.stx_mode))
            continue;
        TFolderItem Item;
        Item.Name = N;
        Item.IsFolder = S_ISDIR(St.stx_mode);
        Item.Size = Item.IsFolder ? 0 : int64_t(St.stx_size);
        Item.MTimeNs = Ns(St.stx_mtime);
        Item.ATimeNs = Ns(St.stx_atime);
        // Not every file system records a creation time; the mask tells whether the field was
        // filled.
        if (St.stx_mask & STATX_BTIME)
            Item.BirthNs = Ns(St.stx_btime);
        Items.push_back(std::move(Item));
    }
    closedir(D);
    return true;
}

TPathInfo StatPath(const QString &Path) { return StatPath(PathToBytes(Path).constData()); }

bool MakeFolders(const QString &Path)
{
    NoteFileCall("MakeFolders");
    const QByteArray Bytes = PathToBytes(Path);
    if (Bytes.isEmpty())
        return false;
    // Each folder from the top down; one that exists already is passed.
    for (qsizetype Slash = Bytes.indexOf('/', 1); ; Slash = Bytes.indexOf('/', Slash + 1)) {
        // For "/a/b/c" the parts are "/a", "/a/b" and, once no slash is left, the whole path. The
        // search starts at index 1 so that the root is not taken as an empty name.
        const QByteArray Part = Slash < 0 ? Bytes : Bytes.left(Slash);
        if (::mkdir(Part.constData(), 0777) != 0 && errno != EEXIST)
            return false;
        if (Slash < 0)
            break;
    }
    // mkdir reports EEXIST for a plain file of that name too, so only this check proves that a
    // folder is there.
    return StatPath(Bytes.constData()).IsDirectory;
}

bool IsSymbolicLink(const char *Path)
{
    NoteFileCall("IsSymbolicLink");
    std::string Name(Path);
    // With a slash at the end lstat would look at the link's target instead of the link. The root
    // "/" is kept as it is.
    while (Name.size() > 1 && Name.back() == '/')
        Name.pop_back();
    struct stat St;
    return lstat(Name.c_str(), &St) == 0 && S_ISLNK(St.st_mode);
}

bool RealPath(const char *Path, std::string &Real)
{
    NoteFileCall("RealPath");
    // Given a null buffer, realpath allocates the result, which must go back through free.
    char *Resolved = realpath(Path, nullptr);
    if (!Resolved)
        return false;
    Real.assign(Resolved);
    free(Resolved);
    return true;
}

bool RealPathAt(int DirFd, const char *Name, const char *FullPath, std::string &Real)
{
    NoteFileCall("RealPathAt");
    // O_PATH needs no read permission on the file itself; the descriptor serves only to ask the
    // kernel, through /proc, where the name led.
    const int Fd = openat(DirFd, Name, O_PATH | O_CLOEXEC);
    if (Fd < 0)
        return false;
    char Self[40];
    std::snprintf(Self, sizeof(Self), "/proc/self/fd/%d", Fd);
    char Buffer[PATH_MAX];
    const ssize_t Length = readlink(Self, Buffer, sizeof(Buffer));
    ::close(Fd);
    // readlink adds no terminating zero, and a result that fills the buffer may be cut short. Such
    // a result, or one that is not an absolute path, is dropped in favour of resolving the full
    // path.
    if (Length > 0 && Length < ssize_t(sizeof(Buffer)) && Buffer[0] == '/') {
        Real.assign(Buffer, size_t(Length));
        return true;
    }
    return RealPath(FullPath, Real);
}

int OpenForCompare(int DirFd, const char *Path)
{
    NoteFileCall("OpenForCompare");
    // O_NONBLOCK keeps the open from hanging if the name turns out to be a FIFO with no writer.
    const int Flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const int At = DirFd < 0 ? AT_FDCWD : DirFd;
    if (NoAtimeAllowed.load(std::memory_order_relaxed)) {
        const int Fd = openat(At, Path, Flags | O_NOATIME);
        // Only EPERM means that O_NOATIME was refused; any other error would also occur without it
        // and is returned as it is.
        if (Fd >= 0 || errno != EPERM)
            return Fd;
        NoAtimeAllowed.store(false, std::memory_order_relaxed);
    }
    return openat(At, Path, Flags);
}

int OpenDirectoryAt(int DirFd, const char *Path, uint64_t Device, uint64_t Inode)
{
    NoteFileCall("OpenDirectoryAt");
    const int Fd = openat(DirFd < 0 ? AT_FDCWD : DirFd, Path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0)
        return -1;
    struct stat St;
    // The path may by now lead to another folder. The descriptor is handed out only if device and
    // inode are still those the caller recorded.
    if (fstat(Fd, &St) != 0 || uint64_t(St.st_dev) != Device || uint64_t(St.st_ino) != Inode) {
        ::close(Fd);
        return -1;
    }
    return Fd;
}

// The copy is closed independently of the original but shares its open file, read position
// included.
int DuplicateFd(int Fd) { return fcntl(Fd, F_DUPFD_CLOEXEC, 0); }

void AdviseSequential(int Fd) { posix_fadvise(Fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

// Reads up to Length bytes and stops once Enough are there; a smaller result means the end of the
// file. With Length 100, Enough 40 and 10 bytes cached, the first read gives 10 and sets Waited,
// then pread asks for the other 90 at Offset + 10. An error gives -1 even if some bytes had
// arrived.
ssize_t ReadAt(int Fd, void *Buffer, size_t Length, int64_t Offset, size_t Enough, bool *Waited)
{
    NoteFileCall("ReadAt");
    size_t Done = 0;
    auto *P = static_cast<char *>(Buffer);
    if (Waited) {
        *Waited = false;
        if (NoWaitReads.load(std::memory_order_relaxed)) {
            iovec V{P, Length};
            const ssize_t N = preadv2(Fd, &V, 1, static_cast<off_t>(Offset), RWF_NOWAIT);
            if (N >= 0)
                Done = size_t(N);
            *Waited = N < 0 ? errno == EAGAIN : Done < Enough && Done < Length;
            // Refusal of the flag is not a read error: the mode is switched off for the whole
            // process and pread below does the work. From then on Waited is always reported as
            // false.
            if (N < 0 && (errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS))
                NoWaitReads.store(false, std::memory_order_relaxed);
            else if (N < 0 && errno != EAGAIN && errno != EINTR)
                return -1;
            // A short read is either the end of the file or the end of what is cached: go on.
        }
    }
    while (Done < Enough) {
        const ssize_t N = pread(Fd, P + Done, Length - Done, static_cast<off_t>(Offset) + off_t(Done));
        if (N < 0) {
            // A read interrupted by a signal is simply repeated.
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (N == 0)
            break;
        Done += size_t(N);
    }
    return static_cast<ssize_t>(Done);
}

void CloseFile(int Fd)
{
    NoteFileCall("CloseFile");
    if (Fd >= 0)
        ::close(Fd);
}

bool FileIdentity(int Fd, uint64_t &Device, uint64_t &Inode)
{
    NoteFileCall("FileIdentity");
    struct stat St;
    if (fstat(Fd, &St) != 0)
        return false;
    Device = St.st_dev;
    Inode = St.st_ino;
    return true;
}

long RaiseOpenFileLimit()
{
    struct rlimit L;
    if (getrlimit(RLIMIT_NOFILE, &L) != 0)
        return 1024;
    // A process may raise its soft limit up to the hard one without privileges. If that fails, L
    // still holds the old limit, so the result is the one in force.
    if (L.rlim_cur < L.rlim_max) {
        rlimit Wanted = L;
        Wanted.rlim_cur = L.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &Wanted) == 0)
            L = Wanted;
    }
    // An unlimited value is reported as 1048576, so that callers get a usable positive number.
    return L.rlim_cur == RLIM_INFINITY ? 1L << 20 : static_cast<long>(L.rlim_cur);
}

long OpenFileLimit()
{
    struct rlimit L;
    if (getrlimit(RLIMIT_NOFILE, &L) != 0)
        return 1024;
    return L.rlim_cur == RLIM_INFINITY ? 1L << 20 : static_cast<long>(L.rlim_cur);
}

// Length must be at least 1, since the lead byte is read unchecked. For E2 82 AC the lead gives
// Code 0x2, the next bytes make it 0x82 and 0x20AC, and the result is 3.
size_t Utf8SequenceLength(const char *Text, size_t Length)
{
    const auto *S = reinterpret_cast<const unsigned char *>(Text);
    const unsigned char Lead = S[0];
    if (Lead < 0x80)
        return 1;
    size_t Need;
    uint32_t Code, Least;
    // C0 and C1 could only begin overlong forms, and leads above F4 would pass U+10FFFF, so they
    // are refused along with lone continuation bytes.
    if (Lead >= 0xC2 && Lead <= 0xDF) {
        Need = 2;
        Code = Lead & 0x1F;
        Least = 0x80;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
        Need = 3;
        Code = Lead & 0x0F;
        Least = 0x800;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        Need = 4;
        Code = Lead & 0x07;
        Least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; testing this first keeps the loop
    // within Length.
    if (Length < Need)
        return 0;
    for (size_t K = 1; K < Need; ++K) {
        if ((S[K] & 0xC0) != 0x80)
            return 0;
        Code = (Code << 6) | (S[K] & 0x3F);
    }
    // Rejects what has the right shape but a forbidden value: E0 80 80 is an overlong 0, ED A0 80
    // is the surrogate U+D800, and F4 90 80 80 would be 0x110000.
    if (Code < Least || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF))
        return 0;
    return Need;
}

bool IsValidUtf8(const char *Text, size_t Length)
{
    size_t I = 0;
    while (I < Length) {
        // ASCII is passed without a call. Empty text never enters the loop and counts as valid.
        if (static_cast<unsigned char>(Text[I]) < 0x80) {
            ++I;
            continue;
        }
        const size_t N = Utf8SequenceLength(Text + I, Length - I);
        if (N == 0)
            return false;
        I += N;
    }
    return true;
}
