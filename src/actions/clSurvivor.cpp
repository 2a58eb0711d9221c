#include "clSurvivor.h"

#include "clResultsModel.h"
#include "clTransferCore.h"
#include "plFileIO.h"
#include "plPathBytes.h"
#include "plReservedNames.h"


#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <unordered_set>

namespace {

class TOpenFile
{
public:
    explicit TOpenFile(const QString &Path) : FFd(OpenRegularFile(PathToBytes(Path).constData())) {}
    ~TOpenFile()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TOpenFile(const TOpenFile &) = delete;
    TOpenFile &operator=(const TOpenFile &) = delete;
    int Fd() const { return FFd; }
    // Hands the descriptor over; this object no longer closes it.
    int Release()
    {
        const int Fd = FFd;
        FFd = -1;
        return Fd;
    }

private:
    int FFd;
};

// "/a/b" gives "/a"; "/b" gives "/", as does a path without any slash.
QString FolderOf(const QString &Path)
{
    const qsizetype Slash = Path.lastIndexOf(QLatin1Char('/'));
    return Slash <= 0 ? QStringLiteral("/") : Path.left(Slash);
}

} // namespace

// The real paths of the folders of the survivors met in one command, each resolved once; used
// by the one thread that works through the command's files.
class TRealFolders
{
public:
    QString Of(const QString &Folder)
    {
        const auto Known = FPaths.find(Folder);
        if (Known != FPaths.end())
            return Known->second;
        std::string Real;
        const QString Path = RealPath(PathToBytes(Folder).constData(), Real)
            ? PathFromBytes(Real)
            : Folder;
        FPaths.emplace(Folder, Path);
        return Path;
    }

private:
    std::map<QString, QString> FPaths;
};

namespace {

// Whether the candidate really lies in a trash, looked up once.
bool InTrash(TSurvivorCandidate &Candidate, TRealFolders &Folders)
{
    if (Candidate.InTrash < 0) {
        // Name keeps its leading slash. For "/x/link/a.txt", with "/x/link" leading to "/mnt/t",
        // the path tested is "/mnt/t/a.txt". This finds a trash reached through a linked folder,
        // which the test on the listed path in PlanRemoval cannot see.
        const QString Name = Candidate.Path.mid(Candidate.Path.lastIndexOf(QLatin1Char('/')));
        Candidate.InTrash = InTrashFolder(Folders.Of(FolderOf(Candidate.Path)) + Name) ? 1 : 0;
    }
    return Candidate.InTrash == 1;
}

// Whether the candidate proves Target (open as TargetFd with identity Now); on Equal, File
// holds the candidate open.
TContentCompare Proves(TSurvivorCandidate &Candidate, TRealFolders &Folders, TOpenFile &File, int TargetFd,
                       const TFileIdentity &Now, TFileIdentity &Identity, const std::function<bool()> &Between)
{
    if (InTrash(Candidate, Folders))
        return TContentCompare::Different;
    // The identity is read from the open descriptor, so it belongs to the very file compared
    // below. Another name of the target is no second copy, and a different size settles the matter
    // without reading any contents.
    if (File.Fd() < 0 || !IdentityOfFd(File.Fd(), Identity) || !MatchesIdentity(Identity, Candidate.Identity)
        || Identity.SameFileAs(Now) || Identity.Size != Now.Size)
        return TContentCompare::Different;
    return CompareFileContents(TargetFd, File.Fd(), Now.Size, Between);
}

bool SameIdentity(const TFileIdentity &A, const TFileIdentity &B)
{
    return A.Device == B.Device && A.Inode == B.Inode && A.Size == B.Size && A.MTimeNs == B.MTimeNs;
}

} // namespace

std::vector<TRemovalTarget> PlanRemoval(const PNodeArray &Nodes, bool Protect)
{
    const auto Folders = std::make_shared<TRealFolders>();
    std::vector<TRemovalTarget> Targets;
    Targets.reserve(Nodes.size());
    // Nodes that go are known by pointer, files that go by device and inode. If "/a" is checked
    // and "/b" is an unchecked name of the same inode, "/b" must not count as a survivor.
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
            // Nodes with the same parent share one group, filled at the first of them. A node
            // without a parent gets an empty group, not a null one: empty makes the proof fail
            // with NoSurvivor, while null means no proof is asked for.
            std::shared_ptr<TSurvivorGroup> &Group = Groups[Node->Parent];
            if (!Group) {
                Group = std::make_shared<TSurvivorGroup>();
                Group->RealFolders = Folders;
                if (Node->Parent)
                    for (const auto &Other : Node->Parent->Children) {
                        if (Removed.count(Other.get()) || !Other->Data || Other->NodeKind != nkFile)
                            continue;
                        const TFileIdentity Identity = IdentityOf(*Other->Data);
                        if (Identity.Inode != 0 && RemovedFiles.count({Identity.Device, Identity.Inode}))
                            continue; // another name of a file that goes
                        const QString Path = Other->Data->FullPath();
                        if (InTrashFolder(Path))
                            continue; // a copy in a trash is gone once the trash is emptied
                        Group->Files.push_back({Path, Identity});
                    }
            }
            Target.Survivors = Group;
        }
        Targets.push_back(std::move(Target));
    }
    return Targets;
}

// The descriptors stay open as long as the proof lives. Until then the system cannot give their
// inode numbers to new files, which the comparisons in Recheck rely on.
TRemovalProof::~TRemovalProof()
{
    if (FTargetFd >= 0)
        ::close(FTargetFd);
    if (FSurvivorFd >= 0)
        ::close(FSurvivorFd);
}

