#include "clRecycleThread.h"

#include "plMainThread.h"
#include "plTrash.h"
#include "srTypes.h"

bool RecycleFiles(const QStringList &Files, const std::atomic<bool> *Stop)
{
    bool All = true;
    for (QString Path : Files) {
        if (Stop && Stop->load())
            return false;
        if (Path.endsWith(QChar(0)))
            Path.chop(1);
        if (!MoveToTrash(Path))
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
    try {
        // Cancel in the progress window stops the batch between two files.
        RecycleFiles(FileList, &ScanStatus.CancelProcess);
    } catch (const std::exception &) {
        // The files that did not go are still there; the notice below tells the rest.
    }
    if (FOnDone)
        RunOnMainThreadAndWait([this] { FOnDone(this); });
    ScanStatus.ThreadWorking = false;
    ScanStatus.Working = false;
}
