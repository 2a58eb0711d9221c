#pragma once

// The results model as a Qt item model for a tree view: five columns whose texts are made
// when a row is painted, check boxes on file rows that go through the check guard, and the
// node under Qt::UserRole. Protected files carry a lock under Qt::DecorationRole, "protected"
// in their hint and no check box that a user can set; the files of a group that is all
// protected show no check box at all.

#include "clResultsModel.h"

#include <QAbstractItemModel>

#include <functional>

Q_DECLARE_METATYPE(TResultNode *)

class TResultsItemModel : public QAbstractItemModel, private TResultsObserver
{
    Q_OBJECT

public:
    // Extra roles: NodeRole gives the TResultNode *, ExpandedRole a group's expanded flag.
    enum : int {
        NodeRole = Qt::UserRole,
        ExpandedRole = Qt::UserRole + 1,
    };

    explicit TResultsItemModel(TResultsModel &Model, QObject *Parent = nullptr);
    ~TResultsItemModel() override;

    // The protect-last setting, kept current by the app; the check guard reads it.
    void SetProtectLast(bool On) { FProtectLast = On; }
    bool ProtectLast() const { return FProtectLast; }

    // Runs Change, which may only reorder rows (a sort), as a layout change: views keep their
    // current row, selection and expanded groups, which follow their nodes.
    void Rearrange(const std::function<void()> &Change);

    static TResultNode *NodeOf(const QModelIndex &Index);
    // The lock mark of a protected file, drawn here so that no icon theme is needed.
    static QIcon LockIcon();
    QModelIndex IndexOf(TResultNode *Node, int Column = 0) const;

    QModelIndex index(int Row, int Column, const QModelIndex &Parent = {}) const override;
    QModelIndex parent(const QModelIndex &Child) const override;
    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

private:
    void ResultsAboutToReset() override;
    void ResultsReset() override;
    void RowsAboutToBeRemoved(TResultNode *Parent, int First, int Last) override;
    void RowsRemoved(TResultNode *Parent, int First, int Last) override;
    void DataChanged(TResultNode *Node) override;

    TResultsModel &FModel;
    bool FProtectLast = true;
    // Between the start and the end of a reset the nodes the view remembers may be gone:
    // nothing is read from them meanwhile (a long command may let the view paint).
    bool FResetting = false;
    bool FRearranging = false; // inside Rearrange: the model's reset stands for a new order
};
