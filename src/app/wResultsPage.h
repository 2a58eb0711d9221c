#pragma once

#include <QWidget>

class QMenu;
class QPushButton;
class QToolButton;
class QTreeView;

// The Results page: the results tree, the summary and tips panel, and the button bar with
// "Auto Select" (and its rule menu), "Delete" and "New Search".
class TResultsPage : public QWidget
{
    Q_OBJECT
public:
    explicit TResultsPage(QWidget *Parent = nullptr);

    QTreeView *ListView() const { return FListView; }
    QMenu *RuleMenu() const { return FRuleMenu; }
    QPushButton *NewSearchButton() const { return FNewSearch; }

private:
    QMenu *BuildRuleMenu();

    QTreeView *FListView = nullptr;
    QMenu *FRuleMenu = nullptr;
    QPushButton *FNewSearch = nullptr;
};
