#include "clFileActions.h"

#include "clDialogs.h"
#include "clHideEntries.h"
#include "clProgress.h"
#include "clSurvivor.h"
#include "clTransferCore.h"
#include "utsCommonFuncs.h"
#include "utsMessages.h"
#include "utsResultTexts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <future>
#include <thread>
#include <unordered_set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString NewLine = QStringLiteral("\n");

const char *const DeleteNote[] = {
    "Note: Never delete files if you are not absolutely certain they are obsolete and can be removed safely. It is "
    "easy to be tempted by any kind of automation, but in the end nothing can replace common sense. Be aware not to "
    "delete files of the operating system or installed applications as this could cause your system to cease "
    "working.",
    "Paxmere uses the system's own calls to delete files - i.e., it does not erase files on it's own but instead "
    "informs the operating system what has to be deleted, hence changes can only be undone the same way as with "
    "manual deletion in your file manager.",
    "Although it is recommended to delete files to the trash, bear in mind, that the desktop trash is not an entirely "
    "reliable backup feature. There are several known issues where deleted files which \"should\" show up there, do "
    "not. The risk applies especially when large amounts of files are being deleted. Also, each drive keeps a trash of "
    "its own: files on removable media or network drives go to a trash folder on that drive, and where none can be "
    "made there, Paxmere does not delete them at all but lists them as left.",
    "You can use Paxmere to back up files prior to deletion - it is slower, but safer.",
};

bool IsDirectory(const QString &Path) { return !Path.isEmpty() && QFileInfo(Path).isDir(); }

// Runs Work on a thread of its own while this thread keeps serving its events every 30 ms, so
// that the windows keep painting while a file system is slow to answer (one removal of a
// large file can take a tenth of a second, a copy far longer). Work must not touch the
// results or any window.
template <typename TWork>
auto WhilePumping(TWork Work) -> decltype(Work())
{
    using TResult = decltype(Work());
    std::packaged_task<TResult()> Task(std::move(Work));
    std::future<TResult> Done = Task.get_future();
    std::thread Thread(std::move(Task));
    while (Done.wait_for(std::chrono::milliseconds(30)) != std::future_status::ready)
        QCoreApplication::processEvents();
    Thread.join();
    return Done.get();
}

bool NotCancelled() { return !ScanStatus.CancelProcess; }

void Cancel() { ScanStatus.CancelProcess = true; }

} // namespace

bool DeleteFileForced(const QString &Path, int *Error)
{
    const QByteArray P = QFile::encodeName(Path);
    if (::unlink(P.constData()) == 0)
        return true;
    const int First = errno;
    auto Failed = [Error](int Code) {
        if (Error)
            *Error = Code;
        return false;
    };
    struct stat Info {};
    if (::lstat(P.constData(), &Info) != 0 || S_ISLNK(Info.st_mode) || (Info.st_mode & S_IWUSR))
        return Failed(First);
    if (::chmod(P.constData(), Info.st_mode | S_IWUSR) != 0)
        return Failed(First);
    if (::unlink(P.constData()) == 0)
        return true;
    const int Second = errno;
    ::chmod(P.constData(), Info.st_mode & 07777);
    return Failed(Second);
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
    return true;
}

void TFileActions::DeleteCheckedFiles()
{
    if (!ReadDeleteMode())
        return;
    TRunning Running(*this);
    FTargetNodes = CollectCheckedFiles(FResults, nkFile, nullptr, FOptions.ProtectLast);
    if (FTargetNodes.empty())
        return;
    ContinueDelete();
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
    FTargetNodes = CollectCheckedFiles(FResults, nkFile, Group, FOptions.ProtectLast);
    if (FTargetNodes.empty())
        return;
    ContinueDelete();
}

