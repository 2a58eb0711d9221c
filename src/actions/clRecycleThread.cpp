#include "clRecycleThread.h"

#include "plMainThread.h"
#include "plTrash.h"
#include "srTypes.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

QString WithoutEndMark(QString Path)
{
    if (Path.endsWith(QChar(0)))
        Path.chop(1);
    return Path;
}

qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

bool RecycleFiles(const QStringList &Files, const std::atomic<bool> *Stop)
{
    bool All = true;
    for (const QString &Path : Files) {
        if (Stop && Stop->load())
            return false;
        if (!MoveToTrash(WithoutEndMark(Path)))
            All = false;
    }
    return All;
}

TRecycleThread::TRecycleThread()
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

std::vector<TRecycleOutcome> TRecycleThread::OutcomesSoFar() const
{
    std::lock_guard Lock(FOutcomesMutex);
    return Outcomes;
}

qint64 TRecycleThread::MsOnCurrentFile() const
{
    const qint64 Started = FFileStarted;
    return Started == 0 ? 0 : qMax<qint64>(1, SteadyMs() - Started);
}

void TRecycleThread::Execute()
{
    ScanStatus.Working = true;
    ScanStatus.ThreadWorking = true;
    const std::atomic<bool> &Stop = ScanStatus.CancelProcess;
    const auto Between = [this, &Stop] { return !Stop.load() && !FLeftBehind.load(); };
    const bool Checked = Targets.size() == size_t(FileList.size());
    try {
        {
            std::lock_guard Lock(FOutcomesMutex);
            Outcomes.reserve(size_t(FileList.size()));
        }
        // Cancel in the progress window stops the batch between two files.
        for (qsizetype i = 0; i < FileList.size() && Between(); ++i) {
            while (Hold && Between())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!Between())
                break;
            FFileStarted = SteadyMs();
            TRecycleOutcome Outcome;
            const QString Path = WithoutEndMark(FileList.at(i));
            // Into the trash first, then the last look at the file and its proven copy there;
            // a file the look refuses comes back out.
            const TRemovalStep Step = [this, &Path](const TAsideCheck &Last) {
                TRemovalCheck Result;
                QString PutBackAs;
                const bool Done = Trash ? Trash(Path, &Result.Error)
                                        : MoveToTrash(Path, nullptr, &Result.Error, Last, &PutBackAs);
                if (!Done)
                    Result.Reason = Result.Error == EXDEV ? TLeftReason::NoMountTrash : TLeftReason::Failed;
                Result.PutBackAs = PutBackAs;
                return Result;
            };
            Outcome.Check = Checked ? RemoveWithProof(Targets[size_t(i)], Between, Step) : Step({});
            Outcome.Trashed = Outcome.Check.Ok();
            std::lock_guard Lock(FOutcomesMutex);
            Outcomes.push_back(Outcome);
            FFileStarted = 0;
        }
    } catch (const std::exception &) {
        // The files that did not go are still there; the notice below tells the rest.
    }
    if (FOnDone && !FDetached)
        RunOnMainThreadAndWait([this] {
            if (!FDetached)
                FOnDone(this);
        });
    FFileStarted = 0;
    // A worker left behind has been replaced: the flags are no longer its own.
    if (!FLeftBehind) {
        ScanStatus.ThreadWorking = false;
        ScanStatus.Working = false;
    }
}
