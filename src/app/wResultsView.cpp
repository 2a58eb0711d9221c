#include "wResultsView.h"

#include "clResultsItemModel.h"
#include "clSortResults.h"
#include "utsCommonFuncs.h"
#include "utsResultTexts.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int HeaderHeight = 18;
constexpr int RowHeight = 22;
constexpr int ColumnWidths[] = {310, 75, 65, 150, 266};
// Above this many rows to expand or collapse, one full relayout beats one per row.
constexpr int PerRowExpandLimit = 16;

TResultNode *NodeAt(const QModelIndex &Index)
{
    return Index.data(TResultsItemModel::NodeRole).value<TResultNode *>();
}

// A header of fixed height; the tree places its viewport below the header's size hint.
class TResultsHeader : public QHeaderView
{
public:
    explicit TResultsHeader(QWidget *Parent) : QHeaderView(Qt::Horizontal, Parent) {}
    QSize sizeHint() const override { return {QHeaderView::sizeHint().width(), HeaderHeight}; }
};

} // namespace

// The file type's icon with the lock mark of a protected file in its lower right corner;
// the lock alone when there is no icon.
static QIcon WithLock(const QIcon &Icon)
{
    const QIcon Lock = TResultsItemModel::LockIcon();
    if (Icon.isNull())
        return Lock;
    QPixmap Pixmap = Icon.pixmap(16, 16);
    if (Pixmap.isNull())
        return Lock;
    QPainter Painter(&Pixmap);
    Painter.drawPixmap(QRect(6, 6, 10, 10), Lock.pixmap(32, 32));
    Painter.end();
    return QIcon(Pixmap);
}

// Text colour by level and the file type's icon in column 0 of file rows, with a lock on
// protected files.
class TResultsDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QColor GroupText{Qt::black};
    QColor FileText{128, 128, 128};

    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        return {QStyledItemDelegate::sizeHint(Option, Index).width(), RowHeight};
    }

protected:
    void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override
    {
        QStyledItemDelegate::initStyleOption(Option, Index);
        Option->palette.setColor(QPalette::Text, Index.parent().isValid() ? FileText : GroupText);
        if (Index.column() != 0)
            return;
        const TResultNode *node = NodeAt(Index);
        if (!node || node->NodeKind != nkFile || !node->Data || node->Data->Dir.isEmpty()
            || node->Data->Name.isEmpty())
            return;
        QIcon icon = ShellIcon(ShellIconIndex(node->Data->Dir + node->Data->Name, 0));
        if (node->Protected)
            icon = WithLock(icon);
        if (icon.isNull())
            return;
        Option->icon = icon;
        Option->features |= QStyleOptionViewItem::HasDecoration;
        Option->decorationSize = QSize(16, 16);
    }
};

TResultsView::TResultsView(QWidget *Parent) : QTreeView(Parent)
{
    setObjectName(QStringLiteral("ListView"));
    auto *header = new TResultsHeader(this);
    header->setStretchLastSection(true);
    header->setSectionsClickable(true);
    header->setSectionsMovable(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHeader(header);
    setUniformRowHeights(true);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setExpandsOnDoubleClick(false);
    setAllColumnsShowFocus(true);
    FDelegate = new TResultsDelegate(this);
    setItemDelegate(FDelegate);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &Index) { WriteExpanded(Index, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &Index) { WriteExpanded(Index, false); });
}

void TResultsView::setModel(QAbstractItemModel *Model)
{
    for (const QMetaObject::Connection &connection : std::as_const(FModelConnections))
        disconnect(connection);
    FModelConnections.clear();
    QTreeView::setModel(Model);
    if (!Model)
        return;
    for (int column = 0; column < int(std::size(ColumnWidths)); ++column)
        setColumnWidth(column, FittedColumnWidth(column));
    // Connected after the tree's own handlers, so these run once the tree has reset.
    FModelConnections << connect(Model, &QAbstractItemModel::modelReset, this, [this] { SyncGroupRows(); })
                      << connect(Model, &QAbstractItemModel::rowsInserted, this,
                                 [this](const QModelIndex &Parent, int First, int Last) {
                                     if (!Parent.isValid())
                                         SyncGroupRows(First, Last);
                                 });
    SyncGroupRows();
}

namespace {

// The width of the widest of Samples in Metrics, every digit as wide as the widest digit.
int WidestText(const QFontMetrics &Metrics, const QStringList &Samples)
{
    QChar Widest = u'0';
    for (char16_t Digit = u'1'; Digit <= u'9'; ++Digit)
        if (Metrics.horizontalAdvance(QChar(Digit)) > Metrics.horizontalAdvance(Widest))
            Widest = QChar(Digit);
    int Text = 0;
    for (QString Sample : Samples) {
        for (QChar &C : Sample)
            if (C.isDigit())
                C = Widest;
        Text = std::max(Text, Metrics.horizontalAdvance(Sample));
    }
    return Text;
}

} // namespace

int TResultsView::FittedColumnWidth(int Column) const
{
    QStringList Samples;
    if (Column == rcDate) {
        // Each month, a two-digit day, a morning and an afternoon time.
        for (int Month = 1; Month <= 12; ++Month)
            for (int Hour : {11, 23}) {
                const uint32_t Date = uint32_t(((2028 - 1980) << 9) | (Month << 5) | 28);
                const uint32_t Time = uint32_t((Hour << 11) | (58 << 5) | 29);
                Samples << ResultDateText(int32_t((Date << 16) | Time));
            }
    } else if (Column == rcSize) {
        // The longest text of each unit.
        for (qint64 Size : {qint64(1024), qint64(1023) << 10, qint64(1023) << 20, qint64(1023) << 30, qint64(1) << 50})
            Samples << FileSizeText(Size - 1);
    } else {
        return ColumnWidths[Column];
    }
    // The cell's text margins on both sides, and a little room before the next column.
    const int Margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 6;
    return std::max(ColumnWidths[Column], WidestText(fontMetrics(), Samples) + Margin);
}

