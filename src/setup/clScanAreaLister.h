#pragma once

// Reading a folder for the scan-area tree, away from the window: a folder on a share that
// does not answer must not stop it. Each request runs on a thread of its own, which is left
// to end by itself when the folder never answers; its answer reaches the receiver on the
// receiver's thread, or nowhere once the receiver is gone.

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct TFolderEntry
{
    QString Name;
    bool IsFolder = false;
    qint64 Size = -1; // files only
    QDateTime Modified;
    QDateTime Created;
    QDateTime Accessed;
};

struct TFolderListing
{
    bool Ok = false; // false when the folder could not be read
    std::vector<TFolderEntry> Entries; // folders first, then by name without case
};

using TFolderLister = std::function<TFolderListing(const QString &Path)>;

// The folders and files in Path, hidden ones included; no FIFO, socket, device or dangling
// link. Names in any bytes are listed (see plPathBytes.h).
TFolderListing ListFolder(const QString &Path);

// Runs a function on a thread of its own and hands its result to a receiver's thread.
class TBackgroundRelay
{
public:
    explicit TBackgroundRelay(QObject *Receiver);
    // Answers that come later are dropped.
    ~TBackgroundRelay();

    // Work runs on a new thread; Done(result) runs later on the receiver's thread, unless the
    // relay is gone by then.
    template <typename TResult>
    void Run(std::function<TResult()> Work, std::function<void(TResult)> Done)
    {
        auto Shared = FShared;
        StartThread([Shared, Work = std::move(Work), Done = std::move(Done)]() mutable {
            TResult Result = Work();
            Post(*Shared, [Done = std::move(Done), Result = std::move(Result)]() mutable { Done(std::move(Result)); });
        });
    }

private:
    struct TShared;
    static void StartThread(std::function<void()> Body);
    static void Post(TShared &Shared, std::function<void()> Call);

    std::shared_ptr<TShared> FShared;
};
