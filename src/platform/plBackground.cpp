#include "plBackground.h"

#include <QMetaObject>

#include <mutex>
#include <thread>

struct TBackgroundRelay::TShared
{
    std::mutex Lock;
    QObject *Receiver = nullptr; // null once the relay is gone
};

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
