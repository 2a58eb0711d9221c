#pragma once

// The last copy of a group is never removed: before a file leaves, another file of its group
// that stays is proven, at that moment, to hold the same bytes.

#include "plFileIdentity.h"
#include "plFolderSet.h"
#include "plSetAside.h"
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
    // Whether its real path lies in a trash (then it is never kept as the copy): -1 not yet known.
    int InTrash = -1;
};

// The files that stay in one group; the one proven last is tried first, so that a group
// needs one proof per pass while each removed file is still compared with it.
struct TSurvivorGroup
{
    std::vector<TSurvivorCandidate> Files;
    int Proven = -1;
    // The real paths of the survivors' folders, resolved once for all groups of one plan.
    std::shared_ptr<class TRealFolders> RealFolders;
};

// One file to remove, as it was listed, with the files of its group that stay. Without a
// group no survivor is required (protect-last off).
struct TRemovalTarget
{
    QString Path;
    TFileIdentity Identity;
    std::shared_ptr<TSurvivorGroup> Survivors;
    // The protected folders as they really are: a file whose folder lies in one stays.
    std::shared_ptr<TFolderSet> Protection;
};

// Why a file was left where it is. IsLink to SurvivorChanged, AccessDiffers and OnlyProtected
// concern replacing a file by a link or clone of its copy (Other).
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
    Protected,     // its folder lies, in reality, in a protected folder
    NotSeparate,   // once moved aside, its proven copy was gone or not another file: put back
    NoMountTrash,  // its drive has no trash on the file's own file system
    AccessDiffers, // a hard link would give it the owner, group, mode or attributes of its copy
    OnlyProtected, // its only copies that stay are protected, and none is ever hard-linked to
    NoAnswer,      // its disk (or its copy's) did not answer within the time limit
    StoppedInWork, // the user stopped the command while its file work was still under way
};

struct TRemovalCheck
{
    TLeftReason Reason = TLeftReason::None;
    int Error = 0; // the system's error number, when there is one
    QString Other; // the copy the reason is about, when there is one
    QString PutBackAs; // the name a file refused went back under, when its own was taken meanwhile
    bool LastName = false; // a delete removed the file's last name: its space is free
    bool Ok() const { return Reason == TLeftReason::None; }
};

// The targets of a removal pass, in the order of Nodes. With Protect each target gets the
// survivors of its group: its files that are not targets and are not the same file (device
// and inode) as any target.
std::vector<TRemovalTarget> PlanRemoval(const PNodeArray &Nodes, bool Protect);

// What a proof found, held open until the file has been moved aside and looked at once more.
class TRemovalProof
{
public:
    TRemovalProof() = default;
    ~TRemovalProof();
    TRemovalProof(const TRemovalProof &) = delete;
    TRemovalProof &operator=(const TRemovalProof &) = delete;

    // After the file was moved to NowPath: it must be the file that was proven (device, inode,
    // size, modification time), and the proven copy must still open by its own path as the
    // file it was and be another file than the one at NowPath.
    TRemovalCheck Recheck(const QByteArray &NowPath) const;

private:
    friend TRemovalCheck ProveBeforeRemoval(const TRemovalTarget &, TRemovalProof &, const std::function<bool()> &);
    // The compared files stay open until the last look, so that their inode numbers cannot
    // pass to other files meanwhile.
    int FTargetFd = -1;
    TFileIdentity FTarget;
    int FSurvivorFd = -1;
    QString FSurvivorPath;
    TFileIdentity FSurvivor;
};

// Right before Target goes: it must not lie in a protected folder, must still be the listed
// file and, when it has survivors, one of them (not in a trash) must still be its listed file,
// be another file than Target, and hold Target's bytes (read now). Between runs between the
// blocks read; false from it stops the check as Cancelled. Proof keeps what was proven.
TRemovalCheck ProveBeforeRemoval(const TRemovalTarget &Target, TRemovalProof &Proof,
                                 const std::function<bool()> &Between = {});
// The same without keeping the proof.
TRemovalCheck CheckBeforeRemoval(const TRemovalTarget &Target, const std::function<bool()> &Between = {});

// A step that takes the file out of its place and asks Check where it went (delete, trash,
// move); it gives what became of the file. Check fills the reason of a refusal.
using TRemovalStep = std::function<TRemovalCheck(const TAsideCheck &Check)>;

// Proves Target, then runs Step with the last look of the proof.
TRemovalCheck RemoveWithProof(const TRemovalTarget &Target, const std::function<bool()> &Between,
                              const TRemovalStep &Step);
// Deletes Target for good, in two steps with the proof in between.
TRemovalCheck DeleteWithProof(const TRemovalTarget &Target, const std::function<bool()> &Between = {});
