/*
 * Checks a file's present identity, or its bytes, against what is expected of it. Both
 * MatchesIdentity overloads end in one field-by-field test, fed from a path's status or from a
 * descriptor's status by way of IdentityOfStat. CompareFileContents reads two open files in step
 * and stops at the first block that settles the answer.
 */
#include "plFileIdentity.h"

#include "plMainThread.h"
#include "plFileIO.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// Pieces compared at a time: large enough for few system calls, small enough that the
// caller can repaint between two of them.
constexpr size_t Piece = 256 * 1024;

} // namespace

bool MatchesIdentity(const TPathInfo &Now, const TFileIdentity &Listed)
{
    // A path that is gone or now names a folder never matches, whatever its numbers say.
    if (!Now.Exists || !Now.IsFile)
        return false;
    TFileIdentity Id;
    Id.Device = Now.Device;
    Id.Inode = Now.Inode;
    Id.Size = Now.Size;
    Id.MTimeNs = Now.MTimeNs;
    return MatchesIdentity(Id, Listed);
}

bool MatchesIdentity(const TFileIdentity &Now, const TFileIdentity &Listed)
{
    // Size is compared even when it is 0, so a listed size of 0 matches only an empty file.
    if (Now.Size != Listed.Size)
        return false;
    // Inode numbers are unique only within one device, so the two are compared together, and both
    // are skipped when the listed inode is 0.
    if (Listed.Inode != 0 && (Now.Inode != Listed.Inode || Now.Device != Listed.Device))
        return false;
    return Listed.MTimeNs == 0 || Now.MTimeNs == Listed.MTimeNs;
}

TFileIdentity IdentityOfStat(const struct stat &Info)
{
    TFileIdentity Identity;
    Identity.Device = uint64_t(Info.st_dev);
    Identity.Inode = uint64_t(Info.st_ino);
    Identity.Size = int64_t(Info.st_size);
    // Widened to 64 bits before multiplying: 5 s and 7 ns become 5000000007.
    Identity.MTimeNs = int64_t(Info.st_mtim.tv_sec) * 1000000000 + Info.st_mtim.tv_nsec;
    return Identity;
}

bool IdentityOfFd(int Fd, TFileIdentity &Identity)
{
    NoteFileCall("IdentityOfFd");
    struct stat Info {};
    if (::fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode))
        return false;
    Identity = IdentityOfStat(Info);
    return true;
}

int OpenRegularFile(const char *Path)
{
    NoteFileCall("OpenRegularFile");
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting. The type is then checked
    // on the descriptor, so the file checked is the very one returned.
    const int Fd = ::open(Path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0)
        return -1;
    struct stat Info {};
    if (::fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode)) {
        ::close(Fd);
        // Set after close, which may change errno itself; a failed fstat is reported as EINVAL
        // too.
        errno = EINVAL;
        return -1;
    }
    return Fd;
}

TContentCompare CompareFileContents(int FdA, int FdB, int64_t Size, const std::function<bool()> &Between)
{
    NoteFileCall("CompareFileContents");
    std::vector<char> A(Piece + 1), B(Piece + 1);
    for (int64_t Offset = 0;;) {
        if (Offset > 0 && Between && !Between())
            return TContentCompare::Cancelled;
        const int64_t Left = Size - Offset;
        // One byte more than is left tells in the same read whether a file goes on.
        const size_t Want = Left >= int64_t(Piece) ? Piece : size_t(Left) + 1;
        const ssize_t GotA = ReadAt(FdA, A.data(), Want, Offset, Want);
        const ssize_t GotB = ReadAt(FdB, B.data(), Want, Offset, Want);
        if (GotA < 0 || GotB < 0)
            return TContentCompare::Failed;
        if (GotA != GotB || std::memcmp(A.data(), B.data(), size_t(GotA)) != 0)
            return TContentCompare::Different;
        // With Size 10, Want is 11: two reads of 10 mean Equal, while 11 means both files go on
        // and so differ. With Size exactly one Piece, the first full read settles nothing; the
        // next round has Left 0, asks for 1 byte and must get 0.
        if (size_t(GotA) < Want || Left < int64_t(Piece))
            return Left == GotA ? TContentCompare::Equal : TContentCompare::Different;
        Offset += GotA;
    }
}

bool SyncFolder(const char *Folder)
{
    NoteFileCall("SyncFolder");
    const int Fd = ::open(Folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0)
        return false;
    const bool Ok = ::fsync(Fd) == 0 || errno == EINVAL; // some file systems cannot sync folders
    ::close(Fd);
    return Ok;
}
