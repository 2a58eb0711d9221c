#pragma once

#include <QWidget>

class QMenu;
class QPushButton;
class QTreeView;

// The Search page: the scan area on the left, the search settings on the right, and the
// "Start Search" button. Controls carry the names under which their state is stored.
class TSearchPage : public QWidget
{
    Q_OBJECT
public:
    explicit TSearchPage(QWidget *Parent = nullptr);

    QTreeView *ScanTree() const { return FScanTree; }
    QPushButton *StartSearchButton() const { return FStartSearch; }

private:
    QWidget *BuildSettingsPanel();

    QTreeView *FScanTree = nullptr;
    QPushButton *FStartSearch = nullptr;
};
