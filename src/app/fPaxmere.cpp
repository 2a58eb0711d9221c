/*
 * Builds the main window and joins its pages, menus and keys to the jobs that work on the shared
 * FResults: search, auto selection, file actions and sessions. Guards such as CommandsFree and the
 * Busy and Blocked hooks keep one job from changing the results under another, and a change in a
 * job's running state leads to UpdateCommandStates, which greys the commands. Startup runs from
 * the constructor through the setters to showEvent and then FirstActivation, which fills the tree.
 * Window state and ticks are stored by closeEvent, or by the destructor if no close came first.
 */
#include "fPaxmere.h"

#include "clFreedSpace.h"

#include "clResultsItemModel.h"
#include "clScanArea.h"
#include "clScanAreaModel.h"
#include "clScanAreaTicks.h"
#include "clScanThread.h"
#include "fScanProgress.h"
#include "plTaskbarProgress.h"
#include "wScanAreaView.h"
#include "fAbout.h"
#include "fProperties.h"
#include "clCheckMarks.h"
#include "clHideEntries.h"
#include "wAutoSelect.h"
#include "wResultsMenu.h"
#include "fHelpWindow.h"
#include "fMapNetworkDrive.h"
#include "plNetworkMount.h"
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

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QToolButton>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

// The order of the steps matters: the list needs its model before BuildResultsMenu connects to its
// selection, and CommandsFree can be asked only after BuildSearchControl has set FSearch. Handlers
// given out earlier read the members when they run, not when they are made.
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
    resize(980, 640);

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
    // A single-shot timer of 0 ms fires when control is back in the event loop, and each start
    // resets it. If a command changes 500 rows in one go, the 500 signals lead to one
    // UpdateSummary.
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
        // Runs even when the sort was refused: the argument only decides whether the arrow may be
        // turned on, while its column and direction are taken from FSort again in both cases.
        ShowSortArrow(CommandsFree());
    });
    FAutoSelect = new TAutoSelect(FResults, *FResultsPage->RuleMenu(), this);
    FFileActions = new TFileActions(FResults, FDirs, this);
    // The options are fetched through this hook when an action asks, so a setting changed in the
    // meantime counts without being passed on.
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
    // FSearch is created further down in this constructor, hence the test.
    FFileActions->SearchedFolders = [this] { return FSearch ? FSearch->LastRoots() : QStringList(); };
    // What a killed run left beside the user's files is put right once the window is up.
    QTimer::singleShot(0, this, [this] { FFileActions->RecoverLeftovers(); });
    FSessions.SetDialogs(&FDialogRelay);
    // The counterpart of the Blocked hook below: sessions wait for file actions, and file actions
    // wait for sessions. Each hook leaves out the job it is given to and names the other three.
    FSessions.Busy = [this] { return FFileActions->Busy() || FAutoSelect->Running() || Searching(); };
    FSessions.ShowSummary = [this] {
        FResultsPage->Tips()->SetTipIndex(0);
        FResultsPage->Tips()->ShowTip();
    };
    FSessions.ShowResultsPage = [this] { ShowResultsPage(); };
    FSessions.RunningChanged = [this] { UpdateCommandStates(); };
    FFileActions->Blocked = [this] { return FSessions.Running() || Searching() || FAutoSelect->Running(); };
    connect(FResultsPage->AutoSelectButton(), &QToolButton::clicked, this, [this] { StartAutoSelect(nullptr); });
    BuildResultsMenu();
    BuildDeleteMenu();

    BuildMenus();
    // FScanModel does not exist yet at this point; the menu's handlers use it only when they are
    // triggered.
    BuildTreeMenu();

    FScanModel = new TScanAreaModel(SystemScanAreaPlaces(FDocumentsPath), this);
    FScanView = new TScanAreaView(FSearchPage->ScanTree(), FScanModel);
    // One drop can bring both kinds of refused places. They get a message each, the missing ones
    // first, because the advice differs.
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
    // Sets the first state of the buttons and menu items. It has to follow the menus, whose
    // actions it finds by name, and the search control, which it asks whether a search runs.
    UpdateCommandStates();
    // Only created here; the stored values are read in FirstShow, when the window is about to
    // appear.
    FStorage = std::make_unique<TFormStorage>(Store, QStringLiteral("Main"), this, MainStoredProperties, true);
}

// The workers end first, then the state is stored, and the model goes last, because storing and
// the workers' last events still need the window's parts.
TPaxmereForm::~TPaxmereForm()
{
    // A running selection or trash worker still reaches the results through this thread's
    // events.
    WaitForWorkers();
    FSearchPage->StoreFilterMasks();
    DoneTaskbarProgress();
    // closeEvent has stored both already when the window was closed in the normal way. This covers
    // a window that is destroyed without a close.
    if (!FMainSaved) {
        StoreTicks();
        FStorage->Save();
    }
    // The adapter watches the results, which go before the window's children do.
    delete FItemModel;
    FItemModel = nullptr;
}

