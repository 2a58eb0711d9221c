#pragma once

#include "clDialogs.h"
#include "clResultsModel.h"
#include "clSessionCommands.h"
#include "clShellCommands.h"
#include "clSortResults.h"
#include "fSettings.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QKeyEvent;
class QMenu;
class QTabWidget;
class SettingsStore;
class TAboutForm;
class THelpWindow;
class TAutoSelect;
class TProgressWindow;
class TScanAreaModel;
class TScreenSaverInhibitor;
class TScanAreaView;
class TMapNetworkDriveForm;
class TScanProgressForm;
class TSearchControl;
class TResultsItemModel;
class TResultsMenu;
class TDialogs;
class TFormStorage;
class TResultsPage;
class TSearchPage;
class TMainMenus;

// The main window: the Search and Results pages, the toolbar, the main menu and the menu of
// the scan-area tree, and the commands that belong to no feature of their own (help,
// support, updates, exit).
class TPaxmereForm : public QMainWindow
{
    Q_OBJECT
public:
    // Store must outlive the window; its section "Main" keeps the window's controls.
    explicit TPaxmereForm(SettingsStore &Store, QWidget *Parent = nullptr);
    ~TPaxmereForm() override;

    // The About window and the Settings dialog, created by the program at start.
    void SetAboutForm(TAboutForm *Form);
    void SetSettingsForm(TSettingsForm *Form);
    // Where every question of the program goes (the real dialogs unless replaced).
    void SetDialogs(TDialogs *Dialogs);
    // The progress window of the file actions.
    void SetProgressWindow(TProgressWindow *Progress);
    TDialogs *Dialogs() const { return FDialogs; }
    TDestinationDirs &DestinationDirs() { return FDirs; }
    bool KeepFilePath() const { return FKeepFilePath; }
    // Opens a web address or file; the desktop's default application unless replaced (tests).
    std::function<void(const QString &)> OpenTarget;
    // The user guide; the program's folder holds it.
    QString HelpFile;

    // Runs a search of the ticked scan area with the page's settings, showing its progress
    // window until the user leaves it.
    void StartSearch();
    TScanAreaModel *ScanArea() const { return FScanModel; }
    TScanAreaView *ScanAreaView() const { return FScanView; }
    // Ticks these files and folders (the command line's) once the window is up; those that
    // do not exist are named in a notice.
    void SelectStartPaths(const QStringList &Paths);
    // "Connect to Server..."; its dialog is made when first needed.
    void ShowMapNetworkDrive();
    TMapNetworkDriveForm *MapNetworkDriveForm() const;
    TScanProgressForm *ScanProgress() const { return FScanProgress; }
    TSearchPage *SearchPage() const { return FSearchPage; }
    // A search's worker is running or has not yet delivered its results.
    bool Searching() const;
    // No search, auto selection, file action, trash worker, save or load is under way, so a
    // command may change the results.
    bool CommandsFree() const;
    // Stops a running search and waits at most TimeoutMs until every worker has delivered its
    // results; the program's windows must all still exist. False when one was still at work
    // (stuck in the file system) at the deadline.
    bool WaitForWorkers(int TimeoutMs = 1500);
    // Keeps the window's own stored state (once): ticks, filter masks, position.
    void SaveState();

signals:
    // The request is complete and the worker is about to start.
    void SearchStarting();
    // The worker has listed the files and begins comparing them (it waits meanwhile).
    void SearchComparing();

public:

    void ShowSearchPage();
    void ShowResultsPage();
    void ShowSettingsDialog();
    void ShowAboutWindow();
    // The user guide in the help window, which belongs to From (the main window if none).
    void OpenHelp(QWidget *From = nullptr);
    void OpenUpdatePage();

    // Auto selection over all groups (Group null) or one group.
    void StartAutoSelect(TResultNode *Group);
    TAutoSelect *AutoSelect() const { return FAutoSelect; }
    TFileActions *FileActions() const { return FFileActions; }
    TSessionCommands &Sessions() { return FSessions; }

    TResultsModel &Results() { return FResults; }
    TResultsMenu *ResultsMenu() const;
    // How the file commands reach the desktop (replaced in tests).
    TShellHooks &ShellHooks() { return FShellHooks; }
    // The node of the results tree's current row, or none.
    TResultNode *FocusedNode() const;
    TResultsPage *ResultsPage() const { return FResultsPage; }
    QTabWidget *PageControl() const { return FPages; }
    QMenu *ScanTreeMenu() const;
    QString DocumentsPath() const { return FDocumentsPath; }

protected:
    void showEvent(QShowEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    // Closing while a file action runs: asks whether to stop it and quit.
    void AskToStopFileAction();

private:
    // The menus and their commands reach the window's parts and commands directly.
    friend class TMainMenus;
    void ApplyResultColors();
    TFileActionOptions CurrentFileActionOptions() const;
    void BuildSearchControl();
    // The header's arrow shows the results' order; Show turns it on.
    void ShowSortArrow(bool Show);
    // Puts the focus on the results list with a current row: the first group when FirstGroup
    // or when none is current.
    void FocusResultsList(bool FirstGroup);
    // Puts the focus on the scan-area tree, with a current row for the arrow keys.
    void FocusScanTree();
    void FirstShow();
    void FirstActivation();
    void ApplyStartPaths();
    void TellStartPathsNotTicked(const QStringList &Missing);
    // Keeps the ticks of the scan-area tree for the next run.
    void StoreTicks();

    SettingsStore &FStore;
    TResultsModel FResults;
    TSessionCommands FSessions{FResults};
    TResultsItemModel *FItemModel = nullptr;
    TResultsSortState FSort;
    TAutoSelect *FAutoSelect = nullptr;
    TFileActions *FFileActions = nullptr;
    TShellHooks FShellHooks;
    TMainMenus *FMenus = nullptr;
    QTabWidget *FPages = nullptr;
    TSearchPage *FSearchPage = nullptr;
    TResultsPage *FResultsPage = nullptr;
    QPointer<TAboutForm> FAbout;
    QPointer<THelpWindow> FHelp;
    QPointer<TSettingsForm> FSettings;
    std::unique_ptr<TFormStorage> FStorage;
    TDialogs *FDialogs = nullptr;
    TDialogsRelay FDialogRelay{FDialogs};
    TScanAreaModel *FScanModel = nullptr;
    TScanAreaView *FScanView = nullptr;
    TScanProgressForm *FScanProgress = nullptr;
    TSearchControl *FSearch = nullptr;
    TDestinationDirs FDirs;
    bool FKeepFilePath = true;
    bool FMainSaved = false;
    bool FStateSaved = false;
    // Closing during a file action: the question is open, or was answered Yes (the program
    // quits once the action has stopped and told its outcome).
    bool FStopQuestion = false;
    bool FQuitAfterAction = false;
    bool FQuitAfterSession = false; // closing stopped a session command: close once it has ended
    QString FDocumentsPath;
    bool FShown = false;
    bool FActivated = false;
    bool FTreeReady = false;  // the start view is up: start paths can be shown
    QStringList FStartPaths;
    QPointer<TMapNetworkDriveForm> FMapDrive;
    std::unique_ptr<TScreenSaverInhibitor> FScreenSaver;
};
