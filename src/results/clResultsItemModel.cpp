/*
 * Shows the result tree to Qt views as a two-level item model: groups at the top, their files
 * below. It keeps no copy of the data: an index carries a pointer to its node, and rows are worked
 * out from the results model when needed. User edits go down through setData; changes come back
 * through the observer calls, which are turned into Qt's signals. Two flags steer this: one makes
 * the model look empty during a reset, the other keeps resets quiet while a rearrangement is under
 * way.
 */
#include "clResultsItemModel.h"

#include "clCheckMarks.h"
#include "clSortResults.h"
#include "utsMessages.h"
#include "utsResultTexts.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

TResultsItemModel::TResultsItemModel(TResultsModel &Model, QObject *Parent)
    : QAbstractItemModel(Parent), FModel(Model)
{
    FModel.AddObserver(this);
}

TResultsItemModel::~TResultsItemModel()
{
    FModel.RemoveObserver(this);
}

TResultNode *TResultsItemModel::NodeOf(const QModelIndex &Index)
{
    return Index.isValid() ? static_cast<TResultNode *>(Index.internalPointer()) : nullptr;
}

QIcon TResultsItemModel::LockIcon()
{
    // Built at the first call and shared afterwards; pixmaps need a running GUI application, so it
    // must not be called before there is one.
    static const QIcon Icon = [] {
        QIcon Lock;
        for (const int Side : {16, 32}) {
            QPixmap Pixmap(Side, Side);
            Pixmap.fill(Qt::transparent);
            QPainter P(&Pixmap);
            P.setRenderHint(QPainter::Antialiasing);
            // The shapes below are laid out on a 16 by 16 grid; for the 32 pixel version the scale
            // is 2, so the same numbers serve both sizes.
            P.scale(Side / 16.0, Side / 16.0);
            QPainterPath Shackle;
            Shackle.moveTo(5, 8);
            Shackle.lineTo(5, 5);
            // Starts at the left end (5, 5) and sweeps clockwise over the top to (11, 5), where
            // the right leg goes down.
            Shackle.arcTo(5, 1.5, 6, 7, 180, -180);
            Shackle.lineTo(11, 8);
            // A light rim under the dark shackle and a dark edge round the gold body: the
            // lock reads on light and dark rows alike.
            P.setBrush(Qt::NoBrush);
            P.setPen(QPen(QColor(235, 235, 235), 3.5));
            P.drawPath(Shackle);
            P.setPen(QPen(QColor(70, 70, 70), 2.0));
            P.drawPath(Shackle);
            P.setPen(QPen(QColor(90, 60, 0), 1.0));
            P.setBrush(QColor(236, 184, 20));
            P.drawRoundedRect(QRectF(2.5, 7.5, 11, 8), 1.5, 1.5);
            P.setPen(Qt::NoPen);
            P.setBrush(QColor(90, 60, 0));
            P.drawEllipse(QRectF(7, 10, 2, 2.5));
            P.end();
            Lock.addPixmap(Pixmap);
        }
        return Lock;
    }();
    return Icon;
}

QModelIndex TResultsItemModel::IndexOf(TResultNode *Node, int Column) const
{
    return Node ? createIndex(FModel.RowOf(Node), Column, Node) : QModelIndex();
}

QModelIndex TResultsItemModel::index(int Row, int Column, const QModelIndex &Parent) const
{
    // Children hang under column 0 alone, as Qt's views expect, so a parent index in another
    // column has none.
    if (FResetting || Row < 0 || Column < 0 || Column >= rcColumnCount || Parent.column() > 0)
        return QModelIndex();
    const TResultNode *parent = NodeOf(Parent);
    const TNodeList &list = parent ? parent->Children : FModel.Groups();
    if (size_t(Row) >= list.size())
        return QModelIndex();
    // The index holds the bare node pointer, so a node must not be freed before its removal or a
    // reset has been announced to the views.
    return createIndex(Row, Column, list[size_t(Row)].get());
}

QModelIndex TResultsItemModel::parent(const QModelIndex &Child) const
{
    const TResultNode *node = FResetting ? nullptr : NodeOf(Child);
    return node ? IndexOf(node->Parent) : QModelIndex();
}

int TResultsItemModel::rowCount(const QModelIndex &Parent) const
{
    if (FResetting || Parent.column() > 0)
        return 0;
    const TResultNode *node = NodeOf(Parent);
    return node ? node->ChildCount() : FModel.GroupCount();
}

int TResultsItemModel::columnCount(const QModelIndex &) const
{
    return rcColumnCount;
}

