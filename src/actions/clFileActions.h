#pragma once

// The commands that act on the checked files of the results: delete (to the trash, for good,
// or into the backup folder), copy and move to a folder. They ask through TDialogs, show
// their progress through TProgressWindow and keep the results and their totals in step.

#include "clLeftFiles.h"
#include "clRecycleThread.h"
#include "clReplaceFiles.h"
#include "clResultsModel.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TDialogs;
struct TNoticeRequest;
class TProgressWindow;

// The stored modes: new ones only ever go after the last.
enum TDeleteMode { dmRecycle, dmPermanent, dmBackup, dmReflink, dmHardLink };
inline constexpr int DeleteModeCount = 5;

// The modes that keep every path and replace the file behind it by a shared one.
inline bool IsReplaceMode(TDeleteMode Mode) { return Mode == dmReflink || Mode == dmHardLink; }

// The space removing Nodes frees: their sizes, each file (device and inode) counted once.
// The confirmation's lines on what a command frees and what it will leave, in Mode.
QString FreesText(const struct TFreeEstimate &Estimate, TDeleteMode Mode);

// Where deleted files are backed up (always ending in "/", or empty when unset) and the
// folder the last folder choice started from. The main window owns them; the settings
// dialog updates them as the user edits the backup directory.
struct TDestinationDirs
{
    QString BackupDir;
    QString LastDestDir;
};

// The options the commands read at the moment of use.
struct TFileActionOptions
{
    TDeleteMode DeleteMode = dmRecycle;
    bool ProtectLast = true;
    bool ConfirmDeletion = true;
    bool AutoHide = false;
    bool KeepFilePath = true;
};

class TFileActions : public QObject
{
    Q_OBJECT
public:
    // Results and Dirs must outlive the commands.
    TFileActions(TResultsModel &Results, TDestinationDirs &Dirs, QObject *Parent = nullptr);

    // Where questions and progress go; the commands do nothing without both.
    void SetDialogs(TDialogs *Dialogs) { FDialogs = Dialogs; }
    void SetProgressWindow(TProgressWindow *Progress) { FProgressWindow = Progress; }

    // Read at the start of each command.
    std::function<TFileActionOptions()> ReadOptions;
    // The confirmation's "Don't display this message again" switches confirmation off.
    std::function<void(bool Confirm)> SetConfirmDeletion;
    // A backup folder chosen when none was usable becomes the setting.
    std::function<void(const QString &Folder)> StoreBackupDir;
    std::function<void()> RefreshSummary;
    // "Open Folder" in a transfer's finishing notice.
    std::function<void(const QString &Folder)> OpenFolder;
    // The folders the latest search started from: no backup folder may lie inside them.
    std::function<QStringList()> SearchedFolders;

    // The Delete button and "Delete All Checked Files".
    void DeleteCheckedFiles();
    // "Delete File": the focused file entry.
    void DeleteFocusedFile(TResultNode *Focused);
    // "Delete all checked items in this group".
    void DeleteCheckedInGroup(TResultNode *Focused);
    void CopyFilesToFolder();
    void MoveFilesToFolder();
    // Puts back or removes what an action stopped by a kill left under temporary names (see
    // TempJournal) and tells the user once what it did. Runs at the start of every command.
    void RecoverLeftovers();
    // Asks for a backup folder when BackupDir is not an existing directory; true when it is
    // one afterwards.
    bool EnsureBackupDir();

    // While a command runs (its loops let other events in, and Cancel enables the main
    // window at once) or a trash worker works, the results must not change under it: the
    // main window turns off the commands that would change them.
    bool Busy() const { return FRunning || FRecycling; }
    // Other work of the program that the commands must wait for (a save or load, a search).
    std::function<bool()> Blocked;
    const PNodeArray &TargetNodes() const { return FTargetNodes; }