TRemovalCheck TRemovalProof::Recheck(const QByteArray &NowPath) const
{
    // The same device and inode with the same size and time as at the proof: the very file
    // that was compared, unchanged (the open descriptor would tell no more).
    TRemovalCheck Check;
    const TPathInfo Info = StatPath(NowPath.constData());
    if (!Info.Exists || !Info.IsFile || !MatchesIdentity(Info, FTarget)) {
        Check.Reason = TLeftReason::Changed;
        return Check;
    }
    if (FSurvivorFd < 0)
        return Check;
    // The copy must still be found by its own path as the file proven, and be another file
    // than the one just moved aside: one file seen under two names is gone under the other.
    const TPathInfo Kept = StatPath(PathToBytes(FSurvivorPath).constData());
    if (!Kept.Exists || !Kept.IsFile || !MatchesIdentity(Kept, FSurvivor)
        || (Kept.Device == FTarget.Device && Kept.Inode == FTarget.Inode)) {
        Check.Reason = TLeftReason::NotSeparate;
        Check.Other = FSurvivorPath;
    }
    return Check;
}

TRemovalCheck ProveBeforeRemoval(const TRemovalTarget &Target, TRemovalProof &Proof,
                                 const std::function<bool()> &Between)
{
    TRemovalCheck Check;
    if (Target.Protection && Target.Protection->Covers(FolderOf(Target.Path))) {
        Check.Reason = TLeftReason::Protected;
        return Check;
    }
    const TPathInfo Info = StatPath(PathToBytes(Target.Path).constData());
    if (!Info.Exists) {
        Check.Reason = TLeftReason::Vanished;
        return Check;
    }
    if (!MatchesIdentity(Info, Target.Identity)) {
        Check.Reason = TLeftReason::Changed;
        return Check;
    }
    Proof.FTarget = {Info.Device, Info.Inode, Info.Size, Info.MTimeNs};
    if (!Target.Survivors)
        return Check;
    TOpenFile File(Target.Path);
    TFileIdentity Now;
    if (File.Fd() < 0) {
        Check.Reason = TLeftReason::Failed;
        Check.Error = errno;
        return Check;
    }
    if (!IdentityOfFd(File.Fd(), Now) || !MatchesIdentity(Now, Target.Identity) || !SameIdentity(Now, Proof.FTarget)) {
        Check.Reason = TLeftReason::Changed;
        return Check;
    }
    TSurvivorGroup &Group = *Target.Survivors;
    if (!Group.RealFolders)
        Group.RealFolders = std::make_shared<TRealFolders>();
    const int Count = int(Group.Files.size());
    // The survivor proven last first, then the others in order.
    for (int Step = -1; Step < Count; ++Step) {
        const int Index = Step < 0 ? Group.Proven : Step;
        if (Index < 0 || (Step >= 0 && Index == Group.Proven))
            continue;
        TSurvivorCandidate &Candidate = Group.Files[size_t(Index)];
        TOpenFile Survivor(Candidate.Path);
        TFileIdentity Identity;
        switch (Proves(Candidate, *Group.RealFolders, Survivor, File.Fd(), Now, Identity, Between)) {
        case TContentCompare::Equal:
            Group.Proven = Index;
            Proof.FTargetFd = File.Release();
            Proof.FSurvivorFd = Survivor.Release();
            Proof.FSurvivorPath = Candidate.Path;
            Proof.FSurvivor = Identity;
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

TRemovalCheck CheckBeforeRemoval(const TRemovalTarget &Target, const std::function<bool()> &Between)
{
    TRemovalProof Proof;
    // Proof closes its descriptors on return. What remains for the caller is the reason and, on
    // success with survivors, the group's Proven index, which ReplaceOne reads.
    return ProveBeforeRemoval(Target, Proof, Between);
}

TRemovalCheck RemoveWithProof(const TRemovalTarget &Target, const std::function<bool()> &Between,
                              const TRemovalStep &Step)
{
    // Step's callback refers to Proof and Refusal, so it must be called before Step returns and
    // not be kept.
    TRemovalProof Proof;
    TRemovalCheck Check = ProveBeforeRemoval(Target, Proof, Between);
    if (!Check.Ok())
        return Check;
    // Starts out as Ok, so a step that fails before the last look keeps its own reason.
    TRemovalCheck Refusal;
    Check = Step([&Proof, &Refusal](const QByteArray &NowPath) {
        Refusal = Proof.Recheck(NowPath);
        return Refusal.Ok();
    });
    // A refused step reports why the last look failed.
    if (!Refusal.Ok() && !Check.Ok()) {
        // Only the step knows under which name the file came back; Recheck leaves that field
        // unset.
        Refusal.PutBackAs = Check.PutBackAs;
        return Refusal;
    }
    return Check;
}

TRemovalCheck DeleteWithProof(const TRemovalTarget &Target, const std::function<bool()> &Between)
{
    return RemoveWithProof(Target, Between, [&Target](const TAsideCheck &Last) {
        TRemovalCheck Result;
        // Takes the path from Target but leaves the decision to Last, which RemoveAfterCheck gets
        // as its check. A status other than Failed or Refused leaves Reason untouched, which
        // counts as success.
        const TAsideResult Done = RemoveAfterCheck(Target.Path, Last);
        Result.PutBackAs = Done.PutBackAs;
        Result.LastName = Done.LastName;
        if (Done.Status == TAsideStatus::Failed) {
            Result.Reason = TLeftReason::Failed;
            Result.Error = Done.Error;
        } else if (Done.Status == TAsideStatus::Refused) {
            Result.Reason = TLeftReason::Changed; // replaced by the last look's own reason
        }
        return Result;
    });
}
