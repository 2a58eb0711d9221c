#pragma once

// Telling whether a path still holds the file that was listed, and whether two files hold
// the same bytes: the checks made at the moment a file is about to be removed.

#include <cstdint>
#include <functional>

struct TPathInfo;
struct stat;

// What identifies one file on disk. Zero fields are unknown and not compared.
struct TFileIdentity
{
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = 0;
    int64_t MTimeNs = 0; // last modification, nanoseconds since the epoch

    bool SameFileAs(const TFileIdentity &Other) const
    {
        return Inode != 0 && Inode == Other.Inode && Device == Other.Device;
    }
};

// Whether Now (a regular file) still has the identity Listed: same size, and the same device,
// inode and modification time where Listed knows them.
bool MatchesIdentity(const TPathInfo &Now, const TFileIdentity &Listed);
bool MatchesIdentity(const TFileIdentity &Now, const TFileIdentity &Listed);

// The identity in a file's status.
TFileIdentity IdentityOfStat(const struct stat &Info);

// The identity of an open file; false when fstat fails or it is no regular file.
bool IdentityOfFd(int Fd, TFileIdentity &Identity);

// Opens Path for reading without following it into a FIFO or device and without blocking;
// -1 with errno set on failure. Only regular files are kept open.
int OpenRegularFile(const char *Path);

enum class TContentCompare { Equal, Different, Failed, Cancelled };

// Compares the first Size bytes of two open files and that both end there. Between runs
// between two blocks (not before the first); when it returns false the comparison stops as Cancelled.
TContentCompare CompareFileContents(int FdA, int FdB, int64_t Size, const std::function<bool()> &Between = {});

// Flushes a folder's entries to disk (after a file was created or renamed in it).
bool SyncFolder(const char *Folder);
