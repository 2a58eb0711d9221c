/*
 * Keeps the scan-area tree and offers it to Qt views, reading folders only when a view or a
 * waiting tick needs them. A request for children goes through ListChildren to the lister, on
 * FRelay's thread when Background is set, and the answer is merged into the existing nodes so that
 * their ticks and listed children survive. Late answers find their node by id, because it may have
 * gone meanwhile. Ticks run down the subtree and then up the ancestors; ticks on places that are
 * absent wait in FAwaited. The tree itself is changed on the main thread.
 */
#include "clScanAreaModel.h"

#include "clFolderWatch.h"
#include "utsCommonFuncs.h"

#include "plFileIO.h"
#include "plMounts.h"
#include "plPathBytes.h"

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QLocale>
#include <QMimeDatabase>

namespace {

QString JoinPath(const QString &Dir, const QString &Name)
{
    // The root already ends in a slash: "/" and "usr" give "/usr", not "//usr".
    if (Dir.endsWith(QLatin1Char('/')))
        return Dir + Name;
    return Dir + QLatin1Char('/') + Name;
}

QString DateText(const QDateTime &Time)
{
    return Time.isValid() ? QLocale().toString(Time, QLocale::ShortFormat) : QString();
}

const QAbstractFileIconProvider &IconProvider()
{
    static const QAbstractFileIconProvider Provider;
    return Provider;
}

bool IsFolderOnDisk(const QString &Path)
{
    return StatPath(Path).IsDirectory;
}

// Whether Target (clean and absolute) is the place's folder or lies below it.
bool PlaceHolds(const QString &Place, const QString &Target)
{
    // An empty place holds nothing. The slash after the prefix is checked as well, so "/home/al"
    // holds "/home/al/x" but not "/home/alice".
    const QString P = QDir::cleanPath(Place);
    return !P.isEmpty()
           && (Target == P || P == QLatin1String("/")
               || (Target.startsWith(P) && Target.at(P.size()) == QLatin1Char('/')));
}

} // namespace

TScanAreaModel::TScanAreaModel(TScanAreaPlaces Places, QObject *Parent)
    : QAbstractItemModel(Parent), FPlaces(std::move(Places)), FRelay(std::make_unique<TBackgroundRelay>(this))
{
    // Callers may leave the lister and the folder test empty, and the real disk is then read.
    if (!FPlaces.Lister)
        FPlaces.Lister = &ListFolder;
    if (!FPlaces.IsFolder)
        FPlaces.IsFolder = &IsFolderOnDisk;
    // The Desktop node is put in by hand, before a view can be attached, so no insertion is
    // signalled. It stays the first child of FRoot, which TickAwaited and PlaceReveals rely on
    // when they take the front child without looking.
    auto Desktop = NewNode(&FRoot, skDesktop, QStringLiteral("Desktop"), QString());
    Desktop->Row = 0;
    FRoot.Shown.push_back(Desktop.get());
    FRoot.Children.push_back(std::move(Desktop));
    FRoot.Listed = true;

    FFolderWatch = new TFolderWatch(FPlaces.Background, this);
    connect(FFolderWatch, &TFolderWatch::Changed, this, &TScanAreaModel::FolderChanged);
    // Without a mount table nothing reports mounts by itself; drives and shares are then read
    // again only through Refresh or Relist.
    if (!FPlaces.MountTable.isEmpty()) {
        FMountWatcher = new TMountWatcher(FPlaces.MountTable, this);
        connect(FMountWatcher, &TMountWatcher::Changed, this, &TScanAreaModel::RereadMounts);
    }
}

TScanAreaModel::~TScanAreaModel() = default;

std::unique_ptr<TScanNode> TScanAreaModel::NewNode(TScanNode *Parent, TScanNodeKind Kind, const QString &Name,
                                                   const QString &Path) const
{
    // Ids only count up and are not handed out twice, so an answer that arrives for a removed node
    // cannot be taken for one meant for a newer node.
    static quint64 LastId = 0; // main thread only
    auto Node = std::make_unique<TScanNode>();
    Node->Id = ++LastId;
    Node->Parent = Parent;
    Node->Kind = Kind;
    Node->Name = Name;
    Node->Path = Path;
    // Each item starts as a folder; ListingNodes corrects this for files from what the listing
    // says.
    Node->IsFolder = Kind == skItem || Kind == skRecycleBin;
    InitScanNode(*Node, FPlaces.DocumentsPath);
    return Node;
}

// Looks only at the children of the top nodes, where Computer and Network stand. Gives null until
// the Desktop has been listed.
TScanNode *TScanAreaModel::PlaceNode(TScanNodeKind Kind) const
{
    for (const auto &Top : FRoot.Children)
        for (const auto &Child : Top->Children)
            if (Child->Kind == Kind)
                return Child.get();
    return nullptr;
}

std::vector<std::unique_ptr<TScanNode>> TScanAreaModel::DriveNodes(TScanNode *Computer, const QStringList &Drives) const
{
    std::vector<std::unique_ptr<TScanNode>> Children;
    for (const QString &Drive : Drives) {
        // "/media/usb" is shown as "usb". A path that ends in a slash has no file name and is
        // shown whole.
        const QString Name = Drive == QLatin1String("/") ? QStringLiteral("File System") : QFileInfo(Drive).fileName();
        Children.push_back(NewNode(Computer, skItem, Name.isEmpty() ? Drive : Name, Drive));
        CheckFolder(*Children.back());
    }
    return Children;
}

std::vector<std::unique_ptr<TScanNode>> TScanAreaModel::ServerNodes(TScanNode *Network,
                                                                    const QList<TNetworkShare> &Shares) const
{
    // Servers in order of first appearance, each holding its shares. The shares are not
    // looked at here: a server that does not answer must not stop the tree.
    std::vector<std::unique_ptr<TScanNode>> Children;
    QHash<QString, TScanNode *> Servers;
    for (const TNetworkShare &Share : Shares) {
        // Servers are grouped without regard to case: shares of "NAS" and "nas" come under one
        // node, labelled as the first of them was spelled.
        const QString Key = Share.Server.toLower();
        TScanNode *Server = Servers.value(Key);
        if (!Server) {
            Children.push_back(NewNode(Network, skItem, Share.Server, QString()));
            Server = Children.back().get();
            // A server has no path to read. Its shares are complete here, so it counts as listed
            // and is not given to the lister.
            Server->Listed = true;
            Servers.insert(Key, Server);
        }
        auto Child = NewNode(Server, skItem, Share.Share, Share.Path);
        // The server is not in the tree yet, so the rows are numbered by hand and no insertion is
        // signalled.
        Child->Row = int(Server->Shown.size());
        Server->Shown.push_back(Child.get());
        Server->Children.push_back(std::move(Child));
    }
    return Children;
}

