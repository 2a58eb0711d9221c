#pragma once

// The last copy of a group is never removed: before a file leaves, another file of its group
// that stays is proven, at that moment, to hold the same bytes.

#include "plFileIdentity.h"
#include "srTypes.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// A file of a group that is not being removed, as it was listed.
struct TSurvivorCandidate
{
    QString Path;
    TFileIdentity Identity;
};

// The files that stay in one group; the one proven last is tried first, so that a group
// needs one proof per pass while each removed file is still compared with it.
struct TSurvivorGroup
{
    std::vector<TSurvivorCandidate> Files;
    int Proven = -1;
};

// One file to remove, as it was listed, with the files of its group that stay. Without a
// group no survivor is required (protect-last off).
struct TRemovalTarget
{
    QString Path;
    TFileIdentity Identity;
    std::shared_ptr<TSurvivorGroup> Survivors;
};

// Why a file was left where it is.
// The last five concern replacing a file by a link or clone of its copy (Other).
enum class TLeftReason {
    None,
    Vanished,
    Changed,
    NoSurvivor,
    Cancelled,
    Failed,
    IsLink,
    SameFile,
    OtherFileSystem,
    NoClones,
    SurvivorChanged,
    AccessDiffers,  // a hard link would give it the owner, group, mode or attributes of its copy
    OnlyProtected,  // its only copies that stay are protected, and none is ever hard-linked to
};

struct TRemovalCheck
{
    TLeftReason Reason = TLeftReason::None;
    int Error = 0; // the system's error number, when there is one
    QString Other; // the copy the reason is about, when there is one
    bool Ok() const { return Reason == TLeftReason::None; }
};

// The targets of a removal pass, in the order of Nodes. With Protect each target gets the
// survivors of its group: its files that are not targets and are not the same file (device
// and inode) as any target.
std::vector<TRemovalTarget> PlanRemoval(const PNodeArray &Nodes, bool Protect);

// Right before Target goes: it must still be the listed file and, when it has survivors, one
// of them must still be its listed file, be another file than Target, and hold Target's bytes
// (read now). Between runs between the blocks read; false from it stops the check as
// Cancelled.
TRemovalCheck CheckBeforeRemoval(const TRemovalTarget &Target, const std::function<bool()> &Between = {});
