#pragma once

// Sets up a tree view for the scan-area model: the Name and Size columns with the others
// offered by the header's menu, the start view, the Network's expanded state kept in the
// model, expanded folders watched for changes, and files and folders dropped from a file
// manager ticked.

#include <QObject>
#include <QSet>
#include <QStringList>

class QModelIndex;
class QMimeData;
class QPoint;
class QTreeView;
class QWidget;
class TScanAreaModel;

class TScanAreaView : public QObject
{
    Q_OBJECT

public:
    // Shows Model in Tree; both must outlive this object, which Tree owns.
    TScanAreaView(QTreeView *Tree, TScanAreaModel *Model);

    // The start view: the Desktop and Computer expanded, everything else collapsed.
    void InitScanTree();

    // Ticks the local files and folders that Data names (a URL list) and shows them; the
    // addresses that are not local files or lie in no place of the tree, and local ones that
    // do not exist, are not, and are told by DropRefused once their answers are in.
    void DropUrls(const QMimeData &Data);

signals:
    // Dropped addresses not ticked: those not of this computer, and paths that do not exist.
    void DropRefused(const QStringList &Addresses, const QStringList &Missing);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void ShowColumnMenu(const QPoint &Pos);
    void ExpandedChanged(const QModelIndex &Index, bool Expanded);
    void Reveal(const QModelIndex &Index);

    QTreeView *FTree;
    QWidget *FViewport; // the tree's, where drops arrive
    TScanAreaModel *FModel;
    QSet<quint64> FCollapsed; // listed folders collapsed since: read again when opened
};
