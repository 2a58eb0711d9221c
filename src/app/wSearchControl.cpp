#include "wSearchControl.h"

#include "clCheckMarks.h"
#include "clDialogs.h"
#include "clExcludeDirs.h"
#include "clResultsModel.h"
#include "clScanArea.h"
#include "clScanThread.h"
#include "clSortResults.h"
#include "fScanProgress.h"
#include "plTaskbarProgress.h"
#include "utsCommonFuncs.h"
#include "utsMessages.h"
#include "wSearchPage.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLocale>
#include <QTimer>

#include <utility>

TSearchControl::TSearchControl(TResultsModel &Results, TResultsSortState &Sort, TScanAreaModel &ScanArea,
                               TSearchPage &Page, TScanProgressForm &Progress, THooks Hooks, QObject *Parent)
    : QObject(Parent), FResults(Results), FSort(Sort), FScanArea(ScanArea), FPage(Page), FScanProgress(Progress),
      FHooks(std::move(Hooks))
{
    FUpdateScanTimer = new QTimer(this);
    FUpdateScanTimer->setInterval(25);
    connect(FUpdateScanTimer, &QTimer::timeout, this, &TSearchControl::UpdateScanTimerTimer);
    FScanProgress.ShowApplicationTitle = FHooks.ApplicationTitle;
}

void TSearchControl::StartSearch()
{
    TDialogs *Dialogs = FHooks.Dialogs();
    if (ScanStatus.Status == psScanning || !FHooks.CommandsFree() || !Dialogs)
        return;
    {
        std::lock_guard<std::mutex> Lock(ScanStatusLock);
        ScanStatus.FilesFound = 0;
    }
    ScanStatus.CancelProcess = false;
    ResetSearchState();
    auto *Worker = new TScanThread;
    Worker->KeepOnlyCopies = true;
    FScanThread = Worker;
    Worker->SetOnStep([this](TScanThread *W) { SearchStepChanged(W); });
    Worker->SetOnFinish([this](TScanThread *W) { SearchFinished(W); });
    bool AreaEmpty = !CollectScanRoots(FScanArea, Worker->Roots, *Dialogs);
    Worker->ExcludedDirs = FPage.BuildActiveExclusions();
    Worker->KeptDirs = FPage.ExcludeDirs()->KeptPlaces();
    AreaEmpty = AreaEmpty || !SkipExcludedRoots(Worker->Roots, Worker->ExcludedDirs, Worker->KeptDirs, *Dialogs);
    FLastRoots = Worker->Roots;
    Worker->Masks = FPage.BuildMaskList();
    Worker->MinSize = FPage.MinSize();
    Worker->MaxSize = FPage.MaxSize();
    Worker->FollowFolderLinks = FPage.FollowFolderLinks();
    // The search's time counts from here: the notices above may have stayed open a while.
    ScanStatus.Start_Time = FScanProgress.Now();
    FAnnounceEnd = !AreaEmpty;
    ScanStatus.Status = psScanning;
    FUpdateScanTimer->start();
    emit SearchStarting();
    Worker->Start();
    emit SearchingChanged();
    const QString Title = GetMessage(QStringLiteral("CONST_APP_TITLE"));
    FScanProgress.DefaultAppTitle = Title;
    const int Result = AreaEmpty ? QDialog::Rejected : FScanProgress.exec();
    // The progress window titles the application while it is open; after it the application
    // has its own title again, whichever way the window was left.
    FHooks.ApplicationTitle(Title);
    // ResetView showed the progress on the dock also when the window never opened.
    if (AreaEmpty)
        SetTaskbarProgressState(tpsNoProgress);
    FHooks.Left(Result == QDialog::Accepted);
    // Stops a worker still running, for instance after the window was closed early.
    ScanStatus.CancelProcess = true;
    ScanStatus.Pause = false;
}

void TSearchControl::ResetSearchState()
{
    FPage.BuildActiveExclusions();
    FScanProgress.ResetView();
    ScanStatus.Pause = false;
    {
        std::lock_guard<std::mutex> Lock(ScanStatusLock);
        ScanStatus.FilesFound = 0;
        ScanStatus.Files = 0;
        ScanStatus.FilesRead = 0;
        ScanStatus.DuplicateSize = 0;
        ScanStatus.AllFilesSize = 0;
    }
    ScanStatus.BytesCompared = 0;
    ScanStatus.BytesToCompare = 0;
    ScanStatus.Pause_Time = 0;
    ScanStatus.NextUpdate = 0;
    ScanStatus.NextAPM = 0;
    ScanStatus.Start_Time = FScanProgress.Now();
    TResultsUpdate Update(FResults);
    FResults.Clear();
}

