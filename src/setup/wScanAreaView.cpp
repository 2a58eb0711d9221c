#include "wScanAreaView.h"

#include "clScanAreaModel.h"
#include "plPathBytes.h"
#include "plShell.h"
#include "utsReadableColors.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QUrl>

namespace {

// Check boxes in the tree's own text and base colours, with an outline that stands out from
// the rows in light and dark palettes alike.
class TScanAreaDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override
    {
        // The base call comes first, as it sets the check indicator flag from the index's data.
        // Rows without a check box keep their palette.
        QStyledItemDelegate::initStyleOption(Option, Index);
        if (Option->features & QStyleOptionViewItem::HasCheckIndicator)
            Option->palette = CheckBoxPalette(Option->palette, Option->palette.color(QPalette::Text),
                                              Option->palette.color(QPalette::Base));
    }
};

} // namespace

// The view object is a child of Tree and goes with it. The tree doesn't own its model or delegate,
// so the delegate is given the tree as parent.
TScanAreaView::TScanAreaView(QTreeView *Tree, TScanAreaModel *Model)
    : QObject(Tree), FTree(Tree), FModel(Model)
{
    // The model must be set before the header is arranged, because the header has no sections
    // without it.
    FTree->setModel(FModel);
    FTree->setItemDelegate(new TScanAreaDelegate(FTree));
    FTree->setUniformRowHeights(true);
    FTree->setHeaderHidden(false);
    QHeaderView *Header = FTree->header();
    Header->setStretchLastSection(false);
    Header->setSectionResizeMode(scName, QHeaderView::Stretch);
    Header->resizeSection(scSize, 80);
    // These columns start hidden and can be turned on in ShowColumnMenu.
    for (int Column = scType; Column < scColumnCount; ++Column)
        FTree->setColumnHidden(Column, true);
    Header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Header, &QHeaderView::customContextMenuRequested, this, &TScanAreaView::ShowColumnMenu);

    connect(FTree, &QTreeView::expanded, this, [this](const QModelIndex &Index) { ExpandedChanged(Index, true); });
    connect(FTree, &QTreeView::collapsed, this, [this](const QModelIndex &Index) { ExpandedChanged(Index, false); });
    connect(FModel, &TScanAreaModel::StartViewRequested, this, &TScanAreaView::InitScanTree);
    connect(FModel, &TScanAreaModel::RevealRequested, this, &TScanAreaView::Reveal);

    // Files and folders dragged from a file manager.
    FViewport = FTree->viewport();
    FTree->setAcceptDrops(true);
    FViewport->setAcceptDrops(true);
    // An item view receives drag and drop events at its viewport, so the filter there sees them
    // before the tree does.
    FViewport->installEventFilter(this);
}

void TScanAreaView::InitScanTree()
{
    FTree->setUpdatesEnabled(false);
    FTree->collapseAll();
    // The top nodes are open; below them, the nodes that start expanded (Computer).
    for (int Row = 0; Row < FModel->rowCount(); ++Row) {
        const QModelIndex Top = FModel->index(Row, 0);
        // The children are fetched first, since the loop below counts them with rowCount().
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

// Runs for the user's clicks and for expand() calls in code alike. On the first opening no Id is
// stored and the children are just listed. Closing a listed node stores its Id, and the next
// opening removes it and calls Relist.
void TScanAreaView::ExpandedChanged(const QModelIndex &Index, bool Expanded)
{
    TScanNode *Node = TScanAreaModel::NodeOf(Index);
    if (!Node)
        return;
    if (Node->Kind == skNetwork)
        FModel->SetNetworkExpanded(Expanded);
    if (Expanded)
        FModel->ListChildren(Node);
    FModel->SetWatched(Node, Expanded);
    if (!Expanded) {
        if (Node->Listed)
            FCollapsed.insert(Node->Id);
    } else if (FCollapsed.remove(Node->Id)) {
        FModel->Relist(Node); // it was not watched while it was closed
    }
}

void TScanAreaView::Reveal(const QModelIndex &Index)
{
    if (!Index.isValid())
        return;
    // Opening a closed ancestor also runs ExpandedChanged, so it is listed and watched like one
    // opened by hand. The node itself isn't expanded.
    for (QModelIndex P = Index.parent(); P.isValid(); P = P.parent())
        FTree->expand(P);
    FTree->scrollTo(Index);
    FTree->setCurrentIndex(Index);
}

void TScanAreaView::DropUrls(const QMimeData &Data)
{
    // Only files of this computer can be searched; a remote address would first have to be
    // mounted.
    QStringList Refused, Local;
    for (const QUrl &Url : Data.urls()) {
        if (Url.isLocalFile())
            Local << LocalFilePath(Url);
        else
            Refused << Url.toDisplayString();
    }
    if (Local.isEmpty()) {
        if (!Refused.isEmpty())
            emit DropRefused(Refused, {});
        return;
    }
    // The answer comes through the model, which outlives this object's tree only as long as
    // the window does: it is dropped when this object has gone.
    FModel->RevealAndCheck(Local, [Self = QPointer<TScanAreaView>(this), Refused](const QStringList &Unplaced,
                                                                                 const QStringList &Missing) {
        if (!Self || (Refused.isEmpty() && Unplaced.isEmpty() && Missing.isEmpty()))
            return;
        const auto Shown = [](const QStringList &Paths) {
            QStringList Texts;
            for (const QString &P : Paths)
                Texts << PathForDisplay(P);
            return Texts;
        };
        emit Self->DropRefused(Refused + Shown(Unplaced), Shown(Missing));
    });
}

bool TScanAreaView::eventFilter(QObject *Watched, QEvent *Event)
{
    // Compared by pointer only: the tree may be going away while its viewport still gets events.
    if (Watched != FViewport)
        return QObject::eventFilter(Watched, Event);
    switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *Drag = static_cast<QDropEvent *>(Event);
        if (!Drag->mimeData()->hasUrls())
            return false;
        Drag->setDropAction(Qt::CopyAction);
        Drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto *Drop = static_cast<QDropEvent *>(Event);
        if (!Drop->mimeData()->hasUrls())
            return false;
        Drop->setDropAction(Qt::CopyAction);
        Drop->accept();
        DropUrls(*Drop->mimeData());
        return true;
    }
    default:
        return QObject::eventFilter(Watched, Event);
    }
}

void TScanAreaView::ShowColumnMenu(const QPoint &Pos)
{
    QMenu Menu;
    // The menu starts at scSize, so the name column can't be hidden.
    for (int Column = scSize; Column < scColumnCount; ++Column) {
        QAction *Action = Menu.addAction(FModel->headerData(Column, Qt::Horizontal).toString());
        Action->setCheckable(true);
        // The check mark is set before the signal is connected, so it doesn't count as a toggle.
        Action->setChecked(!FTree->isColumnHidden(Column));
        connect(Action, &QAction::toggled, this, [this, Column](bool On) { FTree->setColumnHidden(Column, !On); });
    }
    // Pos is relative to the header's viewport. exec() returns when the menu closes, so the menu
    // can live on the stack.
    Menu.exec(FTree->header()->viewport()->mapToGlobal(Pos));
}
