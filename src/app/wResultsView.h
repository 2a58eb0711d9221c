#pragma once

// The results tree's view: whole-row selection without drag rectangles, right and middle
// click selecting the row under the mouse, group rows spanning all columns and expanded or
// collapsed on double click, with the expansion written back to the model. Row colours,
// icons and hints are worked out only when a row is painted or hovered.

#include <QColor>
#include <QList>
#include <QTreeView>

class TResultsDelegate;

class TResultsView : public QTreeView
{
    Q_OBJECT
public:
    explicit TResultsView(QWidget *Parent = nullptr);

    // Model gives the node under TResultsItemModel::NodeRole and reads and writes a group's
    // expanded flag under ExpandedRole (a proxy passing both on will do).
    void setModel(QAbstractItemModel *Model) override;

    // Text and background of group rows (level 0) and of file rows.
    void SetColors(const QColor &GroupText, const QColor &GroupBackground, const QColor &FileText,
                   const QColor &FileBackground);
    QColor GroupBackground() const { return FGroupBackground; }
    QColor FileBackground() const { return FFileBackground; }

    // The width a column starts with: for Size and Date, the widest text they can show in the
    // view's font, never less than the default width.
    int FittedColumnWidth(int Column) const;

    // Top-level rows First to Last (-1 for the last one), new to the tree, span all columns
    // and take the model's expanded flag. Runs by itself on a reset and on added rows.
    void SyncGroupRows(int First = 0, int Last = -1);

protected:
    void changeEvent(QEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void drawRow(QPainter *Painter, const QStyleOptionViewItem &Option,
                 const QModelIndex &Index) const override;
    void dataChanged(const QModelIndex &TopLeft, const QModelIndex &BottomRight,
                     const QList<int> &Roles = QList<int>()) override;

private:
    bool IsGroupRow(const QModelIndex &Index) const;
    // NewRows: the rows were just added or reset, so none is expanded in the tree yet.
    void SyncExpansion(int First, int Last, bool NewRows);
    void WriteExpanded(const QModelIndex &Index, bool Expanded);

    TResultsDelegate *FDelegate = nullptr;
    QColor FGroupBackground{212, 212, 212};
    QColor FFileBackground{Qt::white};
    QList<QMetaObject::Connection> FModelConnections;
    bool FSyncing = false;
};
