#include "clCompareRuns.h"

#include "plFileIO.h"
#include "plPathBytes.h"
#include "plStorage.h"
#include "utsBlockHash.h"

#include <QStringView>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_set>
#include <numeric>

namespace {

constexpr int64_t kWholeFileLimit = 128 * 1024; // files up to this size are read in one block
constexpr int64_t kProbe = 64 * 1024;           // first, last and middle probes of larger files
constexpr int64_t kMinChunk = 64 * 1024;
constexpr int64_t kMaxChunk = 512 * 1024;
constexpr int64_t kAlign = 4096;
constexpr int64_t kSequentialHint = 1024 * 1024;
constexpr int kSolidReaders = 16;
constexpr int kRotatingReaders = 2;
constexpr int kBusyReaders = 2; // threads that read also while the data is in memory

struct TSegment
{
    int64_t Offset = 0;
    int64_t Length = 0;
};

int64_t AlignDown(int64_t V, int64_t A) { return V - V % A; }

// Appends the bytes of a name or folder path.
void EncodePath(const QString &Name, std::string &Out)
{
    const QByteArray Bytes = PathToBytes(Name);
    Out.append(Bytes.constData(), size_t(Bytes.size()));
}

// Where the comparison finds a file: a full record by its full path; a listed file by its
// folder's path below the nearest open folder (or whole, when none is open) and its name.
int PathOf(const TFileData &Rec, const TDirHandles *, std::string &Out)
{
    Out.clear();
    EncodePath(Rec.Dir, Out);
    EncodePath(Rec.Name, Out);
    return -1;
}

int PathOf(const TListedFile &Rec, const TDirHandles *Dirs, std::string &Out)
{
    Out.clear();
    if (!Dirs || Rec.DirIndex < 0 || size_t(Rec.DirIndex) >= Dirs->Paths.size())
        return -1;
    const QByteArray &Dir = Dirs->Paths[size_t(Rec.DirIndex)];
    Out.append(Dir.constData(), size_t(Dir.size()));
    Out += Rec.Name();
    return Dirs->Fds[size_t(Rec.DirIndex)];
}

// The name shown while a file is compared.
QString NameText(const TFileData &Rec) { return Rec.Name; }
QString NameText(const TListedFile &Rec) { return PathFromBytes(Rec.Name()); }

// The whole path of a file, for telling that it could not be read.
QString FullPathOf(const TFileData &Rec, const TDirHandles *) { return Rec.FullPath(); }
QString FullPathOf(const TListedFile &Rec, const TDirHandles *Dirs)
{
    const QString Name = PathFromBytes(Rec.Name());
    if (!Dirs || Rec.DirIndex < 0 || size_t(Rec.DirIndex) >= Dirs->Dirs.size())
        return Name;
    return Dirs->Dirs[size_t(Rec.DirIndex)] + Name;
}

void AppendChunks(std::vector<TSegment> &Plan, int64_t From, int64_t To, int64_t Chunk)
{
    while (From < To) {
        const int64_t Len = std::min(Chunk, To - From);
        Plan.push_back({From, Len});
        From += Len;
    }
}

// The order in which the blocks of a file of this size are compared: small files whole;
// larger ones first, last and middle probe, then the rest from front to back. Files that
// differ are usually told apart by a probe; every byte is compared exactly once.
std::vector<TSegment> PlanSegments(int64_t Size, int64_t Chunk)
{
    std::vector<TSegment> Plan;
    if (Size <= kWholeFileLimit) {
        Plan.push_back({0, Size});
        return Plan;
    }
    const int64_t TailStart = std::max(kProbe, AlignDown(Size - kProbe, kAlign));
    Plan.push_back({0, kProbe});
    Plan.push_back({TailStart, Size - TailStart});
    if (TailStart - kProbe > 4 * kProbe) {
        const int64_t Mid = AlignDown(kProbe + (TailStart - kProbe) / 2, kAlign);
        Plan.push_back({Mid, kProbe});
        AppendChunks(Plan, kProbe, Mid, Chunk);
        AppendChunks(Plan, Mid + kProbe, TailStart, Chunk);
    } else {
        AppendChunks(Plan, kProbe, TailStart, Chunk);
    }
    return Plan;
}

template <typename TRecord> struct TMember
{
    int32_t Index = 0;      // position in the list
    TRecord *Rec = nullptr;
    int Fd = -1;
    bool Opened = false;    // opened at least once in this run
    size_t Counted = 0;     // segments already counted as compared (a bucketed one is read twice)
    int64_t Done = 0;       // bytes of the file counted as compared
};

template <typename TRecord> struct TClass
{
    std::vector<TMember<TRecord> *> Members; // in list order
    size_t Segment = 0;             // next segment to compare
    bool Hashed = false;            // already bucketed by hash at this segment
};

// Groups of one run: list indices, each group in list order.
using TGroups = std::vector<std::vector<int32_t>>;

struct TRunTask
{
    int32_t First = 0;
    int32_t Last = 0;
    int32_t SinglesBefore = 0; // entries without an equal key passed since the previous run
};

class ECancelled
{
};

struct TFileId
{
    uint64_t Device;
    uint64_t Inode;
    bool operator==(const TFileId &) const = default;
};

struct TFileIdHash
{
    size_t operator()(const TFileId &Id) const { return size_t(Id.Inode * 0x9E3779B97F4A7C15ull ^ Id.Device); }
};

// Readers beyond the first few wait while the reads are served from memory, where more
// threads than processors only add contention, and join in while reads wait for the disk,
// each keeping one more read in flight.
class TReaderGate
{
public:
    void Waited()
    {
        FLastWait.store(Now(), std::memory_order_relaxed);
        FWake.notify_all();
    }
    // False once Done() holds or the search is cancelled.
    template <typename TDone> bool WaitForDisk(TDone Done)
    {
        for (;;) {
            if (Done() || ScanStatus.CancelProcess.load(std::memory_order_relaxed))
                return false;
            if (Now() - FLastWait.load(std::memory_order_relaxed) < kColdWindowMs)
                return true;
            std::unique_lock<std::mutex> Lock(FLock);
            FWake.wait_for(Lock, std::chrono::milliseconds(20));
        }
    }

private:
    static constexpr int64_t kColdWindowMs = 200;
    static int64_t Now() { return GetTickCount64(); }
    std::atomic<int64_t> FLastWait{INT64_MIN / 2};
    std::mutex FLock;
    std::condition_variable FWake;
};

// Compares runs on one thread, with its own buffers and its own share of open files.
template <typename TRecord> class TRunComparer
{
public:
    using TMember = ::TMember<TRecord>;
    using TClass = ::TClass<TRecord>;

    TRunComparer(const TCompareOptions &Options, size_t Memory, long FdBudget, const TDirHandles *Dirs,
                 TReaderGate *Gate)
        : FDirs(Dirs), FGate(Gate), FBeforeRead(Options.BeforeRead), FUnread(Options.Unread), FBudget(Memory),
          FFdBudget(std::max(8L, FdBudget))
    {
    }

    // Fills Groups with the sets proven equal, each in list order; throws ECancelled when
    // cancelled, leaving in Groups the sets compared to their end before the stop.
    void CompareRun(TSortedList<TRecord> &List, const TRunTask &Task, TGroups &Groups);

    // Progress: files passed by the comparison, published to ScanStatus every few
    // milliseconds with the name of a file being compared, so that the window moves per file.
    void StartRun(int32_t SinglesBefore)
    {
        FPassed += SinglesBefore;
        FRunPassed = 0;
        FRunBytes = 0;
    }
    // Counts the members of a finished run not yet counted, with the run's findings; the
    // bytes of a run that ended early by an error count as done. Size is the run's file size.
    void EndRun(int32_t RunSize, int64_t Size, int32_t Found, int64_t FoundBytes)
    {
        FPassed += std::max(0, RunSize - FRunPassed);
        CountBytes(int64_t(RunSize) * Size - FRunBytes);
        std::lock_guard<std::mutex> Lock(ScanStatusLock);
        ScanStatus.FilesFound += Found;
        ScanStatus.DuplicateSize += FoundBytes;
        PublishLocked();
    }
    void Publish()
    {
        std::lock_guard<std::mutex> Lock(ScanStatusLock);
        PublishLocked();
    }

private:
    void Check()
    {
        if (!ScanCheckPoint())
            throw ECancelled();
    }
    void Passed()
    {
        ++FPassed;
        ++FRunPassed;
        MaybePublish();
    }
    // Byte progress: one relaxed add per block read or file left, never per piece compared.
    void CountBytes(int64_t Bytes)
    {
        if (Bytes <= 0)
            return;
        FRunBytes += Bytes;
        ScanStatus.BytesCompared.fetch_add(Bytes, std::memory_order_relaxed);
    }
    // The rest of a member that leaves the comparison is done: it is not read any further.
    void CountRest(TMember &M)
    {
        CountBytes(FSize - M.Done);
        M.Done = FSize;
    }
    void MaybePublish()
    {
        const auto Now = std::chrono::steady_clock::now();
        if (Now >= FNextPublish) {
            FNextPublish = Now + std::chrono::milliseconds(10);
            Publish();
        }
    }
    void PublishLocked()
    {
        ScanStatus.FilesRead += FPassed;
        FPassed = 0;
        if (FCurrent)
            ScanStatus.FileOneText = NameText(*FCurrent);
    }
    // One buffer for the whole comparison, allocated once: growing it step by step would
    // leave freed blocks of every size behind in the heap.
    char *Buffer(size_t Bytes)
    {
        if (Bytes > FBufferSize) {
            const size_t Pair = size_t(2 * (std::min<int64_t>(kMaxChunk, int64_t(FBudget)) + kAlign));
            FBufferSize = std::max({Bytes, FBudget, Pair});
            FBuffer.reset(new char[FBufferSize]);
        }
        return FBuffer.get();
    }
    bool ReadMember(TMember &M, const TSegment &S, size_t Segment, bool KeepOpen, char *Into);
    // The member leaves the comparison: alone with its content, or unreadable.
    void Drop(TMember *M)
    {
        Close(*M);
        CountRest(*M);
        Passed();
    }
    void Close(TMember &M)
    {
        if (M.Fd >= 0) {
            CloseFile(M.Fd);
            M.Fd = -1;
            --FOpenCount;
        }
    }
    void CompareEmpty(std::vector<TMember> &Members, TGroups &Groups);
    void SplitInMemory(TClass &C, const TSegment &S, bool KeepOpen, std::vector<TClass> &Out);
    void SplitByHash(TClass &C, const TSegment &S, bool KeepOpen, std::vector<TClass> &Out);
    void PeelExact(TClass &C, const TSegment &S, bool KeepOpen, std::vector<TClass> &Out);
    void Keep(std::vector<TMember *> &&Members, size_t Segment, bool Hashed, std::vector<TClass> &Out);

    const TDirHandles *FDirs;
    TReaderGate *FGate; // null when every thread reads all the time
    const std::function<void(const TFileData &, int64_t)> &FBeforeRead;
    TUnreadPlaces *FUnread;
    std::vector<TSegment> FPlan;
    int64_t FSize = 0;
    size_t FStride = 0;
    size_t FBudget;
    long FFdBudget;
    long FOpenCount = 0;
    std::unique_ptr<char[]> FBuffer;
    size_t FBufferSize = 0;
    std::string FPath; // the path being opened, reused to spare an allocation per file
    int32_t FPassed = 0;    // files passed, not yet published
    int32_t FRunPassed = 0; // files of the current run passed
    int64_t FRunBytes = 0;  // bytes of the current run counted as compared
    const TRecord *FCurrent = nullptr;
    std::chrono::steady_clock::time_point FNextPublish{};
};

template <typename TRecord>
bool TRunComparer<TRecord>::ReadMember(TMember &M, const TSegment &S, size_t Segment, bool KeepOpen, char *Into)
{
    Check();
    if constexpr (std::is_same_v<TRecord, TFileData>) {
        if (FBeforeRead)
            FBeforeRead(*M.Rec, S.Offset);
    }
    FCurrent = M.Rec;
    MaybePublish();
    if (M.Fd < 0) {
        const int DirFd = PathOf(*M.Rec, FDirs, FPath);
        const int Fd = FPath.empty() ? -1 : OpenForCompare(DirFd, FPath.c_str());
        if (Fd < 0) {
            if (!M.Opened) {
                const int Error = errno;
                M.Rec->kind = fkNotOpened;
                if (FUnread)
                    FUnread->Add(FullPathOf(*M.Rec, FDirs), Error);
            }
            return false;
        }
        ++FOpenCount;
        M.Fd = Fd;
        if (M.Opened) {
            // Opened again after it was closed to spare file handles: still the same file?
            uint64_t Dev = 0, Ino = 0;
            if (M.Rec->Inode != 0
                && (!FileIdentity(Fd, Dev, Ino) || Dev != M.Rec->Device || Ino != M.Rec->Inode)) {
                Close(M);
                return false;
            }
        } else if (FSize >= kSequentialHint) {
            AdviseSequential(Fd);
        }
        M.Opened = true;
    }
    // The block that ends the file asks for one byte more, so that a file that grew since
    // it was listed is noticed; one that shrank gives a short read. Either is a difference.
    const bool AtEnd = S.Offset + S.Length == FSize;
    const size_t Want = size_t(S.Length) + (AtEnd ? 1 : 0);
    bool Waited = false;
    const ssize_t Got = ReadAt(M.Fd, Into, Want, S.Offset, size_t(S.Length), FGate ? &Waited : nullptr);
    if (Got < 0 && FUnread) {
        const int Error = errno;
        FUnread->Add(FullPathOf(*M.Rec, FDirs), Error);
    }
    if (Waited)
        FGate->Waited();
    const bool Ok = Got == S.Length;
    if (Ok && Segment >= M.Counted) {
        M.Counted = Segment + 1;
        M.Done += S.Length;
        CountBytes(S.Length);
    }
    if (!Ok || !KeepOpen || FOpenCount > FFdBudget)
        Close(M);
    return Ok;
}

template <typename TRecord> void TRunComparer<TRecord>::Keep(std::vector<TMember *> &&Members, size_t Segment, bool Hashed,
                        std::vector<TClass> &Out)
{
    if (Members.size() < 2) {
        for (TMember *M : Members)
            Drop(M);
        return;
    }
    Out.push_back(TClass{std::move(Members), Segment, Hashed});
}

template <typename TRecord> void TRunComparer<TRecord>::SplitInMemory(TClass &C, const TSegment &S, bool KeepOpen, std::vector<TClass> &Out)
{
    const size_t Len = size_t(S.Length);
    char *Base = Buffer(C.Members.size() * FStride);
    std::vector<std::pair<TMember *, const char *>> Read;
    Read.reserve(C.Members.size());
    for (TMember *M : C.Members) {
        char *Slot = Base + Read.size() * FStride;
        if (ReadMember(*M, S, C.Segment, KeepOpen, Slot))
            Read.emplace_back(M, Slot);
        else
            Drop(M);
    }
    if (Read.size() < 2) {
        for (auto &[M, P] : Read)
            Drop(M);
        return;
    }
    // Copies are the common case: compare everyone with the first member; only the members
    // that differ from it are sorted by content to find their own equals.
    std::vector<TMember *> Same{Read.front().first};
    std::vector<std::pair<TMember *, const char *>> Rest;
    const char *Head = Read.front().second;
    for (size_t K = 1; K < Read.size(); ++K) {
        if (std::memcmp(Read[K].second, Head, Len) == 0)
            Same.push_back(Read[K].first);
        else
            Rest.push_back(Read[K]);
    }
    const size_t Next = C.Segment + 1;
    Keep(std::move(Same), Next, false, Out);
    if (Rest.size() == 1) {
        Drop(Rest.front().first);
        return;
    }
    std::stable_sort(Rest.begin(), Rest.end(), [Len](const auto &A, const auto &B) {
        return std::memcmp(A.second, B.second, Len) < 0;
    });
    for (size_t Begin = 0; Begin < Rest.size();) {
        size_t End = Begin + 1;
        while (End < Rest.size() && std::memcmp(Rest[End].second, Rest[Begin].second, Len) == 0)
            ++End;
        std::vector<TMember *> Equal;
        for (size_t K = Begin; K < End; ++K)
            Equal.push_back(Rest[K].first);
        std::sort(Equal.begin(), Equal.end(), [](TMember *A, TMember *B) { return A->Index < B->Index; });
        Keep(std::move(Equal), Next, false, Out);
        Begin = End;
    }
}

// Too many members to hold this block of each: bucket them by a hash of the block, reading
// one at a time. Members alone in their bucket differ from all others; the members of a
// bucket compare this block again, exactly.
template <typename TRecord> void TRunComparer<TRecord>::SplitByHash(TClass &C, const TSegment &S, bool KeepOpen, std::vector<TClass> &Out)
{
    char *Scratch = Buffer(FStride);
    std::vector<std::pair<uint64_t, TMember *>> Hashes;
    Hashes.reserve(C.Members.size());
    for (TMember *M : C.Members) {
        if (ReadMember(*M, S, C.Segment, KeepOpen, Scratch))
            Hashes.emplace_back(HashBlock(Scratch, size_t(S.Length)), M);
        else
            Drop(M);
    }
    std::stable_sort(Hashes.begin(), Hashes.end(),
                     [](const auto &A, const auto &B) { return A.first < B.first; });
    std::vector<TClass> Buckets;
    for (size_t Begin = 0; Begin < Hashes.size();) {
        size_t End = Begin + 1;
        while (End < Hashes.size() && Hashes[End].first == Hashes[Begin].first)
            ++End;
        std::vector<TMember *> Bucket;
        for (size_t K = Begin; K < End; ++K)
            Bucket.push_back(Hashes[K].second);
        std::sort(Bucket.begin(), Bucket.end(), [](TMember *A, TMember *B) { return A->Index < B->Index; });
        Keep(std::move(Bucket), C.Segment, true, Out);
        Begin = End;
    }
}

// A bucket still too large to hold: take the members equal to its first member exactly,
// holding two blocks at a time; the others form a new class for this block.
template <typename TRecord> void TRunComparer<TRecord>::PeelExact(TClass &C, const TSegment &S, bool KeepOpen, std::vector<TClass> &Out)
{
    char *Base = Buffer(2 * FStride);
    char *Head = Base;
    char *Other = Base + FStride;
    std::vector<TMember *> Same, Rest;
    size_t K = 0;
    for (; K < C.Members.size(); ++K) {
        TMember *M = C.Members[K];
        if (ReadMember(*M, S, C.Segment, KeepOpen, Head)) {
            Same.push_back(M);
            ++K;
            break;
        }
        Drop(M);
    }
    for (; K < C.Members.size(); ++K) {
        TMember *M = C.Members[K];
        if (!ReadMember(*M, S, C.Segment, KeepOpen, Other))
            Drop(M);
        else if (std::memcmp(Head, Other, size_t(S.Length)) == 0)
            Same.push_back(M);
        else
            Rest.push_back(M);
    }
    Keep(std::move(Same), C.Segment + 1, false, Out);
    Keep(std::move(Rest), C.Segment, true, Out);
}

template <typename TRecord> void TRunComparer<TRecord>::CompareEmpty(std::vector<TMember> &Members, TGroups &Groups)
{
    std::vector<int32_t> Group;
    char Probe[1];
    for (TMember &M : Members) {
        if (M.Rec->kind == fkNotOpened)
            continue;
        if (ReadMember(M, TSegment{0, 0}, 0, false, Probe))
            Group.push_back(M.Index);
        Passed();
    }
    if (Group.size() >= 2)
        Groups.push_back(std::move(Group));
}

template <typename TRecord> void TRunComparer<TRecord>::CompareRun(TSortedList<TRecord> &List, const TRunTask &Task, TGroups &Groups)
{
    Groups.clear();
    FSize = List.Items(Task.First).Key;
    std::vector<TMember> Members;
    Members.reserve(size_t(Task.Last - Task.First + 1));
    // One file listed under several paths takes part once, under its first path.
    std::unordered_set<TFileId, TFileIdHash> Seen;
    for (int32_t I = Task.First; I <= Task.Last; ++I) {
        TRecord *Rec = List.GetItem(I);
        if (Rec->kind != fkCandidate) {
            CountBytes(FSize);
            Passed();
            continue;
        }
        if (Rec->Inode != 0 && !Seen.insert(TFileId{Rec->Device, Rec->Inode}).second) {
            Rec->kind = fkNotOpened;
            CountBytes(FSize);
            Passed();
            continue;
        }
        Members.push_back(TMember{I, Rec, -1, false, 0, 0});
    }

    struct TCloser
    {
        TRunComparer *Self;
        std::vector<TMember> &Members;
        ~TCloser()
        {
            for (TMember &M : Members)
                Self->Close(M);
        }
    } Closer{this, Members};

    if (FSize == 0) {
        CompareEmpty(Members, Groups);
        return;
    }

    // Blocks as long as the memory allows every member one (with room for the extra byte).
    const int64_t PerMember = int64_t(FBudget / std::max<size_t>(1, Members.size())) - 64;
    const int64_t Chunk = std::clamp<int64_t>(AlignDown(PerMember, kMinChunk), kMinChunk, kMaxChunk);
    FPlan = PlanSegments(FSize, Chunk);
    int64_t Longest = 0;
    for (const TSegment &S : FPlan)
        Longest = std::max(Longest, S.Length);
    FStride = size_t(AlignDown(Longest + 64, 64)); // room for the extra byte at the end

    std::vector<TClass> Work;
    std::vector<TMember *> All;
    for (TMember &M : Members)
        All.push_back(&M);
    Keep(std::move(All), 0, false, Work);
    while (!Work.empty()) {
        TClass C = std::move(Work.back());
        Work.pop_back();
        if (C.Segment == FPlan.size()) {
            std::vector<int32_t> Group;
            for (TMember *M : C.Members) {
                Group.push_back(M->Index);
                Close(*M);
                CountRest(*M);
                Passed();
            }
            Groups.push_back(std::move(Group));
            continue;
        }
        const TSegment &S = FPlan[C.Segment];
        const bool KeepOpen = C.Segment + 1 < FPlan.size();
        if (C.Members.size() * FStride <= FBudget)
            SplitInMemory(C, S, KeepOpen, Work);
        else if (!C.Hashed)
            SplitByHash(C, S, KeepOpen, Work);
        else
            PeelExact(C, S, KeepOpen, Work);
    }
}

// One read in flight per thread. A solid-state or virtual disk serves many reads at once,
// so it gets many threads; a rotating disk pays a seek for each, so it gets two, and the runs
// are taken in inode order, which on the usual file systems follows the position on disk.
template <typename TRecord>
int ChooseReaderThreads(const TSortedList<TRecord> &List, const std::vector<TRunTask> &Tasks,
                        std::vector<size_t> &Order)
{
    std::vector<uint64_t> Devices;
    for (const TRunTask &T : Tasks) {
        const uint64_t D = List.GetItem(T.First)->Device;
        if (std::find(Devices.begin(), Devices.end(), D) == Devices.end())
            Devices.push_back(D);
        if (Devices.size() > 16)
            break;
    }
    const bool Rotating = std::any_of(Devices.begin(), Devices.end(),
                                      [](uint64_t D) { return DiskOf(D) == TDiskKind::Rotating; });
    if (!Rotating)
        return kSolidReaders;
    std::vector<uint64_t> FirstInode(Tasks.size(), UINT64_MAX);
    for (size_t K = 0; K < Tasks.size(); ++K)
        for (int32_t I = Tasks[K].First; I <= Tasks[K].Last; ++I)
            FirstInode[K] = std::min(FirstInode[K], List.GetItem(I)->Inode);
    std::stable_sort(Order.begin(), Order.end(),
                     [&FirstInode](size_t A, size_t B) { return FirstInode[A] < FirstInode[B]; });
    return kRotatingReaders;
}

template <typename TRecord> std::vector<TRunTask> FindRuns(const TSortedList<TRecord> &List, int32_t &TrailingSingles)
{
    std::vector<TRunTask> Tasks;
    int32_t Singles = 0;
    int32_t RunStart = 0;
    const int32_t Count = List.Count();
    for (int32_t I = 0; I < Count; ++I) {
        if (I + 1 < Count && List.Items(I + 1).Key == List.Items(I).Key)
            continue;
        if (RunStart < I) {
            Tasks.push_back(TRunTask{RunStart, I, Singles});
            Singles = 0;
        } else {
            ++Singles;
        }
        RunStart = I + 1;
    }
    TrailingSingles = Singles;
    return Tasks;
}

} // namespace