void TSearchControl::SearchStepChanged(TScanThread *Worker)
{
    if (Worker->Step() == 3) {
        FScanProgress.EnterStep2();
        emit SearchComparing();
    }
}

void TSearchControl::SearchFinished(TScanThread *Worker)
{
    // A search that ran to its end without finding a copy says so; a stopped one does not.
    const bool NoCopies = FAnnounceEnd && !ScanStatus.CancelProcess.load() && Worker->Copies.empty();
    const int32_t Listed = Worker->ListedCount;
    // What could not be read is told also when a copy was found; not after a stop.
    const int64_t Unread = ScanStatus.CancelProcess.load() ? 0 : Worker->Unreadable.Count();
    std::vector<TUnreadPlace> UnreadPlaces = Unread > 0 ? Worker->Unreadable.Kept() : std::vector<TUnreadPlace>();
    FAnnounceEnd = false;
    {
        // Many thousand entries take a while: the progress window paints between the steps
        // (the results view reads nothing while the update lasts).
        TResultsUpdate Update(FResults);
        BuildResultTree(Worker);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        FSort.Sort(FResults, rcSize, sdDescending);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        ExpandAll(FResults);
    }
    ScanStatus.Status = psIdle;
    FUpdateScanTimer->stop();
    FScanThread = nullptr; // it releases itself once this returns
    emit SearchingChanged();
    FScanProgress.Finish(Unread);
    FHooks.ResultsReady();
    // Shown once the worker is let go, over the progress window that reads "Scan finished",
    // one after the other.
    if (NoCopies || Unread > 0)
        QTimer::singleShot(0, this, [this, Listed, NoCopies, Unread, Places = std::move(UnreadPlaces)] {
            if (Unread > 0)
                ShowUnreadable(Places, Unread);
            if (NoCopies)
                ShowNoCopies(Listed);
        });
}

void TSearchControl::ShowUnreadable(const std::vector<TUnreadPlace> &Places, int64_t Count)
{
    ShowFinishNotice(UnreadCountText(Count) + QStringLiteral(": they were not searched."), UnreadListText(Places, Count),
                     niWarning);
}

void TSearchControl::ShowNoCopies(int32_t Listed)
{
    ShowFinishNotice(Listed == 1 ? QStringLiteral("No duplicates among 1 file.")
                                 : FillPlaceholders(QStringLiteral("No duplicates among %s files."),
                                                    {QLocale().toString(Listed)}),
                     QString(), niInformation);
}

void TSearchControl::ShowFinishNotice(const QString &Instruction, const QString &Content, TNoticeIcon Icon)
{
    TDialogs *Dialogs = FHooks.Dialogs();
    if (!Dialogs)
        return;
    TNoticeRequest Request;
    ResetNoticeDialog(Request);
    Request.Title = QStringLiteral("Search Finished");
    Request.Instruction = Instruction;
    Request.Content = Content;
    Request.FooterIcon = Icon;
    Dialogs->ShowNotice(Request);
}

void TSearchControl::BuildResultTree(TScanThread *Worker)
{
    ScanStatus.Groups = 0;
    // The worker left only the copies, group after group; the window paints now and then
    // while a large result is taken in.
    QElapsedTimer SincePaint;
    SincePaint.start();
    TResultNode *Group = nullptr;
    int32_t GroupID = -1;
    for (TFileData *Record : std::exchange(Worker->Copies, {})) {
        if (!Group || Record->gID != GroupID) {
            Group = FResults.AddGroup(Record->Size);
            GroupID = Record->gID;
            if (SincePaint.elapsed() >= 25) {
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                SincePaint.restart();
            }
        }
        FResults.AddFile(Group, std::unique_ptr<TFileData>(Record), false, false);
    }
}

void TSearchControl::UpdateScanTimerTimer()
{
    if (ScanStatus.Status == psScanning)
        FScanProgress.UpdateView();
}
