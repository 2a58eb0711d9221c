#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <sys/types.h>

class QString;

// Thin POSIX layer for listing directories and reading files for comparison.

// What a directory entry is, after following a symbolic link once.
enum class TEntryType { File, Directory, Other };

struct TDirEntry
{
    const char *Name = nullptr;   // valid until the next call of Next()
    size_t NameLength = 0;
    TEntryType Type = TEntryType::Other;
    bool IsLink = false;          // the entry itself is a symbolic link
    int64_t Size = 0;             // files only
    int64_t MTime = 0;            // seconds since the epoch, files only
    int64_t MTimeNs = 0;          // the same in nanoseconds, files only
    uint64_t Device = 0;          // files only
    uint64_t Inode = 0;           // files only
    uint32_t Links = 0;           // names of the file (hard links), files only
    int Error = 0;                // errno when the entry could not be looked at (gone since it was read)
};

// One open directory, listed entry by entry. Files cost one fstatat relative to the open
// directory; plain subdirectories cost nothing until they are opened themselves.
class TDirectoryListing
{
public:
    TDirectoryListing() = default;
    ~TDirectoryListing();
    TDirectoryListing(const TDirectoryListing &) = delete;
    TDirectoryListing &operator=(const TDirectoryListing &) = delete;
    TDirectoryListing(TDirectoryListing &&Other) noexcept;
    TDirectoryListing &operator=(TDirectoryListing &&Other) noexcept;

    // Opens Path (relative to the open directory ParentFd, or to the current directory
    // when ParentFd is -1). False when it cannot be opened or is no directory; Error() says why.
    bool Open(int ParentFd, const char *Path);
    // The next entry other than "." and ".."; false at the end or on a listing error.
    bool Next(TDirEntry &Entry);
    // The errno of the last failed Open or of a listing cut short by an error; 0 when none.
    int Error() const { return FError; }
    void Close();

    int Fd() const;
    uint64_t Device() const { return FDevice; }
    uint64_t Inode() const { return FInode; }

private:
    void *FDir = nullptr; // DIR*
    uint64_t FDevice = 0;
    uint64_t FInode = 0;
    int FError = 0;
};

// An entry of a folder as a browser of folders shows it (symbolic links followed).
struct TFolderItem
{
    std::string Name;
    bool IsFolder = false;
    int64_t Size = 0;       // files only
    int64_t MTimeNs = 0;    // nanoseconds since the epoch
    int64_t ATimeNs = 0;
    int64_t BirthNs = -1;   // -1 where the file system does not keep it
};
// The folders and files in Path (relative to the current folder or absolute), in listing
// order: no FIFO, socket, device or dangling link. False when Path cannot be listed.
bool ListFolderItems(const char *Path, std::vector<TFolderItem> &Items);

// Device, inode and kind of a path (symbolic links followed).
struct TPathInfo
{
    bool Exists = false;
    bool IsDirectory = false;
    bool IsFile = false;
    int64_t Size = 0;
    int64_t MTime = 0;   // seconds since the epoch
    int64_t MTimeNs = 0; // nanoseconds since the epoch
    uint64_t Device = 0;
    uint64_t Inode = 0;
    uint32_t Links = 0;  // names of the file (hard links)
};
TPathInfo StatPath(const char *Path);
// The same for a path as the program carries it (its bytes through plPathBytes.h).
TPathInfo StatPath(const QString &Path);
// Makes the folder Path and the folders above it that are missing; true when it is a folder then.
bool MakeFolders(const QString &Path);
// True when Path itself is a symbolic link (a trailing "/" is ignored).
bool IsSymbolicLink(const char *Path);
// The absolute path with every symbolic link, "." and ".." resolved; false when some part
// is missing, loops or cannot be searched.
bool RealPath(const char *Path, std::string &Real);
// The same for the entry Name of the open directory DirFd, in three system calls where the
// system shows its open files (FullPath, the entry's full path, is resolved otherwise).
bool RealPathAt(int DirFd, const char *Name, const char *FullPath, std::string &Real);

// Opens a file for reading its content (no access-time update where allowed, never blocks
// on a FIFO, close-on-exec), relative to the open directory DirFd or, when DirFd is -1,
// as a full path. Returns -1 on failure.
int OpenForCompare(int DirFd, const char *Path);
// Opens the directory Path (relative to the open directory DirFd, or as a full path when
// DirFd is -1) only as a place to open files from; -1 when it is no longer that directory.
int OpenDirectoryAt(int DirFd, const char *Path, uint64_t Device, uint64_t Inode);
// A second descriptor of an open file or directory, -1 on failure.
int DuplicateFd(int Fd);
// Tells the kernel the file will be read from start to end.
void AdviseSequential(int Fd);
// Reads up to Length bytes at Offset, going on after interrupted and partial reads until at
// least Enough bytes are in or the file ends; returns the number of bytes read or -1 on an
// error. Asking one byte more than Enough tells in the same call whether the file goes on.
// When Waited is given, the first read asks for cached data only, and *Waited tells whether
// the data had to come from the disk.
ssize_t ReadAt(int Fd, void *Buffer, size_t Length, int64_t Offset, size_t Enough, bool *Waited = nullptr);
void CloseFile(int Fd);
// Device and inode of an open file; false when fstat fails.
bool FileIdentity(int Fd, uint64_t &Device, uint64_t &Inode);

// Raises the soft limit of open files to the hard limit; returns the new soft limit.
long RaiseOpenFileLimit();
long OpenFileLimit();

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
bool IsValidUtf8(const char *Text, size_t Length);
// Length of the well-formed UTF-8 sequence that starts Text (of Length > 0 bytes), 0 when
// it does not start one.
size_t Utf8SequenceLength(const char *Text, size_t Length);
