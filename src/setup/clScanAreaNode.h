#pragma once

// One node of the scan-area tree: a desktop place (Desktop, Computer, Network, Trash), a
// network server, or a folder or file of the file system, with its tri-state check box.

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

enum TScanNodeKind
{
    skDesktop,
    skComputer,
    skNetwork,
    skRecycleBin,
    skItem // a server inside the Network, a drive, a folder or a file
};

struct TScanNode
{
    TScanNode *Parent = nullptr;
    std::vector<std::unique_ptr<TScanNode>> Children; // every child in display order, hidden ones too
    std::vector<TScanNode *> Shown;                   // the children that are shown: the view's rows
    int Row = -1;                                     // row among the parent's shown children; -1 when hidden

    TScanNodeKind Kind = skItem;
    QString Name;            // display name
    QString Path;            // full path of a file-system item; empty for the places and servers
    bool IsFolder = false;   // can hold children
    bool InNetwork = false;  // somewhere below the Network node
    bool IsDocuments = false;
    bool IsHome = false;     // the user's home folder on the Desktop
    bool Resolved = true;    // false when its item could not be found: no check box, no children
    bool Checking = false;   // a place whose folder is being looked for: taken to be there meanwhile
    bool HasCheckBox = false;
    Qt::CheckState Check = Qt::Unchecked;
    bool Hidden = false;
    bool StartsExpanded = false;
    bool Listed = false;     // its children have been created
    quint64 Id = 0;          // names the node to answers that arrive later; never reused
    bool IsPlaceholder = false; // the "Loading..." row shown while a folder is being read
    bool Loading = false;    // its first listing is under way: its only child is the placeholder
    bool Pending = false;    // a listing of it is under way
    bool RelistAgain = false; // it changed again while being listed

    qint64 Size = -1;        // files only
    QDateTime Modified;
    QDateTime Created;
    QDateTime Accessed;
    int IconIndex = -2;      // file-type icon, looked up when first painted

    // A server of the Network: an item whose parent is the Network node itself.
    bool IsServer() const { return Parent && Parent->Kind == skNetwork; }
    // The Desktop, Computer, the Network and folders can be descended into.
    bool CanDescend() const { return IsFolder || Kind == skDesktop || Kind == skComputer || Kind == skNetwork; }
};

// Decides a new node's documents mark, check box, start expansion and visibility from its
// kind, its path and its parent; a new check box takes the state of the nearest ancestor that
// has one, or unchecked. DocumentsPath is the user's documents folder.
void InitScanNode(TScanNode &Node, const QString &DocumentsPath);

// The state Node's descendants give it: the states of its children that have check boxes,
// seen through children without one; mixed when they differ. No value when none has one.
std::optional<Qt::CheckState> ChildrenCheckState(const TScanNode &Node);
