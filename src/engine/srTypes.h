#pragma once

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <vector>

// Kinds of a file record; the value 2 is not used.
enum TFileKind : int32_t {
    fkCandidate = 0,   // listed, no copy found (yet)
    fkNotOpened = 1,   // could not be opened for comparison
    fkDuplicate = 3,   // same content as every record of its gID
    fkGroupHeader = 4, // the record behind a group node of the results
};

// One listed file, or the header of one group of results.
// TFileData::Links of an entry that is a symbolic link to the file.
constexpr uint32_t LinkEntryNames = 0xFFFFFFFFu;
// The most names a listed file counts (more frees nothing in any result set that matters).
constexpr uint16_t ListedLinksCap = 0xFFFEu;

struct TFileData
{
    int32_t kind = fkCandidate;
    int32_t Age = 0;  // local last-write time, packed DOS date (high word) and time (low word)
    int32_t gID = -1; // group number, -1 while in no group
    // Names of the file when it was listed (hard links): its space is free only once all go.
    // 0 when unknown; LinkEntryNames when the entry is a symbolic link, which frees nothing.
    uint32_t Links = 0;
    QString Name;     // file name without directory
    QString Dir;      // directory, ending in a path delimiter
    int64_t Size = 0;
    // Identity of the listed file, so that one file met under two paths is compared once and
    // a file is acted on only while it is still the file that was listed. Zero when unknown.
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t MTimeNs = 0; // last modification, nanoseconds since the epoch

    QString FullPath() const { return Dir + Name; }

    // Results and sessions can hold many thousand records: they come from slabs of a shared
    // pool, which spares the allocator's header and rounding on each (a sixth of a record).
    static void *operator new(size_t Size);
    static void operator delete(void *Record, size_t Size) noexcept;
};

// What a search keeps of a listed file while it looks for copies: a fraction of a TFileData.
// The files that have a copy become TFileData records when the search hands them over. The
// search's store keeps the file's name right behind it (see Name()); nothing else makes one.
struct TListedFile
{
    int64_t Size = 0;
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t MTimeNs = 0;
    int32_t DirIndex = -1; // the search's number of the file's folder
    int32_t gID = -1;
    uint16_t Links = 0; // as in TFileData, capped at ListedLinksCap
    int8_t kind = fkCandidate;

    // Where the name starts: the first byte after kind, the tail of the record included.
    static const size_t kNameOffset;
    // UTF-8 and zero-terminated.
    const char *Name() const { return reinterpret_cast<const char *>(this) + kNameOffset; }
};

inline constexpr size_t TListedFile::kNameOffset = offsetof(TListedFile, kind) + 1;

// What the application is busy with.
enum TProjectStatus : uint8_t {
    psIdle = 0,
    psScanning = 1,
    psSelecting = 2,
    psDeleting = 3,
    psCopyMove = 4,
};

// The one shared status record. The flags are atomic; the counters marked "locked" and
// FileOneText are read and written under ScanStatusLock while a worker may run; the tick
// fields belong to the main thread.
struct TScanStatus
{
    std::atomic<TProjectStatus> Status{psIdle};
    int64_t Pause_Start = 0;
    int64_t Pause_Time = 0;
    int64_t Start_Time = 0;
    int64_t CurrentTime = 0;
    int64_t NextAPM = 0;
    int64_t DuplicateSize = 0; // locked
    int64_t AllFilesSize = 0;  // locked
    int64_t NextUpdate = 0;
    std::atomic<bool> Working{false};
    std::atomic<bool> ThreadWorking{false};
    std::atomic<bool> CancelProcess{false};
    // A stopped search whose worker did not answer was left behind: it stops at its next
    // check point, whatever CancelProcess says by then; cleared when it has ended.
    std::atomic<bool> SearchLeftBehind{false};
    std::atomic<bool> Pause{false};
    int32_t FilesFound = 0; // locked
    int32_t Groups = 0;
    int32_t Files = 0;     // locked
    int32_t FilesRead = 0; // locked
    QString FileOneText;   // locked
    // The bytes the comparison has to go through (the sizes of the files that have another of
    // their size) and the part of them it is done with: the blocks read, and the rest of every
    // file it left. Set when the comparison starts; the readers add to BytesCompared.
    std::atomic<int64_t> BytesToCompare{0};
    std::atomic<int64_t> BytesCompared{0};
};

extern TScanStatus ScanStatus;
// Whether the search's workers must stop: cancelled, or left behind.
inline bool SearchStopped()
{
    return ScanStatus.CancelProcess.load(std::memory_order_relaxed)
        || ScanStatus.SearchLeftBehind.load(std::memory_order_relaxed);
}
extern std::mutex ScanStatusLock;

// Results-tree node; defined with the results tree.
struct TResultNode;
using PNodeArray = std::vector<TResultNode *>;

// Milliseconds of a monotonic clock.
int64_t GetTickCount64();

// Packs a time (seconds since the epoch) as a local DOS date and time. Times before
// 1980-01-01 00:00:00 and after 2107-12-31 23:59:58 are clamped to those limits.
int32_t PackDosDateTime(std::time_t Time);

// Waits while a pause is requested and no cancel; true when the work may go on,
// false when it is cancelled. Polls every 30 ms.
bool ScanCheckPoint();
