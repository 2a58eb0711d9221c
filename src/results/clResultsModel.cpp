/*
 * Owns the tree of groups and files, and turns each edit into notices for the registered
 * observers. Edits to the structure go through StructureChanges or a pair of row notices, while
 * marks and flags go through DataChanges; both paths depend on FUpdateDepth, which TResultsUpdate
 * raises and lowers. Observers hear of a removal before any node is freed, because they may still
 * hold pointers into the tree. Rows are cached in the nodes and repaired by Renumber. The free
 * functions at the end only read the tree and gather nodes for commands.
 */
#include "clResultsModel.h"

#include "utsCommonFuncs.h"

#include <algorithm>

TResultsModel::TResultsModel() = default;

TResultsModel::~TResultsModel() = default;

// Tries the cached row first, so the usual lookup needs no search. Node must still be in its
// parent's list, or the row returned means nothing.
int TResultsModel::RowOf(const TResultNode *Node) const
{
    const TNodeList &list = Node->Parent ? Node->Parent->Children : FGroups;
    const size_t hint = size_t(Node->Row);
    if (hint < list.size() && list[hint].get() == Node)
        return Node->Row;
    // The hint is stale after a sort or a removal: number the whole list again.
    Renumber(list, 0);
    return Node->Row;
}

// Writes through const because Row is mutable. Every entry from From on must hold a node, since
// each one is dereferenced.
void TResultsModel::Renumber(const TNodeList &List, size_t From)
{
    for (size_t i = From; i < List.size(); ++i)
        List[i]->Row = int(i);
}

TResultNode *TResultsModel::AddGroup(int64_t Size)
{
    TResultsUpdate scope(*this);
    StructureChanges();
    auto node = std::make_unique<TResultNode>();
    node->Data = std::make_unique<TFileData>();
    node->Data->kind = fkGroupHeader;
    node->Data->gID = 0;
    node->Data->Size = Size;
    node->NodeKind = nkGroup;
    node->Row = int(FGroups.size());
    FGroups.push_back(std::move(node));
    ++ScanStatus.Groups;
    return FGroups.back().get();
}

TResultNode *TResultsModel::AddFile(TResultNode *Group, std::unique_ptr<TFileData> Record,
                                    bool Checked, bool CountFile)
{
    TResultsUpdate scope(*this);
    StructureChanges();
    auto node = std::make_unique<TResultNode>();
    node->Parent = Group;
    node->NodeKind = Record ? uint8_t(Record->kind) : uint8_t(nkFile);
    // Worked out while Record still owns the data; it is moved into the node further down.
    node->Protected = node->NodeKind == nkFile && InProtectedFolder(Record.get());
    node->Checked = Checked && !node->Protected;
    // The first file sets the group's flag and later ones can only clear it: protected,
    // unprotected, protected gives true, false, false. The empty test is needed because a new
    // group starts with the flag off.
    Group->Protected = (Group->Children.empty() || Group->Protected) && node->Protected;
    node->Row = int(Group->Children.size());
    if (CountFile) {
        std::lock_guard<std::mutex> lock(ScanStatusLock);
        ++ScanStatus.FilesFound;
        ScanStatus.DuplicateSize += Record ? Record->Size : 0;
    }
    node->Data = std::move(Record);
    Group->Children.push_back(std::move(node));
    return Group->Children.back().get();
}

void TResultsModel::Clear()
{
    TResultsUpdate scope(*this);
    // Must come before the nodes are freed, so that observers can let go of them first.
    // ResultsReset follows when scope ends.
    StructureChanges();
    FGroups.clear();
}

void TResultsModel::Uncount(const TResultNode *File)
{
    std::lock_guard<std::mutex> lock(ScanStatusLock);
    --ScanStatus.FilesFound;
    ScanStatus.DuplicateSize -= File->Size();
}

// Outside a bulk update this is reported as one removed row; inside one it becomes part of the
// reset. File is dangling once the list entry is erased, so its row, parent and size are all read
// before that. A group that loses its last file stays in the tree, empty.
void TResultsModel::RemoveFile(TResultNode *File)
{
    TResultNode *parent = File->Parent;
    TNodeList &list = ListOf(parent);
    const int row = RowOf(File);
    const bool single = FUpdateDepth == 0;
    if (single) {
        for (TResultsObserver *observer : FObservers)
            observer->RowsAboutToBeRemoved(parent, row, row);
    } else {
        StructureChanges();
    }
    Uncount(File);
    list.erase(list.begin() + row);
    // Later siblings moved up by one; the rows before the removed one are still right.
    Renumber(list, size_t(row));
    if (parent)
        UpdateGroupProtected(parent);
    if (single) {
        for (TResultsObserver *observer : FObservers)
            observer->RowsRemoved(parent, row, row);
    }
}

