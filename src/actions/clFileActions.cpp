#include "clFileActions.h"

#include "clDialogs.h"
#include "clHideEntries.h"
#include "clProgress.h"
#include "clRecycleThread.h"
#include "clTransferCore.h"
#include "utsCommonFuncs.h"
#include "utsMessages.h"
#include "utsResultTexts.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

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
    "Paxmere uses the Windows API to delete files - i.e., it does not delete files on it's own but instead informs "
    "the operating system what has to be deleted, hence changes can only be undone the same way as with manual "
    "deletion within windows.",
    "Although it is recommended to delete files to the recycle bin, bear in mind, that the Windows recycle bin is not "
    "an entirely reliable backup feature. There are several known issues where deleted files which \"should\" show up "
    "there, do not. The risk applies especially when large amounts of files are being deleted. Also, when deleting "
    "from external media, such as network drives, Windows does not sent files to the recycle bin at all.",
    "You can use Paxmere to back up files prior to deletion - it is slower, but safer.",
};

bool IsDirectory(const QString &Path) { return !Path.isEmpty() && QFileInfo(Path).isDir(); }

void Cancel() { ScanStatus.CancelProcess = true; }

} // namespace

bool DeleteFileForced(const QString &Path)
{
    const QByteArray P = QFile::encodeName(Path);
    if (::unlink(P.constData()) == 0)
        return true;
    struct stat Info {};
    if (::lstat(P.constData(), &Info) != 0 || S_ISLNK(Info.st_mode) || (Info.st_mode & S_IWUSR))
        return false;
    if (::chmod(P.constData(), Info.st_mode | S_IWUSR) != 0)
        return false;
    if (::unlink(P.constData()) == 0)
        return true;
    ::chmod(P.constData(), Info.st_mode & 07777);
    return false;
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
    if (Busy() || (Blocked && Blocked()) || !FDialogs || !FProgressWindow)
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
                             "Recycle Bin (read additional info below).")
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
                               QStringLiteral("Paxmere builds a file list to send to the Windows Recycle Bin."));
    {
        TResultsUpdate Update(FResults);
        ProcessDeleteTargets(true);
    }
    Progress().SetProgressTitle(QStringLiteral("Recycling Files"),
                               QStringLiteral("Paxmere finished building file list, Windows Recycle Bin initialized."));
    // Cancelled while the list was built: nothing goes to the trash.
    if (FRecycleList.isEmpty() || ScanStatus.CancelProcess) {
        FRecycleList.clear();
        Progress().HideProgressWindow();
        ScanStatus.Status = psIdle;
        return;
    }
    auto *Worker = new TRecycleThread;
    FRecycleThread = Worker;
    Worker->SetOnDone([this](TRecycleThread *) { RecycleFinished(); });
    Worker->FileList = FRecycleList;
    FRecycleList.clear();
    SetBusy(FRunning, true);
    Worker->Start();
}

void TFileActions::ProcessDeleteTargets(bool Recycle)
{
    const int Count = int(FTargetNodes.size());
    const QString TextName = Recycle ? QStringLiteral("CONST_Prepared_x_of_y_Files")
                                     : QStringLiteral("CONST_Deleted_x_of_y_Files");
    for (int i = 0; i < Count; ++i) {
        if (ScanStatus.CancelProcess)
            break;
        TResultNode *Node = FTargetNodes[size_t(i)];
        if (!Node->Checked)
            continue;
        // A file that changed since the search may no longer be a copy: it stays, as a
        // file that could not be deleted does.
        if (Node->Data && StillListed(*Node->Data)) {
            const QString Path = Node->Data->FullPath();
            if (Recycle) {
                FRecycleList << Path + QChar(0);
            } else if (DeleteFileForced(Path)) {
                FResults.RemoveFile(Node);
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
}

void TFileActions::DeletePermanently()
{
    Progress().SetProgressTitle(QStringLiteral("Delete Files"),
                               QStringLiteral("Paxmere deletes your selected files - this may take a while."));
    {
        TResultsUpdate Update(FResults);
        ProcessDeleteTargets(false);
        DeleteEmptyGroups(FResults);
    }
    Progress().HideProgressWindow();
    Summary();
    ScanStatus.Status = psIdle;
    AfterFileAction();
}

void TFileActions::RecycleFinished()
{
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
    {
        // Moves take entries out; one update keeps the view from redrawing for each.
        TResultsUpdate Update(FResults);
        for (int i = 0; i < Count; ++i) {
            if (ScanStatus.CancelProcess)
                break;
            TResultNode *Node = FTargetNodes[size_t(i)];
            if (Node->Checked && Node->Data) {
                const TTransferOutcome Outcome = TransferOne(*Node->Data, Destination, FOptions.KeepFilePath,
                                                             Move ? TTransferMode::Move : TTransferMode::Copy);
                if (Move && Outcome.Result == TTransferResult::Done)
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
    FinishTransfer(Move, Destination);
    ScanStatus.Status = psIdle;
}

void TFileActions::FinishTransfer(bool Move, const QString &Destination)
{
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
    if (FDialogs->ShowNotice(Request) != nrOK && OpenFolder)
        OpenFolder(Destination);
}

void TFileActions::AfterFileAction()
{
    if (!FOptions.AutoHide)
        return;
    TResultsUpdate Update(FResults);
    PruneSmallGroups(FResults);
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