void TResultsView::changeEvent(QEvent *Event)
{
    QTreeView::changeEvent(Event);
    if (Event->type() == QEvent::FontChange && model())
        for (int Column : {int(rcSize), int(rcDate)})
            if (columnWidth(Column) < FittedColumnWidth(Column))
                setColumnWidth(Column, FittedColumnWidth(Column));
}

void TResultsView::SetColors(const QColor &GroupText, const QColor &GroupBackground,
                             const QColor &FileText, const QColor &FileBackground)
{
    FDelegate->GroupText = GroupText;
    FDelegate->FileText = FileText;
    FGroupBackground = GroupBackground;
    FFileBackground = FileBackground;
    viewport()->update();
}

void TResultsView::SyncGroupRows(int First, int Last)
{
    QAbstractItemModel *source = model();
    if (!source)
        return;
    if (Last < 0)
        Last = source->rowCount() - 1;
    // Rows new to the tree neither span nor are expanded yet. Spanning first: it lays out
    // any pending rows, which expanding may then postpone again.
    for (int row = First; row <= Last; ++row) {
        if (IsGroupRow(source->index(row, 0)))
            setFirstColumnSpanned(row, QModelIndex(), true);
    }
    SyncExpansion(First, Last, true);
}

void TResultsView::SyncExpansion(int First, int Last, bool NewRows)
{
    QAbstractItemModel *source = model();
    QModelIndexList differing;
    for (int row = First; row <= Last; ++row) {
        const QModelIndex group = source->index(row, 0);
        const QVariant flag = source->data(group, TResultsItemModel::ExpandedRole);
        if (flag.isValid() && flag.toBool() != (!NewRows && isExpanded(group)))
            differing << group;
    }
    if (differing.isEmpty())
        return;
    if (differing.size() > PerRowExpandLimit)
        scheduleDelayedItemsLayout();
    FSyncing = true;
    for (const QModelIndex &group : std::as_const(differing))
        setExpanded(group, !isExpanded(group));
    FSyncing = false;
}

void TResultsView::WriteExpanded(const QModelIndex &Index, bool Expanded)
{
    if (!FSyncing && model() && IsGroupRow(Index))
        model()->setData(Index.siblingAtColumn(0), Expanded, TResultsItemModel::ExpandedRole);
}

bool TResultsView::IsGroupRow(const QModelIndex &Index) const
{
    if (!Index.isValid())
        return false;
    const TResultNode *node = NodeAt(Index);
    return node ? node->NodeKind == nkGroup : !Index.parent().isValid();
}

void TResultsView::dataChanged(const QModelIndex &TopLeft, const QModelIndex &BottomRight,
                               const QList<int> &Roles)
{
    const QModelIndex parent = TopLeft.parent();
    // Rows of a collapsed group are not shown; the tree would search all its rows for them.
    // The model's flag answers sooner than the tree, and the two agree once synced above.
    if (parent.isValid()) {
        const QVariant flag = parent.data(TResultsItemModel::ExpandedRole);
        if (flag.isValid() ? !flag.toBool() : !isExpanded(parent))
            return;
    }
    // Expansion first, so that a full relayout it schedules spares the tree's row updates.
    if (!parent.isValid() && TopLeft.isValid() && BottomRight.isValid())
        SyncExpansion(TopLeft.row(), BottomRight.row(), false);
    QTreeView::dataChanged(TopLeft, BottomRight, Roles);
}

void TResultsView::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::RightButton && Event->button() != Qt::MiddleButton) {
        QTreeView::mousePressEvent(Event);
        return;
    }
    // The context menu acts on the clicked row: select it, unless it is already part of
    // the selection, and make it current.
    const QModelIndex index = indexAt(Event->position().toPoint());
    if (index.isValid()) {
        QItemSelectionModel *selection = selectionModel();
        selection->setCurrentIndex(index, selection->isSelected(index)
                                              ? QItemSelectionModel::NoUpdate
                                              : QItemSelectionModel::ClearAndSelect
                                                    | QItemSelectionModel::Rows);
    }
    Event->accept();
}

void TResultsView::mouseMoveEvent(QMouseEvent *Event)
{
    // Moving with a button down would select every row the mouse passes over.
    if (Event->buttons() != Qt::NoButton) {
        Event->accept();
        return;
    }
    QTreeView::mouseMoveEvent(Event);
}

void TResultsView::mouseDoubleClickEvent(QMouseEvent *Event)
{
    const QModelIndex index = indexAt(Event->position().toPoint());
    if (Event->button() == Qt::LeftButton && IsGroupRow(index)) {
        const QModelIndex group = index.siblingAtColumn(0);
        setExpanded(group, !isExpanded(group));
        Event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(Event);
}

void TResultsView::drawRow(QPainter *Painter, const QStyleOptionViewItem &Option,
                           const QModelIndex &Index) const
{
    // The background covers the whole row, indentation included.
    Painter->fillRect(QRect(0, Option.rect.top(), viewport()->width(), Option.rect.height()),
                      IsGroupRow(Index) ? FGroupBackground : FFileBackground);
    QTreeView::drawRow(Painter, Option, Index);
}
