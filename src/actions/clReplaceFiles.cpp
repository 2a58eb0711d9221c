/*
 * Plans and carries out the replacement of checked files by hard links or clones of copies that
 * stay. PlanReplacement takes the removal plan, sorts each file's surviving copies by usefulness
 * and notes the entries that were the same file when listed. ReplaceOne then handles one target:
 * it refuses links and files with only protected copies, has a copy proven, and tries proven
 * copies in turn until one is accepted or none is left. The index Proven in the survivor group
 * carries the result of the proof to the replacement.
 */
#include "clReplaceFiles.h"

#include "clResultsModel.h"
#include "clTransferCore.h"
#include "plFileIO.h"
#include "plPathBytes.h"

#include <QSet>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// A copy that is gone and one that changed become the same reason, since either way it can no
// longer be shared. Statuses without a reason of their own end as Failed.
TLeftReason ReasonOf(TReplaceStatus Status)
{
    switch (Status) {
    case TReplaceStatus::Done: return TLeftReason::None;
    case TReplaceStatus::Vanished: return TLeftReason::Vanished;
    case TReplaceStatus::Changed: return TLeftReason::Changed;
    case TReplaceStatus::IsLink: return TLeftReason::IsLink;
    case TReplaceStatus::SurvivorGone:
    case TReplaceStatus::SurvivorChanged: return TLeftReason::SurvivorChanged;
    case TReplaceStatus::SameFile: return TLeftReason::SameFile;
    case TReplaceStatus::OtherFileSystem: return TLeftReason::OtherFileSystem;
    case TReplaceStatus::NoClones: return TLeftReason::NoClones;
    case TReplaceStatus::AccessDiffers: return TLeftReason::AccessDiffers;
    case TReplaceStatus::Failed: break;
    }
    return TLeftReason::Failed;
}

// Uses lstat to see the entry itself and not its target. When lstat fails the answer is false, so
// a vanished path goes on to the later checks, which name that reason.
bool IsSymbolicLink(const QString &Path)
{
    struct stat Info {};
    return ::lstat(PathToBytes(Path).constData(), &Info) == 0 && S_ISLNK(Info.st_mode);
}

// The paths of the protected files of Group.
QSet<QString> ProtectedPaths(const TResultNode *Group)
{
    QSet<QString> Paths;
    if (Group)
        for (const auto &File : Group->Children)
            if (File->Protected && File->Data)
                Paths.insert(File->Data->FullPath());
    return Paths;
}

} // namespace

// Nodes and the removal plan are matched by index, so PlanRemoval must return one target per node
// in the same order.
std::vector<TReplaceTarget> PlanReplacement(const PNodeArray &Nodes, TShareKind Kind)
{
    std::vector<TRemovalTarget> Removals = PlanRemoval(Nodes, true);
    std::vector<TReplaceTarget> Targets(Removals.size());
    // One reordered copy of a group's survivors per device, shared by its targets there.
    std::map<std::pair<const TSurvivorGroup *, uint64_t>, std::shared_ptr<TSurvivorGroup>> Ordered;
    for (size_t i = 0; i < Removals.size(); ++i) {
        TReplaceTarget &Target = Targets[i];
        Target.Removal = std::move(Removals[i]);
        const TResultNode *Node = Nodes[i];
        const uint64_t Device = Target.Removal.Identity.Device;
        if (Target.Removal.Survivors) {
            std::shared_ptr<TSurvivorGroup> &Group = Ordered[{Target.Removal.Survivors.get(), Device}];
            if (!Group) {
                // The group is copied because targets on other devices still read the original;
                // filtering or sorting it in place would change their lists too.
                Group = std::make_shared<TSurvivorGroup>(*Target.Removal.Survivors);
                if (Kind == TShareKind::HardLink) {
                    // A link would make the protected file changeable through the linked path.
                    const QSet<QString> Protected = ProtectedPaths(Node->Parent);
                    std::erase_if(Group->Files,
                                  [&Protected](const TSurvivorCandidate &C) { return Protected.contains(C.Path); });
                }
                // Copies on the target's device come first, as links and clones cannot cross file
                // systems. Order is otherwise kept: for a target on device 2, copies on devices 1,
                // 2, 1, 2 end up as 2, 2, 1, 1.
                std::stable_partition(Group->Files.begin(), Group->Files.end(),
                                      [Device](const TSurvivorCandidate &C) { return C.Identity.Device == Device; });
            }
            // The new list can be empty while the old one is not only when the protected copies
            // were taken out, so this never applies to clones.
            if (Group->Files.empty() && !Target.Removal.Survivors->Files.empty())
                Target.OnlyProtected = Target.Removal.Survivors->Files.front().Path;
            Target.Removal.Survivors = Group;
        }
        // Without a node's data or with inode 0 there is no identity to compare, so SameFile stays
        // empty; the survivors above are already set.
        if (!Node->Parent || !Node->Data || Node->Data->Inode == 0)
            continue;
        for (const auto &Other : Node->Parent->Children) {
            if (Other.get() == Node || !Other->Data)
                continue;
            const TFileIdentity Identity = IdentityOf(*Other->Data);
            if (Identity.SameFileAs(Target.Removal.Identity))
                Target.SameFile.push_back({Other->Data->FullPath(), Identity});
        }
    }
    return Targets;
}