void TPaxmereForm::WaitForWorkers()
{
    // A search still running is stopped; its finish notice must still find the window.
    ScanStatus.CancelProcess = true;
    // A paused search has to go on to notice that it is cancelled. The cancel flag is set before
    // the pause is lifted, so that it does not resume its work in between.
    ScanStatus.Pause = false;
    // The trash worker stops between files; one stuck in the file system is left to end
    // with the process after a bounded wait.
    FFileActions->StopWorker(1500);
    // Both jobs report their end through events of this thread, so the loop has to process events;
    // merely sleeping here would wait for ever. Each pass handles events for at most 50 ms and
    // then asks again.
    while (FAutoSelect->Running() || Searching())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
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
    // Without a settings form these three keep the defaults of TFileActionOptions; hiding and path
    // keeping come from this window's own fields either way.
    if (FSettings) {
        Options.DeleteMode = FSettings->DeleteMode();
        Options.ProtectLast = FSettings->ProtectLastFile();
        Options.ConfirmDeletion = FSettings->ConfirmDeletion();
    }
    Options.AutoHide = FAutoHide;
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

// Adds an item under an object name, by which other methods find it again with findChild; renaming
// an item therefore breaks those lookups. The menu owns the action. Key may be empty, and without
// a Handler the item is greyed.
QAction *TPaxmereForm::AddAction(QMenu *Menu, const QString &Name, const QString &Caption, const QKeySequence &Key,
                                 const std::function<void()> &Handler)
{
    QAction *A = Menu->addAction(Caption);
    A->setObjectName(Name);
    A->setShortcut(Key);
    if (Handler)
        connect(A, &QAction::triggered, this, Handler);
    else
        A->setEnabled(false); // its command is not part of this build yet
    return A;
}

void TPaxmereForm::BuildMenus()
{
    QToolBar *Bar = addToolBar(QStringLiteral("Navigation"));
    Bar->setObjectName(QStringLiteral("ToolBar1"));
    Bar->setMovable(false);
    Bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction *Search = Bar->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Search"),
                                     this, &TPaxmereForm::ShowSearchPage);
    Search->setObjectName(QStringLiteral("ToolButtonSearch"));
    QAction *Results = Bar->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                      QStringLiteral("Results"), this, &TPaxmereForm::ShowResultsPage);
    Results->setObjectName(QStringLiteral("ToolButtonResults"));

    QMenu *File = menuBar()->addMenu(QStringLiteral("&File"));
    File->setObjectName(QStringLiteral("MenuFile"));
    AddAction(File, QStringLiteral("MenuNewSearch"), QStringLiteral("New Search"), QKeySequence(Qt::CTRL | Qt::Key_N),
              [this] { ShowSearchPage(); });
    File->addSeparator();
    AddAction(File, QStringLiteral("Import1"), QStringLiteral("Load Results"), QKeySequence(Qt::CTRL | Qt::Key_O),
              [this] { FSessions.LoadSession(); });
    AddAction(File, QStringLiteral("ExportResults1"), QStringLiteral("Save Results"),
              QKeySequence(Qt::CTRL | Qt::Key_S), [this] { FSessions.SaveSession(); });
    AddAction(File, QStringLiteral("ExportResults2"), QStringLiteral("Export Results..."),
              QKeySequence(Qt::CTRL | Qt::Key_E), [this] { FSessions.ExportResults(); });
    File->addSeparator();
    AddAction(File, QStringLiteral("MenuUpdates"), QStringLiteral("Updates"), {}, [this] { OpenUpdatePage(); });
    File->addSeparator();
    // Ctrl+Q quits as everywhere on the desktop; Ctrl+Esc stays.
    AddAction(File, QStringLiteral("MenuExit"), QStringLiteral("Exit"), QKeySequence(Qt::CTRL | Qt::Key_Escape),
              [this] { close(); })
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_Q)});

    QMenu *Tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    Tools->setObjectName(QStringLiteral("MenuTools"));
    // No handler yet: SetSettingsForm connects and enables it once there is a form to show.
    AddAction(Tools, QStringLiteral("MenuProgramSettings"), QStringLiteral("Program Settings"), {}, {});
    Tools->setToolTipsVisible(true);
    // The object name stays as older versions stored it.
    AddAction(Tools, QStringLiteral("MenuMapNetworkDrive"), QStringLiteral("Connect to Server..."), {},
              [this] { ShowMapNetworkDrive(); });
    // Checked anew each time the menu opens, so that a gio program installed or removed while this
    // one runs is noticed.
    connect(Tools, &QMenu::aboutToShow, this, &TPaxmereForm::UpdateMapNetworkDrive);
    // The method looks the action up by name, so this call has to come after AddAction.
    UpdateMapNetworkDrive();

    QMenu *Help = menuBar()->addMenu(QStringLiteral("&Help"));
    Help->setObjectName(QStringLiteral("MenuHelp"));
    AddAction(Help, QStringLiteral("MenuOpenHelp"), QStringLiteral("Open Help File"), QKeySequence(Qt::Key_F1),
              [this] { OpenHelp(); });
    AddAction(Help, QStringLiteral("MenuContactSupport"), QStringLiteral("Contact Support"), {},
              [this] { OpenTarget(ProductWebSite() + QStringLiteral("/support")); });
    AddAction(Help, QStringLiteral("MenuAbout"), QStringLiteral("About"), {}, [this] { ShowAboutWindow(); });
}