QVariant TResultsItemModel::data(const QModelIndex &Index, int Role) const
{
    TResultNode *node = FResetting ? nullptr : NodeOf(Index);
    if (!node)
        return QVariant();
    switch (Role) {
    case Qt::DisplayRole:
        return ResultCellText(*node, Index.column());
    case Qt::ToolTipRole:
        if (node->Protected && node->NodeKind == nkFile)
            return QString(ResultHintText(*node) + u'\n' + QStringLiteral("protected"));
        return ResultHintText(*node);
    case Qt::DecorationRole:
        if (Index.column() == rcName && node->Protected && node->NodeKind == nkFile)
            return LockIcon();
        return QVariant();
    case Qt::CheckStateRole:
        // Files of a protected group get no box at all; a protected file in another group shows
        // its box, but flags() does not let the user change it.
        if (Index.column() == rcName && node->NodeKind == nkFile && !(node->Parent && node->Parent->Protected))
            return int(node->Checked ? Qt::Checked : Qt::Unchecked);
        return QVariant();
    case NodeRole:
        return QVariant::fromValue(node);
    case ExpandedRole:
        return node->NodeKind == nkGroup ? QVariant(node->Expanded) : QVariant();
    default:
        return QVariant();
    }
}

bool TResultsItemModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    TResultNode *node = FResetting ? nullptr : NodeOf(Index);
    if (!node)
        return false;
    if (Role == Qt::CheckStateRole && Index.column() == rcName && node->NodeKind == nkFile) {
        // The guard may keep the mark off or clear another file's mark; the edit still counts as
        // handled, so true comes back either way.
        UserSetCheck(FModel, node, Value.toInt() == Qt::Checked, FProtectLast);
        return true;
    }
    if (Role == ExpandedRole && node->NodeKind == nkGroup) {
        FModel.SetExpanded(node, Value.toBool());
        return true;
    }
    return false;
}

Qt::ItemFlags TResultsItemModel::flags(const QModelIndex &Index) const
{
    const TResultNode *node = FResetting ? nullptr : NodeOf(Index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (node->NodeKind == nkFile) {
        flags |= Qt::ItemNeverHasChildren;
        if (Index.column() == rcName && !node->Protected)
            flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

QVariant TResultsItemModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole)
        return QVariant();
    switch (Section) {
    case rcName: return GetMessage(QStringLiteral("CONST_FileName"));
    case rcSize: return GetMessage(QStringLiteral("CONST_FileSize"));
    case rcType: return QStringLiteral("Type");
    case rcDate: return GetMessage(QStringLiteral("CONST_FileDateModified"));
    case rcPath: return GetMessage(QStringLiteral("CONST_Folder"));
    default: return QVariant();
    }
}

void TResultsItemModel::Rearrange(const std::function<void()> &Change)
{
    // Inside a bulk update of its own the model resets the views at its end anyway.
    if (FModel.Updating()) {
        Change();
        return;
    }
    emit layoutAboutToBeChanged();
    // Rows go stale once the order changes, so each persistent index is remembered as its node and
    // column. Change may move nodes but must not free them: the pointers are used again
    // afterwards.
    const QModelIndexList Before = persistentIndexList();
    std::vector<std::pair<TResultNode *, int>> Nodes;
    Nodes.reserve(size_t(Before.size()));
    for (const QModelIndex &Index : Before)
        Nodes.emplace_back(NodeOf(Index), Index.column());
    // A reset sent from within Change would drop the selection and the other persistent indexes
    // that this method is there to keep.
    FRearranging = true;
    Change();
    FRearranging = false;
    QModelIndexList After;
    After.reserve(Before.size());
    for (const auto &[Node, Column] : Nodes)
        After << IndexOf(Node, Column);
    // The two lists are matched by position: an index that was at row 4 and whose node now sits at
    // row 1 is moved there, and views keep pointing at the same file.
    changePersistentIndexList(Before, After);
    emit layoutChanged();
}

void TResultsItemModel::ResultsAboutToReset()
{
    if (FRearranging)
        return;
    beginResetModel();
    FResetting = true;
}

void TResultsItemModel::ResultsReset()
{
    if (FRearranging)
        return;
    // Cleared before the end of the reset is signalled, because views ask for rows again during
    // that signal and would otherwise find the model empty.
    FResetting = false;
    endResetModel();
}

void TResultsItemModel::RowsAboutToBeRemoved(TResultNode *Parent, int First, int Last)
{
    // Must run while the rows still exist. A null Parent gives the invalid index, which stands for
    // the top level, so groups and files are removed by the same path.
    beginRemoveRows(IndexOf(Parent), First, Last);
}

void TResultsItemModel::RowsRemoved(TResultNode *, int, int)
{
    endRemoveRows();
}

void TResultsItemModel::DataChanged(TResultNode *Node)
{
    if (Node) {
        emit dataChanged(IndexOf(Node, 0), IndexOf(Node, rcColumnCount - 1));
        return;
    }
    // Marks or flags changed in a bulk update: every row may differ.
    const int groups = FModel.GroupCount();
    if (groups == 0)
        return;
    // One signal can cover only rows under the same parent, so the groups get one and the files of
    // each non-empty group another: three groups, one of them empty, make three signals.
    emit dataChanged(index(0, 0), index(groups - 1, rcColumnCount - 1));
    for (const auto &group : FModel.Groups()) {
        // An empty group has no last row to name: the range would end at row -1.
        if (group->Children.empty())
            continue;
        const QModelIndex parent = IndexOf(group.get());
        emit dataChanged(index(0, 0, parent), index(group->ChildCount() - 1, rcColumnCount - 1, parent));
    }
}
