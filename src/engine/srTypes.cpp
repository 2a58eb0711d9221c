/*
 * Holds the shared search status and its lock, and supplies record storage, clock readings, packed
 * file times and the workers' pause check. Creating a TFileData takes a slot from a mutex-guarded
 * pool and deleting it gives the slot back, so records may be made and freed on different threads.
 * ScanCheckPoint reads the status flags without taking ScanStatusLock.
 */
#include "srTypes.h"

#include <chrono>
#include <thread>

TScanStatus ScanStatus;
std::mutex ScanStatusLock;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false; // the address sanitizer watches each record on its own
#else
constexpr bool kPooled = true;
#endif

// Records of one size carved from slabs; a freed record goes on a free list. The slabs are
// released when the last record is gone (the results were cleared).
class TRecordPool
{
public:
    void *Take()
    {
        std::lock_guard<std::mutex> Lock(FLock);
        if (!FFree) {
            auto *Slab = static_cast<char *>(::operator new(kSlabRecords * sizeof(TFileData)));
            FSlabs.push_back(Slab);
            // Counting down pushes the lowest address last, so a fresh slab is handed out in
            // ascending order.
            for (size_t K = kSlabRecords; K-- > 0;)
                Push(Slab + K * sizeof(TFileData));
        }
        TFree *F = FFree;
        FFree = F->Next;
        ++FLive;
        return F;
    }
    void Give(void *Record)
    {
        std::lock_guard<std::mutex> Lock(FLock);
        Push(Record);
        // At zero every slot is on the free list, which points into the slabs, so both must be
        // dropped together.
        if (--FLive == 0) {
            for (char *Slab : FSlabs)
                ::operator delete(Slab);
            FSlabs.clear();
            FFree = nullptr;
        }
    }

private:
    struct TFree
    {
        TFree *Next;
    };
    void Push(void *P)
    {
        // The link overwrites the record's own bytes, so a free slot needs no extra memory.
        auto *F = static_cast<TFree *>(P);
        F->Next = FFree;
        FFree = F;
    }
    static constexpr size_t kSlabRecords = 1024;
    std::mutex FLock;
    TFree *FFree = nullptr;
    std::vector<char *> FSlabs;
    size_t FLive = 0;
};

TRecordPool &RecordPool()
{
    static auto *Pool = new TRecordPool; // never destroyed: records may outlive static objects
    return *Pool;
}

} // namespace

void *TFileData::operator new(size_t Size)
{
    if (!kPooled || Size != sizeof(TFileData))
        return ::operator new(Size);
    return RecordPool().Take();
}

void TFileData::operator delete(void *Record, size_t Size) noexcept
{
    if (!Record)
        return;
    // Must mirror the test in operator new, so that memory returns to the allocator it came from.
    if (!kPooled || Size != sizeof(TFileData))
        ::operator delete(Record);
    else
        RecordPool().Give(Record);
}

int64_t GetTickCount64()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int32_t PackDosDateTime(std::time_t Time)
{
    std::tm T{};
    if (!localtime_r(&Time, &T))
        return 0;
    const int Year = T.tm_year + 1900;
    uint32_t Date, Clock;
    if (Year < 1980) {
        // Packs to 0x00210000, which stays distinct from the 0 of a failed conversion.
        Date = (0u << 9) | (1u << 5) | 1u;
        Clock = 0;
    } else if (Year > 2107) {
        Date = (127u << 9) | (12u << 5) | 31u;
        Clock = (23u << 11) | (59u << 5) | 29u;
    } else {
        // 2024-03-15 13:45:30 gives date 0x586F and time 0x6DAF, the seconds stored as 15.
        Date = (uint32_t(Year - 1980) << 9) | (uint32_t(T.tm_mon + 1) << 5) | uint32_t(T.tm_mday);
        // A leap second (tm_sec 60) still fits the 2-second field.
        Clock = (uint32_t(T.tm_hour) << 11) | (uint32_t(T.tm_min) << 5) | uint32_t(T.tm_sec / 2);
    }
    return static_cast<int32_t>((Date << 16) | Clock);
}

bool ScanCheckPoint()
{
    // Testing for a stop here lets a paused worker end without being resumed.
    while (ScanStatus.Pause.load(std::memory_order_relaxed) && !SearchStopped())
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return !SearchStopped();
}
