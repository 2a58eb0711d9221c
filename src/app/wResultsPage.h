#pragma once

#include <QWidget>

class QAbstractItemModel;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeView;
class TResultsView;
class TTipsPanel;

// The delete-mode items of the Delete button's drop-down, in the order of TDeleteMode.
inline constexpr const char *DeleteModeItems[] = {"MOVETOBIN1", "PERMADELETE1", "BACKUP1", "REFLINK1", "HARDLINK1"};

// The Results page: the results tree, the summary and tips panel, and the button bar with
// "Auto Select" (and its rule menu), "Delete" and "New Search".
class TResultsPage : public QWidget
{
    Q_OBJECT
public:
    explicit TResultsPage(QWidget *Parent = nullptr);

    // Shows the results through Model (five columns).
    void SetModel(QAbstractItemModel *Model);
    TResultsView *ListView() const { return FListView; }
    QToolButton *AutoSelectButton() const { return FAutoSelect; }
    TTipsPanel *Tips() const { return FTips; }
    QMenu *RuleMenu() const { return FRuleMenu; }
    QPushButton *NewSearchButton() const { return FNewSearch; }
    // "Delete" and its drop-down of delete modes and the two group settings.
    QToolButton *DeleteButton() const { return FDelete; }
    QMenu *DeleteMenu() const { return FDeleteMenu; }

private:
    QMenu *BuildRuleMenu();
    QMenu *BuildDeleteMenu();

    TResultsView *FListView = nullptr;
    QMenu *FRuleMenu = nullptr;
    QToolButton *FAutoSelect = nullptr;
    TTipsPanel *FTips = nullptr;
    QPushButton *FNewSearch = nullptr;
    QToolButton *FDelete = nullptr;
    QMenu *FDeleteMenu = nullptr;
};
