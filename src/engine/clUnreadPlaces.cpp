#include "clUnreadPlaces.h"

#include <algorithm>
#include <cstring>

QString ErrorText(int Error)
{
    char Buffer[256];
    // The GNU form returns the text, which may or may not be in Buffer.
    return QString::fromLocal8Bit(strerror_r(Error, Buffer, sizeof Buffer));
}

void TUnreadPlaces::Add(const QString &Path, int Error)
{
    std::lock_guard<std::mutex> Lock(FLock);
    ++FCount;
    if (FKept.size() < kKept)
        FKept.push_back({Path, ErrorText(Error)});
}

void TUnreadPlaces::Clear()
{
    std::lock_guard<std::mutex> Lock(FLock);
    FCount = 0;
    FKept.clear();
}

int64_t TUnreadPlaces::Count() const
{
    std::lock_guard<std::mutex> Lock(FLock);
    return FCount;
}

std::vector<TUnreadPlace> TUnreadPlaces::Kept() const
{
    std::vector<TUnreadPlace> Out;
    {
        std::lock_guard<std::mutex> Lock(FLock);
        Out = FKept;
    }
    std::sort(Out.begin(), Out.end(), [](const TUnreadPlace &A, const TUnreadPlace &B) { return A.Path < B.Path; });
    return Out;
}
