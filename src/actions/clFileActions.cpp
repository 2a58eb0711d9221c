#include "clFileActions.h"

#include "clFreeEstimate.h"

#include "clDialogs.h"
#include "clHideEntries.h"
#include "clProgress.h"
#include "clSurvivor.h"
#include "clTransferCore.h"
#include "plFileIO.h"
#include "plPathBytes.h"
#include "plTempJournal.h"
#include "utsCommonFuncs.h"
#include "utsMessages.h"
#include "utsResultTexts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace {

const QString NewLine = QStringLiteral("\n");

const char *const DeleteNote[] = {
    "Note: Never delete files if you are not absolutely certain they are obsolete and can be removed safely. It is "
    "easy to be tempted by any kind of automation, but in the end nothing can replace common sense. Be aware not to "
    "delete files of the operating system or installed applications as this could cause your system to cease "
    "working.",
    "Paxmere uses the system's own calls to delete files - i.e., it does not erase files on its own but instead "
    "informs the operating system what has to be deleted, hence changes can only be undone the same way as with "
    "manual deletion in your file manager.",
    "Although it is recommended to delete files to the trash, bear in mind that the desktop trash is not an entirely "
    "reliable backup feature. There are several known issues where deleted files which \"should\" show up there, do "
    "not. The risk applies especially when large amounts of files are being deleted. Also, each drive keeps a trash of "
    "its own: files on removable media or network drives go to a trash folder on that drive, and where none can be "
    "made there, Paxmere does not delete them at all but lists them as left.",
    "You can use Paxmere to back up files prior to deletion - it is slower, but safer.",
};

bool IsDirectory(const QString &Path) { return !Path.isEmpty() && StatPath(Path).IsDirectory; }

// One long-lived thread that does the file work of the commands, a job at a time, so that a
// command over thousands of files does not start a thread for each file. It is never joined:
// it ends with the process.
class TFileWorker
{
public:
    static TFileWorker &Instance()
    {
        static TFileWorker *Worker = new TFileWorker;
        return *Worker;
    }
    void Post(std::function<void()> Job)
    {
        {
            std::lock_guard Lock(FMutex);
            FJobs.push_back(std::move(Job));
        }
        FReady.notify_one();
    }

private:
    TFileWorker() { std::thread([this] { Run(); }).detach(); }
    [[noreturn]] void Run()
    {
        for (;;) {
            std::function<void()> Job;
            {
                std::unique_lock Lock(FMutex);
                FReady.wait(Lock, [this] { return !FJobs.empty(); });
                Job = std::move(FJobs.front());
                FJobs.pop_front();
            }
            Job();
        }
    }

    std::mutex FMutex;
    std::condition_variable FReady;
    std::deque<std::function<void()>> FJobs;
};

