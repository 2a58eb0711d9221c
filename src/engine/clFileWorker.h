#pragma once

// The file work of the commands runs on a worker thread while the main thread keeps serving
// its events, so that the windows keep painting while a disk is slow or does not answer at
// all. A job that has not answered within the time limit, or soon after the user stopped
// the command, is left behind with its thread (which ends with the process, or ends by
// itself once its call returns); the next job gets a fresh thread.

#include "srTypes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace FileWorker {

// How long one job may go without answering (30 s unless a test sets less).
int AnswerLimitMs();
void SetAnswerLimitMs(int Ms);
// The limit of a quick look that only informs a question (what a command would free).
inline int QuickLimitMs() { return AnswerLimitMs() < 3000 ? AnswerLimitMs() : 3000; }
// How long a job gets after a stop to end by itself before it is left behind.
inline constexpr int StopGraceMs = 300;

// Runs Job on the current worker thread (made when there is none).
void Post(std::function<void()> Job);
// The current worker thread is left behind: it ends after its job, and the next Post starts
// a fresh one.
void Abandon();
// A worker of another kind (a trash worker) was left behind.
void NoteAbandoned();
// How many worker threads were left behind in this run.
int AbandonedCount();

} // namespace FileWorker

// Runs Work(Between) on the file worker while this thread serves its events every 30 ms.
// Between answers false once the user stopped the command or the job was left behind: the
// work stops at its next check point. Empty when the job did not answer in time: it is left
// behind, and Work must therefore own everything it uses (capture by value, shared data).
// Work must not touch the results or any window.
template <typename TWork>
auto RunAnswered(TWork Work, int LimitMs = FileWorker::AnswerLimitMs()) -> std::optional<decltype(Work(std::function<bool()>()))>
{
    using TResult = decltype(Work(std::function<bool()>()));
    const auto LeftBehind = std::make_shared<std::atomic<bool>>(false);
    std::function<bool()> Between = [LeftBehind] { return !ScanStatus.CancelProcess.load() && !LeftBehind->load(); };
    auto Task = std::make_shared<std::packaged_task<TResult()>>(
        [Work = std::move(Work), Between]() mutable { return Work(Between); });
    std::future<TResult> Done = Task->get_future();
    FileWorker::Post([Task] { (*Task)(); });
    const QDeadlineTimer Limit(LimitMs);
    QDeadlineTimer Grace(QDeadlineTimer::Forever);
    while (Done.wait_for(std::chrono::milliseconds(30)) != std::future_status::ready) {
        QCoreApplication::processEvents();
        if (ScanStatus.CancelProcess && Grace.isForever())
            Grace.setRemainingTime(FileWorker::StopGraceMs);
        if (Limit.hasExpired() || Grace.hasExpired()) {
            if (Done.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready)
                break;
            *LeftBehind = true;
            FileWorker::Abandon();
            return std::nullopt;
        }
    }
    return Done.get();
}
