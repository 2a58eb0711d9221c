#pragma once

// "Save Results" and "Load Results": the results to a session file and back, with the file
// dialogs, the progress window (which can cancel) and the closing notices. "Export Results..."
// writes the results as CSV or JSON the same way.

#include "clResultsModel.h"

#include <QDateTime>
#include <QString>

#include <functional>

class TDialogs;
class TProgressWindow;
class TWorkerFile;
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
    // The results as CSV, or JSON when the chosen file ends in ".json": every file entry with
    // its group's place in the list, size, path, modification time and check mark.
    void ExportResults();

    // A save, load or export is under way (its loop lets other events run); nothing else may
    // change the results meanwhile. RunningChanged is told when this changes.
    bool Running() const { return FRunning; }
    std::function<void()> RunningChanged;
    // The program is closing: the running command stops as by Cancel and tells nothing more.
    void Stop();

    // "2024-03-07.14.05 - 12 Results": the time to the minute and the number of files.
    static QString ProposedSessionName(const QDateTime &Time, int Files);

private:
    bool Ready() const;
    void SetRunning(bool Running);
    // Runs Command unless not Ready, with Running() true meanwhile.
    void Run(void (TSessionCommands::*Command)());
    void SaveSessionNow();
    void LoadSessionNow();
    void ExportResultsNow();
    // Asks for the file to save to, proposing a name with Extension, and about overwriting;
    // empty once a notice told the user why there is none.
    QString ChooseSaveFile(const QString &Title, const QString &Filter, const QString &Extension);
    // Opens File (named with the chosen path) and the progress window over the file entries,
    // with Title and SubTitle. Their number, or -1 after a notice that File cannot be created.
    int BeginSave(TWorkerFile &File, const QString &What, const QString &Title, const QString &SubTitle);
    // Ends writing File: dropped when cancelled or after Error, else synced and committed, so
    // an existing file is replaced only by a complete one. Closes the progress window and
    // reports a failure. True when the file is complete and in place.
    bool EndSave(TWorkerFile &File, const QString &What, bool Cancelled, QString Error);
    // "Saving failed", naming the file (What is "session file", "file") and the reason.
    void SaveFailed(const QString &What, const QString &Path, bool Created, const QString &Error);
    // The progress of a save: Saved of Total entries.
    void ShowSavedEntries(int Saved, int Total);
    // "Saving finished" with the number of entries written.
    void SaveFinished(int Files, const QString &More = QString());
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
    bool FStopped = false;
    TDialogs *FDialogs = nullptr;
    TProgressWindow *FProgressWindow = nullptr;
};
