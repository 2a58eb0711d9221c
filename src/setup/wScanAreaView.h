#pragma once

// Sets up a tree view for the scan-area model: the Name and Size columns with the others
// offered by the header's menu, the start view, and the Network's expanded state kept in
// the model.

#include <QObject>

class QModelIndex;
class QPoint;
class QTreeView;
class TScanAreaModel;

class TScanAreaView : public QObject
{
    Q_OBJECT

public:
    // Shows Model in Tree; both must outlive this object, which Tree owns.
    TScanAreaView(QTreeView *Tree, TScanAreaModel *Model);

    // The start view: the Desktop and Computer expanded, everything else collapsed.
    void InitScanTree();

private:
    void ShowColumnMenu(const QPoint &Pos);
    void ExpandedChanged(const QModelIndex &Index, bool Expanded);

    QTreeView *FTree;
    TScanAreaModel *FModel;
};
