#include "wScanAreaView.h"

#include "clScanAreaModel.h"

#include <QHeaderView>
#include <QMenu>
#include <QTreeView>

TScanAreaView::TScanAreaView(QTreeView *Tree, TScanAreaModel *Model)
    : QObject(Tree), FTree(Tree), FModel(Model)
{
    FTree->setModel(FModel);
    FTree->setUniformRowHeights(true);
    FTree->setHeaderHidden(false);
    QHeaderView *Header = FTree->header();
    Header->setStretchLastSection(false);
    Header->setSectionResizeMode(scName, QHeaderView::Stretch);
    Header->resizeSection(scSize, 80);
    for (int Column = scType; Column < scColumnCount; ++Column)
        FTree->setColumnHidden(Column, true);
    Header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Header, &QHeaderView::customContextMenuRequested, this, &TScanAreaView::ShowColumnMenu);

    connect(FTree, &QTreeView::expanded, this, [this](const QModelIndex &Index) { ExpandedChanged(Index, true); });
    connect(FTree, &QTreeView::collapsed, this, [this](const QModelIndex &Index) { ExpandedChanged(Index, false); });
    connect(FModel, &TScanAreaModel::StartViewRequested, this, &TScanAreaView::InitScanTree);
}

void TScanAreaView::InitScanTree()
{
    FTree->setUpdatesEnabled(false);
    FTree->collapseAll();
    // The top nodes are open; below them, the nodes that start expanded (Computer).
    for (int Row = 0; Row < FModel->rowCount(); ++Row) {
        const QModelIndex Top = FModel->index(Row, 0);
        FModel->fetchMore(Top);
        FTree->expand(Top);
        for (int Child = 0; Child < FModel->rowCount(Top); ++Child) {
            const QModelIndex Index = FModel->index(Child, 0, Top);
            if (Index.data(TScanAreaModel::StartsExpandedRole).toBool()) {
                FModel->fetchMore(Index);
                FTree->expand(Index);
            }
        }
    }
    // collapseAll() reports nothing, so the Network's state is set here.
    FModel->SetNetworkExpanded(false);
    FTree->setUpdatesEnabled(true);
}

void TScanAreaView::ExpandedChanged(const QModelIndex &Index, bool Expanded)
{
    const TScanNode *Node = TScanAreaModel::NodeOf(Index);
    if (Node && Node->Kind == skNetwork)
        FModel->SetNetworkExpanded(Expanded);
}

void TScanAreaView::ShowColumnMenu(const QPoint &Pos)
{
    QMenu Menu;
    for (int Column = scSize; Column < scColumnCount; ++Column) {
        QAction *Action = Menu.addAction(FModel->headerData(Column, Qt::Horizontal).toString());
        Action->setCheckable(true);
        Action->setChecked(!FTree->isColumnHidden(Column));
        connect(Action, &QAction::toggled, this, [this, Column](bool On) { FTree->setColumnHidden(Column, !On); });
    }
    Menu.exec(FTree->header()->viewport()->mapToGlobal(Pos));
}
