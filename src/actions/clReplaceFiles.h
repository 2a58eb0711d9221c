#pragma once

// Replacing checked duplicates by hard links or copy-on-write clones of a copy that stays:
// every path stays, the space is shared. A copy is always proven first, whatever the
// protect-last setting says.

#include "clSurvivor.h"
#include "plReplaceFile.h"

#include <QString>

#include <functional>
#include <vector>

struct TReplaceTarget
{
    // The checked file and the copies of its group that stay, those on its own device first.
    TRemovalTarget Removal;
    // Other entries of its group that were listed as the very same file (its hard links).
    std::vector<TSurvivorCandidate> SameFile;
    // For a hard link, when every copy that stays is protected: the first of them. The file
    // is left, since a link would let the protected copy be changed through this path.
    QString OnlyProtected;
};

// The targets in the order of Nodes. For hard links (Kind) protected files are no survivors;
// a clone may share a protected file's space, which stays its own.
std::vector<TReplaceTarget> PlanReplacement(const PNodeArray &Nodes, TShareKind Kind = TShareKind::HardLink);

struct TReplaceDone
{
    TRemovalCheck Check;
    bool Freed = false; // the checked file lost its last name
};

// Proves a copy of Target, then replaces Target by a link or clone of it. Without a proven
// copy, a copy that is now another name of Target itself is told as such (SameFile). A copy
// whose owner, mode or attributes forbid a hard link is passed over for the next one that
// proves. Between runs between the blocks compared (false cancels); Hook is handed to the
// replacement.
TReplaceDone ReplaceOne(const TReplaceTarget &Target, TShareKind Kind, const std::function<bool()> &Between = {},
                        const TReplaceHook &Hook = {});
