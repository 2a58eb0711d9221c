#include "clSurvivor.h"

#include "clResultsModel.h"
#include "clTransferCore.h"
#include "plFileIO.h"

#include <QFile>

#include <cerrno>
#include <map>
#include <set>
#include <unistd.h>
#include <unordered_set>

namespace {

class TOpenFile
{
public:
    explicit TOpenFile(const QString &Path) : FFd(OpenRegularFile(QFile::encodeName(Path).constData())) {}
    ~TOpenFile()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TOpenFile(const TOpenFile &) = delete;
    TOpenFile &operator=(const TOpenFile &) = delete;
    int Fd() const { return FFd; }

private:
    int FFd;
};

// Whether the candidate at Index proves Target (open as TargetFd with identity Now).
TContentCompare Proves(const TSurvivorCandidate &Candidate, int TargetFd, const TFileIdentity &Now,
                       const std::function<bool()> &Between)
{
    TOpenFile File(Candidate.Path);
    TFileIdentity Identity;
    if (File.Fd() < 0 || !IdentityOfFd(File.Fd(), Identity) || !MatchesIdentity(Identity, Candidate.Identity)
        || Identity.SameFileAs(Now) || Identity.Size != Now.Size)
        return TContentCompare::Different;
    return CompareFileContents(TargetFd, File.Fd(), Now.Size, Between);
}

} // namespace

std::vector<TRemovalTarget> PlanRemoval(const PNodeArray &Nodes, bool Protect)
{
    std::vector<TRemovalTarget> Targets;
    Targets.reserve(Nodes.size());
    std::unordered_set<const TResultNode *> Removed(Nodes.begin(), Nodes.end());
    std::set<std::pair<uint64_t, uint64_t>> RemovedFiles;
    for (const TResultNode *Node : Nodes)
        if (Node->Data && Node->Data->Inode != 0)
            RemovedFiles.insert({Node->Data->Device, Node->Data->Inode});
    std::map<const TResultNode *, std::shared_ptr<TSurvivorGroup>> Groups;
    for (const TResultNode *Node : Nodes) {
        TRemovalTarget Target;
        if (Node->Data) {
            Target.Path = Node->Data->FullPath();
            Target.Identity = IdentityOf(*Node->Data);
        }
        if (Protect) {
            std::shared_ptr<TSurvivorGroup> &Group = Groups[Node->Parent];
            if (!Group) {
                Group = std::make_shared<TSurvivorGroup>();
                if (Node->Parent)
                    for (const auto &Other : Node->Parent->Children) {
                        if (Removed.count(Other.get()) || !Other->Data || Other->NodeKind != nkFile)
                            continue;
                        const TFileIdentity Identity = IdentityOf(*Other->Data);
                        if (Identity.Inode != 0 && RemovedFiles.count({Identity.Device, Identity.Inode}))
                            continue; // another name of a file that goes
                        Group->Files.push_back({Other->Data->FullPath(), Identity});
                    }
            }
            Target.Survivors = Group;
        }
        Targets.push_back(std::move(Target));
    }
    return Targets;
}

TRemovalCheck CheckBeforeRemoval(const TRemovalTarget &Target, const std::function<bool()> &Between)
{
    TRemovalCheck Check;
    const TPathInfo Info = StatPath(QFile::encodeName(Target.Path).constData());
    if (!Info.Exists) {
        Check.Reason = TLeftReason::Vanished;
        return Check;
    }
    if (!MatchesIdentity(Info, Target.Identity)) {
        Check.Reason = TLeftReason::Changed;
        return Check;
    }
    if (!Target.Survivors)
        return Check;
    TOpenFile File(Target.Path);
    TFileIdentity Now;
    if (File.Fd() < 0) {
        Check.Reason = TLeftReason::Failed;
        Check.Error = errno;
        return Check;
    }
    if (!IdentityOfFd(File.Fd(), Now) || !MatchesIdentity(Now, Target.Identity)) {
        Check.Reason = TLeftReason::Changed;
        return Check;
    }
    TSurvivorGroup &Group = *Target.Survivors;
    const int Count = int(Group.Files.size());
    // The survivor proven last first, then the others in order.
    for (int Step = -1; Step < Count; ++Step) {
        const int Index = Step < 0 ? Group.Proven : Step;
        if (Index < 0 || (Step >= 0 && Index == Group.Proven))
            continue;
        switch (Proves(Group.Files[size_t(Index)], File.Fd(), Now, Between)) {
        case TContentCompare::Equal:
            Group.Proven = Index;
            return Check;
        case TContentCompare::Cancelled:
            Check.Reason = TLeftReason::Cancelled;
            return Check;
        case TContentCompare::Different:
        case TContentCompare::Failed:
            break;
        }
    }
    Check.Reason = TLeftReason::NoSurvivor;
    return Check;
}