// Builds the fixed children of the Desktop, and the drives or shares under Computer and Network.
// It only creates nodes; the caller merges them into the tree, which may keep an older node in
// place of a new one.
std::vector<std::unique_ptr<TScanNode>> TScanAreaModel::PlaceChildren(TScanNode *Node) const
{
    std::vector<std::unique_ptr<TScanNode>> Children;
    switch (Node->Kind) {
    case skDesktop:
        // Home first, with a check box; where it is the documents folder itself, that item stands for it.
        if (!FPlaces.HomePath.isEmpty()
            && QDir::cleanPath(FPlaces.HomePath) != QDir::cleanPath(FPlaces.DocumentsPath)) {
            Children.push_back(NewNode(Node, skItem, QStringLiteral("Home"), FPlaces.HomePath));
            Children.back()->IsHome = true;
            CheckFolder(*Children.back());
        }
        if (!FPlaces.DocumentsPath.isEmpty()) {
            const QString Name = QFileInfo(FPlaces.DocumentsPath).fileName();
            Children.push_back(NewNode(Node, skItem, Name.isEmpty() ? FPlaces.DocumentsPath : Name,
                                       FPlaces.DocumentsPath));
            CheckFolder(*Children.back());
        }
        Children.push_back(NewNode(Node, skComputer, QStringLiteral("Computer"), QString()));
        Children.push_back(NewNode(Node, skNetwork, QStringLiteral("Network"), QString()));
        Children.push_back(NewNode(Node, skRecycleBin, QStringLiteral("Trash"), FPlaces.TrashPath));
        break;
    case skComputer:
        // No answer gives no children here, yet the caller still marks the node as listed. A later
        // RereadMounts can fill it.
        if (const auto Drives = FPlaces.Drives ? FPlaces.Drives() : std::nullopt)
            Children = DriveNodes(Node, *Drives);
        break;
    case skNetwork:
        if (const auto Shares = FPlaces.Shares ? FPlaces.Shares() : std::nullopt)
            Children = ServerNodes(Node, *Shares);
        break;
    case skRecycleBin:
    case skItem:
        break;
    }
    return Children;
}

// Makes fresh nodes for a listing without touching the tree. MergeChildren decides which of them
// go in and which only refresh a node that is already there.
std::vector<std::unique_ptr<TScanNode>> TScanAreaModel::ListingNodes(TScanNode *Node, const TFolderListing &Listing) const
{
    std::vector<std::unique_ptr<TScanNode>> Children;
    for (const TFolderEntry &E : Listing.Entries) {
        auto Child = NewNode(Node, skItem, E.Name, JoinPath(Node->Path, E.Name));
        Child->IsFolder = E.IsFolder;
        Child->Size = E.Size;
        Child->Modified = E.Modified;
        Child->Created = E.Created;
        Child->Accessed = E.Accessed;
        Children.push_back(std::move(Child));
    }
    return Children;
}

// First listing of a node. The fixed places are filled at once; a folder is read on the spot or in
// the background, depending on Background. Calling it again while the node is listed or loading
// does nothing, so callers need not check.
void TScanAreaModel::ListChildren(TScanNode *Node)
{
    if (!Node || Node->Listed || Node->Loading || !Node->Resolved || !Node->CanDescend())
        return;
    if (Node->Kind == skDesktop || Node->Kind == skComputer || Node->Kind == skNetwork) {
        // Set before the merge, because inserting rows can make a view ask for this node's
        // children again.
        Node->Listed = true;
        MergeChildren(Node, PlaceChildren(Node));
        // Comes after the merge, so that only nodes that ended up in the tree are asked about.
        StartChecks(Node);
        return;
    }
    if (!FPlaces.Background) {
        ApplyListing(Node, FPlaces.Lister(Node->Path));
        return;
    }
    // Loading stands for a first read that has nothing to show yet; Pending, set in StartListing,
    // stands for any read under way, a repeated one included.
    Node->Loading = true;
    // The "Loading..." row comes once the caller is done: a view asks for more rows while it
    // handles an insertion, and rows must not be inserted in the middle of another insertion.
    QMetaObject::invokeMethod(
        this,
        [this, Id = Node->Id] {
            // By now the listing may have arrived or the node may have gone. In both cases the id
            // is no longer in FPending and no placeholder is put in.
            TScanNode *N = FPending.value(Id);
            if (!N || !N->Loading || !N->Children.empty())
                return;
            auto Placeholder = NewNode(N, skItem, QStringLiteral("Loading..."), QString());
            Placeholder->IsPlaceholder = true;
            Placeholder->IsFolder = false;
            Placeholder->HasCheckBox = false;
            Placeholder->Resolved = false;
            InsertChild(N, 0, std::move(Placeholder));
        },
        Qt::QueuedConnection);
    StartListing(Node);
}

// Reads a listed node again. One that was not listed yet is left alone, since its first listing
// will be up to date anyway.
void TScanAreaModel::Relist(TScanNode *Node)
{
    if (!Node || !Node->Listed)
        return;
    // These two follow the mount table and not a folder, so both are brought up to date together.
    if (Node->Kind == skComputer || Node->Kind == skNetwork) {
        RereadMounts();
        return;
    }
    if (Node->Kind == skDesktop || Node->IsServer() || Node->Path.isEmpty())
        return;
    // The read under way may have passed the place that changed, so another one follows it.
    // Several changes during one read lead to a single further read.
    if (Node->Pending) {
        Node->RelistAgain = true;
        return;
    }
    if (!FPlaces.Background) {
        ApplyListing(Node, FPlaces.Lister(Node->Path));
        return;
    }
    StartListing(Node);
}

