#pragma once

// "Save Results" and "Load Results": the results to a session file and back, with the file
// dialogs, the progress window (which can cancel) and the closing notices.

#include "clResultsModel.h"

#include <QDateTime>
#include <QString>

#include <functional>

class TDialogs;
class TProgressWindow;
struct TSessionCounts;

class TSessionCommands
{
public:
    // Results must outlive the commands.
    explicit TSessionCommands(TResultsModel &Results) : FResults(Results) {}

    // Where questions and progress go; the commands do nothing without both.
    void SetDialogs(TDialogs *Dialogs) { FDialogs = Dialogs; }
    void SetProgressWindow(TProgressWindow *Progress) { FProgressWindow = Progress; }

    // True while something else works on the results (a trash worker, an auto selection):
    // both commands do nothing then.
    std::function<bool()> Busy;
    // After the results were rebuilt: the summary with the new totals.
    std::function<void()> ShowSummary;
    // After a load that restored at least one file.
    std::function<void()> ShowResultsPage;
    // The clock of the proposed file name; the current local time when unset.
    std::function<QDateTime()> Now;

    // The folder of the last session file saved or loaded in this run; empty at first.
    QString LastSessionDir;

    void SaveSession();
    void LoadSession();

    // A save or load is under way (its loop lets other events run); nothing else may change
    // the results meanwhile. RunningChanged is told when this changes.
    bool Running() const { return FRunning; }
    std::function<void()> RunningChanged;

    // "2024-03-07.14.05 - 12 Results": the time to the minute and the number of files.
    static QString ProposedSessionName(const QDateTime &Time, int Files);

private:
    bool Ready() const;
    void SetRunning(bool Running);
    void SaveSessionNow();
    void LoadSessionNow();
    TProgressWindow &Progress() { return *FProgressWindow; }
    QString StartFolder() const;
    bool ConfirmOverwrite(const QString &Path);
    void Notice(const QString &Instruction, const QString &Content);
    void ReportError(const QString &Instruction, const QString &Content);
    void LoadSummary(const TSessionCounts &Counts);
    // Every 30 ms at most: shows the progress and lets the windows work. The bar and its
    // text change only then, since setting them for each of a million entries costs seconds.
    void PumpMessages(const std::function<void()> &ShowProgress);

    TResultsModel &FResults;
    bool FRunning = false;
    TDialogs *FDialogs = nullptr;
    TProgressWindow *FProgressWindow = nullptr;
};