    // Quitting: a running trash worker is cancelled and waited for at most Timeout ms; its
    // completion no longer runs (the results are going away). False when it was still
    // working at the deadline (it is then left to end with the process). No command starts
    // and no notice is shown from then on.
    bool StopWorker(int TimeoutMs);
    // The user asked to stop the running command (closing the program): it stops between two
    // files, also when it has not yet started on them (its questions still open).
    void RequestStop();
    // While held (a question about stopping is open), the trash worker takes no further file
    // and its outcome waits; the other commands wait anyway, under the question.
    void Hold(bool Held);
    // How the trash worker moves one file; the desktop trash unless set.
    TTrashFunction TrashFile;
    // Handed to each replacement of a file by a link or clone (tests step in with it); it runs
    // on the thread that does the replacing.
    TReplaceHook ReplaceHook;

signals:
    void BusyChanged(bool Busy);

private:
    // False (and nothing happens) without dialogs and progress window, or while busy.
    bool ReadDeleteMode();
    // Marks a command as running for its whole length.
    class TRunning;
    void SetBusy(bool Running, bool Recycling);
    TProgressWindow &Progress() { return *FProgressWindow; }
    // After the targets are known: backup or confirmation and deletion.
    void ContinueDelete();
    void ConfirmAndDelete();
    bool Confirm();
    // Backup mode: refuses a backup folder inside the searched area or the folder of a file
    // being moved, and asks once before moving (with confirmations on).
    bool BackupAllowed();
    // The protected folders as they really are, for the targets of the running command.
    std::shared_ptr<TFolderSet> Protection() const;
    // Deletes the targets for good, or gathers them for the trash worker; gives what was left.
    TLeftFiles ProcessDeleteTargets(bool Recycle);
    void StartRecycle();
    // Starts a trash worker on the entries Indices of the batch.
    void StartRecycleWorker(std::vector<size_t> Indices);
    // Keeps the outcomes of the running trash worker's entries.
    void TakeRecycleOutcomes(const std::vector<TRecycleOutcome> &Outcomes);
    // While the trash worker runs: one that does not answer in time, or soon after a stop,
    // is left behind; its file is left, and a fresh worker goes on with the rest it can.
    void WatchRecycle();
    void RecycleFinished();
    void DeletePermanently();
    void ReplaceFiles();
    // The checked files a delete command starts from; the replace modes always keep a copy.
    PNodeArray CollectTargets(TResultNode *Group) const;
    // The confirmation's title, instruction and content for the mode and the targets.
    // What the command would free now, found on the file worker.
    // Empty when a drive did not answer in time.
    std::optional<struct TFreeEstimate> EstimateFrees() const;
    void FillConfirmation(TNoticeRequest &Request, const std::optional<struct TFreeEstimate> &Estimate) const;
    void TransferFiles(bool Move, bool Backup);
    void FinishTransfer(bool Move, const QString &Destination, const TLeftFiles &Left);
    void AfterFileAction();
    // The one notice at the end of a delete, trashing or replacement: what went (Outcome)
    // and what was left, with the reasons.
    void TellOutcome(const QString &Title, const QString &Outcome, const TLeftFiles &Left);
    void PumpMessages();
    void ShowProgress(int Maximum);
    void Summary();

    TResultsModel &FResults;
    TDialogs *FDialogs = nullptr;
    TProgressWindow *FProgressWindow = nullptr;
    TDestinationDirs &FDirs;
    TFileActionOptions FOptions;
    PNodeArray FTargetNodes;
    QStringList FRecycleList;
    std::vector<TRemovalTarget> FRecycleTargets;
    std::vector<TResultNode *> FRecycleNodes; // the entry of each file of the list
    // The trash batch: every file's target, what became of it (empty while not reached),
    // and which of them the running worker has.
    std::vector<TRemovalTarget> FRecyclePlan;
    std::vector<std::optional<TRecycleOutcome>> FRecycleResults;
    std::vector<size_t> FRecycleIndices;
    std::shared_ptr<class TStuckDrives> FRecycleStuck;
    class QTimer *FRecycleWatch = nullptr;
    int64_t FRecycleStopSeen = 0;
    QPointer<TRecycleThread> FRecycleThread;
    bool FRecycling = false;
    bool FRunning = false;
    bool FStopping = false;
    bool FStopRequested = false;
    bool FHeld = false;
    bool FRecycleDonePending = false; // the trash worker ended while held
    // What the running command did: files gone (or replaced) and their bytes.
    int FWentCount = 0;
    int64_t FWentBytes = 0;
    int64_t FFreedBytes = 0; // of the files deleted, those whose last name went
    int FKeptNames = 0;      // files deleted that keep another name
};
