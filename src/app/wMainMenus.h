#pragma once

#include "clShellCommands.h"
#include "plBackground.h"

#include <QKeyCombination>
#include <QObject>

#include <functional>
#include <vector>

class QAction;
class QKeyEvent;
class QKeySequence;
class QMenu;
class QWidget;
class TPaxmereForm;
class TResultsMenu;

// The main window's toolbar and main menu, the menu of the scan-area tree, the results list's
// menu and the Delete button's menu, with the commands behind their items and the keys the
// results list takes for itself.
class TMainMenus : public QObject
{
    Q_OBJECT
public:
    explicit TMainMenus(TPaxmereForm &Form);

    // Builds the results and delete menus (they need the results page and the commands).
    void BuildResultsMenus();
    // Builds the toolbar, the main menu and the scan-area tree's menu.
    void BuildMainMenus();

    TResultsMenu *ResultsMenu() const { return FResultsMenu; }
    QMenu *TreeMenu() const { return FTreeMenu; }
    // Groups left with one file or none are pruned, this run only.
    bool AutoHide() const { return FAutoHide; }

    // Commands that change the results wait while an auto selection or a trash worker runs.
    void UpdateCommandStates();
    // "Connect to Server..." needs gio: without it the item is off and its tip says why.
    void UpdateMapNetworkDrive();
    void SetProtectLast(bool Protect);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QAction *AddAction(QMenu *Menu, const QString &Name, const QString &Caption, const QKeySequence &Key,
                       const std::function<void()> &Handler);
    void BuildMenus();
    void BuildTreeMenu();
    void BuildResultsMenu();
    void BuildDeleteMenu();
    void RefreshDeleteMenu();
    // Runs a file command on the focused file once it has been looked at on a worker.
    using TShellCommand = TShellOutcome (*)(const TShellTarget &, const TShellHooks &);
    void RunShellCommand(const QString &Caption, TShellCommand Command, bool Properties);
    void TakeKey(QWidget *Control, QKeyCombination Key, QAction *Action);
    // The keys of the results list: Space toggles the focused file's mark.
    bool ResultsListKey(QKeyEvent *Event);
    // "Delete File" is on for a file that may go while no command runs.
    void UpdateDeleteFileState();
    void SetAutoHide(bool On);

    TPaxmereForm &F;
    TResultsMenu *FResultsMenu = nullptr;
    QMenu *FTreeMenu = nullptr;
    bool FAutoHide = false;
    // Keys a control takes for one of its own menu items before the window's shortcuts.
    struct TOwnKey
    {
        QWidget *Control;
        QKeyCombination Key;
        QAction *Action;
    };
    std::vector<TOwnKey> FOwnKeys;
    // The results list, compared by pointer only: the window's pages go one by one at its
    // end, and the controls still there get events after the list has gone.
    const QObject *FListView = nullptr;
    // File look-ups on workers; their answers go nowhere once the menus are gone.
    TBackgroundRelay FLookUps{this};
    bool FBackupLooking = false;
    QString FBackupLookedUp; // the backup folder last looked at, and whether it was there
    bool FBackupThere = true;
    // How long a file command waits for its file to be looked at.
    static constexpr int ShellLookUpWaitMs = 5000;
};
