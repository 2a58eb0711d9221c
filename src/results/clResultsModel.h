#pragma once

// The results tree as a plain model: group nodes over file nodes, each owning one record,
// with check marks and expanded flags. Views follow it through TResultsObserver; commands
// take the nodes they act on as arguments.

#include "srTypes.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Kinds of tree nodes, copied from the record's kind when the node is created.
enum : uint8_t {
    nkFile = 3,
    nkGroup = 4,
};

using TNodeList = std::vector<std::unique_ptr<TResultNode>>;

// One row of the results tree. Read freely; change only through TResultsModel.
struct TResultNode
{
    TResultNode *Parent = nullptr;     // none for a group node
    TNodeList Children;                // in display order
    std::unique_ptr<TFileData> Data;   // may be missing; shown as "ERROR"
    uint8_t NodeKind = 0;              // nkGroup or nkFile
    bool Checked = false;              // file nodes only
    bool Expanded = false;             // group nodes only
    // A file under a protected folder: never checked, so no command removes it. On a group:
    // every file of it is protected.
    bool Protected = false;
    mutable int Row = 0;               // position hint in the parent's list; see TResultsModel::RowOf

    int ChildCount() const { return int(Children.size()); }
    TResultNode *Child(int Index) const { return Children[size_t(Index)].get(); }
    int64_t Size() const { return Data ? Data->Size : 0; }
};

// What a view needs to follow the model. Changes made inside a bulk update reach observers
// once: ResultsAboutToReset before the first change of structure, then ResultsReset at the
// end; with only marks or flags changed, one DataChanged(nullptr) at the end. Outside a bulk
// update a single removal is reported as rows removed and a single mark or flag change as
// DataChanged(node); additions and sorting always run as a bulk update of their own.
class TResultsObserver
{
public:
    virtual ~TResultsObserver() = default;
    virtual void ResultsAboutToReset() {}
    virtual void ResultsReset() {}
    // Parent is none for top-level rows.
    virtual void RowsAboutToBeRemoved(TResultNode * /*Parent*/, int /*First*/, int /*Last*/) {}
    virtual void RowsRemoved(TResultNode * /*Parent*/, int /*First*/, int /*Last*/) {}
    // Node is none when any row may have changed.
    virtual void DataChanged(TResultNode * /*Node*/) {}
};

class TResultsModel
{
public:
    TResultsModel();
    ~TResultsModel();
    TResultsModel(const TResultsModel &) = delete;
    TResultsModel &operator=(const TResultsModel &) = delete;

    const TNodeList &Groups() const { return FGroups; }
    int GroupCount() const { return int(FGroups.size()); }
    TResultNode *Group(int Index) const { return FGroups[size_t(Index)].get(); }
    // Position of Node in its parent's list (or among the groups).
    int RowOf(const TResultNode *Node) const;

    // Appends a group node with a header record of the files' Size; ScanStatus.Groups + 1.
    TResultNode *AddGroup(int64_t Size);
    // Appends a file node owning Record (which may be missing) under Group. CountFile adds
    // it to FilesFound and DuplicateSize (a load does; a search counted while comparing).
    // A file under a protected folder is marked protected and never added checked.
    TResultNode *AddFile(TResultNode *Group, std::unique_ptr<TFileData> Record, bool Checked,
                         bool CountFile);
    // Frees every node and record; the counters are the caller's.
    void Clear();
    // Removes a file node and frees its record, lowering FilesFound and DuplicateSize.
    void RemoveFile(TResultNode *File);
    // Removes a group node with its files, lowering the counters for each file.
    void RemoveGroup(TResultNode *Group);
    // Removes every group for which Remove is true, with its files and their counts.
    void RemoveGroupsIf(const std::function<bool(const TResultNode *)> &Remove);
    // Reorders each child list: the groups, then the files of each group.
    void ReorderChildren(const std::function<void(TNodeList &)> &Order);

    // Refuses to check a protected file.
    void SetChecked(TResultNode *Node, bool Checked);
    void SetExpanded(TResultNode *Node, bool Expanded);

    // Bulk update: observers hear once, when the outermost EndUpdate runs.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdateDepth > 0; }

    // The folders whose files are protected (compared ignoring case, whole folder names).
    // Marks every node anew and clears the marks of the files that became protected, in one
    // bulk update; files added later are marked as they come.
    void SetProtectedFolders(const QStringList &Folders);
    const QStringList &ProtectedFolders() const { return FProtectedFolders; }
    bool InProtectedFolder(const TFileData *Record) const;

    void AddObserver(TResultsObserver *Observer);
    void RemoveObserver(TResultsObserver *Observer);

private:
    void StructureChanges();
    void DataChanges(TResultNode *Node);
    TNodeList &ListOf(TResultNode *Parent) { return Parent ? Parent->Children : FGroups; }
    static void Renumber(const TNodeList &List, size_t From);
    static void Uncount(const TResultNode *File);
    static void UpdateGroupProtected(TResultNode *Group);

    TNodeList FGroups;
    QStringList FProtectedFolders;
    std::vector<TResultsObserver *> FObservers;
    int FUpdateDepth = 0;
    bool FResetBegun = false;
    bool FDataChanged = false;
};

// Runs a bulk update for the life of the scope.
class TResultsUpdate
{
public:
    explicit TResultsUpdate(TResultsModel &Model) : FModel(Model) { FModel.BeginUpdate(); }
    ~TResultsUpdate() { FModel.EndUpdate(); }
    TResultsUpdate(const TResultsUpdate &) = delete;
    TResultsUpdate &operator=(const TResultsUpdate &) = delete;

private:
    TResultsModel &FModel;
};

// The group a group command acts on: Focused if it is a group node, else its parent if that
// is one, else none.
TResultNode *FocusedGroup(TResultNode *Focused);

// Nodes of Kind at any level, in tree order (a group, its files, the next group).
int CountNodesOfKind(const TResultsModel &Model, uint8_t Kind);
PNodeArray CollectNodesOfKind(const TResultsModel &Model, uint8_t Kind);

// The checked children of Kind of Group, or of every group when Group is none, in tree order.
// With Protect (the caller's wish and the protect-last setting both on), a group whose files
// are all checked gives all but its last checked file.
PNodeArray CollectCheckedFiles(const TResultsModel &Model, uint8_t Kind, TResultNode *Group,
                               bool Protect);
