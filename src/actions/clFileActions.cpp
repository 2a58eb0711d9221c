/*
 * Carries out file commands on the checked or focused entries of the results list: deleting,
 * trashing, replacing by clones or hard links, backing up, moving and copying. Each command passes
 * ReadDeleteMode, holds a TRunning while it works and puts its nodes into FTargetNodes; a plan
 * with one target per node then drives a loop that does the disk work through RunAnswered and
 * takes finished files out of the results. Only trashing outlives its command: StartRecycle hands
 * the plan to a worker thread, WatchRecycle gives up on a worker that hangs, and RecycleFinished
 * updates the results and tells the outcome. ScanStatus.CancelProcess is the shared stop flag,
 * read before each file.
 */
#include "clFileActions.h"

#include "clFreeEstimate.h"

#include "clDialogs.h"
#include "clFileWorker.h"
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
#include <QTimer>

#include <cerrno>
#include <sys/stat.h>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_set>

namespace {

const QString NewLine = QStringLiteral("\n");

// One element is one paragraph; Confirm joins them with blank lines for the expandable part of the
// question. The comma ends a paragraph, since neighbouring string literals without one are joined
// by the compiler.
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

// Whether Path is a folder, looked at on the file worker; a drive that does not answer says no.
bool IsDirectory(const QString &Path)
{
    // The empty path is ruled out first, so it costs no file work. Path is captured by value
    // because a worker that did not answer in time may still be running after this function has
    // returned.
    return !Path.isEmpty()
        && RunAnswered([Path](const std::function<bool()> &) { return StatPath(Path).IsDirectory; },
                       FileWorker::QuickLimitMs())
               .value_or(false);
}

// "1 file (12 bytes)", "3 files (1.2 GB)"
QString FilesText(int Count, int64_t Bytes)
{
    return (Count == 1 ? QStringLiteral("1 file") : QString::number(Count) + QStringLiteral(" files"))
        + QStringLiteral(" (") + FileSizeText(Bytes) + QLatin1Char(')');
}

// Confirm shows these paragraphs in place of DeleteNote for both replace modes, so the text has to
// fit clones as well as hard links.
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

// Handed to the progress window by ShowProgress. It only raises the flag: the loops notice it
// before their next file, and WatchRecycle notices it on its next tick.
void Cancel() { ScanStatus.CancelProcess = true; }

// A file whose work did not answer: after the user's stop it was cut short, else its disk is
// stuck.
TRemovalCheck NoAnswer()
{
    // The reason is read from the stop flag at the moment of the call, so this must run before the
    // next command clears the flag in ReadDeleteMode.
    TRemovalCheck Check;
    Check.Reason = ScanStatus.CancelProcess ? TLeftReason::StoppedInWork : TLeftReason::NoAnswer;
    return Check;
}


} // namespace

// The drives that did not answer during the running command. A file on one of them, or whose
// copies lie on one, is left untried: each try would wait the full limit again. The rest of
// the group of a file left behind is left too, since its worker may still be at work on it.
class TStuckDrives
{
public:
    // After Target did not answer: each drive it involves (its own, its copies') is asked
    // once more, briefly, for the folder the file lies in; those that do not answer are stuck.
    void Add(const TRemovalTarget &Target)
    {
        // One folder per device is enough to ask a drive. The target's own path goes in first and
        // emplace never replaces an entry: with the target on device 5 and copies on 5 and 7, two
        // folders are asked, the target's own and one on 7.
        std::map<uint64_t, QString> Folders{{Target.Identity.Device, Target.Path}};
        if (Target.Survivors) {
            // The group is noted even when all its drives answer the question below, because the
            // worker left behind may still be using the group's shared data.
            FGroups.insert(Target.Survivors.get());
            for (const TSurvivorCandidate &File : Target.Survivors->Files)
                Folders.emplace(File.Identity.Device, File.Path);
        }
        for (const auto &[Device, Path] : Folders) {
            // A drive already known as stuck is not asked again, which would only cost another
            // wait.
            if (FDevices.count(Device))
                continue;
            // Cuts the file name off: "/home/a/x.txt" gives "/home/a". For "/x.txt" the last slash
            // is at 0, and the minimum of 1 keeps "/" instead of an empty path.
            const QByteArray Folder = PathToBytes(Path.left(qMax<qsizetype>(1, Path.lastIndexOf(u'/'))));
            const auto Answer = RunAnswered(
                [Folder](const std::function<bool()> &) {
                    // The result of stat is ignored on purpose: an error such as a folder that
                    // does not exist still shows that the drive responds.
                    struct stat Info {};
                    ::stat(Folder.constData(), &Info);
                    return true; // answered, whatever it said
                },
                ProbeLimitMs);
            // No value means the limit ran out, and from here on Holds is true for whatever has
            // its file or a copy on this device.
            if (!Answer)
                FDevices.insert(Device);
        }
    }
    // Tells whether Target must be left untried. The loops also use it to tell a file that has
    // just timed out from one that was held back before it was tried.
    bool Holds(const TRemovalTarget &Target) const
    {
        // The usual case, with every drive answering, ends here without walking through the
        // copies.
        if (FDevices.empty() && FGroups.empty())
            return false;
        // A target without survivors looks up a null pointer, which never matches because Add only
        // stores groups that exist.
        if (FDevices.count(Target.Identity.Device) || FGroups.count(Target.Survivors.get()))
            return true;
        // One copy on a stuck drive is enough to hold the file back, even if its other copies lie
        // on drives that answer.
        if (Target.Survivors)
            for (const TSurvivorCandidate &File : Target.Survivors->Files)
                if (FDevices.count(File.Identity.Device))
                    return true;
        return false;
    }
    // Once a worker was left behind, the files still to do stop sharing what it may still be
    // using: the protected folders' answers and the real paths of the copies' folders.
    template <typename TPlan, typename TRemovalOf>
    void Unshare(TPlan &Plan, size_t From, const std::shared_ptr<TFolderSet> &Protection, TRemovalOf RemovalOf) const
    {
        // From is the first entry still to be done. The deleting and replacing loops pass the
        // index after the current file; WatchRecycle passes 0, because its remaining files are
        // scattered over the plan.
        for (size_t i = From; i < Plan.size(); ++i) {
            TRemovalTarget &Target = RemovalOf(Plan[i]);
            // Entries held back are not tried again, and they may belong to the group the
            // abandoned worker still reads. Changing that group here would pull its data away
            // under the running worker.
            if (Holds(Target))
                continue;
            // Only a target that had a protection set gets the new one; a null pointer stays null.
            if (Target.Protection)
                Target.Protection = Protection;
            // The survivors are shared by the files of a group, so one reset serves them all, and
            // repeating it for the next file of the group does no harm.
            if (Target.Survivors)
                Target.Survivors->RealFolders.reset();
        }
    }

private:
    // The wait applies to each drive in turn: a file whose copies are spread over three silent
    // drives holds up Add for about one and a half seconds.
    static constexpr int ProbeLimitMs = 500;
    // Device numbers as they stand in the identities of targets and copies, which is what lets
    // Holds compare without touching a disk.
    std::set<uint64_t> FDevices;
    // The addresses serve as keys for comparison and are never followed. They stay meaningful
    // while the plan that owns the groups lives, so a set of stuck drives belongs to one plan.
    std::set<const TSurvivorGroup *> FGroups;
};

