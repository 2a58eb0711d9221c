#pragma once

// The scan-area tree as an item model: one top node, the Desktop, showing the documents
// folder, Computer (its drives) and the Network (servers, then their shares). Children are
// created when a node is first expanded. Check boxes are tri-state: checking a node sets its
// existing descendants, new children take their parent's state, and a node whose children
// differ shows mixed.

#include "clScanAreaNode.h"
#include "clScanAreaPlaces.h"

#include <QAbstractItemModel>

Q_DECLARE_METATYPE(TScanNode *)

enum TScanAreaColumn
{
    scName,
    scSize,
    scType,
    scModified,
    scPath,
    scCreated,
    scAccessed,
    scColumnCount
};

class TScanAreaModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // Extra roles: NodeRole gives the TScanNode *, StartsExpandedRole whether the node is
    // expanded in the start view.
    enum : int {
        NodeRole = Qt::UserRole,
        StartsExpandedRole = Qt::UserRole + 1,
    };

    explicit TScanAreaModel(TScanAreaPlaces Places, QObject *Parent = nullptr);
    ~TScanAreaModel() override;

    const TScanAreaPlaces &Places() const { return FPlaces; }

    // The top nodes in display order (the Desktop).
    const std::vector<std::unique_ptr<TScanNode>> &TopNodes() const { return FRoot.Children; }

    // Creates Node's children if that has not happened yet; unreadable folders get none.
    void ListChildren(TScanNode *Node);

    // Sets Node (it must have a check box) and its existing descendants to Checked or
    // Unchecked, then updates the nodes above it. False for other states and other nodes.
    bool SetCheckState(TScanNode *Node, Qt::CheckState State);

    // Whether the Network node is expanded in the view; its shares are searched only then.
    bool NetworkExpanded() const { return FNetworkExpanded; }
    void SetNetworkExpanded(bool Expanded) { FNetworkExpanded = Expanded; }

    // Asks the views to show the start view again (see StartViewRequested).
    void RequestStartView() { emit StartViewRequested(); }

    static TScanNode *NodeOf(const QModelIndex &Index);
    // The index of a shown node; invalid for hidden nodes and those below them.
    QModelIndex IndexOf(const TScanNode *Node, int Column = 0) const;

    QModelIndex index(int Row, int Column, const QModelIndex &Parent = {}) const override;
    QModelIndex parent(const QModelIndex &Child) const override;
    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    bool hasChildren(const QModelIndex &Parent = {}) const override;
    bool canFetchMore(const QModelIndex &Parent) const override;
    void fetchMore(const QModelIndex &Parent) override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

signals:
    // The start view: the Desktop and Computer expanded, everything else collapsed.
    void StartViewRequested();

private:
    std::vector<std::unique_ptr<TScanNode>> CreateChildren(TScanNode *Node) const;
    std::unique_ptr<TScanNode> NewNode(TScanNode *Parent, TScanNodeKind Kind, const QString &Name,
                                       const QString &Path) const;
    void SetSubtree(TScanNode *Node, Qt::CheckState State);
    void UpdateAncestors(TScanNode *Node);
    void EmitChanged(const TScanNode *Node);
    QVariant DisplayText(const TScanNode &Node, int Column) const;
    QVariant Icon(TScanNode &Node) const;

    TScanAreaPlaces FPlaces;
    TScanNode FRoot; // invisible; its children are the top nodes
    bool FNetworkExpanded = false;
};
