#include "srTypes.h"

#include <chrono>
#include <thread>

TScanStatus ScanStatus;
std::mutex ScanStatusLock;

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
        Date = (0u << 9) | (1u << 5) | 1u;
        Clock = 0;
    } else if (Year > 2107) {
        Date = (127u << 9) | (12u << 5) | 31u;
        Clock = (23u << 11) | (59u << 5) | 29u;
    } else {
        Date = (uint32_t(Year - 1980) << 9) | (uint32_t(T.tm_mon + 1) << 5) | uint32_t(T.tm_mday);
        // A leap second (tm_sec 60) still fits the 2-second field.
        Clock = (uint32_t(T.tm_hour) << 11) | (uint32_t(T.tm_min) << 5) | uint32_t(T.tm_sec / 2);
    }
    return static_cast<int32_t>((Date << 16) | Clock);
}

bool ScanCheckPoint()
{
    while (ScanStatus.Pause.load(std::memory_order_relaxed)
           && !ScanStatus.CancelProcess.load(std::memory_order_relaxed))
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return !ScanStatus.CancelProcess.load(std::memory_order_relaxed);
}
