#include "clScanAreaModel.h"

#include "utsCommonFuncs.h"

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

// A local folder named by the places: unresolved when it is not there.
void CheckFolder(TScanNode &Node, const QString &DocumentsPath)
{
    Node.Resolved = QFileInfo(Node.Path).isDir();
    InitScanNode(Node, DocumentsPath);
}

} // namespace

TScanAreaModel::TScanAreaModel(TScanAreaPlaces Places, QObject *Parent)
    : QAbstractItemModel(Parent), FPlaces(std::move(Places))
{
    auto Desktop = NewNode(&FRoot, skDesktop, QStringLiteral("Desktop"), QString());
    Desktop->Row = 0;
    FRoot.Shown.push_back(Desktop.get());
    FRoot.Children.push_back(std::move(Desktop));
    FRoot.Listed = true;
}

TScanAreaModel::~TScanAreaModel() = default;

std::unique_ptr<TScanNode> TScanAreaModel::NewNode(TScanNode *Parent, TScanNodeKind Kind, const QString &Name,
                                                   const QString &Path) const
{
    auto Node = std::make_unique<TScanNode>();
    Node->Parent = Parent;
    Node->Kind = Kind;
    Node->Name = Name;
    Node->Path = Path;
    Node->IsFolder = Kind == skItem || Kind == skRecycleBin;
    InitScanNode(*Node, FPlaces.DocumentsPath);
    return Node;
}

std::vector<std::unique_ptr<TScanNode>> TScanAreaModel::CreateChildren(TScanNode *Node) const
{
    std::vector<std::unique_ptr<TScanNode>> Children;
    switch (Node->Kind) {
    case skDesktop:
        // Home first, with a check box; where it is the documents folder itself, that item stands for it.
        if (!FPlaces.HomePath.isEmpty()
            && QDir::cleanPath(FPlaces.HomePath) != QDir::cleanPath(FPlaces.DocumentsPath)) {
            Children.push_back(NewNode(Node, skItem, QStringLiteral("Home"), FPlaces.HomePath));
            Children.back()->IsHome = true;
            CheckFolder(*Children.back(), FPlaces.DocumentsPath);
        }
        if (!FPlaces.DocumentsPath.isEmpty()) {
            const QString Name = QFileInfo(FPlaces.DocumentsPath).fileName();
            Children.push_back(NewNode(Node, skItem, Name.isEmpty() ? FPlaces.DocumentsPath : Name,
                                       FPlaces.DocumentsPath));
            CheckFolder(*Children.back(), FPlaces.DocumentsPath);
        }
        Children.push_back(NewNode(Node, skComputer, QStringLiteral("Computer"), QString()));
        Children.push_back(NewNode(Node, skNetwork, QStringLiteral("Network"), QString()));
        Children.push_back(NewNode(Node, skRecycleBin, QStringLiteral("Trash"), FPlaces.TrashPath));
        break;
    case skComputer:
        for (const QString &Drive : FPlaces.Drives ? FPlaces.Drives() : QStringList()) {
            const QString Name = Drive == QLatin1String("/") ? QStringLiteral("File System") : QFileInfo(Drive).fileName();
            Children.push_back(NewNode(Node, skItem, Name.isEmpty() ? Drive : Name, Drive));
            CheckFolder(*Children.back(), FPlaces.DocumentsPath);
        }
        break;
    case skNetwork: {
        // Servers in order of first appearance, each holding its shares. The shares are not
        // looked at here: a server that does not answer must not stop the tree.
        QHash<QString, TScanNode *> Servers;
        for (const TNetworkShare &Share : FPlaces.Shares ? FPlaces.Shares() : QList<TNetworkShare>()) {
            const QString Key = Share.Server.toLower();
            TScanNode *Server = Servers.value(Key);
            if (!Server) {
                Children.push_back(NewNode(Node, skItem, Share.Server, QString()));
                Server = Children.back().get();
                Server->Listed = true;
                Servers.insert(Key, Server);
            }
            auto Child = NewNode(Server, skItem, Share.Share, Share.Path);
            Child->Row = int(Server->Shown.size());
            Server->Shown.push_back(Child.get());
            Server->Children.push_back(std::move(Child));
        }
        break;
    }
    case skRecycleBin:
    case skItem: {
        const QFileInfoList Infos = QDir(Node->Path).entryInfoList(
            QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
            QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &Info : Infos) {
            const QString Name = Info.fileName();
            // A name that is not valid UTF-8 comes back mangled and names nothing: leave it out.
            if (Name.contains(QChar::ReplacementCharacter) && !Info.exists())
                continue;
            auto Child = NewNode(Node, skItem, Name, JoinPath(Node->Path, Name));
            Child->IsFolder = Info.isDir();
            if (!Child->IsFolder)
                Child->Size = Info.size();
            Child->Modified = Info.lastModified();
            Child->Created = Info.birthTime();
            Child->Accessed = Info.lastRead();
            Children.push_back(std::move(Child));
        }
        break;
    }
    }
    return Children;
}

