/*
 * Builds the tool bar, the menu bar and the context menus of the main window and connects their
 * items to the form's commands. Items are found again by object name, so UpdateCommandStates can
 * grey them while a selection or file command runs, and RefreshDeleteMenu can bring captions and
 * ticks up to date before the delete menu opens. Keys that would clash with window shortcuts go
 * through an event filter. Questions to the disk run on workers, whose answers come back to
 * callbacks here. The form's pages must exist before the menus are built, since the build
 * functions attach actions to them.
 */
#include "wMainMenus.h"

#include "fPaxmere.h"
#include "clCheckMarks.h"
#include "clHideEntries.h"
#include "clResultsItemModel.h"
#include "clScanArea.h"
#include "clScanAreaModel.h"
#include "fProperties.h"
#include "plFileIO.h"
#include "plNetworkMount.h"
#include "plPathBytes.h"
#include "utsCommonFuncs.h"
#include "utsMessages.h"
#include "utsProductInfo.h"
#include "wAutoSelect.h"
#include "wResultsMenu.h"
#include "wResultsPage.h"
#include "wResultsView.h"
#include "wSearchPage.h"
#include "wTipsPanel.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTimer>
#include <QTreeView>

#include <utility>

namespace {

// The reason a file command gives when its file was not looked at in time.
const QString DiskDidNotAnswer = QStringLiteral("the disk did not answer");

} // namespace

TMainMenus::TMainMenus(TPaxmereForm &Form) : QObject(&Form), F(Form) {}

void TMainMenus::BuildResultsMenus()
{
    BuildResultsMenu();
    BuildDeleteMenu();
}

void TMainMenus::BuildMainMenus()
{
    BuildMenus();
    BuildTreeMenu();
}

// Name is more than a label: UpdateCommandStates and UpdateMapNetworkDrive look actions up by it
// and use the result without a null test, so a renamed item must be renamed there too. The action
// is returned so that callers can change its shortcuts or visibility.
QAction *TMainMenus::AddAction(QMenu *Menu, const QString &Name, const QString &Caption, const QKeySequence &Key,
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

void TMainMenus::BuildMenus()
{
    QToolBar *Bar = F.addToolBar(QStringLiteral("Navigation"));
    Bar->setObjectName(QStringLiteral("ToolBar1"));
    Bar->setMovable(false);
    Bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction *Search = Bar->addAction(F.style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Search"),
                                     &F, &TPaxmereForm::ShowSearchPage);
    Search->setObjectName(QStringLiteral("ToolButtonSearch"));
    QAction *Results = Bar->addAction(F.style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                      QStringLiteral("Results"), &F, &TPaxmereForm::ShowResultsPage);
    Results->setObjectName(QStringLiteral("ToolButtonResults"));

    QMenu *File = F.menuBar()->addMenu(QStringLiteral("&File"));
    File->setObjectName(QStringLiteral("MenuFile"));
    AddAction(File, QStringLiteral("MenuNewSearch"), QStringLiteral("New Search"), QKeySequence(Qt::CTRL | Qt::Key_N),
              [this] { F.ShowSearchPage(); });
    File->addSeparator();
    AddAction(File, QStringLiteral("Import1"), QStringLiteral("Load Results"), QKeySequence(Qt::CTRL | Qt::Key_O),
              [this] { F.FSessions.LoadSession(); });
    AddAction(File, QStringLiteral("ExportResults1"), QStringLiteral("Save Results"),
              QKeySequence(Qt::CTRL | Qt::Key_S), [this] { F.FSessions.SaveSession(); });
    AddAction(File, QStringLiteral("ExportResults2"), QStringLiteral("Export Results..."),
              QKeySequence(Qt::CTRL | Qt::Key_E), [this] { F.FSessions.ExportResults(); });
    File->addSeparator();
    AddAction(File, QStringLiteral("MenuUpdates"), QStringLiteral("Updates"), {}, [this] { F.OpenUpdatePage(); });
    File->addSeparator();
    // Ctrl+Q quits as everywhere on the desktop; Ctrl+Esc stays.
    AddAction(File, QStringLiteral("MenuExit"), QStringLiteral("Exit"), QKeySequence(Qt::CTRL | Qt::Key_Escape),
              [this] { F.close(); })
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_Q)});

    QMenu *Tools = F.menuBar()->addMenu(QStringLiteral("&Tools"));
    Tools->setObjectName(QStringLiteral("MenuTools"));
    AddAction(Tools, QStringLiteral("MenuProgramSettings"), QStringLiteral("Program Settings"), {}, {});
    Tools->setToolTipsVisible(true);
    // The object name stays as older versions stored it.
    AddAction(Tools, QStringLiteral("MenuMapNetworkDrive"), QStringLiteral("Connect to Server..."), {},
              [this] { F.ShowMapNetworkDrive(); });
    // The gio program may be installed or removed while the window is open, so the state is worked
    // out each time the menu opens. The direct call after this sets it for the time before the
    // first opening; both need the action to exist already, as it is found by name.
    connect(Tools, &QMenu::aboutToShow, this, &TMainMenus::UpdateMapNetworkDrive);
    UpdateMapNetworkDrive();

    QMenu *Help = F.menuBar()->addMenu(QStringLiteral("&Help"));
    Help->setObjectName(QStringLiteral("MenuHelp"));
    AddAction(Help, QStringLiteral("MenuOpenHelp"), QStringLiteral("Open Help File"), QKeySequence(Qt::Key_F1),
              [this] { F.OpenHelp(); });
    AddAction(Help, QStringLiteral("MenuContactSupport"), QStringLiteral("Contact Support"), {},
              [this] { F.OpenTarget(ProductWebSite() + QStringLiteral("/support")); });
    AddAction(Help, QStringLiteral("MenuAbout"), QStringLiteral("About"), {}, [this] { F.ShowAboutWindow(); });
}