// The empty test matters because all_of is true for an empty range, which would mark a group
// without files as protected.
void TResultsModel::UpdateGroupProtected(TResultNode *Group)
{
    // Stops at the first unprotected file, so that removing many files stays cheap.
    Group->Protected = !Group->Children.empty()
        && std::all_of(Group->Children.begin(), Group->Children.end(),
                       [](const auto &File) { return File->Protected; });
}

bool TResultsModel::InProtectedFolder(const TFileData *Record) const
{
    if (!Record || FProtectedFolders.isEmpty() || Record->Dir.isEmpty())
        return false;
    for (const QString &Folder : FProtectedFolders)
        if (PathInFolder(Record->Dir, Folder))
            return true;
    return false;
}

void TResultsModel::SetProtectedFolders(const QStringList &Folders)
{
    if (Folders == FProtectedFolders)
        return;
    // Stored before the loop, because InProtectedFolder reads the new list from here.
    FProtectedFolders = Folders;
    TResultsUpdate scope(*this);
    for (const auto &group : FGroups) {
        for (const auto &file : group->Children) {
            const bool Protected = file->NodeKind == nkFile && InProtectedFolder(file->Data.get());
            if (Protected != file->Protected) {
                file->Protected = Protected;
                DataChanges(file.get());
            }
            // Clearing a mark passes the guard in SetChecked even though the file is now
            // protected. Marks cleared here do not come back when the folder is later dropped from
            // the list.
            if (Protected)
                SetChecked(file.get(), false);
        }
        const bool Was = group->Protected;
        UpdateGroupProtected(group.get());
        if (Was != group->Protected)
            DataChanges(group.get());
    }
}

void TResultsModel::RemoveGroup(TResultNode *Group)
{
    const int row = RowOf(Group);
    const bool single = FUpdateDepth == 0;
    if (single) {
        for (TResultsObserver *observer : FObservers)
            observer->RowsAboutToBeRemoved(nullptr, row, row);
    } else {
        StructureChanges();
    }
    // The sizes are read from the files' records, so this has to happen before the group is
    // erased.
    for (const auto &file : Group->Children)
        Uncount(file.get());
    FGroups.erase(FGroups.begin() + row);
    Renumber(FGroups, size_t(row));
    if (single) {
        for (TResultsObserver *observer : FObservers)
            observer->RowsRemoved(nullptr, row, row);
    }
}

void TResultsModel::RemoveGroupsIf(const std::function<bool(const TResultNode *)> &Remove)
{
    TResultsUpdate scope(*this);
    // One pass that keeps the survivors in order, so that many removals stay linear.
    size_t kept = 0;
    // With groups A, B, C, D and only B removed, C moves to slot 1 and D to slot 2, and kept ends
    // at 3. The reset starts at the first match, so a call that removes nothing sends no notice.
    for (size_t i = 0; i < FGroups.size(); ++i) {
        if (Remove(FGroups[i].get())) {
            StructureChanges();
            for (const auto &file : FGroups[i]->Children)
                Uncount(file.get());
            FGroups[i].reset();
        } else {
            if (kept != i)
                FGroups[kept] = std::move(FGroups[i]);
            ++kept;
        }
    }
    // The slots from kept on hold no nodes any more and must go before Renumber dereferences the
    // list.
    FGroups.resize(kept);
    Renumber(FGroups, 0);
}

// Order may only permute the list it is given. The nodes themselves stay where they are in memory,
// as only their owning pointers move, so Parent links and node pointers held elsewhere remain
// valid.
void TResultsModel::ReorderChildren(const std::function<void(TNodeList &)> &Order)
{
    TResultsUpdate scope(*this);
    StructureChanges();
    Order(FGroups);
    Renumber(FGroups, 0);
    for (const auto &group : FGroups) {
        if (group->Children.empty())
            continue;
        Order(group->Children);
        Renumber(group->Children, 0);
    }
}

