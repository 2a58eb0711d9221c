/*
 * Gathers the places a search failed to open or read, from several threads at once, and words them
 * for the user. One lock guards the total and the capped list together, so the total can run on
 * past the list. The text functions work on copies handed to them and take no lock.
 */
#include "clUnreadPlaces.h"

#include "plPathBytes.h"

#include <QLocale>
#include <QStringList>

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
    // Past kKept entries the total still grows but no more paths are stored, which bounds the
    // memory of a search that fails everywhere.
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
        // The copy is made under the lock and sorted outside it, so threads adding places do not
        // wait for the sort.
        std::lock_guard<std::mutex> Lock(FLock);
        Out = FKept;
    }
    std::sort(Out.begin(), Out.end(), [](const TUnreadPlace &A, const TUnreadPlace &B) { return A.Path < B.Path; });
    return Out;
}

QString UnreadCountText(int64_t Count)
{
    return Count == 1 ? QStringLiteral("1 folder or file could not be read")
                      : QStringLiteral("%1 folders or files could not be read").arg(QLocale().toString(qlonglong(Count)));
}

QString UnreadListText(const std::vector<TUnreadPlace> &Places, int64_t Count, size_t Shown)
{
    QStringList Lines;
    const size_t N = std::min(Shown, Places.size());
    for (size_t I = 0; I < N; ++I)
        Lines << PathForDisplay(Places[I].Path) + QStringLiteral(" \u2014 ") + Places[I].Reason;
    // With Count 25 and 20 lines written, this adds "and 5 more."
    if (Count > int64_t(N))
        Lines << QStringLiteral("and %1 more.").arg(QLocale().toString(qlonglong(Count - int64_t(N))));
    return Lines.join(u'\n');
}