// Builds the context menu of the folder tree and spreads its keys. The actions are also added to
// the tree itself, because the keys of a popup menu's items would otherwise not be bound to the
// tree while the menu is closed.
void TPaxmereForm::BuildTreeMenu()
{
    FTreeMenu = new QMenu(this);
    FTreeMenu->setObjectName(QStringLiteral("ScanTreeMenu"));
    QAction *Start = AddAction(FTreeMenu, QStringLiteral("N12"), QStringLiteral("Start Search"),
                               QKeySequence(Qt::Key_F3), [this] { StartSearch(); });
    FTreeMenu->setDefaultAction(Start);
    AddAction(FTreeMenu, QStringLiteral("MenuResetSelection"), QStringLiteral("Reset Selection"),
              QKeySequence(Qt::ALT | Qt::Key_Backspace), [this] { ResetScanSelection(*FScanModel); });
    FTreeMenu->addSeparator();
    QAction *TreeSettings = AddAction(FTreeMenu, QStringLiteral("MenuTreeProgramSettings"),
                                      QStringLiteral("Program Settings"), QKeySequence(Qt::Key_F1), {});
    // Reads the tree again (mounts and every listed folder), keeping the ticks.
    AddAction(FTreeMenu, QStringLiteral("MenuTreeUpdate"), QStringLiteral("Update"), QKeySequence(Qt::Key_F5),
              [this] { FScanModel->Refresh(); })
        ->setVisible(false);
    QAction *View = AddAction(FTreeMenu, QStringLiteral("MenuTreeViewResults"), QStringLiteral("View Results"),
                              QKeySequence(Qt::Key_F9), {});
    View->setEnabled(false); // never enabled
    FTreeMenu->addSeparator();
    AddAction(FTreeMenu, QStringLiteral("MenuTreeAbout"), QStringLiteral("About"), QKeySequence(Qt::Key_F10),
              [this] { ShowAboutWindow(); });

    QTreeView *Tree = FSearchPage->ScanTree();
    // The menu's keys work while the tree has the focus.
    for (QAction *A : FTreeMenu->actions())
        A->setShortcutContext(Qt::WidgetShortcut);
    // With the WidgetShortcut context set above, a key works only while the widget holding the
    // action has the focus. F10 pressed in another field therefore does not open the About window.
    Tree->addActions(FTreeMenu->actions());
    // Start Search's F3 works anywhere on the Search page, not only over the tree.
    Start->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Start moves from the tree to the page: with its wider context the page covers the tree as
    // well, so one registration is enough.
    Tree->removeAction(Start);
    FSearchPage->addAction(Start);
    // F1 opens the help everywhere else; over the tree it opens the settings.
    TakeKey(Tree, QKeyCombination(Qt::Key_F1), TreeSettings);
    connect(Tree, &QTreeView::customContextMenuRequested, this, [this, Tree](const QPoint &Pos) {
        const QModelIndex Index = Tree->indexAt(Pos);
        // The row under the pointer becomes the current one before the menu opens. A click on the
        // empty area keeps the current row.
        if (Index.isValid())
            Tree->setCurrentIndex(Index);
        // The position arrives in the coordinates of the viewport, not of the tree with its frame
        // and header.
        FTreeMenu->popup(Tree->viewport()->mapToGlobal(Pos));
    });
}

// Reserves Key for Action while Control has the focus; eventFilter does the work. Several keys may
// be taken on one control, as Qt keeps a single entry when the same filter is installed again.
// Control and Action are held as plain pointers and must live as long as events can arrive.
void TPaxmereForm::TakeKey(QWidget *Control, QKeyCombination Key, QAction *Action)
{
    FOwnKeys.push_back({Control, Key, Action});
    Control->installEventFilter(this);
}

