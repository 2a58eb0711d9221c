#include "clScanAreaLister.h"

#include "plFileIO.h"
#include "plPathBytes.h"

#include <QMetaObject>

#include <algorithm>

#include <mutex>
#include <thread>

struct TBackgroundRelay::TShared
{
    std::mutex Lock;
    QObject *Receiver = nullptr; // null once the relay is gone
};

TFolderListing ListFolder(const QString &Path)
{
    TFolderListing Listing;
    std::vector<TFolderItem> Items;
    // Through the names' bytes: a name in any encoding is shown and named exactly.
    Listing.Ok = ListFolderItems(PathToBytes(Path).constData(), Items);
    if (!Listing.Ok)
        return Listing;
    const auto Time = [](int64_t Ns) { return QDateTime::fromMSecsSinceEpoch(Ns / 1000000); };
    for (const TFolderItem &Item : Items) {
        TFolderEntry E;
        E.Name = PathFromBytes(Item.Name);
        E.IsFolder = Item.IsFolder;
        if (!E.IsFolder)
            E.Size = Item.Size;
        E.Modified = Time(Item.MTimeNs);
        E.Accessed = Time(Item.ATimeNs);
        if (Item.BirthNs >= 0)
            E.Created = Time(Item.BirthNs);
        Listing.Entries.push_back(std::move(E));
    }
    std::stable_sort(Listing.Entries.begin(), Listing.Entries.end(), [](const TFolderEntry &A, const TFolderEntry &B) {
        if (A.IsFolder != B.IsFolder)
            return A.IsFolder;
        return A.Name.compare(B.Name, Qt::CaseInsensitive) < 0;
    });
    return Listing;
}

TBackgroundRelay::TBackgroundRelay(QObject *Receiver) : FShared(std::make_shared<TShared>())
{
    FShared->Receiver = Receiver;
}

TBackgroundRelay::~TBackgroundRelay()
{
    std::lock_guard<std::mutex> Guard(FShared->Lock);
    FShared->Receiver = nullptr;
}

void TBackgroundRelay::StartThread(std::function<void()> Body)
{
    // Detached: a thread stuck in a folder that never answers must not hold up the program's end.
    std::thread(std::move(Body)).detach();
}

void TBackgroundRelay::Post(TShared &Shared, std::function<void()> Call)
{
    // Under the lock, so that the receiver cannot go while the call is being queued; a queued
    // call whose receiver has gone is dropped by Qt.
    std::lock_guard<std::mutex> Guard(Shared.Lock);
    if (Shared.Receiver)
        QMetaObject::invokeMethod(Shared.Receiver, std::move(Call), Qt::QueuedConnection);
}