void TMainMenus::BuildTreeMenu()
{
    FTreeMenu = new QMenu(&F);
    FTreeMenu->setObjectName(QStringLiteral("ScanTreeMenu"));
    QAction *Start = AddAction(FTreeMenu, QStringLiteral("N12"), QStringLiteral("Start Search"),
                               QKeySequence(Qt::Key_F3), [this] { F.StartSearch(); });
    FTreeMenu->setDefaultAction(Start);
    AddAction(FTreeMenu, QStringLiteral("MenuResetSelection"), QStringLiteral("Reset Selection"),
              QKeySequence(Qt::ALT | Qt::Key_Backspace), [this] { ResetScanSelection(*F.FScanModel); });
    FTreeMenu->addSeparator();
    QAction *TreeSettings = AddAction(FTreeMenu, QStringLiteral("MenuTreeProgramSettings"),
                                      QStringLiteral("Program Settings"), QKeySequence(Qt::Key_F1), {});
    // Reads the tree again (mounts and every listed folder), keeping the ticks.
    AddAction(FTreeMenu, QStringLiteral("MenuTreeUpdate"), QStringLiteral("Update"), QKeySequence(Qt::Key_F5),
              [this] { F.FScanModel->Refresh(); })
        ->setVisible(false);
    QAction *View = AddAction(FTreeMenu, QStringLiteral("MenuTreeViewResults"), QStringLiteral("View Results"),
                              QKeySequence(Qt::Key_F9), {});
    View->setEnabled(false); // never enabled
    FTreeMenu->addSeparator();
    AddAction(FTreeMenu, QStringLiteral("MenuTreeAbout"), QStringLiteral("About"), QKeySequence(Qt::Key_F10),
              [this] { F.ShowAboutWindow(); });

    QTreeView *Tree = F.FSearchPage->ScanTree();
    // The menu's keys work while the tree has the focus.
    for (QAction *A : FTreeMenu->actions())
        A->setShortcutContext(Qt::WidgetShortcut);
    Tree->addActions(FTreeMenu->actions());
    // Start Search's F3 works anywhere on the Search page, not only over the tree.
    Start->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut's reach comes from the widgets that hold the action. Moved from the tree to the
    // page, F3 covers the page and its children; the item itself stays in FTreeMenu.
    Tree->removeAction(Start);
    F.FSearchPage->addAction(Start);
    // F1 opens the help everywhere else; over the tree it opens the settings.
    TakeKey(Tree, QKeyCombination(Qt::Key_F1), TreeSettings);
    connect(Tree, &QTreeView::customContextMenuRequested, this, [this, Tree](const QPoint &Pos) {
        // A right click on a row makes it current before the menu opens; one on empty space leaves
        // the current row alone. Pos is in viewport coordinates, hence the mapping through the
        // viewport.
        const QModelIndex Index = Tree->indexAt(Pos);
        if (Index.isValid())
            Tree->setCurrentIndex(Index);
        FTreeMenu->popup(Tree->viewport()->mapToGlobal(Pos));
    });
}