void TFileActions::ContinueDelete()
{
    if (FOptions.DeleteMode == dmBackup) {
        if (EnsureBackupDir())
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

bool TFileActions::Confirm()
{
    if (!FOptions.ConfirmDeletion)
        return true;
    const bool Recycle = FOptions.DeleteMode == dmRecycle;
    const int Count = int(FTargetNodes.size());
    TNoticeRequest Request;
    ResetNoticeDialog(Request);
    if (Count >= 2) {
        Request.Title = GetMessage(QStringLiteral("CONST_DeleteSelection"));
        Request.Instruction = GetMessage(Recycle ? QStringLiteral("CONST_ConfirmDelSelected")
                                                 : QStringLiteral("CONST_ConfirmDelSelectedPerma"));
        Request.Content = Recycle
            ? QStringLiteral("All files from the result list with a check mark applied next to will be sent to the "
                             "Trash (read additional info below).")
            : QStringLiteral("All files from the results list with a check mark applied next to will be deleted "
                             "(permanently).");
    } else {
        const TFileData *Data = FTargetNodes.front()->Data.get();
        Request.Title = GetMessage(QStringLiteral("CONST_DeleteFile"));
        Request.Instruction =
            GetMessage(Recycle ? QStringLiteral("CONST_ConfirmDel") : QStringLiteral("CONST_ConfirmDelPerma"));
        Request.Content = Data->Name + NewLine
            + FillPlaceholders(QStringLiteral("%s: %s"),
                               {GetMessage(QStringLiteral("CONST_FileSize")), FileSizeText(Data->Size)})
            + NewLine
            + FillPlaceholders(QStringLiteral("%s: %s"),
                               {GetMessage(QStringLiteral("CONST_FileDateModified")), ResultDateText(Data->Age)});
    }
    Request.Content += NewLine + NewLine + FillPlaceholders(QStringLiteral("Click 'Yes' to delete %d file(s)."), {Count});
    QStringList Note;
    for (const char *Paragraph : DeleteNote)
        Note << QString::fromUtf8(Paragraph);
    Request.ExpandedText = Note.join(NewLine + NewLine);
    Request.CollapsedControlText = QStringLiteral("Show Additional Info");
    Request.ExpandedControlText = QStringLiteral("Hide Additional Info");
    Request.VerificationText = QStringLiteral("Don't display this message again");
    Request.VerificationChecked = false;
    Request.Buttons = TNoticeButtons(nbYes) | nbNo;
    Request.FooterText = QStringLiteral("Please confirm action");
    Request.FooterIcon = niQuestion;
    const int Answer = FDialogs->ShowNotice(Request);
    if (SetConfirmDeletion)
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
    if (FOptions.DeleteMode == dmRecycle)
        StartRecycle();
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
            const TRemovalCheck Check = WhilePumping([&Target] {
                TRemovalCheck Result = CheckBeforeRemoval(Target, &NotCancelled);
                if (Result.Ok() && !DeleteFileForced(Target.Path, &Result.Error))
                    Result.Reason = TLeftReason::Failed;
                return Result;
            });
            if (Check.Ok())
                FResults.RemoveFile(Node);
            else
                Left.Add(Target.Path, Check, TFileAction::Delete);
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
    TellLeftFiles(QStringLiteral("Delete Files"), Left);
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
                if (Live.count(Node) && Node->Checked && Node->Data && !PathTaken(Node->Data->FullPath()))
                    FResults.RemoveFile(Node);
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
    TellLeftFiles(QStringLiteral("Recycling Files"), Left);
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
    const QString TextName = Move ? QStringLiteral("CONST_Moving_x_of_y_Files") : QStringLiteral("CONST_Copying_x_of_y_Files");
    const TFileAction Action = Move ? TFileAction::Move : TFileAction::Copy;
    // A move removes the file from its place: with protect-last a copy must be proven to stay.
    std::vector<TRemovalTarget> Plan = PlanRemoval(FTargetNodes, Move && FOptions.ProtectLast);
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
                    TRemovalCheck Result;
                    if (Move)
                        Result = CheckBeforeRemoval(Target, &NotCancelled);
                    if (!Result.Ok())
                        return Result;
                    const TTransferOutcome Outcome = TransferOne(Record, Destination, KeepPath,
                                                                 Move ? TTransferMode::Move : TTransferMode::Copy);
                    if (Outcome.Result == TTransferResult::Changed)
                        Result.Reason = TLeftReason::Changed;
                    else if (Outcome.Result == TTransferResult::Failed)
                        Result = {Outcome.Error == ENOENT ? TLeftReason::Vanished : TLeftReason::Failed, Outcome.Error};
                    return Result;
                });
                if (!Check.Ok())
                    Left.Add(Target.Path, Check, Action);
                else if (Move)
                    FResults.RemoveFile(Node);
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
    Request.Instruction = FormatMessage(
        Move ? QStringLiteral("CONST_Finished_Moving_i_Files") : QStringLiteral("CONST_Finished_Copying_i_Files"),
        {Progress().ProgressPosition()});
    Request.Buttons = nbOK;
    Request.CustomButtons = {QStringLiteral("Open Folder")};
    Request.CollapsedControlText = QStringLiteral("Show Additional Info");
    Request.ExpandedControlText = QStringLiteral("Hide Additional Info");
    Request.ExpandedText = QStringLiteral("File destination: ") + NewLine + Destination;
    Request.FooterText = QStringLiteral("Action completed");
    Request.FooterIcon = niInformation;
    // What stayed is told in this same notice.
    if (!Left.Empty()) {
        Request.Content = Left.Headline() + NewLine + NewLine + Left.List();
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

void TFileActions::TellLeftFiles(const QString &Title, const TLeftFiles &Left)
{
    if (Left.Empty() || FStopping)
        return;
    TNoticeRequest Request;
    ResetNoticeDialog(Request);
    Request.Title = Title;
    Request.Instruction = Left.Headline();
    Request.Content = Left.List();
    Request.FooterText = QStringLiteral("These files were not touched.");
    Request.FooterIcon = niWarning;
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
