#include "clScanAreaLister.h"

#include "plMainThread.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <mutex>
#include <thread>

struct TBackgroundRelay::TShared
{
    std::mutex Lock;
    QObject *Receiver = nullptr; // null once the relay is gone
};

TFolderListing ListFolder(const QString &Path)
{
    NoteFileCall("ListFolder");
    TFolderListing Listing;
    const QDir Dir(Path);
    Listing.Ok = Dir.isReadable();
    if (!Listing.Ok)
        return Listing;
    const QFileInfoList Infos = Dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                                  QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &Info : Infos) {
        TFolderEntry E;
        E.Name = Info.fileName();
        // A name that is not valid UTF-8 comes back mangled and names nothing: leave it out.
        if (E.Name.contains(QChar::ReplacementCharacter) && !Info.exists())
            continue;
        E.IsFolder = Info.isDir();
        if (!E.IsFolder)
            E.Size = Info.size();
        E.Modified = Info.lastModified();
        E.Created = Info.birthTime();
        E.Accessed = Info.lastRead();
        Listing.Entries.push_back(std::move(E));
    }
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