// The worker gets copies of the lister and the path and does not touch the node. Only the id comes
// back, and FPending turns it into a node if that node still exists.
void TScanAreaModel::StartListing(TScanNode *Node)
{
    Node->Pending = true;
    FPending.insert(Node->Id, Node);
    const quint64 Id = Node->Id;
    FRelay->Run<TFolderListing>([Lister = FPlaces.Lister, Path = Node->Path] { return Lister(Path); },
                                [this, Id](TFolderListing Listing) { ListingArrived(Id, Listing); });
}

void TScanAreaModel::ListingArrived(quint64 Id, const TFolderListing &Listing)
{
    TScanNode *Node = FPending.take(Id);
    if (!Node)
        return; // the node went while it was being read
    Node->Pending = false;
    ApplyListing(Node, Listing);
    // The mark is cleared first, because Relist may set it again.
    if (Node->RelistAgain) {
        Node->RelistAgain = false;
        Relist(Node);
    }
}

// Takes in a finished listing, first or repeated. A first read that failed still counts as listed,
// with no children, so views stop asking for it, while a later Relist can fill it.
void TScanAreaModel::ApplyListing(TScanNode *Node, const TFolderListing &Listing)
{
    const bool First = !Node->Listed;
    // Listed before the rows change, so that nobody asks for this listing again meanwhile.
    Node->Listed = true;
    Node->Loading = false;
    // The "Loading..." row goes before the merge, so that only real children are compared.
    while (!Node->Children.empty() && Node->Children.front()->IsPlaceholder)
        RemoveChild(Node, 0);
    // A folder that cannot be read any more keeps what it showed; its parent's listing
    // takes it away once it is gone.
    if (First || Listing.Ok)
        MergeChildren(Node, ListingNodes(Node, Listing));
    // Until now hasChildren answered yes for this folder without knowing. With no row inserted or
    // removed to tell the views, this signal lets them drop the expand arrow.
    if (First && Node->Children.empty()) {
        const QModelIndex Index = IndexOf(Node);
        if (Index.isValid())
            emit dataChanged(Index, Index); // it turned out to have no children
    }
    // Reveals that stopped at this folder can now look for their next name among its children.
    emit NodeListed(Node);
    ContinueReveals();
}

namespace {

// Names a child among its siblings across listings.
QString MergeKey(const TScanNode &Node)
{
    // A node without a path, such as a server, is known by its name without case. The leading \x01
    // keeps such a key apart from a path.
    return Node.Path.isEmpty() ? QLatin1Char('\x01') + Node.Name.toLower() : Node.Path;
}

} // namespace

// Brings a node's children in line with Fresh while keeping the nodes that are in both, with their
// ticks and subtrees. With a, b, d shown and a, c, d fresh, b is removed, c is inserted at
// position 1, and a and d stay the same nodes.
void TScanAreaModel::MergeChildren(TScanNode *Node, std::vector<std::unique_ptr<TScanNode>> Fresh)
{
    QHash<QString, size_t> FreshAt;
    for (size_t I = 0; I < Fresh.size(); ++I)
        FreshAt.insert(MergeKey(*Fresh[I]), I);
    // Drop the children that went, those whose kind changed and any out of the new order.
    std::vector<bool> Keep(Node->Children.size(), false);
    // Highest is the fresh position of the last child kept. A child is kept only if it comes later
    // than that: with a, b shown and b, a fresh, a is kept at 1 and b, at 0, is removed and comes
    // in again as a new node.
    size_t Highest = 0;
    bool Any = false;
    for (size_t I = 0; I < Node->Children.size(); ++I) {
        const TScanNode &Old = *Node->Children[I];
        const auto It = FreshAt.constFind(MergeKey(Old));
        Keep[I] = It != FreshAt.constEnd() && !Old.IsPlaceholder && (!Any || *It > Highest)
                  && Fresh[*It]->IsFolder == Old.IsFolder;
        if (Keep[I]) {
            Highest = *It;
            Any = true;
        }
    }
    // Works from the back, so the positions still to be visited do not shift. Neighbouring
    // children go in one removal, which the views hear of once.
    for (size_t End = Keep.size(); End > 0;) {
        if (Keep[End - 1]) {
            --End;
            continue;
        }
        size_t Begin = End - 1;
        while (Begin > 0 && !Keep[Begin - 1])
            --Begin;
        RemoveChildren(Node, Begin, End - Begin);
        End = Begin;
    }
    // The kept children are in the new order: insert the new ones between them, a run at a time.
    size_t At = 0;
    std::vector<std::unique_ptr<TScanNode>> Run;
    for (auto &F : Fresh) {
        if (At < Node->Children.size() && MergeKey(*Node->Children[At]) == MergeKey(*F)) {
            if (!Run.empty()) {
                const size_t Count = Run.size();
                InsertChildren(Node, At, std::move(Run));
                Run.clear();
                // The run now stands before the kept child, so At moves past it to point at that
                // child again: with one new node inserted at 1, the kept child is at 2.
                At += Count;
            }
            UpdateKept(Node->Children[At].get(), *F);
            ++At;
        } else {
            Run.push_back(std::move(F));
        }
    }
    if (!Run.empty())
        InsertChildren(Node, At, std::move(Run));
    // Children that came or went can change the state their parent derives from them.
    UpdateFrom(Node);
}

// Carries the fresh details over to a node that stays; Fresh itself is dropped afterwards. A
// change of the access time alone does not count and leaves the row as it is.
void TScanAreaModel::UpdateKept(TScanNode *Old, TScanNode &Fresh)
{
    if (Old->Size != Fresh.Size || Old->Modified != Fresh.Modified) {
        Old->Size = Fresh.Size;
        Old->Modified = Fresh.Modified;
        Old->Created = Fresh.Created;
        Old->Accessed = Fresh.Accessed;
        const QModelIndex Index = IndexOf(Old);
        if (Index.isValid())
            emit dataChanged(Index, Index.siblingAtColumn(scColumnCount - 1));
    }
    if (Old->IsServer()) {
        // A server: its shares follow the mount table too.
        for (auto &Share : Fresh.Children) {
            // The shares were built below the fresh server, which is about to go. They are tied to
            // the one that stays and set up again before they are merged.
            Share->Parent = Old;
            InitScanNode(*Share, FPlaces.DocumentsPath);
        }
        MergeChildren(Old, std::move(Fresh.Children));
    }
}

