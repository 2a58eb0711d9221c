#pragma once

// Work that may wait on a disk for ever runs on a thread of its own, which is left to end by
// itself when the disk never answers; its answer reaches the receiver on the receiver's
// thread, or nowhere once the receiver is gone.

#include <QObject>

#include <functional>
#include <memory>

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