template <typename TRecord>
void CompareList(TSortedList<TRecord> &List, const TCompareOptions &Options, const TDirHandles *Dirs,
                 std::vector<int32_t> *Copies)
{
    ScanStatus.BytesCompared.store(0, std::memory_order_relaxed);
    ScanStatus.BytesToCompare.store(0, std::memory_order_relaxed);
    if (List.Count() == 0)
        return;
    int32_t TrailingSingles = 0;
    const std::vector<TRunTask> Tasks = FindRuns(List, TrailingSingles);
    // Only the files that have another of their size are read; the bytes of the others pass
    // in no time and are not counted.
    int64_t ToCompare = 0;
    for (const TRunTask &Task : Tasks)
        ToCompare += int64_t(Task.Last - Task.First + 1) * List.Items(Task.First).Key;
    ScanStatus.BytesToCompare.store(ToCompare, std::memory_order_relaxed);
    std::vector<size_t> Order(Tasks.size());
    std::iota(Order.begin(), Order.end(), size_t(0));
    const int Threads = Options.Threads > 0 ? Options.Threads : ChooseReaderThreads(List, Tasks, Order);
    const long DirCount = Dirs ? Dirs->Open : 0;
    const long FdBudget = (OpenFileLimit() - 64 - DirCount) / Threads;
    std::atomic<size_t> Next{0};
    // Each thread keeps the groups of the runs it finished, tagged with the run's index.
    using TTagged = std::vector<std::pair<size_t, std::vector<int32_t>>>;
    std::vector<TTagged> Found(static_cast<size_t>(Threads));

    const int Busy = std::min(Threads, kBusyReaders);
    TReaderGate Gate;
    TReaderGate *UseGate = Threads > Busy ? &Gate : nullptr;
    auto Work = [&](TTagged &Out, int Reader) {
        // The readers that join only while the disk is slow hold smaller blocks.
        const size_t Memory = Reader < Busy ? Options.MemoryPerThread : Options.MemoryPerThread / 4;
        TRunComparer<TRecord> Comparer(Options, Memory, FdBudget, Dirs, UseGate);
        TGroups Groups;
        const auto Done = [&Next, &Tasks] { return Next.load() >= Tasks.size(); };
        for (;;) {
            if (Reader >= Busy && !Gate.WaitForDisk(Done))
                break;
            const size_t K = Next.fetch_add(1);
            if (K >= Tasks.size() || !ScanCheckPoint())
                break;
            const size_t T = Order[K];
            const TRunTask &Task = Tasks[T];
            Comparer.StartRun(Task.SinglesBefore);
            bool Cancelled = false;
            try {
                Comparer.CompareRun(List, Task, Groups);
            } catch (const ECancelled &) {
                Cancelled = true; // the sets already compared to their end stay
            } catch (...) {
                Groups.clear(); // an error inside one run ends that run only
            }
            std::sort(Groups.begin(), Groups.end(),
                      [](const auto &A, const auto &B) { return A.front() < B.front(); });
            int32_t Files = 0;
            for (auto &G : Groups) {
                Files += int32_t(G.size());
                Out.emplace_back(T, std::move(G));
            }
            const int64_t Size = List.Items(Task.First).Key;
            if (Cancelled) {
                Comparer.EndRun(0, Size, Files, Size * Files);
                break;
            }
            Comparer.EndRun(Task.Last - Task.First + 1, Size, Files, Size * Files);
        }
        Comparer.Publish();
    };
    std::vector<std::thread> Helpers;
    for (int K = 1; K < Threads && size_t(K) < Tasks.size(); ++K)
        Helpers.emplace_back(Work, std::ref(Found[size_t(K)]), K);
    Work(Found[0], 0);
    for (std::thread &T : Helpers)
        T.join();

    // Number the groups in list order, whichever thread found them.
    TTagged All;
    for (TTagged &F : Found)
        std::move(F.begin(), F.end(), std::back_inserter(All));
    std::stable_sort(All.begin(), All.end(), [](const auto &A, const auto &B) { return A.first < B.first; });
    int32_t GroupCounter = 0;
    for (const auto &[Task, Group] : All) {
        for (const int32_t I : Group) {
            if (Copies)
                Copies->push_back(I);
            TRecord *Rec = List.GetItem(I);
            Rec->kind = fkDuplicate;
            Rec->gID = GroupCounter;
        }
        ++GroupCounter;
    }
    if (!ScanStatus.CancelProcess.load()) {
        std::lock_guard<std::mutex> Lock(ScanStatusLock);
        ScanStatus.FilesRead += TrailingSingles;
    }
}

void CompareCandidates(TIDSortedList &List, const TCompareOptions &Options)
{
    CompareList(List, Options, nullptr, nullptr);
}

void CompareCandidates(TListedFiles &List, const TCompareOptions &Options, const TDirHandles *Dirs,
                       std::vector<int32_t> *Copies)
{
    CompareList(List, Options, Dirs, Copies);
}