TReplaceDone ReplaceOne(const TReplaceTarget &Target, TShareKind Kind, const std::function<bool()> &Between,
                        const TReplaceHook &Hook)
{
    TReplaceDone Done;
    TRemovalCheck &Check = Done.Check;
    // A link is never followed: what it points at is not the entry the user checked.
    if (IsSymbolicLink(Target.Removal.Path)) {
        Check.Reason = TLeftReason::IsLink;
        return Done;
    }
    if (!Target.OnlyProtected.isEmpty()) {
        Check.Reason = TLeftReason::OnlyProtected;
        Check.Other = Target.OnlyProtected;
        return Done;
    }
    Check = CheckBeforeRemoval(Target.Removal, Between);
    if (Check.Reason == TLeftReason::NoSurvivor) {
        // Its copies may have become further names of this same file: nothing to share then.
        const TPathInfo Now = StatPath(PathToBytes(Target.Removal.Path).constData());
        std::vector<TSurvivorCandidate> Others = Target.SameFile;
        if (Target.Removal.Survivors)
            Others.insert(Others.end(), Target.Removal.Survivors->Files.begin(), Target.Removal.Survivors->Files.end());
        // The entries listed as the same file are tried before the survivors, and the first match
        // is the one named to the user.
        for (const TSurvivorCandidate &Other : Others) {
            const TPathInfo Info = StatPath(PathToBytes(Other.Path).constData());
            if (Info.Exists && Info.Device == Now.Device && Info.Inode == Now.Inode) {
                Check.Reason = TLeftReason::SameFile;
                Check.Other = Other.Path;
                break;
            }
        }
    }
    if (!Check.Ok())
        return Done;
    // A working copy, because its survivor list shrinks below while the caller's plan must stay as
    // it was.
    TRemovalTarget Removal = Target.Removal;
    // Each round that repeats has one copy fewer, so the loop ends at the latest when the list is
    // empty.
    for (;;) {
        // An Ok check must have left survivors with a valid Proven index. Group refers into the
        // list Removal holds, so it must not be used once Removal.Survivors is replaced below.
        const TSurvivorGroup &Group = *Removal.Survivors;
        const TSurvivorCandidate Survivor = Group.Files[size_t(Group.Proven)];
        const TReplaceOutcome Outcome =
            ReplaceWithShared(Removal.Path, Removal.Identity, Survivor.Path, Survivor.Identity, Kind, Hook);
        // Only the first access difference is recorded. If copy A differs and copy B is then
        // linked, the reason goes from AccessDiffers back to None and Other is cleared; if B
        // differs too, A stays the one named.
        if (Outcome.Status == TReplaceStatus::AccessDiffers && Check.Reason == TLeftReason::None) {
            Check.Reason = TLeftReason::AccessDiffers;
            Check.Other = Survivor.Path;
        } else if (Outcome.Status != TReplaceStatus::AccessDiffers) {
            Check.Reason = ReasonOf(Outcome.Status);
            Check.Error = Outcome.Error;
            Check.Other = Check.Ok() ? QString() : Survivor.Path;
            Done.Freed = Outcome.Freed;
            return Done;
        }
        // Another copy may have the checked file's owner, mode and attributes: prove the rest.
        auto Rest = std::make_shared<TSurvivorGroup>(Group);
        Rest->Files.erase(Rest->Files.begin() + Group.Proven);
        // The old index means nothing after the erase, so the group counts as unproven until the
        // next check.
        Rest->Proven = -1;
        if (Rest->Files.empty())
            return Done;
        Removal.Survivors = Rest;
        const TRemovalCheck Again = CheckBeforeRemoval(Removal, Between);
        // A cancel replaces the recorded difference, so the file is treated as cancelled and not
        // as left for its access rights.
        if (Again.Reason == TLeftReason::Cancelled)
            Done.Check = Again;
        if (!Again.Ok())
            return Done; // told as the first copy's difference (or cancelled)
    }
}
