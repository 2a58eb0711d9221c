#pragma once

// The results tree's view: whole-row selection without drag rectangles, right and middle
// click selecting the row under the mouse, group rows spanning all columns and expanded or
// collapsed on double click, with the expansion written back to the model. Row colours,
// icons, the lock of protected files and hints are worked out only when a row is painted or
// hovered. Colours come from the view's palette unless the user chose colours of their own;
// file text is dimmed only as far as it keeps a contrast of 4.5:1 to its background.

#include <QColor>
#include <QList>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <optional>

class TResultsDelegate;

class TResultsView : public QTreeView
{
    Q_OBJECT
public:
    explicit TResultsView(QWidget *Parent = nullptr);

    // Model gives the node under TResultsItemModel::NodeRole and reads and writes a group's
    // expanded flag under ExpandedRole (a proxy passing both on will do).
    void setModel(QAbstractItemModel *Model) override;

    // Text and background of group rows (level 0) and of file rows chosen by the user. The
    // four colours the settings start with stand for the palette's colours.
    void SetColors(const QColor &GroupText, const QColor &GroupBackground, const QColor &FileText,
                   const QColor &FileBackground);

    // The colours rows are drawn in: FileText for unchecked and protected files, FullText for
    // checked ones (both the user's file text when the user chose colours).
    struct TRowColors
    {
        QColor GroupText, GroupBackground, FileText, FullText, FileBackground;
    };
    TRowColors RowColors() const;
    // The colours rows take from Palette when the user chose none.
    static TRowColors PaletteRowColors(const QPalette &Palette);
    // The four colours the settings start with, which stand for the palette's colours.
    static TRowColors FactoryColors();
    static bool AreFactoryColors(const QColor &GroupText, const QColor &GroupBackground, const QColor &FileText,
                                 const QColor &FileBackground);
    QColor GroupBackground() const { return RowColors().GroupBackground; }
    QColor FileBackground() const { return RowColors().FileBackground; }

    // The options a cell is painted with (text, colours, icon, elision): Path cells elide in
    // the middle, so that the last folder stays visible.
    QStyleOptionViewItem CellOption(const QModelIndex &Index) const;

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
    // The user's colours, or none to follow the palette.
    std::optional<TRowColors> FCustomColors;
    // The colours last worked out from the palette, and that palette's key.
    mutable std::optional<TRowColors> FPaletteColors;
    mutable qint64 FPaletteKey = 0;
    QList<QMetaObject::Connection> FModelConnections;
    bool FSyncing = false;
};