bool TPaxmereForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // The results list is asked first, and for real key presses only. Whatever ResultsListKey does
    // not want goes on to the checks below.
    if (Watched == FResultsPage->ListView() && Event->type() == QEvent::KeyPress
        && ResultsListKey(static_cast<QKeyEvent *>(Event)))
        return true;
    // Qt sends ShortcutOverride before it looks for a shortcut. Accepting that turns the key into
    // an ordinary KeyPress for the same widget, and this second event is the one that triggers. F1
    // over the tree thus passes here twice but opens the settings once.
    if (Event->type() == QEvent::ShortcutOverride || Event->type() == QEvent::KeyPress) {
        const QKeyCombination Key = static_cast<QKeyEvent *>(Event)->keyCombination();
        for (const TOwnKey &Own : FOwnKeys) {
            if (Own.Control != Watched || Own.Key != Key)
                continue;
            // Taken before the window's shortcuts see it, so that the key never runs both
            // commands (Qt would call that ambiguous and run neither).
            Event->accept();
            if (Event->type() == QEvent::KeyPress && Own.Action->isEnabled())
                Own.Action->trigger();
            // Returned even if the action is disabled: a reserved key is swallowed then and does
            // not fall back to the window's command.
            return true;
        }
    }
    return QMainWindow::eventFilter(Watched, Event);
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

// Connects the commands of the results menu, gives their keys to the list and the page, and sets
// what happens on a right click. It must run after the page has its model, because giving a view a
// model replaces the selection model that is connected to below.
void TPaxmereForm::BuildResultsMenu()
{
    FResultsMenu = new TResultsMenu(this);
    auto On = [this](const char *Name, const std::function<void()> &Handler) {
        QAction *A = FResultsMenu->Item(Name);
        if (Handler)
            connect(A, &QAction::triggered, this, Handler);
        else
            A->setEnabled(false); // its command is not part of this build yet
    };
    On("PAutoSelect", [this] { StartAutoSelect(nullptr); });
    On("PExpandAll", [this] { ExpandAll(FResults); });
    On("PCollapseAll", [this] { CollapseAll(FResults); });
    On("PUnselectAll", [this] { UncheckAll(FResults); });
    On("PDeleteSelected", [this] { FFileActions->DeleteCheckedFiles(); });
    On("PCopyFiles", [this] { FFileActions->CopyFilesToFolder(); });
    On("PMoveFiles", [this] { FFileActions->MoveFilesToFolder(); });
    On("PDelete", [this] {
        // The protection is tested at the moment of the command as well, and does not rest on the
        // menu item having been greyed in time.
        if (TResultNode *Node = FocusedNode(); Node && !Node->Protected) // a protected file never goes
            FFileActions->DeleteFocusedFile(Node);
    });
    On("DeleteCheckedinSelectedGroup1", [this] { FFileActions->DeleteCheckedInGroup(FocusedNode()); });
    // The file commands act on the focused file entry and do nothing on a group.
    auto OnFile = [this, On](const char *Name, TShellOutcome (*Command)(const TFileData &, const TShellHooks &)) {
        // Command is a plain function pointer copied into the handler. FShellHooks is read at the
        // click, so the hooks assigned below are in place by then.
        On(Name, [this, Command] {
            TResultNode *Node = FocusedNode();
            // Passes only for a file entry that has data; with no focused row, or with a group,
            // the command does nothing.
            if (Node && Node->NodeKind == nkFile && Node->Data)
                Command(*Node->Data, FShellHooks);
        });
    };
    OnFile("POpenFile", &OpenFile);
    OnFile("POpenFileLocation", &ShowInFolder);
    OnFile("PProperties", &ShowProperties);
    FShellHooks.ShowOwnProperties = [this](const QString &Path) { ShowPropertiesForm(Path, this); };
    // The desktop may say no long after the command: told then, while this window is there.
    FShellHooks.Unanswered = [Form = QPointer<TPaxmereForm>(this)](const QString &Command, const QString &What,
                                                                  const QString &Reason) {
        // The answer can arrive after the window is gone. The QPointer is null then, which is why
        // the handler holds it instead of a bare this.
        if (!Form || !Form->FDialogs)
            return;
        TNoticeRequest Request;
        ResetNoticeDialog(Request);
        Request.Title = Command;
        Request.Instruction = What;
        Request.Content = QStringLiteral("The desktop answered: ") + Reason;
        Request.Buttons = nbOK;
        Request.FooterIcon = niWarning;
        Form->FDialogs->ShowNotice(Request);
    };
    On("PHideFile", [this] {
        // Hiding changes the results, so it is refused while any job uses them, even if the item
        // was still enabled at the click.
        if (!CommandsFree())
            return;
        HideFile(FResults, FocusedNode());
        FResultsPage->Tips()->RefreshSummary();
    });
    On("PAutoSelectGroup", [this] {
        // FocusedGroup gives null when there is no group to work on. Without this test the null
        // would reach StartAutoSelect, where it stands for the whole list.
        if (TResultNode *Group = FocusedGroup(FocusedNode()))
            StartAutoSelect(Group);
    });
    On("PUnselectGroup", [this] { UncheckGroup(FResults, FocusedNode()); });
    On("PHideGroup", [this] {
        if (!CommandsFree())
            return;
        HideGroup(FResults, FocusedNode());
        FResultsPage->Tips()->RefreshSummary();
    });
    // These two are toggles: the signal carries the new check state, which becomes the argument of
    // the slot.
    connect(FResultsMenu->Item("Menu_ProtectlastfileinGroup"), &QAction::triggered, this,
            &TPaxmereForm::SetProtectLast);
    connect(FResultsMenu->Item("HideGroupswithonefileleft"), &QAction::triggered, this, &TPaxmereForm::SetAutoHide);
    On("PNewSearch", [this] { ShowSearchPage(); });

    // On the focused row: Enter opens the file, Delete asks to delete it (Ctrl+Del deletes
    // every checked file).
    FResultsMenu->Item("POpenFile")->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // The key belongs to the list alone through the context set below, so Delete in a text field
    // keeps editing text.
    FResultsMenu->Item("PDelete")->setShortcut(QKeySequence(Qt::Key_Delete));
    QTreeView *View = FResultsPage->ListView();
    for (QAction *A : FResultsMenu->actions())
        A->setShortcutContext(Qt::WidgetShortcut);
    View->addActions(FResultsMenu->actions());
    // The file options sit in a submenu, whose item the list holds: their keys work there too.
    for (const char *Name : {"POpenFile", "PDelete"})
        FResultsMenu->Item(Name)->setShortcutContext(Qt::WidgetShortcut);
    View->installEventFilter(this);
    // The greying of "Delete File" depends on the focused row, so it is worked out again with each
    // move and not only when the menu opens; the Delete key works without the menu.
    connect(View->selectionModel(), &QItemSelectionModel::currentChanged, this, &TPaxmereForm::UpdateDeleteFileState);
    // Auto Select's key works anywhere on the results page; Ctrl+S saves everywhere.
    QAction *AutoSelectItem = FResultsMenu->Item("PAutoSelect");
    AutoSelectItem->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Moved to the page, whose wider context includes the list.
    View->removeAction(AutoSelectItem);
    FResultsPage->addAction(AutoSelectItem);
    View->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(View, &QTreeView::customContextMenuRequested, this, [this, View](const QPoint &Pos) {
        const QModelIndex Index = View->indexAt(Pos);
        if (Index.isValid())
            View->setCurrentIndex(Index);
        TResultNode *Node = FocusedNode();
        // The arguments are: whether the row is an entry other than a group, whether there is a
        // row at all, and the two toggles to be shown as checked. Without settings the last file
        // counts as protected.
        FResultsMenu->Prepare(Node && Node->NodeKind != nkGroup, Node != nullptr,
                              FSettings ? FSettings->ProtectLastFile() : true, FAutoHide);
        // A protected file never goes: its "Delete File" is greyed, with the reason.
        UpdateDeleteFileState();
        FResultsMenu->popup(View->viewport()->mapToGlobal(Pos));
    });
    // Auto selection and file actions report here when they start and end; sessions and the search
    // are connected elsewhere to the same method.
    connect(FAutoSelect, &TAutoSelect::RunningChanged, this, &TPaxmereForm::UpdateCommandStates);
    connect(FFileActions, &TFileActions::BusyChanged, this, &TPaxmereForm::UpdateCommandStates);
}