void TScanAreaModel::ListChildren(TScanNode *Node)
{
    if (!Node || Node->Listed || !Node->Resolved || !Node->CanDescend())
        return;
    auto Children = CreateChildren(Node);
    std::vector<TScanNode *> Shown;
    for (const auto &Child : Children) {
        if (!Child->Hidden) {
            Child->Row = int(Shown.size());
            Shown.push_back(Child.get());
        }
    }
    const int Count = int(Shown.size());
    const QModelIndex Index = IndexOf(Node);
    const bool Exposed = Index.isValid() && Count > 0;
    if (Exposed)
        beginInsertRows(Index, 0, Count - 1);
    Node->Children = std::move(Children);
    Node->Shown = std::move(Shown);
    Node->Listed = true;
    if (Exposed)
        endInsertRows();
    else if (Index.isValid())
        emit dataChanged(Index, Index); // it turned out to have no children
}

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
    if (Node->HasCheckBox && Node->Check != State) {
        Node->Check = State;
        EmitChanged(Node);
    }
    for (const auto &Child : Node->Children)
        SetSubtree(Child.get(), State);
}

void TScanAreaModel::UpdateAncestors(TScanNode *Node)
{
    for (TScanNode *P = Node->Parent; P && P != &FRoot; P = P->Parent) {
        if (!P->HasCheckBox)
            continue; // seen through: a node without a check box passes its children's state on
        const std::optional<Qt::CheckState> State = ChildrenCheckState(*P);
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
    return createIndex(Row, Column, P->Shown[size_t(Row)]);
}

QModelIndex TScanAreaModel::parent(const QModelIndex &Child) const
{
    const TScanNode *Node = NodeOf(Child);
    if (!Node || Node->Parent == &FRoot)
        return QModelIndex();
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
    return Parent.column() <= 0 && !P->Listed && P->Resolved && P->CanDescend();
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
        return Node.Name;
    case scSize:
        return Node.IsFolder ? QString() : FileSizeText(Node.Size);
    case scType:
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
        return QMimeDatabase().mimeTypeForFile(Node.Name, QMimeDatabase::MatchExtension).comment();
    case scModified:
        return DateText(Node.Modified);
    case scPath:
        return Node.Path;
    case scCreated:
        return DateText(Node.Created);
    case scAccessed:
        return DateText(Node.Accessed);
    default:
        return QVariant();
    }
}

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
    if (Node.IsServer() || Node.InNetwork)
        return IconProvider().icon(Node.IsServer() ? TProvider::Network : TProvider::Folder);
    if (Node.IsHome)
        return QIcon::fromTheme(QStringLiteral("user-home"), IconProvider().icon(TProvider::Folder));
    if (Node.Parent && Node.Parent->Kind == skComputer)
        return IconProvider().icon(TProvider::Drive);
    if (Node.IsFolder)
        return IconProvider().icon(TProvider::Folder);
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
    switch (Role) {
    case Qt::DisplayRole:
        return DisplayText(*Node, Index.column());
    case Qt::DecorationRole:
        return Index.column() == scName ? Icon(*Node) : QVariant();
    case Qt::ToolTipRole:
        return Node->Path.isEmpty() ? Node->Name : Node->Path;
    case Qt::CheckStateRole:
        if (Index.column() == scName && Node->HasCheckBox)
            return int(Node->Check);
        return QVariant();
    case Qt::TextAlignmentRole:
        if (Index.column() == scSize)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    case NodeRole:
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
    if (!Node->Resolved || !Node->CanDescend())
        Flags |= Qt::ItemNeverHasChildren;
    return Flags;
}

QVariant TScanAreaModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole)
        return QVariant();
    static const char *const Titles[scColumnCount] = {"Name", "Size", "Type", "Modified",
                                                      "Path", "Created", "Accessed"};
    return Section >= 0 && Section < scColumnCount ? QString::fromLatin1(Titles[Section]) : QVariant();
}
