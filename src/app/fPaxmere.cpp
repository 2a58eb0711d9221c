#include "fPaxmere.h"

#include "clFreedSpace.h"

#include "clResultsItemModel.h"
#include "clScanArea.h"
#include "clScanAreaModel.h"
#include "clScanAreaTicks.h"
#include "clScanThread.h"
#include "fScanProgress.h"
#include "plFileIO.h"
#include "plTaskbarProgress.h"
#include "wScanAreaView.h"
#include "fAbout.h"
#include "wAutoSelect.h"
#include "fHelpWindow.h"
#include "fMapNetworkDrive.h"
#include "plScreenSaver.h"
#include "plShell.h"
#include "utsCommonFuncs.h"
#include "utsMessages.h"
#include "utsProductInfo.h"
#include "utsUpdateAddress.h"
#include "wFormStorage.h"
#include "wResultsPage.h"
#include "wResultsView.h"
#include "wTipsPanel.h"
#include "wSearchControl.h"
#include "wSearchPage.h"
#include "wMainMenus.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QToolButton>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QPointer>
#include <QTimer>
#include <QTreeView>

namespace {

// How long Help waits to hear whether the guide is there.
constexpr int HelpLookUpWaitMs = 2000;

} // namespace

TPaxmereForm::TPaxmereForm(SettingsStore &Store, QWidget *Parent)
    : QMainWindow(Parent), FStore(Store)
{
    setObjectName(QStringLiteral("PaxmereForm"));
    OpenTarget = [](const QString &Target) { OpenWebPage(Target); };
    HelpFile = AppDirectory() + QStringLiteral("instructions.html");
    // File names are case-sensitive here, so the documents folder keeps its case.
    FDocumentsPath = PersonalFolder();
    setWindowTitle(GetMessage(QStringLiteral("CONST_APP_TITLE")));
    setMinimumWidth(590);
    resize(980, 680); // the search settings fit without scrolling

    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("PageControl1"));
    FPages->setAccessibleName(QStringLiteral("Search and results"));
    FSearchPage = new TSearchPage(FPages);
    FSearchPage->setObjectName(QStringLiteral("tsNewSearch"));
    FResultsPage = new TResultsPage(FPages);
    FResultsPage->setObjectName(QStringLiteral("tsResults"));
    FPages->addTab(FSearchPage, QStringLiteral("Search"));
    FPages->addTab(FResultsPage, QStringLiteral("Results"));
    setCentralWidget(FPages);
    connect(FResultsPage->NewSearchButton(), &QPushButton::clicked, this, &TPaxmereForm::ShowSearchPage);

    FItemModel = new TResultsItemModel(FResults, this);
    FResultsPage->SetModel(FItemModel);
    // The summary follows the results: counts and what the checked copies free, rewritten
    // once per burst of changes.
    FResultsPage->Tips()->SetSummarySource([this] { return SummaryOf(FResults); });
    auto *SummaryTimer = new QTimer(this);
    SummaryTimer->setSingleShot(true);
    SummaryTimer->setInterval(0);
    connect(SummaryTimer, &QTimer::timeout, this, [this] { FResultsPage->Tips()->UpdateSummary(); });
    const auto SummaryLater = [SummaryTimer] { SummaryTimer->start(); };
    connect(FItemModel, &QAbstractItemModel::dataChanged, SummaryTimer, SummaryLater);
    connect(FItemModel, &QAbstractItemModel::modelReset, SummaryTimer, SummaryLater);
    connect(FItemModel, &QAbstractItemModel::rowsRemoved, SummaryTimer, SummaryLater);
    connect(FItemModel, &QAbstractItemModel::rowsInserted, SummaryTimer, SummaryLater);
    QHeaderView *Header = FResultsPage->ListView()->header();
    connect(Header, &QHeaderView::sectionClicked, this, [this](int Column) {
        // A selection works on the order it started with; saving walks the groups. The
        // header has flipped its arrow already: it goes back to the order shown.
        if (CommandsFree())
            FItemModel->Rearrange([&] { FSort.HeaderClick(FResults, Column); });
        ShowSortArrow(CommandsFree());
    });
    FAutoSelect = new TAutoSelect(FResults, *FResultsPage->RuleMenu(), this);
    FFileActions = new TFileActions(FResults, FDirs, this);
    FFileActions->ReadOptions = [this] { return CurrentFileActionOptions(); };
    FFileActions->SetConfirmDeletion = [this](bool Confirm) {
        if (FSettings)
            FSettings->SetConfirmDeletion(Confirm);
    };
    FFileActions->StoreBackupDir = [this](const QString &Folder) {
        if (FSettings)
            FSettings->SetBackupDirText(Folder);
    };
    FFileActions->RefreshSummary = [this] { FResultsPage->Tips()->RefreshSummary(); };
    FFileActions->OpenFolder = [this](const QString &Folder) { OpenTarget(Folder); };
    FFileActions->SearchedFolders = [this] { return FSearch ? FSearch->LastRoots() : QStringList(); };
    // What a killed run left beside the user's files is put right once the window is up.
    QTimer::singleShot(0, this, [this] { FFileActions->RecoverLeftovers(); });
    FSessions.SetDialogs(&FDialogRelay);
    FSessions.Busy = [this] { return FFileActions->Busy() || FAutoSelect->Running() || Searching(); };
    FSessions.ShowSummary = [this] {
        FResultsPage->Tips()->SetTipIndex(0);
        FResultsPage->Tips()->ShowTip();
    };
    FSessions.ShowResultsPage = [this] { ShowResultsPage(); };
    FSessions.RunningChanged = [this] {
        FMenus->UpdateCommandStates();
        if (!FSessions.Running() && FQuitAfterSession)
            QTimer::singleShot(0, this, &QWidget::close);
    };
    FFileActions->Blocked = [this] { return FSessions.Running() || Searching() || FAutoSelect->Running(); };
    // Quitting was asked for during a file action: once it has ended (and told its outcome).
    connect(FFileActions, &TFileActions::BusyChanged, this, [this](bool Busy) {
        if (!Busy && FQuitAfterAction)
            QTimer::singleShot(0, this, &QWidget::close);
    });
    connect(FResultsPage->AutoSelectButton(), &QToolButton::clicked, this, [this] { StartAutoSelect(nullptr); });
    FMenus = new TMainMenus(*this);
    FMenus->BuildResultsMenus();
    FMenus->BuildMainMenus();

    FScanModel = new TScanAreaModel(SystemScanAreaPlaces(FDocumentsPath), this);
    FScanView = new TScanAreaView(FSearchPage->ScanTree(), FScanModel);
    connect(FScanView, &TScanAreaView::DropRefused, this, [this](const QStringList &Refused, const QStringList &Missing) {
        if (!FDialogs)
            return;
        if (!Missing.isEmpty())
            ShowPlacesNotTicked(*FDialogs, QStringLiteral("These files/folders do not exist and were not selected"),
                                QStringLiteral("They may have been moved, renamed or deleted since they were dropped."),
                                Missing);
        if (!Refused.isEmpty())
            ShowPlacesNotTicked(*FDialogs,
                                QStringLiteral("Only files and folders of this computer can be selected"),
                                QStringLiteral("Network folders can be mounted with 'Connect to Server...' in the Tools "
                                               "menu; they then appear under Network."),
                                Refused);
    });
    FSearchPage->SetServices(Store, FDialogRelay);
    FSearchPage->ProtectResults(FResults);
    FScanProgress = new TScanProgressForm(this);
    BuildSearchControl();
    connect(FSearchPage->StartSearchButton(), &QPushButton::clicked, this, &TPaxmereForm::StartSearch);
    InitTaskbarProgress();
    FMenus->UpdateCommandStates();
    FStorage = std::make_unique<TFormStorage>(Store, QStringLiteral("Main"), this, MainStoredProperties, true);
}