void TScanAreaModel::InsertChild(TScanNode *Node, size_t Position, std::unique_ptr<TScanNode> Child)
{
    std::vector<std::unique_ptr<TScanNode>> One;
    One.push_back(std::move(Child));
    InsertChildren(Node, Position, std::move(One));
}

// Inserts nodes at Position, which counts hidden children too, while the views count only shown
// ones. With the second of three children hidden, Position 2 becomes row 1.
void TScanAreaModel::InsertChildren(TScanNode *Node, size_t Position, std::vector<std::unique_ptr<TScanNode>> New)
{
    int Row = 0;
    for (size_t I = 0; I < Position; ++I)
        Row += Node->Children[I]->Hidden ? 0 : 1;
    std::vector<TScanNode *> Shown;
    for (const auto &C : New) {
        C->Parent = Node;
        // Hidden children keep -1, which IndexOf and RemoveChildren read as having no row; shown
        // ones are numbered below.
        C->Row = -1;
        if (!C->Hidden)
            Shown.push_back(C.get());
    }
    const QModelIndex Parent = IndexOf(Node);
    // Views are told only if the parent itself can be reached through shown rows; otherwise the
    // lists change silently.
    const bool Exposed = !Shown.empty() && Parent.isValid();
    if (Exposed)
        beginInsertRows(Parent, Row, Row + int(Shown.size()) - 1);
    // Children and Shown must both change between the begin and end calls, as Qt requires, so that
    // a view does not see one without the other.
    Node->Children.insert(Node->Children.begin() + qsizetype(Position), std::make_move_iterator(New.begin()),
                          std::make_move_iterator(New.end()));
    Node->Shown.insert(Node->Shown.begin() + Row, Shown.begin(), Shown.end());
    // Each row from the insertion on has moved. A stale Row would make IndexOf and parent hand out
    // wrong indexes.
    for (size_t I = size_t(Row); I < Node->Shown.size(); ++I)
        Node->Shown[I]->Row = int(I);
    if (Exposed)
        endInsertRows();
}

void TScanAreaModel::RemoveChild(TScanNode *Node, size_t Position)
{
    RemoveChildren(Node, Position, 1);
}

// Removes and destroys Count children from Position on. They are neighbours in Children, so the
// shown ones among them are neighbours in Shown as well, and one range of rows covers them: First
// is the row of the first shown one, Shown their number.
void TScanAreaModel::RemoveChildren(TScanNode *Node, size_t Position, size_t Count)
{
    int First = -1;
    int Shown = 0;
    for (size_t I = Position; I < Position + Count; ++I) {
        TScanNode *C = Node->Children[I].get();
        // Must happen while the node is still alive: FPending, FChecking and FWatched hold plain
        // pointers, which would outlive it.
        Forget(C);
        if (C->Row >= 0) {
            if (First < 0)
                First = C->Row;
            ++Shown;
        }
    }
    const QModelIndex Parent = IndexOf(Node);
    const bool Exposed = Shown > 0 && Parent.isValid();
    if (Exposed)
        beginRemoveRows(Parent, First, First + Shown - 1);
    if (Shown > 0) {
        Node->Shown.erase(Node->Shown.begin() + First, Node->Shown.begin() + First + Shown);
        for (size_t I = size_t(First); I < Node->Shown.size(); ++I)
            Node->Shown[I]->Row = int(I);
    }
    Node->Children.erase(Node->Children.begin() + qsizetype(Position),
                         Node->Children.begin() + qsizetype(Position + Count));
    if (Exposed)
        endRemoveRows();
}

void TScanAreaModel::CheckFolder(TScanNode &Node) const
{
    // In the background it is taken to be there until StartChecks hears otherwise: places
    // nearly always are, and the tree is usable at once.
    Node.Resolved = FPlaces.Background || FPlaces.IsFolder(Node.Path);
    // Marks the node for StartChecks, which sends the question once the node is in the tree.
    // Without Background the answer is already known and the mark stays off.
    Node.Checking = FPlaces.Background;
    InitScanNode(Node, FPlaces.DocumentsPath);
}

// Asks in the background whether the marked children are folders. Those with a question under way
// are skipped, so calling it after each reading of the mounts does not ask twice.
void TScanAreaModel::StartChecks(TScanNode *Parent)
{
    for (const auto &Child : Parent->Children) {
        if (!Child->Checking || FChecking.contains(Child->Id))
            continue;
        FChecking.insert(Child->Id, Child.get());
        FRelay->Run<bool>([IsFolder = FPlaces.IsFolder, Path = Child->Path] { return IsFolder(Path); },
                          [this, Id = Child->Id](bool Found) { CheckArrived(Id, Found); });
    }
}

