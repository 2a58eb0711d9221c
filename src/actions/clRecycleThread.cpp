#include "clRecycleThread.h"

#include "plMainThread.h"
#include "plTrash.h"
#include "srTypes.h"

namespace {

QString WithoutEndMark(QString Path)
{
    if (Path.endsWith(QChar(0)))
        Path.chop(1);
    return Path;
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

void TRecycleThread::Execute()
{
    ScanStatus.Working = true;
    ScanStatus.ThreadWorking = true;
    const std::atomic<bool> &Stop = ScanStatus.CancelProcess;
    const auto Between = [&Stop] { return !Stop.load(); };
    const bool Checked = Targets.size() == size_t(FileList.size());
    try {
        Outcomes.reserve(size_t(FileList.size()));
        // Cancel in the progress window stops the batch between two files.
        for (qsizetype i = 0; i < FileList.size() && !Stop.load(); ++i) {
            TRecycleOutcome Outcome;
            if (Checked)
                Outcome.Check = CheckBeforeRemoval(Targets[size_t(i)], Between);
            if (Outcome.Check.Ok()) {
                int Error = 0;
                const QString Path = WithoutEndMark(FileList.at(i));
                Outcome.Trashed = Trash ? Trash(Path, &Error) : MoveToTrash(Path, nullptr, &Error);
                if (!Outcome.Trashed)
                    Outcome.Check = {TLeftReason::Failed, Error, QString()};
            }
            Outcomes.push_back(Outcome);
        }
    } catch (const std::exception &) {
        // The files that did not go are still there; the notice below tells the rest.
    }
    if (FOnDone && !FDetached)
        RunOnMainThreadAndWait([this] {
            if (!FDetached)
                FOnDone(this);
        });
    ScanStatus.ThreadWorking = false;
    ScanStatus.Working = false;
}