// Works out the state of one item from two conditions, that no job runs and that the focused file
// is not protected. A group does not count as protected here.
void TPaxmereForm::UpdateDeleteFileState()
{
    const TResultNode *Node = FocusedNode();
    const bool Protected = Node && Node->NodeKind != nkGroup && Node->Protected;
    QAction *DeleteOne = FResultsMenu->Item("PDelete");
    DeleteOne->setEnabled(CommandsFree() && !Protected);
    // An empty text removes the reason again when the focus moves on to a file that may go.
    DeleteOne->setToolTip(Protected ? QStringLiteral("This file lies in a protected folder") : QString());
}

// Handles the plain space bar for the list and returns true when the key has been used up. With a
// modifier, as in Ctrl+Space, the key is left to the view.
bool TPaxmereForm::ResultsListKey(QKeyEvent *Event)
{
    if (Event->key() != Qt::Key_Space || Event->modifiers() != Qt::NoModifier)
        return false;
    // Space marks the focused file as a click on its check box does, with the same rules.
    TResultsView *View = FResultsPage->ListView();
    // The check box sits in the name column, so the cell is taken from there whichever column is
    // current.
    const QModelIndex Cell = View->currentIndex().siblingAtColumn(rcName);
    QAbstractItemModel *Model = View->model();
    if (Cell.isValid() && (Model->flags(Cell) & Qt::ItemIsUserCheckable)) {
        const QVariant State = Model->data(Cell, Qt::CheckStateRole);
        // Going through setData lets the model apply its own rules and refuse. Anything other than
        // Checked becomes Checked.
        if (State.isValid())
            Model->setData(Cell, State.toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    // The key is used up even when nothing could be marked, so the view does not also act on the
    // space.
    Event->accept();
    return true;
}

// Called from both menus. The settings keep the choice and the model applies it, so both have to
// be told; without a settings form it holds for this run only.
void TPaxmereForm::SetProtectLast(bool Protect)
{
    if (FSettings)
        FSettings->SetProtectLastFile(Protect);
    FItemModel->SetProtectLast(Protect);
}

void TPaxmereForm::SetAutoHide(bool On)
{
    // Only switching on is refused. FAutoHide then keeps its value, and since both menus take
    // their check mark from it when they open, a mark set by the click corrects itself.
    if (On && !CommandsFree())
        return; // pruning would take entries from under a running command
    FAutoHide = On;
    AutoHideSmallGroups(FResults, On);
    FResultsPage->Tips()->RefreshSummary();
}

// Sets every command that reads or changes the results to one common state. It is called whenever
// a job starts or ends, and looks its actions up by name, so the names here must match those given
// when the menus were built.
void TPaxmereForm::UpdateCommandStates()
{
    const bool Free = CommandsFree();
    FSearchPage->StartSearchButton()->setEnabled(Free);
    for (const char *Name : {"N12", "Import1", "ExportResults1", "ExportResults2"})
        findChild<QAction *>(QString::fromLatin1(Name))->setEnabled(Free);
    FResultsPage->AutoSelectButton()->setEnabled(Free);
    FResultsPage->DeleteButton()->setEnabled(Free);
    for (const char *Name : {"PAutoSelect", "PUnselectAll", "PHideFile", "PAutoSelectGroup", "PUnselectGroup",
                             "PHideGroup", "HideGroupswithonefileleft", "PDeleteSelected", "PCopyFiles", "PMoveFiles",
                             "PDelete", "DeleteCheckedinSelectedGroup1"})
        FResultsMenu->Item(Name)->setEnabled(Free);
    // Has to come after the loop, which sets PDelete by the jobs alone; this takes it back if the
    // focused file is protected.
    UpdateDeleteFileState();
    FResultsPage->DeleteMenu()->findChild<QAction *>(QStringLiteral("HIDEEMPTY1"))->setEnabled(Free);
}

// Connects the menu of the delete button. Choosing a mode only writes the setting, and the
// captions and check marks are brought up to date by RefreshDeleteMenu when the menu opens.
void TPaxmereForm::BuildDeleteMenu()
{
    QMenu *Menu = FResultsPage->DeleteMenu();
    auto Item = [Menu](const char *Name) { return Menu->findChild<QAction *>(QString::fromLatin1(Name)); };
    connect(FResultsPage->DeleteButton(), &QToolButton::clicked, this, [this] { FFileActions->DeleteCheckedFiles(); });
    connect(Menu, &QMenu::aboutToShow, this, &TPaxmereForm::RefreshDeleteMenu);
    connect(Item("MOVETOBIN1"), &QAction::triggered, this, [this] {
        if (FSettings)
            FSettings->SetDeleteMode(dmRecycle);
    });
    connect(Item("PERMADELETE1"), &QAction::triggered, this, [this] {
        if (FSettings)
            FSettings->SetDeleteMode(dmPermanent);
    });
    connect(Item("BACKUP1"), &QAction::triggered, this, [this] {
        // The mode changes only if a backup folder could be settled on. Otherwise the old mode
        // stays.
        if (FFileActions->EnsureBackupDir() && FSettings)
            FSettings->SetDeleteMode(dmBackup);
        // The click has already changed the check mark, so the menu is redrawn from the setting in
        // case the mode did not change.
        RefreshDeleteMenu();
    });
    // Mode is captured by value, so each of the two items keeps its own.
    for (const TDeleteMode Mode : {dmReflink, dmHardLink})
        connect(Item(DeleteModeItems[Mode]), &QAction::triggered, this, [this, Mode] {
            if (FSettings)
                FSettings->SetDeleteMode(Mode);
        });
    connect(Item("PROTECTLAST1"), &QAction::triggered, this, &TPaxmereForm::SetProtectLast);
    connect(Item("HIDEEMPTY1"), &QAction::triggered, this, &TPaxmereForm::SetAutoHide);
}

// Rewrites the captions and check marks from the current settings, the backup folder and
// FAutoHide. Without a settings form it shows the recycle mode, built-in captions and a protected
// last file.
void TPaxmereForm::RefreshDeleteMenu()
{
    QMenu *Menu = FResultsPage->DeleteMenu();
    auto Item = [Menu](const char *Name) { return Menu->findChild<QAction *>(QString::fromLatin1(Name)); };
    const TDeleteMode Mode = FSettings ? FSettings->DeleteMode() : dmRecycle;
    auto Caption = [this](TDeleteMode M) -> QString {
        // Indexed by the delete mode, so the order of these texts has to follow the values of
        // TDeleteMode.
        static const char *const Defaults[] = {"Move deleted files to Trash (recommended)",
                                               "Delete files permanently", "Backup deleted files to:",
                                               "Replace duplicates with reflinks (copy-on-write clones)",
                                               "Replace duplicates with hard links"};
        return FSettings ? FSettings->DeleteModeCaption(M) : QString::fromLatin1(Defaults[M]);
    };
    Item("MOVETOBIN1")->setText(Caption(dmRecycle));
    Item("MOVETOBIN1")->setChecked(Mode == dmRecycle);
    Item("PERMADELETE1")->setText(Caption(dmPermanent));
    Item("PERMADELETE1")->setChecked(Mode == dmPermanent);
    QString Dir = FDirs.BackupDir;
    // Drops the closing slash for display, so "/home/me/Backup/" reads "/home/me/Backup". The
    // length test keeps the root folder "/" from becoming empty.
    if (Dir.endsWith(QLatin1Char('/')) && Dir.size() > 1)
        Dir.chop(1);
    // Gives, for example, Backup deleted files to: '/home/me/Backup'.
    QString Backup = FillPlaceholders(QStringLiteral("%s '%s'"), {Caption(dmBackup), Dir});
    // A missing folder does not disable the item; the note is put in brackets after the caption.
    // The finished caption goes in as a value for the second template.
    if (!QFileInfo(FDirs.BackupDir).isDir())
        Backup = FillPlaceholders(QStringLiteral("%s (%s)"),
                                  {Backup, GetMessage(QStringLiteral("CONST_Folder_Does_Not_Exist"))});
    Item("BACKUP1")->setText(Backup);
    Item("BACKUP1")->setChecked(Mode == dmBackup);
    for (const TDeleteMode M : {dmReflink, dmHardLink}) {
        Item(DeleteModeItems[M])->setText(Caption(M));
        Item(DeleteModeItems[M])->setChecked(Mode == M);
    }
    // The text is borrowed from the results menu, so the same option reads alike in both places.
    Item("PROTECTLAST1")->setText(FResultsMenu->Item("Menu_ProtectlastfileinGroup")->text());
    Item("PROTECTLAST1")->setChecked(FSettings ? FSettings->ProtectLastFile() : true);
    Item("HIDEEMPTY1")->setText(FResultsMenu->Item("HideGroupswithonefileleft")->text());
    Item("HIDEEMPTY1")->setChecked(FAutoHide);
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

// Creates the search control and hands it what it needs from this window as functions, so that it
// can ask for the current state each time. Everything that calls Searching depends on this having
// run.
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
            // Comes after ShowResultsPage, which may leave the focus on a row from before; here
            // the first row is chosen in any case.
            FocusResultsList(true); // the review starts at the first group
            FResultsPage->Tips()->SetTipIndex(0);
            FResultsPage->Tips()->ShowTip();
        } else {
            ShowSearchPage();
        }
    };
    Hooks.ResultsReady = [this] {
        // The arrow is shown before the automatic selection starts, because a first search has
        // just given the list an order.
        ShowSortArrow(true);
        StartAutoSelect(nullptr);
    };
    // The main window's caption is the program's entry on the taskbar.
    Hooks.ApplicationTitle = [this](const QString &Title) { setWindowTitle(Title); };
    FSearch = new TSearchControl(FResults, FSort, *FScanModel, *FSearchPage, *FScanProgress, std::move(Hooks), this);
    connect(FSearch, &TSearchControl::SearchStarting, this, &TPaxmereForm::SearchStarting);
    connect(FSearch, &TSearchControl::SearchComparing, this, &TPaxmereForm::SearchComparing);
    connect(FSearch, &TSearchControl::SearchingChanged, this, &TPaxmereForm::UpdateCommandStates);
    // "Disable screensaver during search." (kept in the settings, checked unless changed).
    FScreenSaver = std::make_unique<TScreenSaverInhibitor>();
    // With no settings form, or without the check box in it, the screen saver is held back as
    // well.
    connect(FSearch, &TSearchControl::SearchingChanged, this, [this] {
        const auto *Option = FSettings ? FSettings->findChild<QCheckBox *>(QStringLiteral("OPT_CheckBox_DisableScreensaver"))
                                       : nullptr;
        // The option counts at the start only. The end releases regardless, so unticking it during
        // a search does not leave the screen saver blocked.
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
    // A focus already inside the page is left where it is, so that asking for the page again does
    // not pull the user out of a field.
    if (!Focus || !FSearchPage->isAncestorOf(Focus))
        FSearchPage->ScanTree()->setFocus(Qt::OtherFocusReason);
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
    // Without the help file the web site serves instead, and no window is opened.
    if (!QFileInfo::exists(File)) {
        OpenTarget(ProductWebSite());
        return;
    }
    // The window belongs to the one it was opened from: a modal About window would block a
    // help window of the main window's.
    QWidget *Owner = From ? From : this;
    // The flags are passed along because setParent without them would turn the window into a
    // widget embedded in its owner. Changing the parent also hides it, and the calls below show it
    // again.
    if (FHelp && FHelp->parentWidget() != Owner)
        FHelp->setParent(Owner, FHelp->windowFlags());
    if (FHelp) {
        // Brings the window back if it was minimised, before it is maximised and raised.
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
        // The results list keeps its current row, so after a deletion or a copy the user can go on
        // from the same place.
        if (FPages->currentWidget() == FResultsPage)
            FocusResultsList(false);
        else
            FSearchPage->ScanTree()->setFocus(Qt::OtherFocusReason);
    }
}

void TPaxmereForm::FirstShow()
{
    FStorage->Restore();
    // From here on the destructor stores the state unless closeEvent has done so first.
    FMainSaved = false;
}

// Finishes the startup in a fixed order: the settings are restored before their values are passed
// on, and the tree is filled before anything in it is ticked.
void TPaxmereForm::FirstActivation()
{
    if (FSettings) {
        FSettings->RestoreSettings();
        FSettings->ApplyStartupBackupDir();
        FKeepFilePath = FSettings->KeepFilePath();
        FItemModel->SetProtectLast(FSettings->ProtectLastFile());
        ApplyResultColors();
    }
    // The pages are switched by the toolbar and the menus instead.
    FPages->tabBar()->hide();
    FScanView->InitScanTree();
    // From now on SelectStartPaths applies new paths at once, and StoreTicks may overwrite the
    // stored ticks.
    FTreeReady = true;
    // The places ticked in the last run, unless the command line names what to search.
    if (FStartPaths.isEmpty())
        FScanModel->RestoreTicks(LoadScanAreaTicks(FStore));
    ApplyStartPaths();
    ShowSearchPage();
    // ShowSearchPage leaves a focus that is already on the page alone, so the tree is given it
    // here in any case.
    FSearchPage->ScanTree()->setFocus(); // the first step of a search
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

// Ticks the waiting paths in the tree and gathers those it could not find, so that one message
// names them all.
void TPaxmereForm::ApplyStartPaths()
{
    QStringList Missing;
    for (const QString &Path : std::as_const(FStartPaths))
        if (!FScanModel->RevealAndCheck(Path))
            Missing << Path;
    // Emptied before returning, so that a later SelectStartPaths does not tick or report the same
    // paths again.
    FStartPaths.clear();
    if (Missing.isEmpty())
        return;
    // Told once the window is up, above it.
    QTimer::singleShot(0, this, [this, Missing] {
        if (FDialogs)
            ShowPlacesNotTicked(*FDialogs, QStringLiteral("These files/folders do not exist and were not selected"),
                                QStringLiteral("Please select directories or files from the left tree view to begin "
                                               "search"),
                                Missing);
    });
}

void TPaxmereForm::UpdateMapNetworkDrive()
{
    QAction *A = findChild<QAction *>(QStringLiteral("MenuMapNetworkDrive"));
    // An empty program path means that gio was not found. The item is greyed then, and its tooltip
    // tells why.
    const bool Available = !GioProgram().isEmpty();
    A->setEnabled(Available);
    A->setToolTip(Available ? QStringLiteral("Mounts a network folder; it appears under Network in the folder tree.")
                            : QStringLiteral("Not available: the gio program (package libglib2.0-bin) is not "
                                             "installed."));
}

TMapNetworkDriveForm *TPaxmereForm::MapNetworkDriveForm() const
{
    return FMapDrive;
}

void TPaxmereForm::ShowMapNetworkDrive()
{
    UpdateMapNetworkDrive();
    // The state has just been refreshed, so a gio that vanished after the menu was opened stops
    // the command here.
    if (!findChild<QAction *>(QStringLiteral("MenuMapNetworkDrive"))->isEnabled())
        return;
    // Created at the first use and kept, so the signal is connected once and the address typed
    // last is still there.
    if (!FMapDrive) {
        FMapDrive = new TMapNetworkDriveForm(this);
        // The new share comes up in the mounts; the desktop's own mounts are not in the
        // kernel's table, so the Network is read again here.
        connect(FMapDrive, &TMapNetworkDriveForm::Mounted, FScanModel, &TScanAreaModel::RereadMounts);
    }
    FMapDrive->exec();
}

// Stores the state while the window is still there and marks it as stored, so that the destructor
// does not write it a second time.
void TPaxmereForm::closeEvent(QCloseEvent *Event)
{
    StoreTicks();
    FStorage->Save();
    FMainSaved = true;
    // Closing the main window ends the program: the help window goes with it.
    if (FHelp)
        FHelp->close();
    QMainWindow::closeEvent(Event);
}
