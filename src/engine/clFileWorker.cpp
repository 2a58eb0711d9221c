/*
 * Jobs run one at a time, in posting order, on a detached thread created by the first Post. Poster
 * and thread share a queue under its own mutex, while a second mutex guards which worker is
 * current. Abandoning a worker only unhooks and flags it; shared ownership keeps its queue alive
 * until its thread returns.
 */
#include "clFileWorker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

std::atomic<int> LimitMs{30000};
std::atomic<int> Abandoned{0};

// One worker thread and its queue; a thread left behind runs out its job and ends.
struct TWorkerThread
{
    std::mutex Mutex;
    std::condition_variable Ready;
    std::deque<std::function<void()>> Jobs;
    bool LeftBehind = false;

    static void Run(const std::shared_ptr<TWorkerThread> &Self)
    {
        for (;;) {
            // Declared inside the loop so that a finished job's captures are released before the
            // next wait.
            std::function<void()> Job;
            {
                std::unique_lock Lock(Self->Mutex);
                Self->Ready.wait(Lock, [&] { return !Self->Jobs.empty() || Self->LeftBehind; });
                // Leaves only on an empty queue: a worker left behind with two jobs waiting still
                // runs both.
                if (Self->Jobs.empty())
                    return;
                Job = std::move(Self->Jobs.front());
                Self->Jobs.pop_front();
            }
            // Runs unlocked, so Post and Abandon never wait for a job to finish.
            Job();
        }
    }
};

std::mutex CurrentMutex;
std::shared_ptr<TWorkerThread> Current;

} // namespace

namespace FileWorker {

int AnswerLimitMs() { return LimitMs; }

void SetAnswerLimitMs(int Ms) { LimitMs = Ms; }

void Post(std::function<void()> Job)
{
    std::shared_ptr<TWorkerThread> Worker;
    {
        std::lock_guard Lock(CurrentMutex);
        if (!Current) {
            Current = std::make_shared<TWorkerThread>();
            // Never joined: a thread stuck in the kernel must not hold anyone.
            std::thread([Self = Current] { TWorkerThread::Run(Self); }).detach();
        }
        Worker = Current;
    }
    {
        std::lock_guard Lock(Worker->Mutex);
        Worker->Jobs.push_back(std::move(Job));
    }
    Worker->Ready.notify_one();
}

void Abandon()
{
    std::shared_ptr<TWorkerThread> Worker;
    {
        std::lock_guard Lock(CurrentMutex);
        Worker.swap(Current);
    }
    // With no current worker nothing is counted, so calling twice in a row counts one.
    if (!Worker)
        return;
    {
        std::lock_guard Lock(Worker->Mutex);
        Worker->LeftBehind = true;
    }
    Worker->Ready.notify_one();
    ++Abandoned;
}

void NoteAbandoned() { ++Abandoned; }

int AbandonedCount() { return Abandoned; }

} // namespace FileWorker
