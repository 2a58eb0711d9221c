/*
 * Runs work on the application's main thread and records file calls made on a marked thread.
 * NoteFileCall compares the caller's thread with the mark, then counts, names or aborts.
 */
#include "plMainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <mutex>

void RunOnMainThreadAndWait(const std::function<void()> &Fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    // On the main thread a blocking queued call would wait for itself, so Fn runs directly;
    // without an application there is no thread to hand it to.
    if (!app || QThread::currentThread() == app->thread()) {
        Fn();
        return;
    }
    // Capturing Fn by reference works because the caller waits until the call has finished.
    QMetaObject::invokeMethod(app, [&Fn] { Fn(); }, Qt::BlockingQueuedConnection);
}

namespace {

// The marked thread: a plain id compare keeps the unmarked case to one atomic load.
std::atomic<Qt::HANDLE> MarkedThread{nullptr};
std::atomic<bool> AbortOnCall{false};
std::atomic<int> CallCount{0};

struct TCallNames
{
    std::mutex Lock;
    QStringList Names;
};

TCallNames &CallNames()
{
    static TCallNames Names;
    return Names;
}

// Bounds the list of names only; after 600 noted calls the count says 600 and the list holds 500.
constexpr qsizetype NamedCalls = 500;

} // namespace

void MarkWindowThread(TWindowThreadCheck Check)
{
    // Stored before the mark, so a call that sees the new mark also finds its mode set.
    AbortOnCall = Check == TWindowThreadCheck::Abort;
    MarkedThread = QThread::currentThreadId();
}

void UnmarkWindowThread()
{
    MarkedThread = nullptr;
}

void NoteFileCall(const char *Function)
{
    const Qt::HANDLE Marked = MarkedThread.load(std::memory_order_relaxed);
    if (!Marked || Marked != QThread::currentThreadId())
        return;
#ifndef NDEBUG
    if (AbortOnCall)
        qFatal("%s was called on the window's thread: file work belongs on a worker", Function);
#endif
    ++CallCount;
    TCallNames &Names = CallNames();
    const std::lock_guard<std::mutex> Guard(Names.Lock);
    if (Names.Names.size() < NamedCalls)
        Names.Names << QString::fromLatin1(Function);
}

QStringList WindowThreadFileCalls()
{
    TCallNames &Names = CallNames();
    const std::lock_guard<std::mutex> Guard(Names.Lock);
    return Names.Names;
}

int WindowThreadFileCallCount()
{
    return CallCount;
}

void ResetWindowThreadFileCalls()
{
    TCallNames &Names = CallNames();
    const std::lock_guard<std::mutex> Guard(Names.Lock);
    Names.Names.clear();
    CallCount = 0;
}
