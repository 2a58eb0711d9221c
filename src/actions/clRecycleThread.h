#pragma once

#include "clSurvivor.h"

#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

// Moves one file to the trash; false (with the error number in Error) when it stays.
using TTrashFunction = std::function<bool(const QString &Path, int *Error)>;

// Sends the files of Files to the desktop trash one after the other; true when every one
// went. A file that could not be trashed stays at its path; nothing is deleted for good.
// Stops before the next file once Stop (when given) is set.
bool RecycleFiles(const QStringList &Files, const std::atomic<bool> *Stop = nullptr);

// What became of one file of the batch.
struct TRecycleOutcome
{
    bool Trashed = false;
    TRemovalCheck Check; // why it stayed, when it did
};

// The worker of one recycle batch, so that the window keeps painting while files move.
// Created suspended: the creator fills FileList (and Targets) and sets the done notice, then
// calls Start(). The notice runs on the main thread while the worker waits; afterwards the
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
    // When it holds one target per entry of FileList, each file is checked right before it
    // goes (still the listed file, a survivor proven) and left when the check fails.
    std::vector<TRemovalTarget> Targets;
    // How each file was moved; the desktop trash unless set.
    TTrashFunction Trash;
    // One per entry of FileList handled before the worker stopped; read in the done notice.
    std::vector<TRecycleOutcome> Outcomes;

    void SetOnDone(TNotice Handler) { FOnDone = std::move(Handler); }
    void Start() { start(); }
    // From now on the done notice is not run: its owner is going away.
    void Detach() { FDetached = true; }
    // The worker is given up on (a file that does not answer): the done notice is not run, and
    // the worker stops at its next check point, putting back a file it had taken aside.
    void LeaveBehind()
    {
        FLeftBehind = true;
        FDetached = true;
    }
    // While set, the worker waits before its next file (a question to the user is open).
    std::atomic<bool> Hold{false};
    // While it works: the outcomes so far, safe from any thread.
    std::vector<TRecycleOutcome> OutcomesSoFar() const;
    // How long the file it works on has been going, in ms; 0 between files.
    qint64 MsOnCurrentFile() const;

protected:
    void run() override { Execute(); }

private:
    void Execute();

    TNotice FOnDone;
    std::atomic<bool> FDetached{false};
    std::atomic<bool> FLeftBehind{false};
    std::atomic<qint64> FFileStarted{0}; // steady clock, ms; 0 between files
    mutable std::mutex FOutcomesMutex;
};