// Runs Work on the file worker while this thread keeps serving its events every 30 ms, so
// that the windows keep painting while a file system is slow to answer (one removal of a
// large file can take a tenth of a second, a copy far longer). Work must not touch the
// results or any window.
template <typename TWork>
auto WhilePumping(TWork Work) -> decltype(Work())
{
    using TResult = decltype(Work());
    auto Task = std::make_shared<std::packaged_task<TResult()>>(std::move(Work));
    std::future<TResult> Done = Task->get_future();
    TFileWorker::Instance().Post([Task] { (*Task)(); });
    while (Done.wait_for(std::chrono::milliseconds(30)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return Done.get();
}

bool NotCancelled() { return !ScanStatus.CancelProcess; }

// "1 file (12 bytes)", "3 files (1.2 GB)"
QString FilesText(int Count, int64_t Bytes)
{
    return (Count == 1 ? QStringLiteral("1 file") : QString::number(Count) + QStringLiteral(" files"))
        + QStringLiteral(" (") + FileSizeText(Bytes) + QLatin1Char(')');
}

const char *const ReplaceNote[] = {
    "Each checked file is replaced only after a copy of it that stays (not checked) was found unchanged and byte "
    "for byte equal at that moment. Its path, name and folder stay as they are.",
    "A file whose copy lies on another file system, a file on a file system that cannot make clones, a symbolic "
    "link and a file that is already a hard link of its copy are left as they are and listed at the end.",
    "A hard link makes two paths one file with one owner, one set of permissions and one set of extended "
    "attributes: a file whose copy differs in these, or whose only copy is in a protected folder, is not linked. "
    "Where the file system can share the bytes of two files in place (Btrfs, XFS), a clone keeps the file itself "
    "with all of its attributes.",
};

void Cancel() { ScanStatus.CancelProcess = true; }

} // namespace

QString FreesText(const TFreeEstimate &Estimate, TDeleteMode Mode)
{
    const bool Replace = IsReplaceMode(Mode);
    const auto Count = [](int N, const char *One, const char *Many) -> QString {
        if (N == 1)
            return QStringLiteral("1 ") + QLatin1String(One);
        return QString::number(N) + u' ' + QLatin1String(Many);
    };
    QStringList Lines;
    const TFreedFigure &F = Estimate.Figure;
    if (F.Bytes == 0 && F.Freeing == 0)
        Lines << QStringLiteral("Frees nothing.");
    else
        Lines << QStringLiteral("Frees ") + FileSizeText(F.Bytes)
                     + (Mode == dmRecycle ? QStringLiteral(" once the trash is emptied.") : QStringLiteral("."));
    if (F.OtherNames > 0)
        Lines << Count(F.OtherNames, "file keeps another name (a hard link) that stays, so it frees no space.",
                       "files keep other names (hard links) that stay, so they free no space.");
    if (F.LinkEntries > 0)
        Lines << (Replace ? Count(F.LinkEntries, "entry is a symbolic link and stays as it is.",
                                  "entries are symbolic links and stay as they are.")
                          : Count(F.LinkEntries, "entry is a symbolic link: removing it frees no space.",
                                  "entries are symbolic links: removing them frees no space."));
    if (Estimate.OtherDrive > 0)
        Lines << Count(Estimate.OtherDrive, "file has no copy that stays on its own drive",
                       "files have no copy that stays on their own drive")
                     + (Mode == dmReflink ? QStringLiteral("; a clone cannot reach another drive, so ")
                                          : QStringLiteral("; a hard link cannot reach another drive, so "))
                     + (Estimate.OtherDrive == 1 ? QStringLiteral("it stays as it is.")
                                                 : QStringLiteral("they stay as they are."));
    if (Estimate.AccessDiffers > 0)
        Lines << Count(Estimate.AccessDiffers,
                       "file differs from every copy that stays in owner, permissions or attributes, so it stays as "
                       "it is.",
                       "files differ from every copy that stays in owner, permissions or attributes, so they stay as "
                       "they are.");
    if (Estimate.OnlyProtected > 0)
        Lines << Count(Estimate.OnlyProtected, "file has only copies in protected folders, so it is not linked.",
                       "files have only copies in protected folders, so they are not linked.");
    if (Estimate.NoClones > 0)
        Lines << QStringLiteral("The drive of ")
                     + Count(Estimate.NoClones, "file cannot share data between files (copy-on-write clones), so it "
                                                "stays as it is.",
                             "files cannot share data between files (copy-on-write clones), so they stay as they are.");
    if (Estimate.Gone > 0)
        Lines << Count(Estimate.Gone, "file is no longer at its place.", "files are no longer at their places.");
    return Lines.join(NewLine);
}

TFileActions::TFileActions(TResultsModel &Results, TDestinationDirs &Dirs, QObject *Parent)
    : QObject(Parent), FResults(Results), FDirs(Dirs)
{
}

class TFileActions::TRunning
{
public:
    explicit TRunning(TFileActions &Actions) : FActions(Actions) { FActions.SetBusy(true, FActions.FRecycling); }
    ~TRunning() { FActions.SetBusy(false, FActions.FRecycling); }

private:
    TFileActions &FActions;
};

void TFileActions::SetBusy(bool Running, bool Recycling)
{
    const bool Was = Busy();
    FRunning = Running;
    FRecycling = Recycling;
    if (Busy() != Was)
        emit BusyChanged(Busy());
}

bool TFileActions::ReadDeleteMode()
{
    if (Busy() || FStopping || (Blocked && Blocked()) || !FDialogs || !FProgressWindow)
        return false;
    FOptions = ReadOptions ? ReadOptions() : TFileActionOptions();
    RecoverLeftovers();
    return true;
}

void TFileActions::RecoverLeftovers()
{
    if (!FDialogs || FStopping)
        return;
    const TempJournal::TRecovery Done = WhilePumping([] { return TempJournal::Recover(); });
    if (Done.Empty())
        return;
    TNoticeRequest Request;
    ResetNoticeDialog(Request);
    Request.Title = QStringLiteral("Unfinished File Actions");
    Request.Instruction = QStringLiteral("An earlier file action of Paxmere was stopped before it ended.");
    QStringList Lines;
    if (Done.Removed > 0)
        Lines << (Done.Removed == 1 ? QStringLiteral("1 temporary file it had made was removed.")
                                    : QStringLiteral("%1 temporary files it had made were removed.").arg(Done.Removed));
    if (!Done.Restored.isEmpty())
        Lines << QStringLiteral("These files were put back under their own names:") + NewLine
                + Done.Restored.join(NewLine);
    if (!Done.Left.isEmpty())
        Lines << QStringLiteral("These files could not be put back; they keep their temporary names:") + NewLine
                + Done.Left.join(NewLine);
    Request.Content = Lines.join(NewLine + NewLine);
    Request.Buttons = nbOK;
    Request.FooterText = QStringLiteral("Nothing else was changed.");
    Request.FooterIcon = Done.Left.isEmpty() ? niInformation : niWarning;
    FDialogs->ShowNotice(Request);
}

void TFileActions::DeleteCheckedFiles()
{
    if (!ReadDeleteMode())
        return;
    TRunning Running(*this);
    FTargetNodes = CollectTargets(nullptr);
    if (FTargetNodes.empty())
        return;
    ContinueDelete();
}

PNodeArray TFileActions::CollectTargets(TResultNode *Group) const
{
    return CollectCheckedFiles(FResults, nkFile, Group, FOptions.ProtectLast || IsReplaceMode(FOptions.DeleteMode));
}

void TFileActions::DeleteFocusedFile(TResultNode *Focused)
{
    if (!Focused || Focused->NodeKind == nkGroup || !Focused->Data || !ReadDeleteMode())
        return;
    const QString Path = Focused->Data->FullPath();
    if (Focused->Data->Name.isEmpty() || !PathTaken(Path))
        return;
    TRunning Running(*this);
    FTargetNodes = {Focused};
    FResults.SetChecked(Focused, true); // stays checked even when the user declines
    ContinueDelete();
}

void TFileActions::DeleteCheckedInGroup(TResultNode *Focused)
{
    TResultNode *Group = FocusedGroup(Focused);
    if (!Group || !ReadDeleteMode())
        return;
    TRunning Running(*this);
    FTargetNodes = CollectTargets(Group);
    if (FTargetNodes.empty())
        return;
    ContinueDelete();
}

std::shared_ptr<TFolderSet> TFileActions::Protection() const
{
    return std::make_shared<TFolderSet>(FResults.ProtectedFolders());
}

bool TFileActions::BackupAllowed()
{
    // Decided on where the folders really are (links, bind mounts), off this thread.
    QStringList Folders = SearchedFolders ? SearchedFolders() : QStringList();
    for (const TResultNode *Node : FTargetNodes)
        if (Node->Data)
            Folders << Node->Data->Dir;
    Folders.removeDuplicates();
    const QString Backup = FDirs.BackupDir;
    const bool Inside = WhilePumping([&Folders, &Backup] { return TFolderSet(Folders).Covers(Backup); });
    TNoticeRequest Request;
    ResetNoticeDialog(Request);
    Request.Title = QStringLiteral("Back Up Files");
    if (Inside) {
        Request.Instruction = QStringLiteral("The backup folder lies inside the searched folders.");
        Request.Content = QStringLiteral("The backup folder ") + PathForDisplay(Backup)
            + QStringLiteral(" is inside a searched folder or the folder of a file to back up. Files moved there "
                             "would be found again as copies and could be deleted with their originals.")
            + NewLine + NewLine
            + QStringLiteral("Choose a backup folder outside the searched folders in the settings (Delete Mode), "
                             "for example on another drive. Nothing was moved.");
        Request.Buttons = nbOK;
        Request.FooterText = QStringLiteral("Action cancelled");
        Request.FooterIcon = niWarning;
        FDialogs->ShowNotice(Request);
        return false;
    }
    if (!FOptions.ConfirmDeletion)
        return true;
    const int Count = int(FTargetNodes.size());
    Request.Instruction = Count == 1 ? QStringLiteral("Move the selected file into the backup folder?")
                                     : QStringLiteral("Move the %1 selected files into the backup folder?").arg(Count);
    Request.Content = QStringLiteral("Backup folder: ") + Backup + NewLine + NewLine
        + QStringLiteral("Each file leaves its place only after a copy of it that stays was found unchanged and byte "
                         "for byte equal.");
    Request.Buttons = TNoticeButtons(nbYes) | nbNo;
    Request.FooterText = QStringLiteral("Please confirm action");
    Request.FooterIcon = niQuestion;
    return FDialogs->ShowNotice(Request) == nrYes;
}

void TFileActions::ContinueDelete()
{
    if (FOptions.DeleteMode == dmBackup) {
        if (EnsureBackupDir() && BackupAllowed())
            TransferFiles(true, true);
    } else {
        ConfirmAndDelete();
    }
    // In recycle mode the worker's completion still needs the targets.
    if (!FRecycling)
        FTargetNodes.clear();
}

bool TFileActions::EnsureBackupDir()
{
    if (!IsDirectory(FDirs.BackupDir)) {
        const std::optional<QString> Folder = FDialogs->SelectDirectory(GetMessage(QStringLiteral("CONST_NewBackupDir")));
        if (Folder && !Folder->isEmpty()) {
            if (StoreBackupDir)
                StoreBackupDir(*Folder);
            FDirs.BackupDir = AddPathDelimiter(*Folder);
        }
    }
    return IsDirectory(FDirs.BackupDir);
}

TFreeEstimate TFileActions::EstimateFrees() const
{
    if (IsReplaceMode(FOptions.DeleteMode)) {
        const TShareKind Kind = FOptions.DeleteMode == dmReflink ? TShareKind::Clone : TShareKind::HardLink;
        std::vector<TReplaceTarget> Plan = PlanReplacement(FTargetNodes, Kind);
        return WhilePumping([Plan = std::move(Plan), Kind] { return EstimateReplacement(Plan, Kind); });
    }
    std::vector<QString> Paths;
    for (const TResultNode *Node : FTargetNodes)
        if (Node->Checked && Node->Data)
            Paths.push_back(Node->Data->FullPath());
    return WhilePumping([Paths = std::move(Paths)] { return EstimateRemoval(Paths); });
}

void TFileActions::FillConfirmation(TNoticeRequest &Request, const TFreeEstimate &Estimate) const
{
    const TDeleteMode Mode = FOptions.DeleteMode;
    const bool Recycle = Mode == dmRecycle, Replace = IsReplaceMode(Mode);
    const int Count = int(FTargetNodes.size());
    if (Count >= 2) {
        Request.Title = Replace ? QStringLiteral("Replace Duplicates") : GetMessage(QStringLiteral("CONST_DeleteSelection"));
        if (Mode == dmReflink) {
            Request.Instruction =
                QStringLiteral("Are you sure you want to replace the selected files with copy-on-write clones?");
            Request.Content = QStringLiteral(
                "Each file from the results list with a check mark applied next to will be replaced by a copy-on-write "
                "clone (reflink) of a copy of it that stays. Every path stays; the copies share their space on disk "
                "until one of them is changed.");
        } else if (Mode == dmHardLink) {
            Request.Instruction = QStringLiteral("Are you sure you want to replace the selected files with hard links?");
            Request.Content = QStringLiteral(
                "Each file from the results list with a check mark applied next to will be replaced by a hard link to a "
                "copy of it that stays. Every path stays, but the paths will share one file: a change to one changes "
                "all.");
        } else {
            Request.Instruction = GetMessage(Recycle ? QStringLiteral("CONST_ConfirmDelSelected")
                                                     : QStringLiteral("CONST_ConfirmDelSelectedPerma"));
            Request.Content = Recycle
                ? QStringLiteral("All files from the result list with a check mark applied next to will be sent to "
                                 "the Trash (read additional info below).")
                : QStringLiteral("All files from the results list with a check mark applied next to will be deleted "
                                 "(permanently).");
        }
    } else {
        const TFileData *Data = FTargetNodes.front()->Data.get();
        if (Mode == dmReflink) {
            Request.Title = QStringLiteral("Replace File");
            Request.Instruction =
                QStringLiteral("Are you sure you want to replace this file with a copy-on-write clone of its copy?");
        } else if (Mode == dmHardLink) {
            Request.Title = QStringLiteral("Replace File");
            Request.Instruction = QStringLiteral("Are you sure you want to replace this file with a hard link to its "
                                                 "copy? The paths will share one file: a change to one changes all.");
        } else {
            Request.Title = GetMessage(QStringLiteral("CONST_DeleteFile"));
            Request.Instruction =
                GetMessage(Recycle ? QStringLiteral("CONST_ConfirmDel") : QStringLiteral("CONST_ConfirmDelPerma"));
        }
        Request.Content = Data->Name + NewLine
            + FillPlaceholders(QStringLiteral("%s: %s"),
                               {GetMessage(QStringLiteral("CONST_FileSize")), FileSizeText(Data->Size)})
            + NewLine
            + FillPlaceholders(QStringLiteral("%s: %s"),
                               {GetMessage(QStringLiteral("CONST_FileDateModified")), ResultDateText(Data->Age)});
    }
    // What it frees, as found a moment ago: the trash keeps the files (and their space) until
    // it is emptied.
    Request.Content += NewLine + NewLine + FreesText(Estimate, Mode);
    if (Replace) {
        Request.Content += NewLine
            + QStringLiteral("Each group keeps at least one file to share, even when \"Prevent deletion of at least one "
                             "file per group\" is off.");
        Request.Content += NewLine + NewLine
            + FillPlaceholders(QStringLiteral("Click 'Yes' to replace %d file(s)."), {Count});
    } else {
        Request.Content += NewLine + NewLine
            + FillPlaceholders(QStringLiteral("Click 'Yes' to delete %d file(s)."), {Count});
    }
}

bool TFileActions::Confirm()
{
    // Replacing files by shared ones always asks: switching off the delete confirmation does
    // not cover it.
    const bool Replace = IsReplaceMode(FOptions.DeleteMode);
    if (!FOptions.ConfirmDeletion && !Replace)
        return true;
    TNoticeRequest Request;
    ResetNoticeDialog(Request);
    FillConfirmation(Request, EstimateFrees());
    QStringList Note;
    if (IsReplaceMode(FOptions.DeleteMode))
        for (const char *Paragraph : ReplaceNote)
            Note << QString::fromUtf8(Paragraph);
    else
        for (const char *Paragraph : DeleteNote)
            Note << QString::fromUtf8(Paragraph);
    Request.ExpandedText = Note.join(NewLine + NewLine);
    Request.CollapsedControlText = QStringLiteral("Show Additional Info");
    Request.ExpandedControlText = QStringLiteral("Hide Additional Info");
    if (!Replace)
        Request.VerificationText = QStringLiteral("Don't display this message again");
    Request.VerificationChecked = false;
    Request.Buttons = TNoticeButtons(nbYes) | nbNo;
    Request.FooterText = QStringLiteral("Please confirm action");
    Request.FooterIcon = niQuestion;
    const int Answer = FDialogs->ShowNotice(Request);
    if (SetConfirmDeletion && !Replace)
        SetConfirmDeletion(!Request.VerificationChecked);
    return Answer == nrYes;
}

void TFileActions::ShowProgress(int Maximum)
{
    Progress().ShowProgressWindow(Maximum, &Cancel);
}

void TFileActions::ConfirmAndDelete()
{
    if (FTargetNodes.empty() || !Confirm())
        return;
    ShowProgress(int(FTargetNodes.size()));
    Progress().SetProgressMarquee(true);
    ScanStatus.Status = psDeleting;
    ScanStatus.CancelProcess = false;
    FWentCount = 0;
    FWentBytes = 0;
    FFreedBytes = 0;
    FKeptNames = 0;
    if (FOptions.DeleteMode == dmRecycle)
        StartRecycle();
    else if (IsReplaceMode(FOptions.DeleteMode))
        ReplaceFiles();
    else
        DeletePermanently();
}

void TFileActions::StartRecycle()
{
    Progress().SetProgressTitle(QStringLiteral("Recycling Files"),
                               QStringLiteral("Paxmere builds a file list to send to the Trash."));
    {
        TResultsUpdate Update(FResults);
        ProcessDeleteTargets(true);
    }
    Progress().SetProgressTitle(QStringLiteral("Recycling Files"),
                               QStringLiteral("Paxmere finished building file list, Trash initialized."));
    // Cancelled while the list was built: nothing goes to the trash.
    if (FRecycleList.isEmpty() || ScanStatus.CancelProcess) {
        FRecycleList.clear();
        FRecycleTargets.clear();
        Progress().HideProgressWindow();
        ScanStatus.Status = psIdle;
        return;
    }
    auto *Worker = new TRecycleThread;
    FRecycleThread = Worker;
    Worker->SetOnDone([this](TRecycleThread *) { RecycleFinished(); });
    Worker->FileList = FRecycleList;
    Worker->Targets = std::move(FRecycleTargets);
    Worker->Trash = TrashFile;
    FRecycleList.clear();
    FRecycleTargets.clear();
    SetBusy(FRunning, true);
    Worker->Start();
}

TLeftFiles TFileActions::ProcessDeleteTargets(bool Recycle)
{
    const int Count = int(FTargetNodes.size());
    const QString TextName = Recycle ? QStringLiteral("CONST_Prepared_x_of_y_Files")
                                     : QStringLiteral("CONST_Deleted_x_of_y_Files");
    // Each file is checked right before it goes: still the listed file and, with protect-last,
    // a copy of it proven to stay. The trash worker checks its files itself.
    std::vector<TRemovalTarget> Plan = PlanRemoval(FTargetNodes, FOptions.ProtectLast);
    const std::shared_ptr<TFolderSet> Protected = Protection();
    for (TRemovalTarget &Target : Plan)
        Target.Protection = Protected;
    TLeftFiles Left;
    for (int i = 0; i < Count; ++i) {
        if (ScanStatus.CancelProcess)
            break;
        TResultNode *Node = FTargetNodes[size_t(i)];
        if (!Node->Checked || !Node->Data)
            continue;
        TRemovalTarget &Target = Plan[size_t(i)];
        if (Recycle) {
            FRecycleList << Target.Path + QChar(0);
            FRecycleTargets.push_back(std::move(Target));
        } else {
            // Taken aside, looked at once more with its proven copy, and only then deleted.
            const TRemovalCheck Check = WhilePumping([&Target] { return DeleteWithProof(Target, &NotCancelled); });
            if (Check.Ok()) {
                ++FWentCount;
                FWentBytes += Node->Data->Size;
                if (Check.LastName)
                    FFreedBytes += Node->Data->Size;
                else
                    ++FKeptNames;
                FResults.RemoveFile(Node);
            } else {
                Left.Add(Target.Path, Check, TFileAction::Delete);
            }
        }
        Progress().SetProgressPosition(i + 1);
        Progress().SetProgressMarquee(false);
        Progress().SetProgressText(
            FormatMessage(TextName, {Progress().ProgressPosition(), Progress().ProgressMaximum()}));
        if (!Recycle)
            Summary();
        PumpMessages();
    }
    QCoreApplication::processEvents();
    return Left;
}

void TFileActions::DeletePermanently()
{
    Progress().SetProgressTitle(QStringLiteral("Delete Files"),
                               QStringLiteral("Paxmere deletes your selected files - this may take a while."));
    TLeftFiles Left;
    {
        TResultsUpdate Update(FResults);
        Left = ProcessDeleteTargets(false);
        DeleteEmptyGroups(FResults);
    }
    Progress().HideProgressWindow();
    Summary();
    ScanStatus.Status = psIdle;
    AfterFileAction();
    QString Outcome = QStringLiteral("Deleted ") + FilesText(FWentCount, FWentBytes) + QStringLiteral(", freeing ")
        + FileSizeText(FFreedBytes) + u'.';
    if (FKeptNames > 0)
        Outcome += FKeptNames == 1
            ? QStringLiteral(" 1 of them keeps another name (a hard link), so its space is not free.")
            : QString(QStringLiteral(" ") + QString::number(FKeptNames)
                      + QStringLiteral(" of them keep other names (hard links), so their space is not free."));
    TellOutcome(QStringLiteral("Delete Files"), Outcome, Left);
}

void TFileActions::ReplaceFiles()
{
    const bool Clone = FOptions.DeleteMode == dmReflink;
    const TShareKind Kind = Clone ? TShareKind::Clone : TShareKind::HardLink;
    Progress().SetProgressTitle(QStringLiteral("Replacing Files"),
                               Clone ? QStringLiteral("Paxmere replaces your selected files with copy-on-write clones - "
                                                      "this may take a while.")
                                     : QStringLiteral("Paxmere replaces your selected files with hard links - this may "
                                                      "take a while."));
    const int Count = int(FTargetNodes.size());
    std::vector<TReplaceTarget> Plan = PlanReplacement(FTargetNodes, Kind);
    const std::shared_ptr<TFolderSet> Protected = Protection();
    for (TReplaceTarget &Target : Plan)
        Target.Removal.Protection = Protected;
    TLeftFiles Left;
    int64_t Freed = 0;
    {
        TResultsUpdate Update(FResults);
        for (int i = 0; i < Count; ++i) {
            if (ScanStatus.CancelProcess)
                break;
            TResultNode *Node = FTargetNodes[size_t(i)];
            if (!Node->Checked || !Node->Data)
                continue;
            const TReplaceTarget &Target = Plan[size_t(i)];
            const TReplaceDone Done = WhilePumping(
                [&Target, Kind, Hook = ReplaceHook] { return ReplaceOne(Target, Kind, &NotCancelled, Hook); });
            if (Done.Check.Ok()) {
                ++FWentCount;
                if (Done.Freed)
                    Freed += Node->Data->Size;
                FResults.RemoveFile(Node);
            } else {
                Left.Add(Target.Removal.Path, Done.Check, TFileAction::Replace);
            }
            Progress().SetProgressPosition(i + 1);
            Progress().SetProgressMarquee(false);
            Progress().SetProgressText(FillPlaceholders(QStringLiteral("Replaced %d out of %d Files"),
                                                        {Progress().ProgressPosition(), Progress().ProgressMaximum()}));
            Summary();
            PumpMessages();
        }
        DeleteEmptyGroups(FResults);
    }
    QCoreApplication::processEvents();
    Progress().HideProgressWindow();
    Summary();
    ScanStatus.Status = psIdle;
    AfterFileAction();
    const QString Went = FWentCount == 1 ? QStringLiteral("Replaced 1 file with ")
                                         : QStringLiteral("Replaced ") + QString::number(FWentCount)
                                               + QStringLiteral(" files with ");
    TellOutcome(QStringLiteral("Replace Files"),
                Went + (Clone ? QStringLiteral("copy-on-write clones") : QStringLiteral("hard links"))
                    + QStringLiteral(", freeing ") + FileSizeText(Freed) + u'.',
                Left);
}

void TFileActions::RecycleFinished()
{
    // What the worker could not trash, with its reasons; its own list, read while it waits.
    TLeftFiles Left;
    if (FRecycleThread) {
        const std::vector<TRecycleOutcome> &Outcomes = FRecycleThread->Outcomes;
        for (size_t i = 0; i < Outcomes.size() && i < size_t(FRecycleThread->FileList.size()); ++i)
            if (!Outcomes[i].Trashed)
                Left.Add(FRecycleThread->FileList.at(qsizetype(i)).chopped(1), Outcomes[i].Check, TFileAction::Trash);
    }
    {
        TResultsUpdate Update(FResults);
        // The pass runs also after a cancel: an entry whose file went to the trash must not
        // stay, or protect-last would count a copy that is no longer there.
        {
            // Only entries still in the results are looked at, whatever changed meanwhile.
            std::unordered_set<const TResultNode *> Live;
            for (const auto &Group : FResults.Groups())
                for (const auto &File : Group->Children)
                    Live.insert(File.get());
            const QString TextName = QStringLiteral("CONST_Prepared_x_of_y_Files");
            Progress().SetProgressPosition(0);
            Progress().SetProgressMarquee(false);
            Progress().SetProgressText(
                FormatMessage(TextName, {Progress().ProgressPosition(), Progress().ProgressMaximum()}));
            QCoreApplication::processEvents();
            Progress().SetProgressPosition(int(FTargetNodes.size()));
            for (int i = int(FTargetNodes.size()) - 1; i >= 0; --i) {
                TResultNode *Node = FTargetNodes[size_t(i)];
                if (Live.count(Node) && Node->Checked && Node->Data && !PathTaken(Node->Data->FullPath())) {
                    ++FWentCount;
                    FWentBytes += Node->Data->Size;
                    FResults.RemoveFile(Node);
                }
                Progress().SetProgressPosition(i);
                Progress().SetProgressText(
                    FormatMessage(TextName, {Progress().ProgressPosition(), Progress().ProgressMaximum()}));
                PumpMessages();
            }
            DeleteEmptyGroups(FResults);
        }
    }
    ScanStatus.Status = psIdle;
    Progress().HideProgressWindow();
    Summary();
    FTargetNodes.clear();
    AfterFileAction();
    SetBusy(FRunning, false);
    TellOutcome(QStringLiteral("Recycling Files"),
                QStringLiteral("Moved ") + FilesText(FWentCount, FWentBytes) + QStringLiteral(" to the trash."), Left);
}

bool TFileActions::StopWorker(int TimeoutMs)
{
    FStopping = true;
    ScanStatus.CancelProcess = true;
    // The program is going away: the worker's completion must not run any more.
    if (FRecycleThread)
        FRecycleThread->Detach();
    QDeadlineTimer Deadline(TimeoutMs);
    // Waits on the thread itself, a slice at a time; between slices this thread answers a
    // completion call the worker may have sent just before (it returns at once).
    while (FRecycleThread && !FRecycleThread->wait(QDeadlineTimer(qMin<qint64>(50, Deadline.remainingTime())))) {
        if (Deadline.hasExpired())
            break;
        QCoreApplication::processEvents();
    }
    const bool Ended = !FRecycleThread || FRecycleThread->isFinished();
    if (FRecycling)
        SetBusy(FRunning, false);
    return Ended;
}

void TFileActions::CopyFilesToFolder()
{
    if (!ReadDeleteMode())
        return;
    TRunning Running(*this);
    FTargetNodes = CollectCheckedFiles(FResults, nkFile, nullptr, false);
    TransferFiles(false, false);
    FTargetNodes.clear();
}

void TFileActions::MoveFilesToFolder()
{
    if (!ReadDeleteMode())
        return;
    TRunning Running(*this);
    FTargetNodes = CollectCheckedFiles(FResults, nkFile, nullptr, FOptions.ProtectLast);
    TransferFiles(true, false);
    FTargetNodes.clear();
}

void TFileActions::TransferFiles(bool Move, bool Backup)
{
    QString Destination;
    if (Backup) {
        if (!EnsureBackupDir())
            return;
        Destination = FDirs.BackupDir;
    } else {
        Destination = FDialogs->BrowseForFolder(GetMessage(QStringLiteral("CONST_Sel_Dir")), FDirs.LastDestDir, true);
        if (Destination.isEmpty())
            return;
    }
    FDirs.LastDestDir = Destination;
    Destination = AddPathDelimiter(Destination);

    const int Count = int(FTargetNodes.size());
    ShowProgress(Count);
    Progress().SetProgressTitle(
        GetMessage(Move ? QStringLiteral("CONST_Moving_Files") : QStringLiteral("CONST_Copying_Files")),
        Move ? QStringLiteral("Please wait while your files are being moved.")
             : QStringLiteral("Please wait while your files are being copied."));
    ScanStatus.Status = psCopyMove;
    ScanStatus.CancelProcess = false;
    FWentCount = 0;
    FWentBytes = 0;
    const QString TextName = Move ? QStringLiteral("CONST_Moving_x_of_y_Files") : QStringLiteral("CONST_Copying_x_of_y_Files");
    const TFileAction Action = Move ? TFileAction::Move : TFileAction::Copy;
    // A move removes the file from its place: with protect-last a copy must be proven to stay.
    std::vector<TRemovalTarget> Plan = PlanRemoval(FTargetNodes, Move && FOptions.ProtectLast);
    if (Move) {
        const std::shared_ptr<TFolderSet> Protected = Protection();
        for (TRemovalTarget &Target : Plan)
            Target.Protection = Protected;
    }
    TLeftFiles Left;
    {
        // Moves take entries out; one update keeps the view from redrawing for each.
        TResultsUpdate Update(FResults);
        for (int i = 0; i < Count; ++i) {
            if (ScanStatus.CancelProcess)
                break;
            TResultNode *Node = FTargetNodes[size_t(i)];
            if (Node->Checked && Node->Data) {
                const TRemovalTarget &Target = Plan[size_t(i)];
                const TRemovalCheck Check = WhilePumping([&Target, Move, Record = *Node->Data, &Destination,
                                                          KeepPath = FOptions.KeepFilePath] {
                    // A move takes the file from its place first, then looks at it and its
                    // proven copy once more (see RemoveWithProof); a copy needs no proof.
                    const TRemovalStep Step = [&](const TAsideCheck &Last) {
                        TRemovalCheck Result;
                        const TTransferOutcome Outcome = TransferOne(
                            Record, Destination, KeepPath, Move ? TTransferMode::Move : TTransferMode::Copy, Last);
                        if (Outcome.Result == TTransferResult::Changed || Outcome.Result == TTransferResult::Refused)
                            Result.Reason = TLeftReason::Changed;
                        else if (Outcome.Result == TTransferResult::IsLink)
                            Result.Reason = TLeftReason::IsLink;
                        else if (Outcome.Result == TTransferResult::Failed)
                            Result = {Outcome.Error == ENOENT ? TLeftReason::Vanished : TLeftReason::Failed,
                                      Outcome.Error, QString(), QString()};
                        return Result;
                    };
                    return Move ? RemoveWithProof(Target, &NotCancelled, Step) : Step({});
                });
                if (!Check.Ok()) {
                    Left.Add(Target.Path, Check, Action);
                } else {
                    ++FWentCount;
                    FWentBytes += Node->Data->Size;
                    if (Move)
                        FResults.RemoveFile(Node);
                }
            }
            Progress().SetProgressPosition(i + 1);
            Progress().SetProgressText(
                FormatMessage(TextName, {Progress().ProgressPosition(), Progress().ProgressMaximum()}));
            PumpMessages();
        }
        DeleteEmptyGroups(FResults);
        if (FOptions.AutoHide)
            PruneSmallGroups(FResults);
    }
    Summary();
    Progress().HideProgressWindow();
    FinishTransfer(Move, Destination, Left);
    ScanStatus.Status = psIdle;
}

void TFileActions::FinishTransfer(bool Move, const QString &Destination, const TLeftFiles &Left)
{
    if (FStopping)
        return;
    if (!Move)
        QCoreApplication::processEvents();
    TNoticeRequest Request;
    ResetNoticeDialog(Request);
    Request.Title = GetMessage(Move ? QStringLiteral("CONST_Moving_Files") : QStringLiteral("CONST_Copying_Files"));
    // The title counts what was done, as the text below it does.
    Request.Instruction = FWentCount == 0 ? (Move ? QStringLiteral("No files were moved")
                                                  : QStringLiteral("No files were copied"))
        : FWentCount == 1
        ? (Move ? QStringLiteral("Finished Moving 1 File") : QStringLiteral("Finished copying 1 File"))
        : FormatMessage(Move ? QStringLiteral("CONST_Finished_Moving_i_Files")
                             : QStringLiteral("CONST_Finished_Copying_i_Files"),
                        {FWentCount});
    Request.Buttons = nbOK;
    Request.CustomButtons = {QStringLiteral("Open Folder")};
    Request.CollapsedControlText = QStringLiteral("Show Additional Info");
    Request.ExpandedControlText = QStringLiteral("Hide Additional Info");
    Request.ExpandedText = QStringLiteral("File destination: ") + NewLine + Destination;
    Request.FooterText = QStringLiteral("Action completed");
    Request.FooterIcon = niInformation;
    Request.Content = (Move ? QStringLiteral("Moved ") : QStringLiteral("Copied ")) + FilesText(FWentCount, FWentBytes)
        + u'.';
    // What stayed is told in this same notice.
    if (!Left.Empty()) {
        Request.Content += NewLine + NewLine + Left.Headline() + NewLine + NewLine + Left.List();
        Request.FooterIcon = niWarning;
    }
    if (FDialogs->ShowNotice(Request) != nrOK && OpenFolder)
        OpenFolder(Destination);
}

void TFileActions::AfterFileAction()
{
    if (!FOptions.AutoHide)
        return;
    {
        TResultsUpdate Update(FResults);
        PruneSmallGroups(FResults);
    }
    // The pruned files leave the totals: the summary must say so.
    Summary();
}

void TFileActions::TellOutcome(const QString &Title, const QString &Outcome, const TLeftFiles &Left)
{
    // Who switched the confirmation off hears only of files left.
    if (FStopping
        || (Left.Empty() && (FWentCount == 0 || (!FOptions.ConfirmDeletion && !IsReplaceMode(FOptions.DeleteMode)))))
        return;
    TNoticeRequest Request;
    ResetNoticeDialog(Request);
    Request.Title = Title;
    Request.FooterText = QStringLiteral("Action completed");
    Request.FooterIcon = niInformation;
    if (Left.Empty()) {
        Request.Instruction = Outcome;
    } else {
        Request.Instruction = Left.Headline();
        Request.Content = (FWentCount > 0 ? Outcome + NewLine + NewLine : QString()) + Left.List();
        Request.FooterText = QStringLiteral("These files were not touched.");
        Request.FooterIcon = niWarning;
    }
    FDialogs->ShowNotice(Request);
}

void TFileActions::PumpMessages()
{
    const int64_t Now = GetTickCount64();
    if (Now <= ScanStatus.NextAPM)
        return;
    QCoreApplication::processEvents();
    ScanStatus.NextAPM = Now + 30;
}

void TFileActions::Summary()
{
    if (RefreshSummary)
        RefreshSummary();
}
