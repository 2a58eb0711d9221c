#pragma once

// The scan-area tree as an item model: one top node, the Desktop, showing the home and
// documents folders, Computer (its drives) and the Network (servers, then their shares).
// Children are created when a node is first expanded; a folder is read on a thread of its
// own while a "Loading..." row stands in for its children. The tree stays current: drives and
// shares follow the mount table, watched folders are read again when they change, and what
// was kept keeps its check mark. Check boxes are tri-state: checking a node sets its existing
// descendants, new children take their parent's state, and a node whose children differ
// shows mixed.

#include "clScanAreaNode.h"
#include "clScanAreaPlaces.h"

#include <QAbstractItemModel>
#include <QHash>

class TFolderWatch;
class TMountWatcher;

Q_DECLARE_METATYPE(TScanNode *)

// A ticked item and the place it lies in (the home or documents folder, a drive or a share),
// as kept between runs: the tick comes back when its place does.
struct TTickedPlace
{
    QString Place;
    QString Path;
    bool operator==(const TTickedPlace &Other) const = default;
};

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

    // Creates Node's children if that has not happened yet; unreadable folders get none. A
    // folder read in the background shows a "Loading..." child until its listing arrives.
    void ListChildren(TScanNode *Node);
    // Reads a listed node's children again, keeping those still there with their marks.
    void Relist(TScanNode *Node);
    // Drives and shares again from the mount table; nothing changes when it cannot be read.
    void RereadMounts();
    // Reads everything listed again: the mounts and every listed folder.
    void Refresh();
    // Watches a listed folder for entries coming and going while it is expanded. Folders on
    // network shares are not watched: looking a path up there can hang.
    void SetWatched(TScanNode *Node, bool Watched);
    // Lists the folders down to each of Paths, ticks it and asks the views to show it
    // (RevealRequested). Under the home folder it is reached through Home, else through the
    // share or drive holding it. Whether they exist is asked on another thread; Done is
    // called later with those no place holds and those that do not exist (at once when the
    // places are not read in the background).
    using TRevealDone = std::function<void(const QStringList &Unplaced, const QStringList &Missing)>;
    void RevealAndCheck(const QStringList &Paths, TRevealDone Done = {});
    // The ticked items, each the topmost ticked one of its branch, with their places; the
    // ticks of places that went away (an unplugged drive) and have not come back are included.
    QList<TTickedPlace> TickedPlaces() const;
    // Ticks these items again, each in its place, without showing them; the folders on the
    // way are read as the tree reads them. A tick whose place is not there (yet) waits for
    // it and is set when the place comes back with the mounts; one whose item is gone is
    // dropped.
    void RestoreTicks(const QList<TTickedPlace> &Ticks);
    // Drops the ticks waiting for their places.
    void ForgetAwaitedTicks() { FAwaited.clear(); }
    const QList<TTickedPlace> &AwaitedTicks() const { return FAwaited; }
    // Tells when the mount table changes; null when none is watched.
    TMountWatcher *MountWatcher() const { return FMountWatcher; }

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
    // A node to expand the tree to and make current.
    void RevealRequested(const QModelIndex &Index);
    // A listing of Node has been applied.
    void NodeListed(TScanNode *Node);

private:
    struct TRevealTarget
    {
        QString Path;   // as asked
        QString Target; // absolute and clean
        bool Exists = false;
    };
    struct TReveal
    {
        quint64 NodeId;    // reached so far
        QStringList Names; // still to go down through
        bool Show = true;  // the views are asked to show the item once ticked
    };

    // The places ticks are kept under: home, the documents folder, the drives and shares.
    std::vector<TScanNode *> TickPlaces() const;
    static bool IsTickPlace(const TScanNode &Node);
    // Starts ticking Tick below Place (which holds it) without showing it.
    void TickBelow(TScanNode *Place, const QString &Path);
    // Sets the ticks waiting for places that are there now.
    void TickAwaited();

    std::vector<std::unique_ptr<TScanNode>> PlaceChildren(TScanNode *Node) const;
    std::vector<std::unique_ptr<TScanNode>> DriveNodes(TScanNode *Computer, const QStringList &Drives) const;
    std::vector<std::unique_ptr<TScanNode>> ServerNodes(TScanNode *Network, const QList<TNetworkShare> &Shares) const;
    std::vector<std::unique_ptr<TScanNode>> ListingNodes(TScanNode *Node, const TFolderListing &Listing) const;
    std::unique_ptr<TScanNode> NewNode(TScanNode *Parent, TScanNodeKind Kind, const QString &Name,
                                       const QString &Path) const;
    TScanNode *PlaceNode(TScanNodeKind Kind) const;
    // Whether a place named by a path (home, documents, a drive) is a folder: at once without
    // background reading, else by StartChecks, which takes it away when it is not.
    void CheckFolder(TScanNode &Node) const;
    void StartChecks(TScanNode *Parent);
    void CheckArrived(quint64 Id, bool Found);
    void PlaceReveals(std::vector<TRevealTarget> Targets, const TRevealDone &Done);
    TScanNode *NodeById(quint64 Id);
    void StartListing(TScanNode *Node);
    void ListingArrived(quint64 Id, const TFolderListing &Listing);
    void ApplyListing(TScanNode *Node, const TFolderListing &Listing);
    void MergeChildren(TScanNode *Node, std::vector<std::unique_ptr<TScanNode>> Fresh);
    void UpdateKept(TScanNode *Old, TScanNode &Fresh);
    void InsertChild(TScanNode *Node, size_t Position, std::unique_ptr<TScanNode> Child);
    void InsertChildren(TScanNode *Node, size_t Position, std::vector<std::unique_ptr<TScanNode>> New);
    void RemoveChild(TScanNode *Node, size_t Position);
    void RemoveChildren(TScanNode *Node, size_t Position, size_t Count);
    void Forget(TScanNode *Node);
    void FolderChanged(const QString &Path);
    void ContinueReveals();
    bool StepReveal(TReveal &Reveal);
    void SetSubtree(TScanNode *Node, Qt::CheckState State);
    void UpdateAncestors(TScanNode *Node);
    void UpdateFrom(TScanNode *Node);
    void EmitChanged(const TScanNode *Node);
    QVariant DisplayText(const TScanNode &Node, int Column) const;
    QVariant Icon(TScanNode &Node) const;

    TScanAreaPlaces FPlaces;
    TScanNode FRoot; // invisible; its children are the top nodes
    bool FNetworkExpanded = false;
    QHash<quint64, TScanNode *> FPending; // nodes whose listing is under way
    QHash<quint64, TScanNode *> FWatched; // folders watched for changes
    QHash<QString, int> FWatchCount;      // watched paths: how many nodes watch each
    QHash<quint64, TScanNode *> FChecking; // places being looked at
    TFolderWatch *FFolderWatch = nullptr;
    TMountWatcher *FMountWatcher = nullptr;
    std::vector<TReveal> FReveals;
    QList<TTickedPlace> FAwaited; // ticks whose places are not there
    bool FRevealing = false;
    std::unique_ptr<TBackgroundRelay> FRelay;
};