// Puts an estimate into words, one line for each count above zero, after a first line that is
// always there. Mode picks the wording: trashing frees space only later, and the replace modes say
// that links and unsuitable files stay as they are.
QString FreesText(const TFreeEstimate &Estimate, TDeleteMode Mode)
{
    const bool Replace = IsReplaceMode(Mode);
    // The texts carry noun and verb together, so only the number is put in front: 1 gives "1 file
    // keeps ...", 3 gives "3 files keep ...". The stated return type makes both branches yield a
    // finished QString.
    const auto Count = [](int N, const char *One, const char *Many) -> QString {
        if (N == 1)
            return QStringLiteral("1 ") + QLatin1String(One);
        return QString::number(N) + u' ' + QLatin1String(Many);
    };
    QStringList Lines;
    const TFreedFigure &F = Estimate.Figure;
    // Both figures have to be zero. With Bytes at 0 but Freeing above 0, the line states a size of
    // zero instead of claiming that nothing is freed.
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
    // The sentence is built from three parts: the count, the reason for the mode and the ending.
    // The ending needs its own test for 1, because Count only covers the first part.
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
    // Count supplies the middle of this sentence, so the result reads "The drive of 2 files cannot
    // share data ...".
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

// Marks a command as running for as long as the object lives, so every early return ends the busy
// state too. FRecycling is read anew in the destructor: when the command has started a trash
// worker meanwhile, that half stays set and the program remains busy after the command returns.
class TFileActions::TRunning
{
public:
    explicit TRunning(TFileActions &Actions) : FActions(Actions) { FActions.SetBusy(true, FActions.FRecycling); }
    ~TRunning() { FActions.SetBusy(false, FActions.FRecycling); }

private:
    TFileActions &FActions;
};

// Sets both halves of the busy state in one step and signals only when the combined answer
// changes, so listeners do not hear of a mere handover from one half to the other.
void TFileActions::SetBusy(bool Running, bool Recycling)
{
    const bool Was = Busy();
    FRunning = Running;
    FRecycling = Recycling;
    if (Busy() != Was)
        emit BusyChanged(Busy());
}

// The gate of every command. It refuses without a word, and after it returns true the rest of the
// command uses FDialogs and the progress window without testing them again.
bool TFileActions::ReadDeleteMode()
{
    // Refused while another command or its trash worker is busy, once StopWorker has begun, while
    // the Blocked hook says so, and without dialogs or a progress window. An unset hook blocks
    // nothing.
    if (Busy() || FStopping || (Blocked && Blocked()) || !FDialogs || !FProgressWindow)
        return false;
    // The options are fetched once and hold for the whole command, including the end of a trash
    // run. Switching off the confirmation in the question therefore takes effect with the next
    // command.
    FOptions = ReadOptions ? ReadOptions() : TFileActionOptions();
    // A stop of the last command must not cut short the file work before this one's questions.
    FStopRequested = false;
    ScanStatus.CancelProcess = false;
    // Done before any targets are collected, so what an interrupted action left is settled, and
    // reported, before new file work begins.
    RecoverLeftovers();
    return true;
}

// Keeps the end of a trash run from breaking into an open question. While held, a finished worker
// only sets FRecycleDonePending, and letting go then runs RecycleFinished once.
void TFileActions::Hold(bool Held)
{
    FHeld = Held;
    // The running worker has to be told as well; one started later copies FHeld in
    // StartRecycleWorker.
    if (FRecycleThread)
        FRecycleThread->Hold = Held;
    if (!Held && FRecycleDonePending) {
        // Cleared before the call, because RecycleFinished lets events in and shows a notice:
        // another release during that time must not run it a second time.
        FRecycleDonePending = false;
        RecycleFinished();
    }
}

// Raises two flags for two moments. CancelProcess ends work in progress; FStopRequested remembers
// a stop made while a question is open, and ConfirmAndDelete and TransferFiles copy it into
// CancelProcess when their work starts.
void TFileActions::RequestStop()
{
    if (!Busy())
        return;
    FStopRequested = true;
    ScanStatus.CancelProcess = true;
}

// Lets the temporary journal undo what an interrupted action left behind and reports the result.
// Shows nothing when there was nothing to do or the drive did not answer.
void TFileActions::RecoverLeftovers()
{
    if (!FDialogs || FStopping)
        return;
    // A drive that does not answer leaves the record as it is, for a later command or the next
    // start; while a recovery left behind still runs, no other one starts beside it.
    static const auto Recovering = std::make_shared<std::atomic<bool>>(false);
    // exchange returns the earlier value, so true means another recovery still runs and this call
    // leaves. The flag is static and therefore shared by all objects of this class.
    if (Recovering->exchange(true))
        return;
    // The worker holds its own reference to the flag and clears it itself when it really ends. If
    // the wait runs out first, the flag stays set and blocks further recoveries until then.
    const TempJournal::TRecovery Done = RunAnswered([Flag = Recovering](const std::function<bool()> &) {
                                            TempJournal::TRecovery Result = TempJournal::Recover();
                                            *Flag = false;
                                            return Result;
                                        }).value_or(TempJournal::TRecovery());
    // A recovery without an answer was turned into an empty result above, so it ends here just
    // like one that found nothing.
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
    // Up to three blocks, for files removed, put back and left, with a blank line between those
    // that apply.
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
    // Made after the gate, which would otherwise find this very command busy and refuse it.
    TRunning Running(*this);
    // A null group means the whole results list.
    FTargetNodes = CollectTargets(nullptr);
    if (FTargetNodes.empty())
        return;
    ContinueDelete();
}

// The last argument makes the collection spare one file per group. Replace modes ask for that even
// when the user's protection is off, since a file can only be replaced by a clone or link of one
// that stays.
PNodeArray TFileActions::CollectTargets(TResultNode *Group) const
{
    return CollectCheckedFiles(FResults, nkFile, Group, FOptions.ProtectLast || IsReplaceMode(FOptions.DeleteMode));
}

void TFileActions::DeleteFocusedFile(TResultNode *Focused)
{
    // The tests on the node come before ReadDeleteMode, so the command on a group row neither
    // reads options nor starts a recovery.
    if (!Focused || Focused->NodeKind == nkGroup || !Focused->Data || !ReadDeleteMode())
        return;
    const QString Path = Focused->Data->FullPath();
    // A file already gone is not asked about; a drive that does not answer is asked about, and
    // the delete itself then tells what became of the file.
    if (Focused->Data->Name.isEmpty()
        || !RunAnswered([Path](const std::function<bool()> &) { return PathTaken(Path); }, FileWorker::QuickLimitMs())
                .value_or(true))
        return;
    TRunning Running(*this);
    // The single file bypasses CollectTargets, so protect-last is not applied to the selection
    // here. It takes effect later, through the plan made for the file.
    FTargetNodes = {Focused};
    // The mark is needed for the work as well: the estimate and the loops skip nodes that are not
    // checked.
    FResults.SetChecked(Focused, true); // stays checked even when the user declines
    ContinueDelete();
}

void TFileActions::DeleteCheckedInGroup(TResultNode *Focused)
{
    // The focused row is turned into its group; without a group the command ends before the gate.
    TResultNode *Group = FocusedGroup(Focused);
    if (!Group || !ReadDeleteMode())
        return;
    TRunning Running(*this);
    FTargetNodes = CollectTargets(Group);
    if (FTargetNodes.empty())
        return;
    ContinueDelete();
}

// Every call builds a new set. The loops share one among all targets of a plan and ask for another
// after a worker was left behind, so that the new one is not shared with it.
std::shared_ptr<TFolderSet> TFileActions::Protection() const
{
    return std::make_shared<TFolderSet>(FResults.ProtectedFolders());
}

// Returns true only when the backup folder was found to lie outside the folders concerned and the
// user agreed or has switched the question off. The place is checked in either case.
bool TFileActions::BackupAllowed()
{
    // Decided on where the folders really are (links, bind mounts), off this thread.
    QStringList Folders = SearchedFolders ? SearchedFolders() : QStringList();
    // The folders of the files themselves are added to the searched ones, so there is something to
    // compare with even when the SearchedFolders hook is not set.
    for (const TResultNode *Node : FTargetNodes)
        if (Node->Data)
            Folders << Node->Data->Dir;
    Folders.removeDuplicates();
    const QString Backup = FDirs.BackupDir;
    // Three results are possible: no value when a drive was silent, true for a folder inside,
    // false for one outside. The first has to be handled before Inside is dereferenced below.
    const std::optional<bool> Inside = RunAnswered(
        [Folders, Backup](const std::function<bool()> &) { return TFolderSet(Folders).Covers(Backup); });
    TNoticeRequest Request;
    ResetNoticeDialog(Request);
    Request.Title = QStringLiteral("Back Up Files");
    if (!Inside) {
        Request.Instruction = QStringLiteral("The disk did not answer.");
        Request.Content = QStringLiteral("Paxmere could not find out where the backup folder ") + Backup
            + QStringLiteral(" and the searched folders lie: a drive did not answer. Nothing was moved.");
        Request.Buttons = nbOK;
        Request.FooterText = QStringLiteral("Action cancelled");
        Request.FooterIcon = niWarning;
        FDialogs->ShowNotice(Request);
        return false;
    }
    if (*Inside) {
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
    // Any reply but Yes counts as a refusal, including nrNone from dialogs that could not show the
    // notice.
    return FDialogs->ShowNotice(Request) == nrYes;
}

// Common end of the three delete commands, called with FTargetNodes filled. Backing up is a move
// into the backup folder; the other modes go on through ConfirmAndDelete.
void TFileActions::ContinueDelete()
{
    if (FOptions.DeleteMode == dmBackup) {
        // The order matters: EnsureBackupDir may ask for a folder and change FDirs.BackupDir, and
        // BackupAllowed then judges the folder that is in force.
        if (EnsureBackupDir() && BackupAllowed())
            TransferFiles(true, true);
    } else {
        ConfirmAndDelete();
    }
    // In recycle mode the worker's completion still needs the targets.
    if (!FRecycling)
        FTargetNodes.clear();
}

// Makes sure that a backup folder exists, asking for one at most once per call. Cancelling leaves
// the stored folder as it was, and the last test then returns false.
bool TFileActions::EnsureBackupDir()
{
    if (!IsDirectory(FDirs.BackupDir)) {
        const std::optional<QString> Folder = FDialogs->SelectDirectory(GetMessage(QStringLiteral("CONST_NewBackupDir")));
        if (Folder && !Folder->isEmpty()) {
            // The hook receives the folder as the user picked it, while the copy kept here gets a
            // trailing delimiter.
            if (StoreBackupDir)
                StoreBackupDir(*Folder);
            FDirs.BackupDir = AddPathDelimiter(*Folder);
        }
    }
    // Looked at again after the question, since the chosen folder may not exist or its drive may
    // not answer.
    return IsDirectory(FDirs.BackupDir);
}

// Works out what the command would free, without changing anything on disk. No value means that a
// drive did not answer within the quick limit; FillConfirmation then says so instead of giving a
// number.
std::optional<TFreeEstimate> TFileActions::EstimateFrees() const
{
    if (IsReplaceMode(FOptions.DeleteMode)) {
        const TShareKind Kind = FOptions.DeleteMode == dmReflink ? TShareKind::Clone : TShareKind::HardLink;
        // The plan is made from the nodes on this thread and moved into the closure, so the worker
        // never touches the results list.
        std::vector<TReplaceTarget> Plan = PlanReplacement(FTargetNodes, Kind);
        return RunAnswered([Plan = std::move(Plan), Kind](const std::function<bool()> &) {
            return EstimateReplacement(Plan, Kind);
        }, FileWorker::QuickLimitMs());
    }
    std::vector<QString> Paths;
    // Uses the same tests as the deleting loop, so the estimate counts the files that loop would
    // try.
    for (const TResultNode *Node : FTargetNodes)
        if (Node->Checked && Node->Data)
            Paths.push_back(Node->Data->FullPath());
    return RunAnswered([Paths = std::move(Paths)](const std::function<bool()> &) { return EstimateRemoval(Paths); },
                       FileWorker::QuickLimitMs());
}

// Writes title, question and body for the current mode. Two or more files get a general text; a
// single one is shown with name, size and date. The estimate and the line about clicking Yes
// follow in both cases.
void TFileActions::FillConfirmation(TNoticeRequest &Request, const std::optional<TFreeEstimate> &Estimate) const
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
        // front needs at least one target. ConfirmAndDelete returns on an empty list before it
        // asks, so the list holds exactly one entry in this branch.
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
    Request.Content += NewLine + NewLine
        + (Estimate ? FreesText(*Estimate, Mode)
                    : QStringLiteral("What this frees is not known: a drive did not answer in time."));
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

// Returns true when the work may begin. The notes for the mode go into the expandable part, so the
// question itself stays short.
bool TFileActions::Confirm()
{
    // Replacing files by shared ones always asks: switching off the delete confirmation does
    // not cover it.
    const bool Replace = IsReplaceMode(FOptions.DeleteMode);
    if (!FOptions.ConfirmDeletion && !Replace)
        return true;
    TNoticeRequest Request;
    ResetNoticeDialog(Request);
    // The estimate runs before the notice opens, so a slow drive delays the question by the quick
    // limit at most.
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
    // Without this text a replacement question offers no way to switch itself off, which matches
    // the rule that replacing always asks.
    if (!Replace)
        Request.VerificationText = QStringLiteral("Don't display this message again");
    Request.VerificationChecked = false;
    Request.Buttons = TNoticeButtons(nbYes) | nbNo;
    Request.FooterText = QStringLiteral("Please confirm action");
    Request.FooterIcon = niQuestion;
    const int Answer = FDialogs->ShowNotice(Request);
    // The box counts whatever button was pressed: ticking it and answering No still switches the
    // question off for later commands. Ticked gives VerificationChecked true and so
    // SetConfirmDeletion(false).
    if (SetConfirmDeletion && !Replace)
        SetConfirmDeletion(!Request.VerificationChecked);
    return Answer == nrYes;
}

void TFileActions::ShowProgress(int Maximum)
{
    Progress().ShowProgressWindow(Maximum, &Cancel);
}

// Asks, resets the counters and starts the work for the mode. Permanent deletion and replacement
// are finished when this returns; trashing may just have begun.
void TFileActions::ConfirmAndDelete()
{
    if (FTargetNodes.empty() || !Confirm())
        return;
    ShowProgress(int(FTargetNodes.size()));
    // The bar runs without a position until the loop has dealt with its first file and switches
    // this off.
    Progress().SetProgressMarquee(true);
    ScanStatus.Status = psDeleting;
    ScanStatus.CancelProcess = FStopRequested; // asked for while its questions were open
    // The counters feed the outcome texts and belong to one command, so they start at zero each
    // time. The last two are only filled by permanent deletion.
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

// Prepares the trash run and returns while the worker is at it. The lists are filled by
// ProcessDeleteTargets; from then on the plan, its results and its nodes belong together by index
// until RecycleFinished clears them.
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
        // The three lists are emptied here because the next run appends to them, and leftovers
        // would be trashed along with its files.
        FRecycleList.clear();
        FRecycleTargets.clear();
        FRecycleNodes.clear();
        Progress().HideProgressWindow();
        ScanStatus.Status = psIdle;
        return;
    }
    // FRecyclePlan must keep the order of FRecycleNodes: entry i of both means the same file, and
    // RecycleFinished relies on that to find the node for a result.
    FRecyclePlan = std::move(FRecycleTargets);
    FRecycleTargets.clear();
    FRecycleList.clear();
    // One slot for each file, without a value until the file was tried. An empty slot at the end
    // means the file was never reached, and it is neither reported nor removed from the list.
    FRecycleResults.assign(FRecyclePlan.size(), std::nullopt);
    FRecycleStuck = std::make_shared<TStuckDrives>();
    // Zero stands for "no stop seen yet"; WatchRecycle stores the time of its first tick after a
    // stop.
    FRecycleStopSeen = 0;
    // The first worker gets every position of the plan. Later ones, started after a hang, only get
    // those that remain.
    std::vector<size_t> All(FRecyclePlan.size());
    for (size_t i = 0; i < All.size(); ++i)
        All[i] = i;
    // Set while the command still runs, so that the busy state continues when TRunning ends and
    // ContinueDelete leaves the targets in place.
    SetBusy(FRunning, true);
    // The timer is made once, reused by later runs and owned by this object as its parent.
    if (!FRecycleWatch) {
        FRecycleWatch = new QTimer(this);
        FRecycleWatch->setInterval(50);
        connect(FRecycleWatch, &QTimer::timeout, this, &TFileActions::WatchRecycle);
    }
    FRecycleWatch->start();
    StartRecycleWorker(std::move(All));
}

// Starts one worker on the given plan positions. FRecycleIndices translates the worker's numbering
// back: with indices 4 and 7, its second outcome belongs to plan entry 7.
void TFileActions::StartRecycleWorker(std::vector<size_t> Indices)
{
    auto *Worker = new TRecycleThread;
    FRecycleThread = Worker;
    FRecycleIndices = std::move(Indices);
    Worker->SetOnDone([this](TRecycleThread *Done) {
        // The outcomes are stored before anything else, since a held completion reads them only
        // later from FRecycleResults.
        TakeRecycleOutcomes(Done->Outcomes);
        FRecycleThread = nullptr;
        if (FHeld)
            FRecycleDonePending = true; // told once the question is answered
        else
            RecycleFinished();
    });
    // Hold only reaches the worker that exists when it is called, so a new one takes over the
    // present state.
    Worker->Hold = FHeld;
    for (const size_t i : FRecycleIndices) {
        Worker->FileList << FRecyclePlan[i].Path;
        // The targets are copied, not moved: the plan is still needed for the paths in the report
        // and for a further worker.
        Worker->Targets.push_back(FRecyclePlan[i]);
    }
    Worker->Trash = TrashFile;
    Worker->Start();
}

// A worker that was given up on has fewer outcomes than files. They come in the order of its list,
// so the first n indices are the ones to fill.
void TFileActions::TakeRecycleOutcomes(const std::vector<TRecycleOutcome> &Outcomes)
{
    for (size_t i = 0; i < Outcomes.size() && i < FRecycleIndices.size(); ++i)
        FRecycleResults[FRecycleIndices[i]] = Outcomes[i];
}

// Runs every 50 ms during a trash run and gives up on a worker that hangs. After a stop it waits
// out the grace time; otherwise it measures how long the worker has been on its current file.
void TFileActions::WatchRecycle()
{
    if (!FRecycleThread || FStopping) {
        FRecycleWatch->stop();
        return;
    }
    const bool Stopped = ScanStatus.CancelProcess;
    if (Stopped) {
        // The grace time starts with the first tick that sees the stop, not with the click itself.
        if (FRecycleStopSeen == 0)
            FRecycleStopSeen = GetTickCount64();
        if (GetTickCount64() - FRecycleStopSeen < FileWorker::StopGraceMs)
            return;
    } else if (FRecycleThread->MsOnCurrentFile() < FileWorker::AnswerLimitMs()) {
        return;
    }
    if (FRecycleThread->isFinished())
        return; // its done notice is on its way
    // Given up on: what it did is kept, the file it is on is left as not answering. The watch
    // rests meanwhile (asking the drives again lets events in).
    FRecycleWatch->stop();
    TRecycleThread *Worker = FRecycleThread;
    // Taken before the worker is let go, because what it has already trashed must still leave the
    // results list.
    const std::vector<TRecycleOutcome> Outcomes = Worker->OutcomesSoFar();
    Worker->LeaveBehind();
    FileWorker::NoteAbandoned();
    FRecycleThread = nullptr;
    TakeRecycleOutcomes(Outcomes);
    std::vector<size_t> Rest;
    // The number of outcomes is also the position of the file it hangs on: with 3 outcomes for 10
    // files that is position 3, and the rest starts at 4. Equal numbers mean that every file was
    // dealt with.
    if (Outcomes.size() < FRecycleIndices.size()) {
        const size_t Current = FRecycleIndices[Outcomes.size()];
        FRecycleResults[Current] = TRecycleOutcome{false, NoAnswer()};
        // The rest goes on after a time limit, not after a stop, and only off the stuck drives.
        if (!Stopped) {
            FRecycleStuck->Add(FRecyclePlan[Current]);
            const std::shared_ptr<TFolderSet> Protected = Protection();
            for (size_t k = Outcomes.size() + 1; k < FRecycleIndices.size(); ++k) {
                const size_t i = FRecycleIndices[k];
                // Files touching a stuck drive or the abandoned group are settled at once as not
                // answering; only the others go to the next worker.
                if (FRecycleStuck->Holds(FRecyclePlan[i])) {
                    FRecycleResults[i] = TRecycleOutcome{false, NoAnswer()};
                } else {
                    Rest.push_back(i);
                }
            }
            // Has to happen before the next worker starts, since that one copies its targets from
            // the plan. Entries already settled may be changed too, which has no effect.
            FRecycleStuck->Unshare(FRecyclePlan, 0, Protected, [](TRemovalTarget &T) -> TRemovalTarget & { return T; });
        }
    }
    if (!Rest.empty()) {
        StartRecycleWorker(std::move(Rest));
        FRecycleWatch->start();
        return;
    }
    // Nothing is left to try, so the run ends here, without the callback of the worker that was
    // left behind.
    RecycleFinished();
}

// Goes through the targets in two roles. For the trash it only fills the lists for the worker and
// returns an empty result; otherwise it deletes file by file and returns those that stayed, with
// reasons.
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
    TStuckDrives Stuck;
    for (int i = 0; i < Count; ++i) {
        // Files not reached after a stop are simply left checked in the list and do not appear
        // among those reported as left.
        if (ScanStatus.CancelProcess)
            break;
        TResultNode *Node = FTargetNodes[size_t(i)];
        // The mark is read again here, because events are let in between files and the user may
        // have removed it since the targets were collected.
        if (!Node->Checked || !Node->Data)
            continue;
        TRemovalTarget &Target = Plan[size_t(i)];
        if (Recycle) {
            FRecycleList << Target.Path + QChar(0);
            // Node and target are added together to keep both lists the same length and order. The
            // path is read above before the target is moved away.
            FRecycleNodes.push_back(Node);
            FRecycleTargets.push_back(std::move(Target));
        } else {
            // Taken aside, looked at once more with its proven copy, and only then deleted.
            std::optional<TRemovalCheck> Answer;
            if (!Stuck.Holds(Target))
                Answer = RunAnswered(
                    [Target](const std::function<bool()> &Between) { return DeleteWithProof(Target, Between); });
            // After a stop the batch ends: the drives need no second look.
            if (!Answer && !ScanStatus.CancelProcess && !Stuck.Holds(Target)) {
                // Reached only for a file that was tried and ran out of time; one held back from
                // the start fails the Holds test above and costs no new questions to the drives.
                Stuck.Add(Target);
                Stuck.Unshare(Plan, size_t(i) + 1, Protection(), [](TRemovalTarget &T) -> TRemovalTarget & { return T; });
            }
            const TRemovalCheck Check = Answer.value_or(NoAnswer());
            if (Check.Ok()) {
                ++FWentCount;
                FWentBytes += Node->Data->Size;
                // Space is counted as freed only when the last name of the file went. Deleting two
                // files of 10 MB, one with a hard link elsewhere, gives 20 MB deleted but 10 MB
                // freed.
                if (Check.LastName)
                    FFreedBytes += Node->Data->Size;
                else
                    ++FKeptNames;
                // Comes last, since the size is read from the node above and the node is not used
                // after it has left the results.
                FResults.RemoveFile(Node);
            } else {
                Left.Add(Target.Path, Check, TFileAction::Delete);
            }
        }
        Progress().SetProgressPosition(i + 1);
        Progress().SetProgressMarquee(false);
        Progress().SetProgressText(
            FormatMessage(TextName, {Progress().ProgressPosition(), Progress().ProgressMaximum()}));
        // Building the trash list removes nothing, so the totals only need refreshing when files
        // are really deleted.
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
        // The inner block ends the update before the summary and the notice, so both appear after
        // the view has caught up. Groups emptied by the loop are removed within the same update.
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
    // Explains why the freed size is below the deleted one. With 3 files deleted and 2 linked
    // elsewhere, it adds that 2 of them keep other names.
    if (FKeptNames > 0)
        Outcome += FKeptNames == 1
            ? QStringLiteral(" 1 of them keeps another name (a hard link), so its space is not free.")
            : QString(QStringLiteral(" ") + QString::number(FKeptNames)
                      + QStringLiteral(" of them keep other names (hard links), so their space is not free."));
    TellOutcome(QStringLiteral("Delete Files"), Outcome, Left);
}

// Same course as permanent deletion, with a plan that also knows what to share with. Replaced
// files leave the results list although their paths still exist on disk.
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
    // The protection sits in the removal part of the target, which is also the part TStuckDrives
    // works with.
    for (TReplaceTarget &Target : Plan)
        Target.Removal.Protection = Protected;
    TLeftFiles Left;
    TStuckDrives Stuck;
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
            std::optional<TReplaceDone> Answer;
            // Target, kind and hook are copied into the closure, so a worker that outlives the
            // wait does not depend on this loop or its plan.
            if (!Stuck.Holds(Target.Removal))
                Answer = RunAnswered([Target, Kind, Hook = ReplaceHook](const std::function<bool()> &Between) {
                    return ReplaceOne(Target, Kind, Between, Hook);
                });
            if (!Answer && !ScanStatus.CancelProcess && !Stuck.Holds(Target.Removal)) {
                Stuck.Add(Target.Removal);
                // The lambda shows Unshare where the removal target lies inside a replace target,
                // which lets one template serve both kinds of plan.
                Stuck.Unshare(Plan, size_t(i) + 1, Protection(),
                              [](TReplaceTarget &T) -> TRemovalTarget & { return T.Removal; });
            }
            const TReplaceDone Done = Answer.value_or(TReplaceDone{NoAnswer(), false});
            if (Done.Check.Ok()) {
                ++FWentCount;
                // A replacement can succeed without freeing space, so the size is only added when
                // ReplaceOne reports it as freed.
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

// Ends a trash run, called by the worker's completion, by Hold when a held completion is let go,
// or by WatchRecycle after giving up. It reports what was left, takes trashed files out of the
// results and clears the lists of the run.
void TFileActions::RecycleFinished()
{
    if (FRecycleWatch)
        FRecycleWatch->stop();
    FRecycleThread = nullptr;
    // What the workers could not trash, with its reasons.
    TLeftFiles Left;
    // Only files that were tried and stayed are listed; slots without a value were never reached.
    for (size_t i = 0; i < FRecycleResults.size(); ++i)
        if (FRecycleResults[i] && !FRecycleResults[i]->Trashed)
            Left.Add(FRecyclePlan[i].Path, FRecycleResults[i]->Check, TFileAction::Trash);
    {
        TResultsUpdate Update(FResults);
        // The pass runs also after a cancel: an entry whose file went to the trash must not
        // stay, or protect-last would count a copy that is no longer there.
        {
            // Only entries still in the results are looked at, whatever changed meanwhile.
            std::unordered_set<const TResultNode *> Live;
            // The kept nodes are bare pointers, and the list may have changed while the worker
            // ran. Each pointer is therefore looked up in this set below before it is followed.
            for (const auto &Group : FResults.Groups())
                for (const auto &File : Group->Children)
                    Live.insert(File.get());
            const QString TextName = QStringLiteral("CONST_Prepared_x_of_y_Files");
            Progress().SetProgressPosition(0);
            Progress().SetProgressMarquee(false);
            Progress().SetProgressText(
                FormatMessage(TextName, {Progress().ProgressPosition(), Progress().ProgressMaximum()}));
            QCoreApplication::processEvents();
            Progress().SetProgressPosition(int(FRecycleNodes.size()));
            // Runs from the last entry to the first, and the bar goes down with it: with 3 files
            // it starts at 3 and ends at 0.
            for (int i = int(FRecycleNodes.size()) - 1; i >= 0; --i) {
                TResultNode *Node = FRecycleNodes[size_t(i)];
                const bool Trashed = size_t(i) < FRecycleResults.size() && FRecycleResults[size_t(i)]
                    && FRecycleResults[size_t(i)]->Trashed;
                if (Trashed && Live.count(Node) && Node->Data) {
                    // Trashed files are counted here and not by the worker, so an entry that has
                    // meanwhile left the results is not part of the reported number.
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
    FRecycleNodes.clear();
    FRecyclePlan.clear();
    FRecycleResults.clear();
    FRecycleIndices.clear();
    ScanStatus.Status = psIdle;
    Progress().HideProgressWindow();
    Summary();
    // ContinueDelete left the targets alone because of the running worker, so clearing them falls
    // to this place.
    FTargetNodes.clear();
    AfterFileAction();
    // Busy until the outcome is told: a quit asked for meanwhile waits for the notice.
    TellOutcome(QStringLiteral("Recycling Files"),
                QStringLiteral("Moved ") + FilesText(FWentCount, FWentBytes) + QStringLiteral(" to the trash."), Left);
    SetBusy(FRunning, false);
}

// Called when the program ends: asks the worker to stop, waits up to TimeoutMs and returns whether
// it has ended. FStopping is never reset here, so commands are refused and notices suppressed from
// then on.
bool TFileActions::StopWorker(int TimeoutMs)
{
    FStopping = true;
    ScanStatus.CancelProcess = true;
    if (FRecycleWatch)
        FRecycleWatch->stop();
    // The program is going away: the worker's completion must not run any more.
    if (FRecycleThread)
        FRecycleThread->Detach();
    // The wait goes in slices of at most 50 ms: a limit of 120 ms is waited out in steps of about
    // 50, 50 and 20, with events handled in between.
    QDeadlineTimer Deadline(TimeoutMs);
    // Waits on the thread itself, a slice at a time; between slices this thread answers a
    // completion call the worker may have sent just before (it returns at once).
    while (FRecycleThread && !FRecycleThread->wait(QDeadlineTimer(qMin<qint64>(50, Deadline.remainingTime())))) {
        if (Deadline.hasExpired())
            break;
        QCoreApplication::processEvents();
    }
    const bool Ended = !FRecycleThread || FRecycleThread->isFinished();
    // The detached worker will not run the completion that normally ends the busy state, so it is
    // ended here.
    if (FRecycling)
        SetBusy(FRunning, false);
    return Ended;
}

void TFileActions::CopyFilesToFolder()
{
    if (!ReadDeleteMode())
        return;
    TRunning Running(*this);
    // Copying takes nothing from its place, so the protection of the last file is switched off and
    // every checked file is included.
    FTargetNodes = CollectCheckedFiles(FResults, nkFile, nullptr, false);
    TransferFiles(false, false);
    FTargetNodes.clear();
}

void TFileActions::MoveFilesToFolder()
{
    if (!ReadDeleteMode())
        return;
    TRunning Running(*this);
    // Moving empties the place of the file just as deleting does, so the user's protect-last
    // setting applies to the selection.
    FTargetNodes = CollectCheckedFiles(FResults, nkFile, nullptr, FOptions.ProtectLast);
    TransferFiles(true, false);
    FTargetNodes.clear();
}

// Common work of copying, moving and backing up. Backups go to the backup folder, the others to a
// folder the user picks; no choice ends the command with nothing done.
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
    ScanStatus.CancelProcess = FStopRequested; // asked for while its questions were open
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
    // Every file goes to the one destination: once a file did not answer (its drive or the
    // destination's), the rest are left untried, since each try would wait the full limit.
    bool Stuck = false;
    {
        // Moves take entries out; one update keeps the view from redrawing for each.
        TResultsUpdate Update(FResults);
        for (int i = 0; i < Count; ++i) {
            if (ScanStatus.CancelProcess)
                break;
            TResultNode *Node = FTargetNodes[size_t(i)];
            if (Node->Checked && Node->Data && Stuck) {
                // Files behind the one that hung are still listed with a reason, so the closing
                // notice accounts for them instead of dropping them silently.
                Left.Add(Plan[size_t(i)].Path, NoAnswer(), Action);
            } else if (Node->Checked && Node->Data) {
                const TRemovalTarget &Target = Plan[size_t(i)];
                // The record is copied out of the node, so the worker keeps valid data even if
                // this loop stops waiting and goes on.
                const std::optional<TRemovalCheck> Answer = RunAnswered([Target, Move, Record = *Node->Data, Destination,
                                                          KeepPath = FOptions.KeepFilePath](
                                                             const std::function<bool()> &Between) {
                    // A move takes the file from its place first, then looks at it and its
                    // proven copy once more (see RemoveWithProof); a copy needs no proof.
                    const TRemovalStep Step = [&](const TAsideCheck &Last) {
                        TRemovalCheck Result;
                        const TTransferOutcome Outcome = TransferOne(
                            Record, Destination, KeepPath, Move ? TTransferMode::Move : TTransferMode::Copy, Last);
                        // Translates the result of the transfer into the reason shown in the list.
                        // Anything not named here leaves Check at its default and counts as done.
                        if (Outcome.Result == TTransferResult::Changed || Outcome.Result == TTransferResult::Refused)
                            Result.Reason = TLeftReason::Changed;
                        else if (Outcome.Result == TTransferResult::IsLink)
                            Result.Reason = TLeftReason::IsLink;
                        else if (Outcome.Result == TTransferResult::Failed)
                            Result = {Outcome.Error == ENOENT ? TLeftReason::Vanished : TLeftReason::Failed,
                                      Outcome.Error, QString(), QString()};
                        return Result;
                    };
                    // A move hands Step to RemoveWithProof, which supplies the last check; a copy
                    // runs it directly with an empty one.
                    return Move ? RemoveWithProof(Target, Between, Step) : Step({});
                });
                // Once true this stays true, because the branch above then catches every further
                // file before it is tried.
                Stuck = !Answer;
                const TRemovalCheck Check = Answer.value_or(NoAnswer());
                if (!Check.Ok()) {
                    Left.Add(Target.Path, Check, Action);
                } else {
                    ++FWentCount;
                    FWentBytes += Node->Data->Size;
                    // A copied file is still at its place and stays in the results; only moved
                    // ones are taken out.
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
        // Pruned inside the same update as the removals, so the view changes once. Transfers do
        // this themselves and do not call AfterFileAction.
        if (FOptions.AutoHide)
            PruneSmallGroups(FResults);
    }
    Summary();
    Progress().HideProgressWindow();
    // The status returns to idle only after the closing notice has been answered.
    FinishTransfer(Move, Destination, Left);
    ScanStatus.Status = psIdle;
}

// Tells the result of a copy, move or backup and offers to open the destination. Silent once the
// program is stopping.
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

// Hides groups that have become too small after deleting or replacing, if the user wants that.
// Uses the options read when the command started, even at the end of a trash run.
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

// Closing notice of deleting, trashing and replacing. Files left behind are always told, unless
// the program is stopping. A full success is told only when something was done and either the
// confirmation is on or a replace mode was used.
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
        // The outcome sentence is put in front only when at least one file went; otherwise the
        // list of files left stands alone.
        Request.Content = (FWentCount > 0 ? Outcome + NewLine + NewLine : QString()) + Left.List();
        Request.FooterText = QStringLiteral("These files were not touched.");
        Request.FooterIcon = niWarning;
    }
    FDialogs->ShowNotice(Request);
}

// Lets the window react during the loops, but at most about every 30 ms, so many small files are
// not slowed down by event handling.
void TFileActions::PumpMessages()
{
    const int64_t Now = GetTickCount64();
    // With NextAPM at 1030, a call at 1030 returns at once, while one at 1031 handles events and
    // sets the mark to 1061.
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