// Gives Key to Action while Control has the focus, ahead of any shortcut of the window. It may be
// called several times for one control: installing the same filter again does not make it run
// twice. Action must live as long as the entry in FOwnKeys, which is not removed here.
void TMainMenus::TakeKey(QWidget *Control, QKeyCombination Key, QAction *Action)
{
    FOwnKeys.push_back({Control, Key, Action});
    Control->installEventFilter(this);
}

// Sees the events of the results list and of the controls passed to TakeKey. The list's Space key
// is tried first, then the own keys; whatever matches neither goes on to the control unchanged.
bool TMainMenus::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FListView && Event->type() == QEvent::KeyPress
        && ResultsListKey(static_cast<QKeyEvent *>(Event)))
        return true;
    // Qt sends ShortcutOverride before it looks for a shortcut. Accepting it makes Qt deliver the
    // key as a plain KeyPress, and only that second event triggers the action, so one press runs
    // it once. Both types are QKeyEvents, which the cast relies on.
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
            // The key is consumed even when its action is disabled, so F1 over the tree does not
            // fall through to the help.
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}

void TMainMenus::BuildResultsMenu()
{
    FResultsMenu = new TResultsMenu(&F);
    // Connects an item that TResultsMenu has already made, found by name. The handlers read the
    // focused node when they run, not when they are connected, so they act on the row that is
    // current at the click.
    auto On = [this](const char *Name, const std::function<void()> &Handler) {
        QAction *A = FResultsMenu->Item(Name);
        if (Handler)
            connect(A, &QAction::triggered, this, Handler);
        else
            A->setEnabled(false); // its command is not part of this build yet
    };
    On("PAutoSelect", [this] { F.StartAutoSelect(nullptr); });
    On("PExpandAll", [this] { ExpandAll(F.FResults); });
    On("PCollapseAll", [this] { CollapseAll(F.FResults); });
    On("PUnselectAll", [this] { UncheckAll(F.FResults); });
    On("PDeleteSelected", [this] { F.FFileActions->DeleteCheckedFiles(); });
    On("PCopyFiles", [this] { F.FFileActions->CopyFilesToFolder(); });
    On("PMoveFiles", [this] { F.FFileActions->MoveFilesToFolder(); });
    On("PDelete", [this] {
        // Tested again at the moment of the command, in addition to the greying done by
        // UpdateDeleteFileState.
        if (TResultNode *Node = F.FocusedNode(); Node && !Node->Protected) // a protected file never goes
            F.FFileActions->DeleteFocusedFile(Node);
    });
    On("DeleteCheckedinSelectedGroup1", [this] { F.FFileActions->DeleteCheckedInGroup(F.FocusedNode()); });
    // The file commands act on the focused file entry and do nothing on a group.
    On("POpenFile", [this] { RunShellCommand(QStringLiteral("Open File"), &OpenFile, false); });
    On("POpenFileLocation", [this] { RunShellCommand(QStringLiteral("Open File Location"), &ShowInFolder, false); });
    On("PProperties", [this] { RunShellCommand(QStringLiteral("Properties"), &ShowProperties, true); });
    F.FShellHooks.ShowOwnProperties = [this](const TShellTarget &Target) { ShowPropertiesForm(Target, &F); };
    // The desktop may say no long after the command: told then, while this window is there.
    F.FShellHooks.Unanswered = [Form = QPointer<TPaxmereForm>(&F)](const QString &Command, const QString &What,
                                                                  const QString &Reason) {
        // The hook can be called long after the command, so it holds a QPointer, which turns null
        // when the form is destroyed, and not a plain pointer to it.
        if (!Form || !Form->FDialogs)
            return;
        TNoticeRequest Request;
        ResetNoticeDialog(Request);
        Request.Title = Command;
        Request.Instruction = What;
        // The two cases are told apart by the text of Reason: RunShellCommand passes
        // DiskDidNotAnswer when its wait runs out, and any other text is shown as the desktop's
        // own answer. A caller that reports a silent disk must therefore pass that same constant.
        Request.Content = Reason == DiskDidNotAnswer
                              ? QStringLiteral("The disk holding it did not answer in time; nothing was done.")
                              : QStringLiteral("The desktop answered: ") + Reason;
        Request.Buttons = nbOK;
        Request.FooterIcon = niWarning;
        Form->FDialogs->ShowNotice(Request);
    };
    On("PHideFile", [this] {
        // Hiding takes entries out of the results, which must not happen while a command is still
        // working on them. The summary is refreshed afterwards because the results it describes
        // have changed.
        if (!F.CommandsFree())
            return;
        HideFile(F.FResults, F.FocusedNode());
        F.FResultsPage->Tips()->RefreshSummary();
    });
    On("PAutoSelectGroup", [this] {
        if (TResultNode *Group = FocusedGroup(F.FocusedNode()))
            F.StartAutoSelect(Group);
    });
    On("PUnselectGroup", [this] { UncheckGroup(F.FResults, F.FocusedNode()); });
    On("PHideGroup", [this] {
        if (!F.CommandsFree())
            return;
        HideGroup(F.FResults, F.FocusedNode());
        F.FResultsPage->Tips()->RefreshSummary();
    });
    // triggered(bool) carries the item's new tick, which becomes the argument of SetProtectLast,
    // and of SetAutoHide below. The delete menu's twin items are connected to the same two
    // functions, so both menus change one state.
    connect(FResultsMenu->Item("Menu_ProtectlastfileinGroup"), &QAction::triggered, this,
            &TMainMenus::SetProtectLast);
    connect(FResultsMenu->Item("HideGroupswithonefileleft"), &QAction::triggered, this, &TMainMenus::SetAutoHide);
    On("PNewSearch", [this] { F.ShowSearchPage(); });

    // On the focused row: Enter opens the file, Delete asks to delete it (Ctrl+Del deletes
    // every checked file).
    FResultsMenu->Item("POpenFile")->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    FResultsMenu->Item("PDelete")->setShortcut(QKeySequence(Qt::Key_Delete));
    QTreeView *View = F.FResultsPage->ListView();
    // With WidgetShortcut a key works only while the list itself has the focus, so Enter or Delete
    // pressed in another control of the window does not open or delete a file.
    for (QAction *A : FResultsMenu->actions())
        A->setShortcutContext(Qt::WidgetShortcut);
    View->addActions(FResultsMenu->actions());
    // The file options sit in a submenu, whose item the list holds: their keys work there too.
    for (const char *Name : {"POpenFile", "PDelete"})
        FResultsMenu->Item(Name)->setShortcutContext(Qt::WidgetShortcut);
    View->installEventFilter(this);
    FListView = View;
    // The selection model exists only once the view has its model, so the model must be set before
    // this runs. Setting another model later would give the view a new selection model, without
    // this connection.
    connect(View->selectionModel(), &QItemSelectionModel::currentChanged, this, &TMainMenus::UpdateDeleteFileState);
    // Auto Select's key works anywhere on the results page; Ctrl+S saves everywhere.
    QAction *AutoSelectItem = FResultsMenu->Item("PAutoSelect");
    AutoSelectItem->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    View->removeAction(AutoSelectItem);
    F.FResultsPage->addAction(AutoSelectItem);
    View->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(View, &QTreeView::customContextMenuRequested, this, [this, View](const QPoint &Pos) {
        // The commands of the menu act on the focused node, so the row under the mouse becomes
        // current before FocusedNode is asked. Without a node the first two arguments of Prepare
        // are both false; on a group only the second is true.
        const QModelIndex Index = View->indexAt(Pos);
        if (Index.isValid())
            View->setCurrentIndex(Index);
        TResultNode *Node = F.FocusedNode();
        FResultsMenu->Prepare(Node && Node->NodeKind != nkGroup, Node != nullptr,
                              F.FSettings ? F.FSettings->ProtectLastFile() : true, FAutoHide);
        // A protected file never goes: its "Delete File" is greyed, with the reason.
        UpdateDeleteFileState();
        FResultsMenu->popup(View->viewport()->mapToGlobal(Pos));
    });
    // A run of the auto selection and a file command both block the same items, so a change in
    // either works the states out anew.
    connect(F.FAutoSelect, &TAutoSelect::RunningChanged, this, &TMainMenus::UpdateCommandStates);
    connect(F.FFileActions, &TFileActions::BusyChanged, this, &TMainMenus::UpdateCommandStates);
}