// Takes the answer for one place. If the folder is there nothing changes, as it was assumed to be;
// otherwise the node stays in the tree as a plain row.
void TScanAreaModel::CheckArrived(quint64 Id, bool Found)
{
    TScanNode *Node = FChecking.take(Id);
    if (!Node)
        return; // it went meanwhile
    Node->Checking = false;
    if (Found)
        return;
    // Not there after all: it loses its children and its check box, and its ticks wait for
    // it to come back.
    for (const TTickedPlace &Tick : TickedPlaces())
        if (QDir::cleanPath(Tick.Place) == QDir::cleanPath(Node->Path) && !FAwaited.contains(Tick))
            FAwaited << Tick;
    // The ticks were collected above while the subtree still existed; from here on it is taken
    // apart.
    SetWatched(Node, false);
    if (!Node->Children.empty())
        RemoveChildren(Node, 0, Node->Children.size());
    // A listing still being read for this node is ignored when it arrives, since its id is no
    // longer found.
    FPending.remove(Node->Id);
    Node->Pending = Node->Loading = false;
    Node->Resolved = false;
    Node->Listed = false;
    InitScanNode(*Node, FPlaces.DocumentsPath);
    // No row moves, but its check box and expand arrow go: the views lay the rows out anew
    // (a view asking for children meanwhile finds none to fetch).
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

// Drops a node and all below it from the lists of running reads, running checks and watches.
// Answers that come later find no node and are thrown away.
void TScanAreaModel::Forget(TScanNode *Node)
{
    FPending.remove(Node->Id);
    FChecking.remove(Node->Id);
    SetWatched(Node, false);
    for (const auto &Child : Node->Children)
        Forget(Child.get());
}

// Reads the drives and shares again and keeps the ticks right across the change. The order
// matters: the ticks are noted before the merge destroys nodes, compared with the places left
// after it, and at the end those whose place is back are set.
void TScanAreaModel::RereadMounts()
{
    // The ticks on drives and shares that go away now wait for them to come back.
    QList<TTickedPlace> Before;
    for (const TTickedPlace &Tick : TickedPlaces())
        if (!FAwaited.contains(Tick))
            Before << Tick;
    if (TScanNode *Computer = PlaceNode(skComputer); Computer && Computer->Listed && FPlaces.Drives) {
        // No answer means the table could not be read, and the drives shown stay as they are. An
        // empty list, in contrast, removes them.
        if (const auto Drives = FPlaces.Drives()) {
            MergeChildren(Computer, DriveNodes(Computer, *Drives));
            StartChecks(Computer);
        }
    }
    if (TScanNode *Network = PlaceNode(skNetwork); Network && Network->Listed && FPlaces.Shares) {
        if (const auto Shares = FPlaces.Shares())
            MergeChildren(Network, ServerNodes(Network, *Shares));
    }
    QStringList Present;
    for (const TScanNode *Place : TickPlaces())
        Present << QDir::cleanPath(Place->Path);
    // Only ticks whose place has gone are put aside; the others are still held by their nodes.
    for (const TTickedPlace &Tick : std::as_const(Before))
        if (!Present.contains(QDir::cleanPath(Tick.Place)) && !FAwaited.contains(Tick))
            FAwaited << Tick;
    TickAwaited();
}

// Tells whether ticks are remembered relative to this node: an item with a path directly under the
// Desktop or Computer, or a share under a server. The folders below such a place belong to it and
// are not places themselves.
bool TScanAreaModel::IsTickPlace(const TScanNode &Node)
{
    if (Node.Kind != skItem || Node.Path.isEmpty() || !Node.Parent || !Node.Resolved)
        return false;
    const TScanNode &P = *Node.Parent;
    return P.Kind == skDesktop || P.Kind == skComputer || P.IsServer();
}

// Goes down as far as a place can lie: Home and the documents folder under the Desktop, drives one
// level further, and shares below their servers.
std::vector<TScanNode *> TScanAreaModel::TickPlaces() const
{
    std::vector<TScanNode *> Places;
    for (const auto &Top : FRoot.Children)
        for (const auto &Child : Top->Children) {
            if (IsTickPlace(*Child))
                Places.push_back(Child.get());
            for (const auto &C : Child->Children) {
                if (IsTickPlace(*C))
                    Places.push_back(C.get());
                for (const auto &Share : C->Children)
                    if (IsTickPlace(*Share))
                        Places.push_back(Share.get());
            }
        }
    return Places;
}

// Lists the topmost ticked nodes, each with the place it lies under. If Home at /home/u is partly
// ticked and Docs in it fully, the result is the pair /home/u and /home/u/Docs, without the items
// inside Docs.
QList<TTickedPlace> TScanAreaModel::TickedPlaces() const
{
    QList<TTickedPlace> Ticks;
    std::function<void(const TScanNode &, const QString &)> Walk = [&](const TScanNode &Node, const QString &Place) {
        if (Node.IsPlaceholder)
            return;
        if (Node.HasCheckBox && Node.Check == Qt::Checked && !Place.isEmpty() && !Node.Path.isEmpty()) {
            Ticks << TTickedPlace{Place, Node.Path};
            return;
        }
        if (Node.HasCheckBox && Node.Check == Qt::Unchecked)
            return;
        // A child that is a place itself becomes the place for all below it; other children hand
        // on the one they came under.
        for (const auto &Child : Node.Children)
            Walk(*Child, IsTickPlace(*Child) ? Child->Path : Place);
    };
    Walk(FRoot, QString());
    // Waiting ticks are included, so that a caller who stores the result keeps those of a drive
    // that is absent just now.
    for (const TTickedPlace &Tick : FAwaited)
        if (!Ticks.contains(Tick))
            Ticks << Tick;
    return Ticks;
}

// Queues the ticks without repeats and sets those whose place is present. The rest stay in
// FAwaited until RereadMounts finds their place or they are forgotten.
void TScanAreaModel::RestoreTicks(const QList<TTickedPlace> &Ticks)
{
    for (const TTickedPlace &Tick : Ticks)
        if (!Tick.Place.isEmpty() && !Tick.Path.isEmpty() && !FAwaited.contains(Tick))
            FAwaited << Tick;
    TickAwaited();
}

void TScanAreaModel::TickAwaited()
{
    if (FAwaited.isEmpty())
        return;
    // The places are listed as a view would list them to show them.
    TScanNode *Desktop = FRoot.Children.front().get();
    ListChildren(Desktop);
    for (const auto &Child : Desktop->Children)
        if (Child->Kind == skComputer || Child->Kind == skNetwork)
            ListChildren(Child.get());
    // Collected after the listings above, which may just have created these places.
    const std::vector<TScanNode *> Places = TickPlaces();
    for (qsizetype I = 0; I < FAwaited.size();) {
        const TTickedPlace Tick = FAwaited.at(I);
        TScanNode *Place = nullptr;
        for (TScanNode *P : Places)
            if (QDir::cleanPath(P->Path) == QDir::cleanPath(Tick.Place))
                Place = P;
        if (!Place) {
            ++I;
            continue;
        }
        FAwaited.removeAt(I);
        TickBelow(Place, Tick.Path);
    }
}

// Queues a tick for Path below Place, given as the names to walk through. With the place
// /media/usb, the path /media/usb/a/b gives a and b, while /media/usb2/a lacks the prefix with its
// slash and is dropped.
void TScanAreaModel::TickBelow(TScanNode *Place, const QString &Path)
{
    const QString Base = QDir::cleanPath(Place->Path);
    const QString Target = QDir::cleanPath(Path);
    QStringList Names;
    if (Target != Base) {
        const QString Prefix = Base == QLatin1String("/") ? Base : Base + QLatin1Char('/');
        if (!Target.startsWith(Prefix))
            return;
        Names = Target.mid(Prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    }
    // Show is off: the item gets its tick, but the views are not asked to bring it into sight.
    FReveals.push_back({Place->Id, Names, false});
    ContinueReveals();
}

// Reads the mounts first, so that folders on drives that have gone are not read, and then each
// listed folder that is left.
void TScanAreaModel::Refresh()
{
    RereadMounts();
    std::vector<TScanNode *> Folders;
    std::function<void(TScanNode *)> Collect = [&](TScanNode *Node) {
        if (Node->Listed && Node->IsFolder && !Node->Path.isEmpty() && !Node->IsServer())
            Folders.push_back(Node);
        for (const auto &Child : Node->Children)
            Collect(Child.get());
    };
    // The folders are gathered before any is read, because applying a listing changes the very
    // child lists this walk goes through.
    Collect(&FRoot);
    // Each is read anew by its id: in a listing done at once a node can go with its parent's.
    std::vector<quint64> Ids;
    for (TScanNode *F : Folders)
        Ids.push_back(F->Id);
    for (quint64 Id : Ids)
        if (TScanNode *F = NodeById(Id))
            Relist(F);
}

// Searches the whole tree, so its cost grows with the number of nodes. Gives null for a node that
// has gone.
TScanNode *TScanAreaModel::NodeById(quint64 Id)
{
    std::function<TScanNode *(TScanNode *)> Find = [&](TScanNode *N) -> TScanNode * {
        if (N->Id == Id)
            return N;
        for (const auto &C : N->Children)
            if (TScanNode *Hit = Find(C.get()))
                return Hit;
        return nullptr;
    };
    return Find(&FRoot);
}

// Starts or stops watching a node's folder. One folder can be shown twice, say under Home and
// under the root drive, so nodes are counted per path: the watch is added with the first, survives
// while the count is 1 or more, and ends with the last.
void TScanAreaModel::SetWatched(TScanNode *Node, bool Watched)
{
    if (!Node)
        return;
    if (!Watched) {
        // Stopping a node that is not watched does nothing, which lets Forget call this for each
        // node it passes.
        if (!FWatched.remove(Node->Id))
            return;
        const QString Path = QDir::cleanPath(Node->Path);
        if (--FWatchCount[Path] <= 0) {
            FWatchCount.remove(Path);
            FFolderWatch->Remove(Path);
        }
        return;
    }
    // Folders on the network, files, unresolved places and nodes without a path are not watched.
    if (FWatched.contains(Node->Id) || Node->Kind != skItem || !Node->IsFolder || Node->Path.isEmpty()
        || Node->InNetwork || !Node->Resolved)
        return;
    const QString Path = QDir::cleanPath(Node->Path);
    FWatched.insert(Node->Id, Node);
    if (FWatchCount[Path]++ == 0)
        FFolderWatch->Add(Path);
}

void TScanAreaModel::FolderChanged(const QString &Path)
{
    const QString Changed = QDir::cleanPath(Path);
    // Gathered first, because Relist can remove nodes and so change FWatched during the loop.
    QList<TScanNode *> Nodes;
    for (TScanNode *Node : std::as_const(FWatched))
        if (QDir::cleanPath(Node->Path) == Changed)
            Nodes << Node;
    for (TScanNode *Node : Nodes)
        Relist(Node);
}

void TScanAreaModel::RevealAndCheck(const QStringList &Paths, TRevealDone Done)
{
    // Whether they exist is asked away from the window; where they lie is decided here.
    auto Work = [Paths] {
        // Runs on the relay's thread when Background is set, so it uses its copy of the paths and
        // nothing of the model.
        std::vector<TRevealTarget> Targets;
        for (const QString &Path : Paths) {
            const QString Target = QDir::cleanPath(QFileInfo(Path).absoluteFilePath());
            Targets.push_back({Path, Target, StatPath(Target).Exists});
        }
        return Targets;
    };
    auto Arrived = [this, Done = std::move(Done)](std::vector<TRevealTarget> Targets) {
        PlaceReveals(std::move(Targets), Done);
    };
    if (!FPlaces.Background)
        Arrived(Work());
    else
        FRelay->Run<std::vector<TRevealTarget>>(std::move(Work), std::move(Arrived));
}

// Finds the place each target lies under and queues a walk from there. The longest matching place
// wins: for /media/usb/a, the drive /media/usb with 10 characters beats "/" with 1, so the item is
// ticked under its own drive.
void TScanAreaModel::PlaceReveals(std::vector<TRevealTarget> Targets, const TRevealDone &Done)
{
    // The places that can hold an item: Home, the drives and the shares.
    TScanNode *Desktop = FRoot.Children.front().get();
    ListChildren(Desktop);
    std::vector<TScanNode *> Places;
    for (const auto &Child : Desktop->Children) {
        if (Child->IsHome)
            Places.push_back(Child.get());
        if (Child->Kind == skComputer || Child->Kind == skNetwork) {
            ListChildren(Child.get());
            for (const auto &C : Child->Children) {
                if (C->IsServer())
                    for (const auto &Share : C->Children)
                        Places.push_back(Share.get());
                else
                    Places.push_back(C.get());
            }
        }
    }
    QStringList Unplaced, Missing;
    for (const TRevealTarget &T : Targets) {
        if (!T.Exists) {
            Missing << T.Path;
            continue;
        }
        TScanNode *Best = nullptr;
        qsizetype BestLength = -1;
        for (TScanNode *P : Places) {
            const qsizetype Length = QDir::cleanPath(P->Path).size();
            // Home wins a tie: it is where the user's own files are shown first.
            if (P->Resolved && PlaceHolds(P->Path, T.Target) && Length > BestLength) {
                Best = P;
                BestLength = Length;
            }
        }
        if (!Best) {
            Unplaced << T.Path;
            continue;
        }
        const QString Base = QDir::cleanPath(Best->Path);
        // Cuts off the place and the slash after it: /media/usb/a from position 11 leaves "a". The
        // root is itself that slash, so only one character goes.
        const QString Rest = T.Target.mid(Base == QLatin1String("/") ? 1 : Base.size() + 1);
        FReveals.push_back({Best->Id, Rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)});
    }
    ContinueReveals();
    // Reports what could not be placed or does not exist. Walks that wait for a background listing
    // may still be going on at this point.
    if (Done)
        Done(Unplaced, Missing);
}

// Takes each waiting walk as far as the listed folders allow. Called when walks are queued and
// after each listing.
void TScanAreaModel::ContinueReveals()
{
    if (FRevealing)
        return; // a listing applied during a step: the loop below goes on with it
    FRevealing = true;
    for (size_t I = 0; I < FReveals.size();) {
        // Works on a copy and writes it back by position, since a walk queued during the step can
        // move the vector's elements.
        TReveal Reveal = FReveals[I];
        if (StepReveal(Reveal)) {
            FReveals[I] = Reveal; // waits for a listing
            ++I;
        } else {
            FReveals.erase(FReveals.begin() + qsizetype(I));
        }
    }
    FRevealing = false;
}

// Follows the names down from the node reached so far and ticks the last one. Returns true when it
// must wait for a listing, false when it has finished or cannot go on. With the names a and b
// left, it lists the node, enters a, lists that, and ticks b.
bool TScanAreaModel::StepReveal(TReveal &Reveal)
{
    TScanNode *Node = NodeById(Reveal.NodeId); // it may have gone since
    while (Node) {
        // Checked before listing, so a folder that is ticked whole need not be read for it.
        if (Reveal.Names.isEmpty() && Node->HasCheckBox) {
            SetCheckState(Node, Qt::Checked);
            if (Reveal.Show)
                emit RevealRequested(IndexOf(Node));
            return false;
        }
        ListChildren(Node);
        if (Reveal.Names.isEmpty() && !Node->Loading) {
            // A node without a check box: ticking all it holds ticks it.
            for (const auto &C : Node->Children)
                if (C->HasCheckBox)
                    SetCheckState(C.get(), Qt::Checked);
            if (Reveal.Show)
                emit RevealRequested(IndexOf(Node));
            return false;
        }
        if (Node->Loading) {
            // Remembers how far it came: the names already walked are gone from Names, and the
            // next call goes on from this node.
            Reveal.NodeId = Node->Id;
            return true;
        }
        TScanNode *Next = nullptr;
        for (const auto &C : Node->Children)
            if (C->Name == Reveal.Names.front())
                Next = C.get();
        // If no child has this name, Next is null and the loop ends without ticking anything.
        Reveal.Names.removeFirst();
        Node = Next;
    }
    return false;
}

// The single way in for changing a tick, used by the views and by the reveals. Only checked and
// unchecked can be set; a partial state comes solely from the children. Returns false when nothing
// could be set.
bool TScanAreaModel::SetCheckState(TScanNode *Node, Qt::CheckState State)
{
    if (!Node || !Node->HasCheckBox || (State != Qt::Checked && State != Qt::Unchecked))
        return false;
    SetSubtree(Node, State);
    UpdateAncestors(Node);
    return true;
}

void TScanAreaModel::SetSubtree(TScanNode *Node, Qt::CheckState State)
{
    // Only nodes whose state really changes are reported, but the walk goes on below the others
    // too, as their descendants may differ.
    if (Node->HasCheckBox && Node->Check != State) {
        Node->Check = State;
        EmitChanged(Node);
    }
    for (const auto &Child : Node->Children)
        SetSubtree(Child.get(), State);
}

void TScanAreaModel::UpdateAncestors(TScanNode *Node)
{
    UpdateFrom(Node->Parent);
}

// Works out the check state again from Node upwards, using the direct state of each level's
// children, so the lower level must be right before the next one is looked at.
void TScanAreaModel::UpdateFrom(TScanNode *Node)
{
    for (TScanNode *P = Node; P && P != &FRoot; P = P->Parent) {
        if (!P->HasCheckBox)
            continue; // seen through: a node without a check box passes its children's state on
        const std::optional<Qt::CheckState> State = ChildrenCheckState(*P);
        // The levels above depend on this one; as it stays the same, they need no update.
        if (!State || *State == P->Check)
            break;
        P->Check = *State;
        EmitChanged(P);
    }
}

void TScanAreaModel::EmitChanged(const TScanNode *Node)
{
    const QModelIndex Index = IndexOf(Node);
    if (Index.isValid())
        emit dataChanged(Index, Index, {Qt::CheckStateRole});
}

TScanNode *TScanAreaModel::NodeOf(const QModelIndex &Index)
{
    return Index.isValid() ? static_cast<TScanNode *>(Index.internalPointer()) : nullptr;
}

// Gives the view's index of a node, or an invalid one when the node or one of its ancestors has no
// row. Callers use that to tell whether the views can know the node at all.
QModelIndex TScanAreaModel::IndexOf(const TScanNode *Node, int Column) const
{
    if (!Node || Node == &FRoot)
        return QModelIndex();
    for (const TScanNode *N = Node; N != &FRoot; N = N->Parent) {
        if (!N || N->Row < 0)
            return QModelIndex();
    }
    return createIndex(Node->Row, Column, const_cast<TScanNode *>(Node));
}

QModelIndex TScanAreaModel::index(int Row, int Column, const QModelIndex &Parent) const
{
    if (Row < 0 || Column < 0 || Column >= scColumnCount || Parent.column() > 0)
        return QModelIndex();
    const TScanNode *P = Parent.isValid() ? NodeOf(Parent) : &FRoot;
    if (size_t(Row) >= P->Shown.size())
        return QModelIndex();
    // The index carries the node's address, which NodeOf reads back. It holds good only while the
    // node lives, hence the care to announce removals before destroying nodes.
    return createIndex(Row, Column, P->Shown[size_t(Row)]);
}

QModelIndex TScanAreaModel::parent(const QModelIndex &Child) const
{
    const TScanNode *Node = NodeOf(Child);
    if (!Node || Node->Parent == &FRoot)
        return QModelIndex();
    // Parents are given in column 0, matching index and rowCount, which let only that column have
    // children.
    return createIndex(Node->Parent->Row, 0, Node->Parent);
}

int TScanAreaModel::rowCount(const QModelIndex &Parent) const
{
    if (Parent.column() > 0)
        return 0;
    const TScanNode *P = Parent.isValid() ? NodeOf(Parent) : &FRoot;
    return int(P->Shown.size());
}

int TScanAreaModel::columnCount(const QModelIndex &) const
{
    return scColumnCount;
}

// A folder not listed yet is said to have children without being read, so that it can be expanded.
// Once listed, the answer is exact, and hidden children do not count.
bool TScanAreaModel::hasChildren(const QModelIndex &Parent) const
{
    if (Parent.column() > 0)
        return false;
    const TScanNode *P = Parent.isValid() ? NodeOf(Parent) : &FRoot;
    if (!P->Listed)
        return P->Resolved && P->CanDescend();
    return !P->Shown.empty();
}

bool TScanAreaModel::canFetchMore(const QModelIndex &Parent) const
{
    const TScanNode *P = Parent.isValid() ? NodeOf(Parent) : &FRoot;
    // Matches the conditions under which ListChildren does something. If it said yes where that
    // does nothing, a view could go on asking in vain.
    return Parent.column() <= 0 && !P->Listed && !P->Loading && P->Resolved && P->CanDescend();
}

void TScanAreaModel::fetchMore(const QModelIndex &Parent)
{
    if (Parent.isValid() && Parent.column() == 0)
        ListChildren(NodeOf(Parent));
}

QVariant TScanAreaModel::DisplayText(const TScanNode &Node, int Column) const
{
    switch (Column) {
    case scName:
        return PathForDisplay(Node.Name);
    case scSize:
        return Node.IsFolder ? QString() : FileSizeText(Node.Size);
    case scType:
        // The order of these tests matters: servers, shares, drives and folders are all items, so
        // the special cases must come before the general one.
        if (Node.Kind != skItem)
            return QStringLiteral("System Folder");
        if (Node.IsServer())
            return QStringLiteral("Network Server");
        if (Node.Parent && Node.Parent->IsServer())
            return QStringLiteral("Network Share");
        if (Node.Parent && Node.Parent->Kind == skComputer)
            return QStringLiteral("Drive");
        if (Node.IsFolder)
            return QStringLiteral("File folder");
        // Goes by the name's ending alone, so the file is not opened just to show its type.
        return QMimeDatabase().mimeTypeForFile(Node.Name, QMimeDatabase::MatchExtension).comment();
    case scModified:
        return DateText(Node.Modified);
    case scPath:
        return PathForDisplay(Node.Path);
    case scCreated:
        return DateText(Node.Created);
    case scAccessed:
        return DateText(Node.Accessed);
    default:
        return QVariant();
    }
}

// Picks an icon from the node's kind first and then from its position in the tree. Only plain
// files get as far as the lookup by path.
QVariant TScanAreaModel::Icon(TScanNode &Node) const
{
    using TProvider = QAbstractFileIconProvider;
    switch (Node.Kind) {
    case skDesktop:
        return IconProvider().icon(TProvider::Desktop);
    case skComputer:
        return IconProvider().icon(TProvider::Computer);
    case skNetwork:
        return IconProvider().icon(TProvider::Network);
    case skRecycleBin:
        return IconProvider().icon(TProvider::Trashcan);
    case skItem:
        break;
    }
    // Anything on the network gets a stock icon, so that drawing a row does not have to wait for a
    // server.
    if (Node.IsServer() || Node.InNetwork)
        return IconProvider().icon(Node.IsServer() ? TProvider::Network : TProvider::Folder);
    if (Node.IsHome)
        return QIcon::fromTheme(QStringLiteral("user-home"), IconProvider().icon(TProvider::Folder));
    if (Node.Parent && Node.Parent->Kind == skComputer)
        return IconProvider().icon(TProvider::Drive);
    if (Node.IsFolder)
        return IconProvider().icon(TProvider::Folder);
    // -2 means not looked up yet. The result is kept in the node, so later repaints do not repeat
    // the lookup, and this is why the node is not const here.
    if (Node.IconIndex == -2)
        Node.IconIndex = ShellIconIndex(Node.Path, 0);
    const QIcon Icon = ShellIcon(Node.IconIndex);
    return Icon.isNull() ? IconProvider().icon(TProvider::File) : Icon;
}

QVariant TScanAreaModel::data(const QModelIndex &Index, int Role) const
{
    TScanNode *Node = NodeOf(Index);
    if (!Node)
        return QVariant();
    if (Node->IsPlaceholder) // "Loading...", and nothing else
        return Role == Qt::DisplayRole && Index.column() == scName ? QVariant(Node->Name) : QVariant();
    switch (Role) {
    case Qt::DisplayRole:
        return DisplayText(*Node, Index.column());
    case Qt::DecorationRole:
        return Index.column() == scName ? Icon(*Node) : QVariant();
    case Qt::ToolTipRole:
        return PathForDisplay(Node->Path.isEmpty() ? Node->Name : Node->Path);
    case Qt::CheckStateRole:
        if (Index.column() == scName && Node->HasCheckBox)
            return int(Node->Check);
        // An invalid value makes the view draw no check box at all, whereas an unchecked state
        // would draw an empty one.
        return QVariant();
    case Qt::TextAlignmentRole:
        if (Index.column() == scSize)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    case NodeRole:
        // Hands out the node itself; the pointer must not be kept beyond the node's removal.
        return QVariant::fromValue(Node);
    case StartsExpandedRole:
        return Node->StartsExpanded;
    default:
        return QVariant();
    }
}

bool TScanAreaModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    if (Role != Qt::CheckStateRole || Index.column() != scName)
        return false;
    // The change signals come from SetSubtree and UpdateFrom, for this row and the others it
    // affects, so none is sent here.
    return SetCheckState(NodeOf(Index), Qt::CheckState(Value.toInt()));
}

Qt::ItemFlags TScanAreaModel::flags(const QModelIndex &Index) const
{
    const TScanNode *Node = NodeOf(Index);
    if (!Node)
        return Qt::NoItemFlags;
    Qt::ItemFlags Flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (Index.column() == scName && Node->HasCheckBox)
        Flags |= Qt::ItemIsUserCheckable;
    // Agrees with hasChildren for rows that cannot be opened, such as files and places found
    // missing.
    if (!Node->Resolved || !Node->CanDescend())
        Flags |= Qt::ItemNeverHasChildren;
    return Flags;
}

QVariant TScanAreaModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole)
        return QVariant();
    // The titles stand in the order of the column numbers that DisplayText switches on; a new
    // column needs an entry here at the same position.
    static const char *const Titles[scColumnCount] = {"Name", "Size", "Type", "Modified",
                                                      "Path", "Created", "Accessed"};
    return Section >= 0 && Section < scColumnCount ? QString::fromLatin1(Titles[Section]) : QVariant();
}
