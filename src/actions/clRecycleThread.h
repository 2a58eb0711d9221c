#pragma once

#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>

// Sends the files of Files to the desktop trash one after the other; true when every one
// went. A file that could not be trashed stays at its path; nothing is deleted for good.
// Stops before the next file once Stop (when given) is set.
bool RecycleFiles(const QStringList &Files, const std::atomic<bool> *Stop = nullptr);

// The worker of one recycle batch, so that the window keeps painting while files move.
// Created suspended: the creator fills FileList and sets the done notice, then calls
// Start(). The notice runs on the main thread while the worker waits; afterwards the
// worker deletes itself (through the main thread's event loop), so nobody may touch it
// then. Whether a file went is told by it no longer existing at its path.
class TRecycleThread : public QThread
{
    Q_OBJECT
public:
    using TNotice = std::function<void(TRecycleThread *)>;

    TRecycleThread();

    // Full paths; a trailing NUL character on an entry is ignored.
    QStringList FileList;

    void SetOnDone(TNotice Handler) { FOnDone = std::move(Handler); }
    void Start() { start(); }

protected:
    void run() override { Execute(); }

private:
    void Execute();

    TNotice FOnDone;
};