void TResultsModel::SetChecked(TResultNode *Node, bool Checked)
{
    if (Node->Checked == Checked || (Checked && Node->Protected))
        return;
    Node->Checked = Checked;
    DataChanges(Node);
}

void TResultsModel::SetExpanded(TResultNode *Node, bool Expanded)
{
    if (Node->Expanded == Expanded)
        return;
    Node->Expanded = Expanded;
    DataChanges(Node);
}

void TResultsModel::StructureChanges()
{
    // Called only inside a bulk update.
    if (FResetBegun)
        return;
    FResetBegun = true;
    for (TResultsObserver *observer : FObservers)
        observer->ResultsAboutToReset();
}

void TResultsModel::DataChanges(TResultNode *Node)
{
    // Which node changed is not kept inside a bulk update; EndUpdate reports a change of any row
    // instead.
    if (FUpdateDepth > 0) {
        FDataChanged = true;
        return;
    }
    for (TResultsObserver *observer : FObservers)
        observer->DataChanged(Node);
}

void TResultsModel::BeginUpdate()
{
    ++FUpdateDepth;
}

void TResultsModel::EndUpdate()
{
    // A call without a matching BeginUpdate is ignored, so the depth can't go below zero. Inner
    // levels only count down.
    if (FUpdateDepth == 0 || --FUpdateDepth > 0)
        return;
    const bool reset = FResetBegun;
    const bool data = FDataChanged;
    // Both flags are cleared before the observers are called, so an update that an observer starts
    // in response begins with a clean state.
    FResetBegun = false;
    FDataChanged = false;
    for (TResultsObserver *observer : FObservers) {
        // A reset makes views read everything again, so it also covers the marks changed in the
        // same update.
        if (reset)
            observer->ResultsReset();
        else if (data)
            observer->DataChanged(nullptr);
    }
}

// The pointer is not owned: an observer has to be removed before it is destroyed. One added twice
// is called twice, and RemoveObserver drops both entries.
void TResultsModel::AddObserver(TResultsObserver *Observer)
{
    FObservers.push_back(Observer);
}

void TResultsModel::RemoveObserver(TResultsObserver *Observer)
{
    FObservers.erase(std::remove(FObservers.begin(), FObservers.end(), Observer), FObservers.end());
}

TResultNode *FocusedGroup(TResultNode *Focused)
{
    if (!Focused)
        return nullptr;
    if (Focused->NodeKind == nkGroup)
        return Focused;
    if (Focused->Parent && Focused->Parent->NodeKind == nkGroup)
        return Focused->Parent;
    return nullptr;
}

int CountNodesOfKind(const TResultsModel &Model, uint8_t Kind)
{
    int count = 0;
    for (const auto &group : Model.Groups()) {
        count += group->NodeKind == Kind;
        for (const auto &file : group->Children)
            count += file->NodeKind == Kind;
    }
    return count;
}

PNodeArray CollectNodesOfKind(const TResultsModel &Model, uint8_t Kind)
{
    PNodeArray nodes;
    for (const auto &group : Model.Groups()) {
        if (group->NodeKind == Kind)
            nodes.push_back(group.get());
        for (const auto &file : group->Children)
            if (file->NodeKind == Kind)
                nodes.push_back(file.get());
    }
    return nodes;
}

namespace {

void CollectChecked(const TResultNode *Group, uint8_t Kind, bool Protect, PNodeArray &Nodes)
{
    // Counts all children, checked or not. With three files all checked, allowed is 2 and the last
    // one is left out; with two of three checked, both are taken. A group with a single checked
    // file gives nothing under Protect.
    const size_t allowed = Group->Children.empty() ? 0 : Group->Children.size() - 1;
    size_t taken = 0;
    for (const auto &file : Group->Children) {
        if (file->NodeKind != Kind || !file->Checked)
            continue;
        if (Protect && taken >= allowed)
            break;
        Nodes.push_back(file.get());
        ++taken;
    }
}

} // namespace

PNodeArray CollectCheckedFiles(const TResultsModel &Model, uint8_t Kind, TResultNode *Group,
                               bool Protect)
{
    PNodeArray nodes;
    if (Group) {
        CollectChecked(Group, Kind, Protect, nodes);
    } else {
        for (const auto &group : Model.Groups())
            CollectChecked(group.get(), Kind, Protect, nodes);
    }
    return nodes;
}