// Runs when the current row changes, when the context menu opens and when the command states
// change. The item is on only when commands are free and the row is not a protected file; with a
// group or no row in focus it stays on, and the handler tests the node itself. An empty tool tip
// removes the reason left from an earlier row.
void TMainMenus::UpdateDeleteFileState()
{
    const TResultNode *Node = F.FocusedNode();
    const bool Protected = Node && Node->NodeKind != nkGroup && Node->Protected;
    QAction *DeleteOne = FResultsMenu->Item("PDelete");
    DeleteOne->setEnabled(F.CommandsFree() && !Protected);
    DeleteOne->setToolTip(Protected ? QStringLiteral("This file lies in a protected folder") : QString());
}

// True means the key is used up and must not reach the view. Space with a modifier, such as
// Ctrl+Space, is left to the view.
bool TMainMenus::ResultsListKey(QKeyEvent *Event)
{
    if (Event->key() != Qt::Key_Space || Event->modifiers() != Qt::NoModifier)
        return false;
    // Space marks the focused file as a click on its check box does, with the same rules.
    TResultsView *View = F.FResultsPage->ListView();
    // The check box sits in the name column while the current cell may be in any column, so the
    // cell of the same row in that column is taken. With no current row the result is invalid and
    // nothing is toggled.
    const QModelIndex Cell = View->currentIndex().siblingAtColumn(rcName);
    QAbstractItemModel *Model = View->model();
    if (Cell.isValid() && (Model->flags(Cell) & Qt::ItemIsUserCheckable)) {
        const QVariant State = Model->data(Cell, Qt::CheckStateRole);
        // The change goes through the model's setData, so the model decides whether it is allowed.
        // A state other than Checked, a partial one included, becomes Checked.
        if (State.isValid())
            Model->setData(Cell, State.toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    // Used up even when there was nothing to toggle, so that the view does not add its own
    // reaction to Space.
    Event->accept();
    return true;
}

void TMainMenus::SetProtectLast(bool Protect)
{
    // Two places hold this option: the settings dialog, which stores it, and the item model, which
    // is told directly. Both must be set, or the stored option and the list would disagree; before
    // the dialog exists only the model is told.
    if (F.FSettings)
        F.FSettings->SetProtectLastFile(Protect);
    F.FItemModel->SetProtectLast(Protect);
}

void TMainMenus::SetAutoHide(bool On)
{
    // Only switching on is refused while a command runs. FAutoHide then stays false although the
    // clicked item already shows a tick; RefreshDeleteMenu sets the delete menu's tick from
    // FAutoHide again at its next opening.
    if (On && !F.CommandsFree())
        return; // pruning would take entries from under a running command
    FAutoHide = On;
    AutoHideSmallGroups(F.FResults, On);
    F.FResultsPage->Tips()->RefreshSummary();
}

// Needs the main menus and the results menus to be built, since it looks up items of both by name.
// Leaving items out of these lists means that they stay usable during a run, which suits only
// commands that do not touch the results.
void TMainMenus::UpdateCommandStates()
{
    const bool Free = F.CommandsFree();
    F.FSearchPage->StartSearchButton()->setEnabled(Free);
    for (const char *Name : {"N12", "Import1", "ExportResults1", "ExportResults2"})
        F.findChild<QAction *>(QString::fromLatin1(Name))->setEnabled(Free);
    F.FResultsPage->AutoSelectButton()->setEnabled(Free);
    F.FResultsPage->DeleteButton()->setEnabled(Free);
    // This switches items on as well as off, so a name belongs here only if its item has a
    // handler; otherwise the loop would enable an item that does nothing.
    for (const char *Name : {"PAutoSelect", "PUnselectAll", "PHideFile", "PAutoSelectGroup", "PUnselectGroup",
                             "PHideGroup", "HideGroupswithonefileleft", "PDeleteSelected", "PCopyFiles", "PMoveFiles",
                             "PDelete", "DeleteCheckedinSelectedGroup1"})
        FResultsMenu->Item(Name)->setEnabled(Free);
    // Must follow the loop: the loop sets "PDelete" from Free alone, and this call takes it back
    // for a protected file.
    UpdateDeleteFileState();
    F.FResultsPage->DeleteMenu()->findChild<QAction *>(QStringLiteral("HIDEEMPTY1"))->setEnabled(Free);
}

// The items belong to the menu the results page has made; here they only get their commands. The
// mode is not kept in this class but written to the settings dialog, from which RefreshDeleteMenu
// reads it each time the menu opens.
void TMainMenus::BuildDeleteMenu()
{
    QMenu *Menu = F.FResultsPage->DeleteMenu();
    auto Item = [Menu](const char *Name) { return Menu->findChild<QAction *>(QString::fromLatin1(Name)); };
    connect(F.FResultsPage->DeleteButton(), &QToolButton::clicked, this, [this] { F.FFileActions->DeleteCheckedFiles(); });
    connect(Menu, &QMenu::aboutToShow, this, &TMainMenus::RefreshDeleteMenu);
    connect(Item("MOVETOBIN1"), &QAction::triggered, this, [this] {
        if (F.FSettings)
            F.FSettings->SetDeleteMode(dmRecycle);
    });
    connect(Item("PERMADELETE1"), &QAction::triggered, this, [this] {
        if (F.FSettings)
            F.FSettings->SetDeleteMode(dmPermanent);
    });
    connect(Item("BACKUP1"), &QAction::triggered, this, [this] {
        // The backup mode is chosen only when there is a backup folder to use. The click has
        // already moved the tick, so the menu is refreshed in either case: after a refusal the
        // tick goes back to the mode that still holds.
        if (F.FFileActions->EnsureBackupDir() && F.FSettings)
            F.FSettings->SetDeleteMode(dmBackup);
        RefreshDeleteMenu();
    });
    for (const TDeleteMode Mode : {dmReflink, dmHardLink})
        connect(Item(DeleteModeItems[Mode]), &QAction::triggered, this, [this, Mode] {
            if (F.FSettings)
                F.FSettings->SetDeleteMode(Mode);
        });
    connect(Item("PROTECTLAST1"), &QAction::triggered, this, &TMainMenus::SetProtectLast);
    connect(Item("HIDEEMPTY1"), &QAction::triggered, this, &TMainMenus::SetAutoHide);
}

// Runs a shell command on the focused file in two steps: a worker looks the file up, then Command
// gets the result. A timer runs beside it, and whichever of the two comes first decides the
// outcome. Groups and nodes without data are ignored.
void TMainMenus::RunShellCommand(const QString &Caption, TShellCommand Command, bool Properties)
{
    const TResultNode *Node = F.FocusedNode();
    if (!Node || Node->NodeKind != nkFile || !Node->Data)
        return;
    // Copied because the node may be gone from the results before the worker or the timer gets to
    // run; neither of them touches the node.
    const QString Dir = Node->Data->Dir;
    const QString Name = Node->Data->Name;
    // The file is looked at on a worker. A disk that has not answered in time is told, and
    // its late answer is dropped: a file opening minutes after the click would surprise.
    auto Done = std::make_shared<bool>(false);
    // Done is shared by both callbacks, as this function has long returned when they run. exchange
    // sets the flag and gives its old value: if the answer comes first, the timer later reads true
    // and stays silent; if the timer comes first, the answer reads true and Command is not run.
    QTimer::singleShot(ShellLookUpWaitMs, this, [this, Done, Caption, Dir, Name] {
        // The flag is set before the hook is tested, so a late answer is dropped even when there
        // is nobody to tell.
        if (std::exchange(*Done, true) || !F.FShellHooks.Unanswered)
            return;
        F.FShellHooks.Unanswered(
            Caption, QStringLiteral("\"%1\" in %2 could not be looked at.").arg(PathForDisplay(Name), PathForDisplay(Dir)),
            DiskDidNotAnswer);
    });
    FLookUps.Run<TShellTarget>([Dir, Name, Properties] { return LookUpShellTarget(Dir, Name, Properties); },
                               [this, Done, Command](TShellTarget Target) {
                                   if (!std::exchange(*Done, true))
                                       Command(Target, F.FShellHooks);
                               });
}

// Brings captions and ticks in line with the settings. It runs before the menu opens, after a
// click on the backup item and when a folder look-up brings news. setChecked does not emit
// triggered, so setting the ticks here does not change the delete mode.
void TMainMenus::RefreshDeleteMenu()
{
    QMenu *Menu = F.FResultsPage->DeleteMenu();
    auto Item = [Menu](const char *Name) { return Menu->findChild<QAction *>(QString::fromLatin1(Name)); };
    const TDeleteMode Mode = F.FSettings ? F.FSettings->DeleteMode() : dmRecycle;
    // Defaults is indexed by TDeleteMode and must keep its order: trash, permanent, backup,
    // reflink, hard link. It serves only while there is no settings dialog; otherwise the captions
    // are those of the dialog's radio buttons.
    auto Caption = [this](TDeleteMode M) -> QString {
        static const char *const Defaults[] = {"Move deleted files to Trash (recommended)",
                                               "Delete files permanently", "Backup deleted files to:",
                                               "Replace duplicates with reflinks (copy-on-write clones)",
                                               "Replace duplicates with hard links"};
        return F.FSettings ? F.FSettings->DeleteModeCaption(M) : QString::fromLatin1(Defaults[M]);
    };
    Item("MOVETOBIN1")->setText(Caption(dmRecycle));
    Item("MOVETOBIN1")->setChecked(Mode == dmRecycle);
    Item("PERMADELETE1")->setText(Caption(dmPermanent));
    Item("PERMADELETE1")->setChecked(Mode == dmPermanent);
    QString Dir = F.FDirs.BackupDir;
    // For display only: "/mnt/old/" is shown as '/mnt/old', while "/" alone stays as it is. The
    // look-up below uses the unshortened path.
    if (Dir.endsWith(QLatin1Char('/')) && Dir.size() > 1)
        Dir.chop(1);
    QString Backup = FillPlaceholders(QStringLiteral("%s '%s'"), {Caption(dmBackup), Dir});
    // Whether the folder is there is asked anew each time, on a worker; the item shows the
    // last answer for this folder meanwhile and is brought up to date when the answer comes.
    const QString BackupDir = F.FDirs.BackupDir;
    // One look-up at a time: a refresh that comes while one is under way does not start another,
    // so a slow disk does not pile up workers.
    if (!FBackupLooking) {
        FBackupLooking = true;
        FLookUps.Run<bool>([BackupDir] { return StatPath(BackupDir).IsDirectory; },
                           [this, BackupDir](bool There) {
                               FBackupLooking = false;
                               // Compared with the last answer before that is overwritten. Each
                               // refresh starts a new look-up, so refreshing after every answer
                               // would never end: the first answer for a folder is news and
                               // refreshes once, the next one says the same and stops there.
                               const bool Changed = FBackupLookedUp != BackupDir || FBackupThere != There;
                               FBackupLookedUp = BackupDir;
                               FBackupThere = There;
                               if (Changed)
                                   RefreshDeleteMenu();
                           });
    }
    // The remark is added only when the last answer was for this very folder and was no. A folder
    // not yet looked up is shown without it rather than with the answer for another one.
    if (FBackupLookedUp == BackupDir && !FBackupThere)
        Backup = FillPlaceholders(QStringLiteral("%s (%s)"),
                                  {Backup, GetMessage(QStringLiteral("CONST_Folder_Does_Not_Exist"))});
    Item("BACKUP1")->setText(Backup);
    Item("BACKUP1")->setChecked(Mode == dmBackup);
    for (const TDeleteMode M : {dmReflink, dmHardLink}) {
        Item(DeleteModeItems[M])->setText(Caption(M));
        Item(DeleteModeItems[M])->setChecked(Mode == M);
    }
    // Text copied from the twin items of the results menu, so the wording is kept in one place.
    // The tick for the last file falls back to true without a settings dialog, as it does for the
    // context menu.
    Item("PROTECTLAST1")->setText(FResultsMenu->Item("Menu_ProtectlastfileinGroup")->text());
    Item("PROTECTLAST1")->setChecked(F.FSettings ? F.FSettings->ProtectLastFile() : true);
    Item("HIDEEMPTY1")->setText(FResultsMenu->Item("HideGroupswithonefileleft")->text());
    Item("HIDEEMPTY1")->setChecked(FAutoHide);
}

// Greys the item when no gio program is found, and gives the reason as its tool tip; the Tools
// menu shows tool tips because BuildMenus switched them on.
void TMainMenus::UpdateMapNetworkDrive()
{
    QAction *A = F.findChild<QAction *>(QStringLiteral("MenuMapNetworkDrive"));
    const bool Available = !GioProgram().isEmpty();
    A->setEnabled(Available);
    A->setToolTip(Available ? QStringLiteral("Mounts a network folder; it appears under Network in the folder tree.")
                            : QStringLiteral("Not available: the gio program (package libglib2.0-bin) is not "
                                             "installed."));
}
