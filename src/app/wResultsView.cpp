#include "wResultsView.h"

#include "clResultsItemModel.h"
#include "clSortResults.h"
#include "utsCommonFuncs.h"
#include "utsReadableColors.h"
#include "utsResultTexts.h"

#include <QApplication>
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

TResultsView::TRowColors TResultsView::FactoryColors()
{
    const QColor FileText(128, 128, 128);
    return {QColor(Qt::black), QColor(212, 212, 212), FileText, FileText, QColor(Qt::white)};
}

bool TResultsView::AreFactoryColors(const QColor &GroupText, const QColor &GroupBackground, const QColor &FileText,
                                    const QColor &FileBackground)
{
    const TRowColors Factory = FactoryColors();
    return GroupText == Factory.GroupText && GroupBackground == Factory.GroupBackground
           && FileText == Factory.FileText && FileBackground == Factory.FileBackground;
}

// Text colour by level and mark, the row's colours for the style's check box, the file
// type's icon in column 0 of file rows with the lock of protected files drawn over it, and
// Path cells elided in the middle. Everything is read from the row on each paint.
class TResultsDelegate : public QStyledItemDelegate
{
public:
    explicit TResultsDelegate(TResultsView *View) : QStyledItemDelegate(View), FView(View) {}

    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        return {QStyledItemDelegate::sizeHint(Option, Index).width(), RowHeight};
    }

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyleOptionViewItem option = Option;
        initStyleOption(&option, Index);
        const QWidget *widget = Option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &option, Painter, widget);
        // A protected file's lock, in the lower right corner of its type's icon; without
        // one the model's lock stands in the icon's place.
        const TResultNode *node = NodeAt(Index);
        if (Index.column() != rcName || !node || node->NodeKind != nkFile || !node->Protected
            || option.icon.isNull() || option.icon.cacheKey() == TResultsItemModel::LockIcon().cacheKey())
            return;
        const QRect icon = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, widget);
        TResultsItemModel::LockIcon().paint(Painter, QRect(icon.right() - 9, icon.bottom() - 9, 10, 10));
    }

protected:
    void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override
    {
        QStyledItemDelegate::initStyleOption(Option, Index);
        const TResultsView::TRowColors colors = FView->RowColors();
        const TResultNode *node = NodeAt(Index);
        const bool file = Index.parent().isValid();
        const QColor text = !file ? colors.GroupText
                            : node && node->Checked && !node->Protected ? colors.FullText
                                                                        : colors.FileText;
        Option->palette = CheckBoxPalette(Option->palette, text, file ? colors.FileBackground : colors.GroupBackground);
        if (Index.column() == rcPath)
            Option->textElideMode = Qt::ElideMiddle;
        if (Index.column() != rcName || !file)
            return;
        // Without an icon for its type, a protected file shows the model's lock in its place.
        const QIcon icon = TypeIcon(Index);
        if (icon.isNull())
            return;
        Option->icon = icon;
        Option->features |= QStyleOptionViewItem::HasDecoration;
        Option->decorationSize = QSize(16, 16);
    }

public:
    void Init(QStyleOptionViewItem *Option, const QModelIndex &Index) const { initStyleOption(Option, Index); }

private:
    static QIcon TypeIcon(const QModelIndex &Index)
    {
        const TResultNode *node = NodeAt(Index);
        if (!node || node->NodeKind != nkFile || !node->Data || node->Data->Dir.isEmpty()
            || node->Data->Name.isEmpty())
            return {};
        return ShellIcon(ShellIconIndex(node->Data->Dir + node->Data->Name, 0));
    }

    const TResultsView *FView;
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
    if (AreFactoryColors(GroupText, GroupBackground, FileText, FileBackground))
        FCustomColors.reset();
    else
        FCustomColors = TRowColors{GroupText, GroupBackground, FileText, FileText, FileBackground};
    viewport()->update();
}

TResultsView::TRowColors TResultsView::RowColors() const
{
    if (FCustomColors)
        return *FCustomColors;
    const QPalette &P = palette();
    if (FPaletteColors && FPaletteKey == P.cacheKey())
        return *FPaletteColors;
    FPaletteColors = PaletteRowColors(P);
    FPaletteKey = P.cacheKey();
    return *FPaletteColors;
}

TResultsView::TRowColors TResultsView::PaletteRowColors(const QPalette &P)
{
    TRowColors colors;
    colors.FileBackground = P.color(QPalette::Base);
    colors.FullText = P.color(QPalette::Text);
    // File rows as grey as half way to the background, where that still reads.
    colors.FileText = ReadableBlend(colors.FullText, colors.FileBackground, 0.5);
    // Group rows between the alternate row colour and the mid tone, moved back towards
    // the base colour as far as their text needs; apart from file rows in any case.
    QColor group = MixColors(P.color(QPalette::AlternateBase), P.color(QPalette::Mid), 0.5);
    for (int step = 1; step <= 4 && ContrastRatio(colors.FullText, group) < 4.5; ++step)
        group = MixColors(group, colors.FileBackground, 0.25 * step);
    if (ContrastRatio(group, colors.FileBackground) < 1.1)
        group = MixColors(colors.FileBackground, colors.FullText, 0.15);
    colors.GroupBackground = group;
    colors.GroupText = colors.FullText;
    return colors;
}

QStyleOptionViewItem TResultsView::CellOption(const QModelIndex &Index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(Index);
    FDelegate->Init(&option, Index);
    return option;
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
    const TRowColors colors = RowColors();
    Painter->fillRect(QRect(0, Option.rect.top(), viewport()->width(), Option.rect.height()),
                      IsGroupRow(Index) ? colors.GroupBackground : colors.FileBackground);
    QTreeView::drawRow(Painter, Option, Index);
}