TPaxmereForm::~TPaxmereForm()
{
    // A running selection or trash worker still reaches the results through this thread's
    // events.
    WaitForWorkers();
    SaveState();
    DoneTaskbarProgress();
    // The adapter watches the results, which go before the window's children do.
    delete FItemModel;
    FItemModel = nullptr;
}

bool TPaxmereForm::WaitForWorkers(int TimeoutMs)
{
    // A search still running is stopped; its finish notice must still find the window.
    ScanStatus.CancelProcess = true;
    ScanStatus.Pause = false;
    const QDeadlineTimer Deadline(TimeoutMs);
    // The trash worker stops between files; one stuck in the file system is left to end
    // with the process after a bounded wait.
    bool Ended = FFileActions->StopWorker(int(qMax<qint64>(0, Deadline.remainingTime())));
    while ((FAutoSelect->Running() || Searching()) && !Deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return Ended && !FAutoSelect->Running() && !Searching();
}

void TPaxmereForm::SaveState()
{
    if (FStateSaved)
        return;
    FStateSaved = true;
    FSearchPage->StoreFilterMasks();
    if (!FMainSaved) {
        StoreTicks();
        FStorage->Save();
    }
}

// True when none of the four jobs that use the results is running. It relies on FSearch, so it
// must not be called before BuildSearchControl.
bool TPaxmereForm::CommandsFree() const
{
    return !FAutoSelect->Running() && !FFileActions->Busy() && !FSessions.Running() && !Searching();
}

// Only the file actions are handed the pointer. The sessions and the search page got FDialogRelay
// in the constructor, and the search control asks for FDialogs through a hook each time.
void TPaxmereForm::SetDialogs(TDialogs *Dialogs)
{
    FDialogs = Dialogs;
    FFileActions->SetDialogs(Dialogs);
}

void TPaxmereForm::SetProgressWindow(TProgressWindow *Progress)
{
    FFileActions->SetProgressWindow(Progress);
    FSessions.SetProgressWindow(Progress);
}

TFileActionOptions TPaxmereForm::CurrentFileActionOptions() const
{
    TFileActionOptions Options;
    if (FSettings) {
        Options.DeleteMode = FSettings->DeleteMode();
        Options.ProtectLast = FSettings->ProtectLastFile();
        Options.ConfirmDeletion = FSettings->ConfirmDeletion();
    }
    Options.AutoHide = FMenus->AutoHide();
    Options.KeepFilePath = FKeepFilePath;
    return Options;
}

void TPaxmereForm::SetSettingsForm(TSettingsForm *Form)
{
    FSettings = Form;
    // Both menu items were built without a handler and so start out disabled. They get their
    // command here, which is why the menus must exist before this is called.
    for (const char *Name : {"MenuProgramSettings", "MenuTreeProgramSettings"}) {
        QAction *A = findChild<QAction *>(QString::fromLatin1(Name));
        A->setEnabled(FSettings != nullptr);
        // Drops the connection of an earlier call; otherwise one click would open the dialog once
        // for each call.
        disconnect(A, &QAction::triggered, this, nullptr);
        connect(A, &QAction::triggered, this, &TPaxmereForm::ShowSettingsDialog);
    }
    if (FSettings) {
        // The value is copied into FKeepFilePath, which CurrentFileActionOptions reads. The signal
        // reports later changes only; the first value is fetched in FirstActivation.
        connect(FSettings, &TSettingsForm::KeepFilePathChanged, this, [this](bool Keep) { FKeepFilePath = Keep; });
        connect(FSettings, &TSettingsForm::ColorsChanged, this, &TPaxmereForm::ApplyResultColors);
    }
}

void TPaxmereForm::SetAboutForm(TAboutForm *Form)
{
    FAbout = Form;
    if (FAbout) {
        // The help is opened on behalf of the About window, so that it can be used while that
        // modal window is open.
        FAbout->OnOpenHelp = [this] { OpenHelp(FAbout); };
        FAbout->OnOpenUpdatePage = [this] { OpenUpdatePage(); };
        // Passes through this window's OpenTarget at each click, so replacing that one redirects
        // the About links too.
        FAbout->OpenTarget = [this](const QString &T) { OpenTarget(T); };
    }
}

// Commands for the whole list pass null, and the group command passes the group to work on.
// CommandsFree is not used here: a running search is left out of the test, since the search
// control itself calls this through its ResultsReady hook.
void TPaxmereForm::StartAutoSelect(TResultNode *Group)
{
    if (FFileActions->Busy() || FSessions.Running())
        return;
    FAutoSelect->Start(Group);
}

void TPaxmereForm::ApplyResultColors()
{
    if (FSettings)
        FResultsPage->ListView()->SetColors(FSettings->GroupTextColor(), FSettings->GroupBackgroundColor(),
                                            FSettings->FileTextColor(), FSettings->FileBackgroundColor());
}

// Goes by the current row, not by the selection or the check marks. There may be no current row,
// so callers test the result or pass it to functions that take it as it comes.
TResultNode *TPaxmereForm::FocusedNode() const
{
    return FItemModel->NodeOf(FResultsPage->ListView()->currentIndex());
}

// Puts the arrow where FSort says the order is. A Show of false does not hide it; it only avoids
// turning it on before there is an order to show.
void TPaxmereForm::ShowSortArrow(bool Show)
{
    QHeaderView *Header = FResultsPage->ListView()->header();
    if (Show)
        Header->setSortIndicatorShown(true);
    Header->setSortIndicator(FSort.Column(), FSort.Direction() == sdAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TPaxmereForm::BuildSearchControl()
{
    TSearchControl::THooks Hooks;
    Hooks.CommandsFree = [this] { return CommandsFree(); };
    Hooks.Dialogs = [this] { return FDialogs; };
    Hooks.Left = [this](bool Found) {
        // The keys go to this window again once the progress window has closed.
        activateWindow();
        if (Found) {
            ShowResultsPage();
            FocusResultsList(true); // the review starts at the first group
            FResultsPage->Tips()->SetTipIndex(0);
            FResultsPage->Tips()->ShowTip();
        } else {
            ShowSearchPage();
        }
    };
    Hooks.ResultsReady = [this] {
        ShowSortArrow(true);
        StartAutoSelect(nullptr);
    };
    // The main window's caption is the program's entry on the taskbar.
    Hooks.ApplicationTitle = [this](const QString &Title) { setWindowTitle(Title); };
    FSearch = new TSearchControl(FResults, FSort, *FScanModel, *FSearchPage, *FScanProgress, std::move(Hooks), this);
    connect(FSearch, &TSearchControl::SearchStarting, this, &TPaxmereForm::SearchStarting);
    connect(FSearch, &TSearchControl::SearchComparing, this, &TPaxmereForm::SearchComparing);
    connect(FSearch, &TSearchControl::SearchingChanged, FMenus, &TMainMenus::UpdateCommandStates);
    // "Disable screensaver during search." (kept in the settings, checked unless changed).
    FScreenSaver = std::make_unique<TScreenSaverInhibitor>();
    connect(FSearch, &TSearchControl::SearchingChanged, this, [this] {
        const auto *Option = FSettings ? FSettings->findChild<QCheckBox *>(QStringLiteral("OPT_CheckBox_DisableScreensaver"))
                                       : nullptr;
        if (Searching() && (!Option || Option->isChecked()))
            FScreenSaver->Inhibit(QCoreApplication::applicationName(), QStringLiteral("Searching for duplicate files"));
        else if (!Searching())
            FScreenSaver->Release();
    });
}

void TPaxmereForm::StartSearch() { FSearch->StartSearch(); }

bool TPaxmereForm::Searching() const { return FSearch->Searching(); }

void TPaxmereForm::ShowSearchPage()
{
    FPages->setCurrentWidget(FSearchPage);
    // The page's keys (F3) reach it only while the focus is inside; the tree is the first step.
    QWidget *Focus = QApplication::focusWidget();
    if (!Focus || !FSearchPage->isAncestorOf(Focus))
        FocusScanTree();
}

void TPaxmereForm::FocusScanTree()
{
    QTreeView *Tree = FSearchPage->ScanTree();
    // The arrow keys move from a current row: the first one until the user picks another.
    if (!Tree->currentIndex().isValid() && Tree->model() && Tree->model()->rowCount() > 0)
        Tree->selectionModel()->setCurrentIndex(Tree->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    Tree->setFocus(Qt::OtherFocusReason);
}

void TPaxmereForm::ShowResultsPage()
{
    FPages->setCurrentWidget(FResultsPage);
    QWidget *Focus = QApplication::focusWidget();
    // Passing false keeps the row the user was last on.
    if (!Focus || !FResultsPage->isAncestorOf(Focus))
        FocusResultsList(false);
}

// Puts the keyboard into the list. With FirstGroup the first row becomes current; otherwise that
// happens only if there is no current row. An empty list gets the focus without a row.
void TPaxmereForm::FocusResultsList(bool FirstGroup)
{
    TResultsView *View = FResultsPage->ListView();
    QAbstractItemModel *Model = View->model();
    if (Model && (FirstGroup || !View->currentIndex().isValid()) && Model->rowCount() > 0)
        View->selectionModel()->setCurrentIndex(Model->index(0, rcName),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The focus frame shows, as after a Tab: the arrow keys work in the list from here on.
    window()->setAttribute(Qt::WA_KeyboardFocusChange);
    View->setFocus(Qt::OtherFocusReason);
}

void TPaxmereForm::ShowSettingsDialog()
{
    if (FSettings) {
        FSettings->exec();
        // The form has no signal connected for this option, so its value is fetched once the modal
        // dialog has ended.
        FItemModel->SetProtectLast(FSettings->ProtectLastFile());
    }
}

void TPaxmereForm::ShowAboutWindow()
{
    if (!FAbout)
        return;
    // Centred anew on each showing.
    FAbout->adjustSize();
    // Places the middle of the form on the middle of this window: with a centre at (500, 400) and
    // a form of about 460 by 230, the corner goes to roughly (270, 285).
    FAbout->move(geometry().center() - FAbout->rect().center());
    FAbout->exec();
}

void TPaxmereForm::OpenHelp(QWidget *From)
{
    const QString File = HelpFile;
    // The guide is looked for on a worker; a folder that does not answer counts as no guide.
    const auto Exists = [](const QString &Path) { return StatPath(Path).Exists; };
    if (!AskAboutPaths({File}, Exists, false, HelpLookUpWaitMs).front()) {
        OpenTarget(ProductWebSite());
        return;
    }
    // The window belongs to the one it was opened from: a modal About window would block a
    // help window of the main window's.
    QWidget *Owner = From ? From : this;
    if (FHelp && FHelp->parentWidget() != Owner)
        FHelp->setParent(Owner, FHelp->windowFlags());
    if (FHelp) {
        FHelp->showNormal();
        FHelp->showMaximized();
        FHelp->raise();
        FHelp->activateWindow();
        return;
    }
    FHelp = new THelpWindow(File, Owner);
    FHelp->showMaximized();
}

void TPaxmereForm::OpenUpdatePage() { OpenTarget(BuildUpdateAddress()); }

// Two things happen once in the window's life: the stored state is restored during the first show,
// and the rest of the startup is queued for when the event loop runs.
void TPaxmereForm::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    if (!FShown) {
        FShown = true;
        FirstShow();
    }
    if (!FActivated) {
        // Set when the work is queued, not when it is done, so that a second show in between does
        // not queue it again.
        FActivated = true;
        // After the window is up, as an activation would come.
        QTimer::singleShot(0, this, [this] { FirstActivation(); });
    }
}

void TPaxmereForm::changeEvent(QEvent *Event)
{
    QMainWindow::changeEvent(Event);
    // A file action disables the window, which takes the focus away: it goes back to the
    // page shown, so that the keys work on there.
    if (Event->type() == QEvent::EnabledChange && isEnabled() && !focusWidget() && FActivated) {
        if (FPages->currentWidget() == FResultsPage)
            FocusResultsList(false);
        else
            FocusScanTree();
    }
}

void TPaxmereForm::FirstShow()
{
    FStorage->Restore();
    // From here on the destructor stores the state unless closeEvent has done so first.
    FMainSaved = false;
}

void TPaxmereForm::FirstActivation()
{
    if (FSettings) {
        FSettings->RestoreSettings();
        FSettings->ApplyStartupBackupDir();
        FKeepFilePath = FSettings->KeepFilePath();
        FItemModel->SetProtectLast(FSettings->ProtectLastFile());
        ApplyResultColors();
    }
    FPages->tabBar()->hide();
    FScanView->InitScanTree();
    FTreeReady = true;
    // The places ticked in the last run, unless the command line names what to search.
    if (FStartPaths.isEmpty())
        FScanModel->RestoreTicks(LoadScanAreaTicks(FStore));
    ApplyStartPaths();
    ShowSearchPage();
    FocusScanTree(); // the first step of a search
    FResultsPage->Tips()->SetTipIndex(0);
    FResultsPage->Tips()->ShowTip();
}

void TPaxmereForm::StoreTicks()
{
    // Before the tree was up, the stored ticks were never restored: they stay as they are.
    if (FTreeReady)
        StoreScanAreaTicks(FStore, FScanModel->TickedPlaces());
}

// May be called before or after the tree is filled. Earlier paths are collected, and
// FirstActivation applies them.
void TPaxmereForm::SelectStartPaths(const QStringList &Paths)
{
    FStartPaths += Paths;
    if (FTreeReady)
        ApplyStartPaths();
}

void TPaxmereForm::ApplyStartPaths()
{
    if (FStartPaths.isEmpty())
        return;
    const QStringList Paths = FStartPaths;
    FStartPaths.clear();
    FScanModel->RevealAndCheck(Paths, [Self = QPointer<TPaxmereForm>(this)](const QStringList &Unplaced,
                                                                          const QStringList &Missing) {
        if (Self && (!Unplaced.isEmpty() || !Missing.isEmpty()))
            Self->TellStartPathsNotTicked(Missing + Unplaced);
    });
}

void TPaxmereForm::TellStartPathsNotTicked(const QStringList &Missing)
{
    // Told once the window is up, above it.
    QTimer::singleShot(0, this, [this, Missing] {
        if (FDialogs)
            ShowPlacesNotTicked(*FDialogs, QStringLiteral("These files/folders do not exist and were not selected"),
                                QStringLiteral("Please select directories or files from the left tree view to begin "
                                               "search"),
                                Missing);
    });
}

TMapNetworkDriveForm *TPaxmereForm::MapNetworkDriveForm() const
{
    return FMapDrive;
}

void TPaxmereForm::ShowMapNetworkDrive()
{
    FMenus->UpdateMapNetworkDrive();
    if (!findChild<QAction *>(QStringLiteral("MenuMapNetworkDrive"))->isEnabled())
        return;
    if (!FMapDrive) {
        FMapDrive = new TMapNetworkDriveForm(this);
        // The new share comes up in the mounts; the desktop's own mounts are not in the
        // kernel's table, so the Network is read again here.
        connect(FMapDrive, &TMapNetworkDriveForm::Mounted, FScanModel, &TScanAreaModel::RereadMounts);
    }
    FMapDrive->exec();
}

void TPaxmereForm::closeEvent(QCloseEvent *Event)
{
    // A file action under way is stopped only when the user says so, between two files, and
    // tells what it did before the program ends.
    if (FFileActions->Busy()) {
        Event->ignore();
        if (!FStopQuestion && !FQuitAfterAction)
            AskToStopFileAction();
        return;
    }
    // A session load, save or export stops at once (its worker, stuck on a disk, is left
    // behind) and the window closes when it has.
    if (FSessions.Running()) {
        Event->ignore();
        FQuitAfterSession = true;
        FSessions.Stop();
        return;
    }
    StoreTicks();
    FStorage->Save();
    FMainSaved = true;
    // Closing the main window ends the program: the help window goes with it.
    if (FHelp)
        FHelp->close();
    QMainWindow::closeEvent(Event);
}

void TPaxmereForm::AskToStopFileAction()
{
    if (!FDialogs)
        return;
    TNoticeRequest Request;
    ResetNoticeDialog(Request);
    Request.Title = GetMessage(QStringLiteral("CONST_APP_TITLE"));
    Request.Instruction = QStringLiteral("Stop the file action and quit?");
    Request.Content = QStringLiteral("Paxmere is working on your files. 'Yes' stops after the file it is working on "
                                     "(a file on a drive that does not answer is left as it is), tells what was done "
                                     "and then quits. 'No' goes on.");
    Request.Buttons = TNoticeButtons(nbYes) | nbNo;
    Request.FooterText = QStringLiteral("Please confirm action");
    Request.FooterIcon = niQuestion;
    // The progress window keeps this window disabled; its question must take answers.
    const bool WasEnabled = isEnabled();
    setEnabled(true);
    FStopQuestion = true;
    FFileActions->Hold(true);
    const int Answer = FDialogs->ShowNotice(Request);
    if (Answer == nrYes)
        FFileActions->RequestStop();
    FFileActions->Hold(false);
    FStopQuestion = false;
    if (!WasEnabled && FFileActions->Busy())
        setEnabled(false);
    // The action may have ended while the question was open: then there is nothing to stop.
    if (Answer != nrYes)
        return;
    if (!FFileActions->Busy()) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    FQuitAfterAction = true;
}

TResultsMenu *TPaxmereForm::ResultsMenu() const { return FMenus->ResultsMenu(); }

QMenu *TPaxmereForm::ScanTreeMenu() const { return FMenus->TreeMenu(); }
