#include "clScanThread.h"

#include "plFileIO.h"
#include "plMainThread.h"
#include "plPathBytes.h"
#include "plReservedNames.h"
#include "utsCommonFuncs.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <new>
#include <condition_variable>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kListThreads = 2;

// A folder as the list of unread places names it: without its trailing delimiter.
QString FolderPlace(const QString &Dir) { return Dir.size() > 1 && Dir.endsWith(QLatin1Char('/')) ? Dir.chopped(1) : Dir; }

void CountListed(int32_t Files, int64_t Bytes)
{
    if (Files == 0)
        return;
    std::lock_guard<std::mutex> Lock(ScanStatusLock);
    ScanStatus.Files += Files;
    ScanStatus.AllFilesSize += Bytes;
}

} // namespace

// Hands out room for listed files and their names from blocks of the search, one block at a
// time to one walking thread; the blocks go all at once when the search ends.
class TListedCursor
{
public:
    explicit TListedCursor(TScanThread &Owner) : FOwner(Owner) {}
    TListedFile *Make(const char *Name, size_t Length)
    {
        constexpr size_t Align = alignof(TListedFile);
        const size_t Bytes = std::max(sizeof(TListedFile), TListedFile::kNameOffset + Length + 1);
        const size_t Need = Bytes + Align;
        if (Need > FLeft) {
            const size_t Size = std::max(Need, kBlockBytes);
            std::unique_ptr<char[]> Block(new char[Size]);
            FNext = Block.get();
            FLeft = Size;
            std::lock_guard<std::mutex> Lock(FOwner.FBlockLock);
            FOwner.FBlocks.push_back(std::move(Block));
        }
        const size_t Pad = (Align - reinterpret_cast<uintptr_t>(FNext) % Align) % Align;
        char *Start = FNext + Pad;
        auto *File = new (Start) TListedFile;
        // The name goes in after the record is made, into its tail and beyond.
        std::memcpy(Start + TListedFile::kNameOffset, Name, Length);
        Start[TListedFile::kNameOffset + Length] = '\0';
        FNext += Pad + Bytes;
        FLeft -= Pad + Bytes;
        return File;
    }

private:
    static constexpr size_t kBlockBytes = 256 * 1024;
    TScanThread &FOwner;
    char *FNext = nullptr;
    size_t FLeft = 0;
};

// A folder met by the walk: its files in listing order and its subfolders at their places
// among them, so that the order of a depth-first walk is rebuilt whichever thread listed what.
struct TWalkDir
{
    TWalkDir *Parent = nullptr; // the roots' parent is a node that holds only the roots
    QString Dir;                // with a trailing delimiter
    QString RealDir;            // below a followed link: where the folder really is, else empty
    qsizetype EncodedLength = 0;
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int32_t DirIndex = -1;
    std::vector<TListedFile *> Files;
    std::vector<std::pair<size_t, std::unique_ptr<TWalkDir>>> Subdirs; // (files before it, folder)
};

// Folders waiting to be listed; Pop() returns null once none is left and none is being
// listed, or on a cancel.
class TWalkQueue
{
public:
    void Push(TWalkDir *D)
    {
        {
            std::lock_guard<std::mutex> Lock(FLock);
            FPending.push_back(D);
        }
        FMore.notify_one();
    }
    TWalkDir *Pop()
    {
        std::unique_lock<std::mutex> Lock(FLock);
        for (;;) {
            if (ScanStatus.CancelProcess.load(std::memory_order_relaxed)) {
                FPending.clear();
                FMore.notify_all();
                return nullptr;
            }
            if (!FPending.empty()) {
                TWalkDir *D = FPending.back();
                FPending.pop_back();
                ++FActive;
                return D;
            }
            if (FActive == 0) {
                FMore.notify_all();
                return nullptr;
            }
            FMore.wait_for(Lock, std::chrono::milliseconds(30));
        }
    }
    void Done()
    {
        std::lock_guard<std::mutex> Lock(FLock);
        if (--FActive == 0 && FPending.empty())
            FMore.notify_all();
    }

private:
    std::mutex FLock;
    std::condition_variable FMore;
    std::vector<TWalkDir *> FPending;
    int FActive = 0;
};

namespace {

// Appends the records in the order of a depth-first walk: a subfolder's files come where
// the subfolder was met among its parent's entries. Releases the folders' lists on the way.
void EmitInWalkOrder(TWalkDir &Top, TListedFiles &List)
{
    struct TPos
    {
        TWalkDir *D;
        size_t File;
        size_t Sub;
    };
    size_t Total = 0;
    std::vector<TWalkDir *> All{&Top};
    while (!All.empty()) {
        TWalkDir *D = All.back();
        All.pop_back();
        Total += D->Files.size();
        for (auto &Sub : D->Subdirs)
            All.push_back(Sub.second.get());
    }
    List.SetCapacity(int32_t(size_t(List.Count()) + Total)); // one allocation, no growth
    std::vector<TPos> Stack{{&Top, 0, 0}};
    while (!Stack.empty()) {
        TPos &P = Stack.back();
        TWalkDir &D = *P.D;
        if (P.Sub < D.Subdirs.size() && D.Subdirs[P.Sub].first <= P.File) {
            TWalkDir *Child = D.Subdirs[P.Sub++].second.get();
            Stack.push_back({Child, 0, 0});
        } else if (P.File < D.Files.size()) {
            TListedFile *File = D.Files[P.File++];
            List.AppendUnsorted(File, File->Size);
        } else {
            std::vector<TListedFile *>().swap(D.Files);
            Stack.pop_back();
        }
    }
}

} // namespace

QString ExclusionOf(QStringView Path, const QStringList &Excluded, const QStringList &Kept)
{
    for (const QString &E : Excluded) {
        // Folder names are case-sensitive: "Music" and "music" are two folders.
        if (E.isEmpty() || !PathInFolder(Path, E))
            continue;
        const bool InKeptPlace = std::any_of(Kept.begin(), Kept.end(), [&](const QString &K) {
            return PathInFolder(Path, K) && PathInFolder(K, E) && !PathInFolder(E, K);
        });
        if (!InKeptPlace)
            return E;
    }
    return QString();
}

// A root of the search as it is found before the walk.
struct TScanThread::TRoot
{
    QString Path;
    TPathInfo Info;     // symbolic links followed
    bool Listed = false; // a folder that is not excluded, or a file
    bool IsLink = false;
    QString Real;       // the real path; empty when it cannot be resolved
};

TScanThread::TScanThread()
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TScanThread::~TScanThread() { CloseDirectories(); }

int32_t TScanThread::AddFolder(TWalkDir *D, const QString &Dir, int Fd)
{
    std::lock_guard<std::mutex> Lock(FDirLock);
    TFolder F;
    F.Parent = D && D->Parent && D->Parent->Parent ? D->Parent->DirIndex : -1;
    F.Dir = Dir;
    F.Walk = D;
    if (Fd >= 0 && FOpenFolders < FDirFdBudget) {
        F.Fd = DuplicateFd(Fd);
        FOpenFolders += F.Fd >= 0 ? 1 : 0;
    }
    FFolders.push_back(std::move(F));
    return int32_t(FFolders.size() - 1);
}

// The nearest open folder at or above folder DirIndex, and the length of its path; -1 when
// none is open.
int TScanThread::AnchorOf(int32_t DirIndex, int32_t &Length)
{
    std::lock_guard<std::mutex> Lock(FDirLock);
    for (int32_t I = DirIndex; I >= 0 && size_t(I) < FFolders.size(); I = FFolders[size_t(I)].Parent) {
        if (FFolders[size_t(I)].Fd >= 0) {
            Length = int32_t(FFolders[size_t(I)].Dir.size());
            return FFolders[size_t(I)].Fd;
        }
    }
    Length = 0;
    return -1;
}

// Once the walk is over, the folders holding the most files keep a descriptor each (as many
// as the limit of open files allows), so that most files are opened by their name alone and
// the rest by a short path below the nearest open folder.
void TScanThread::PlanDirHandles()
{
    const size_t N = FFolders.size();
    std::vector<int32_t> Order;
    for (size_t I = 0; I < N; ++I)
        if (FFolders[I].Walk && !FFolders[I].Walk->Files.empty())
            Order.push_back(int32_t(I));
    const size_t Keep = std::min(Order.size(), FDirFdBudget);
    const auto MoreFiles = [this](int32_t A, int32_t B) {
        return FFolders[size_t(A)].Walk->Files.size() > FFolders[size_t(B)].Walk->Files.size();
    };
    std::nth_element(Order.begin(), Order.begin() + ptrdiff_t(Keep), Order.end(), MoreFiles);
    std::vector<char> Wanted(N, 0);
    for (size_t K = 0; K < Keep; ++K)
        Wanted[size_t(Order[K])] = 1;
    // A folder comes after its parent, so each opens from the nearest folder already open.
    for (size_t I = 0; I < N && !ScanStatus.CancelProcess; ++I) {
        TFolder &F = FFolders[I];
        if (!Wanted[I] || F.Fd >= 0)
            continue;
        int32_t Length = 0;
        const int From = AnchorOf(F.Parent, Length);
        const QByteArray Path = PathToBytes(From >= 0 ? F.Dir.mid(Length) : F.Dir);
        F.Fd = OpenDirectoryAt(From, Path.constData(), F.Walk->Device, F.Walk->Inode);
        FOpenFolders += F.Fd >= 0 ? 1 : 0;
    }
    // Each folder's files are opened from the nearest open folder at or above it.
    std::vector<int32_t> Anchor(N, 0); // characters of the path that the open folder stands for
    FDirs.Fds.assign(N, -1);
    FDirs.Paths.assign(N, QByteArray());
    FDirs.Dirs.assign(N, QString());
    for (size_t I = 0; I < N; ++I) {
        TFolder &F = FFolders[I];
        if (F.Fd >= 0 && !Wanted[I]) {
            CloseFile(F.Fd);
            F.Fd = -1;
            --FOpenFolders;
        }
        F.Walk = nullptr;
        if (F.Fd >= 0) {
            FDirs.Fds[I] = F.Fd;
            Anchor[I] = int32_t(F.Dir.size());
        } else if (F.Parent >= 0) {
            FDirs.Fds[I] = FDirs.Fds[size_t(F.Parent)];
            Anchor[I] = Anchor[size_t(F.Parent)];
        }
        FDirs.Paths[I] = PathToBytes(FDirs.Fds[I] >= 0 ? F.Dir.mid(Anchor[I]) : F.Dir);
        FDirs.Dirs[I] = F.Dir;
    }
    FDirs.Open = long(FOpenFolders);
}

void TScanThread::CloseDirectories()
{
    for (TFolder &F : FFolders) {
        if (F.Fd >= 0)
            CloseFile(F.Fd);
        F.Fd = -1;
    }
    FOpenFolders = 0;
    FDirs = TDirHandles();
}

// Turns what the search found into full records: only the copies (Found holds their list
// positions, grouped) when KeepOnlyCopies is set, else every listed file in list order. The
// search's blocks go after.
void TScanThread::HandOver(TListedFiles &Listed, const std::vector<int32_t> &Found)
{
    if (KeepOnlyCopies) {
        Copies.reserve(Found.size());
        for (const int32_t I : Found)
            Copies.push_back(MakeRecord(*Listed.GetItem(I)));
    } else {
        FoundFiles.SetCapacity(Listed.Count());
        for (int32_t I = 0; I < Listed.Count(); ++I)
            FoundFiles.AppendUnsorted(MakeRecord(*Listed.GetItem(I)), Listed.Items(I).Key);
    }
    Listed.SetCapacity(0);
    FFolders.clear();
    std::lock_guard<std::mutex> Lock(FBlockLock);
    FBlocks.clear();
}

void TScanThread::PrepareRequest()
{
    // Masks are kept sorted without regard to case, duplicates dropped.
    std::sort(Masks.begin(), Masks.end(), [](const QString &A, const QString &B) {
        return A.compare(B, Qt::CaseInsensitive) < 0;
    });
    Masks.erase(std::unique(Masks.begin(), Masks.end(),
                            [](const QString &A, const QString &B) {
                                return A.compare(B, Qt::CaseInsensitive) == 0;
                            }),
                Masks.end());
    FMatcher.SetMasks(Masks);
}

void TScanThread::RunNotice(const TNotice &Handler)
{
    if (Handler)
        RunOnMainThreadAndWait([this, &Handler] { Handler(this); });
}

void TScanThread::Execute()
{
    ScanStatus.ThreadWorking = true;
    FStep = 1;
    Unreadable.Clear();
    PrepareRequest();
    FDirFdBudget = size_t(std::max(0L, OpenFileLimit() / 2 - 64));
    FindHomeTrash();
    TListedFiles Listed;
    {
        TWalkDir Top;
        TWalkQueue Queue;
        TListedCursor RootStore(*this);
        for (const TRoot &Root : PlanRoots()) {
            if (ScanStatus.CancelProcess)
                break;
            ProcessRoot(Root, Top, Queue, RootStore);
        }
        // Folders are listed by several threads; the order of the list is rebuilt after.
        const auto Walk = [this, &Queue] {
            TListedCursor Store(*this);
            while (TWalkDir *D = Queue.Pop()) {
                ListDirectory(*D, Queue, Store);
                Queue.Done();
            }
        };
        std::vector<std::thread> Helpers;
        for (int K = 1; K < kListThreads; ++K)
            Helpers.emplace_back(Walk);
        Walk();
        for (std::thread &T : Helpers)
            T.join();
        // A search cancelled while listing hands over no copies: nothing more to put in order.
        if (!(KeepOnlyCopies && ScanStatus.CancelProcess)) {
            PlanDirHandles();
            EmitInWalkOrder(Top, Listed);
        }
    }
    Listed.SortByKey();
    ListedCount = Listed.Count();
    FStep = 3;
    RunNotice(FOnStep);
    std::vector<int32_t> Found;
    if (!ScanStatus.CancelProcess) {
        TCompareOptions Options = CompareOptions;
        Options.Unread = &Unreadable;
        CompareCandidates(Listed, Options, &FDirs, &Found);
    }
    CloseDirectories();
    HandOver(Listed, Found);
    RunNotice(FOnFinish);
    ScanStatus.ThreadWorking = false;
    FStep = 0;
}

bool TScanThread::IsExcluded(const QString &Path) const
{
    return !ExclusionOf(Path, ExcludedDirs, KeptDirs).isEmpty();
}

// Where the user's own trash is, found on the worker: one resolution and one stat per search.
void TScanThread::FindHomeTrash()
{
    FHomeTrashFound = false;
    const QString Home = HomeTrashFolder();
    if (Home.isEmpty()) {
        FHomeTrash.clear();
        FHomeTrashReal.clear();
        return;
    }
    FHomeTrash = AddPathDelimiter(Home);
    const QByteArray Encoded = PathToBytes(Home);
    std::string Real;
    FHomeTrashReal = RealPath(Encoded.constData(), Real)
                         ? AddPathDelimiter(PathFromBytes(Real))
                         : FHomeTrash;
    const TPathInfo Info = StatPath(Encoded.constData());
    if (Info.IsDirectory) {
        FHomeTrashFound = true;
        FHomeTrashDevice = Info.Device;
        FHomeTrashInode = Info.Inode;
    }
}

// Whether Dir (with a trailing delimiter) names the user's own trash.
bool TScanThread::IsHomeTrash(const QString &Dir) const
{
    return !FHomeTrash.isEmpty() && (Dir == FHomeTrash || Dir == FHomeTrashReal);
}

// Whether a real path (a folder's with a trailing delimiter) is a trash or lies inside one.
bool TScanThread::InTrash(const QString &RealPath) const
{
    return InTrashFolder(RealPath) || (!FHomeTrashReal.isEmpty() && RealPath.startsWith(FHomeTrashReal));
}

// Finds out which roots are listed and where they really are. The real paths of the roots
// that are no links make the area a root link must lead out of; all real paths together
// make the area that every link met by the walk must lead out of.
std::vector<TScanThread::TRoot> TScanThread::PlanRoots()
{
    std::vector<TRoot> Plan;
    Plan.reserve(size_t(Roots.size()));
    std::vector<QString> RealRoots;
    for (const QString &Path : std::as_const(Roots)) {
        TRoot R;
        R.Path = Path;
        if (!Path.isEmpty()) {
            const QByteArray Encoded = PathToBytes(Path);
            R.Info = StatPath(Encoded.constData());
            if (const int Error = errno; !R.Info.Exists)
                Unreadable.Add(Path, Error);
            // A trash named as a start path is searched; the program's own temporary files never are.
            R.Listed = R.Info.IsDirectory ? !IsExcluded(AddPathDelimiter(Path))
                                          : R.Info.IsFile && !Path.endsWith(QLatin1Char('/'))
                                                && !IsOwnTemporaryName(Encoded.sliced(Encoded.lastIndexOf('/') + 1));
            std::string Real;
            if (R.Listed && RealPath(Encoded.constData(), Real)) {
                R.Real = PathFromBytes(Real);
                R.IsLink = IsSymbolicLink(Encoded.constData());
                if (!R.IsLink)
                    RealRoots.push_back(R.Real);
            }
        }
        Plan.push_back(std::move(R));
    }
    FArea = RealRoots;
    for (TRoot &R : Plan) {
        if (!R.IsLink)
            continue;
        R.Listed = LinkLeadsAway(R.Real, RealRoots, false);
        if (R.Listed)
            FArea.push_back(R.Real);
    }
    return Plan;
}

// A link is followed only when what it names is not excluded and lies outside Area: the walk
// lists what lies inside under its real path. When Whole is set, a folder that holds part of
// Area is not followed either (a link to "/" or to a parent of a root).
bool TScanThread::LinkLeadsAway(const QString &Target, const std::vector<QString> &Area, bool Whole) const
{
    if (Target.isEmpty() || IsExcluded(Target))
        return false;
    return std::none_of(Area.begin(), Area.end(), [&](const QString &A) {
        return PathInFolder(Target, A) || (Whole && PathInFolder(A, Target));
    });
}

bool TScanThread::FollowLink(int DirFd, const TDirEntry &Entry, const QString &LinkPath, QString &Target) const
{
    std::string Real;
    if (!RealPathAt(DirFd, Entry.Name, PathToBytes(LinkPath).constData(), Real))
        return false;
    Target = PathFromBytes(Real);
    // A link met by the walk never leads into a trash.
    if (InTrash(Entry.Type == TEntryType::Directory ? AddPathDelimiter(Target) : Target))
        return false;
    return LinkLeadsAway(Target, FArea, true);
}

void TScanThread::ProcessRoot(const TRoot &Root, TWalkDir &Top, TWalkQueue &Queue, TListedCursor &Store)
{
    if (!Root.Listed)
        return;
    if (Root.Info.IsDirectory) {
        auto Dir = std::make_unique<TWalkDir>();
        Dir->Parent = &Top;
        Dir->Dir = AddPathDelimiter(Root.Path);
        if (Root.IsLink)
            Dir->RealDir = AddPathDelimiter(Root.Real);
        Dir->EncodedLength = PathToBytes(Dir->Dir).size();
        TWalkDir *Raw = Dir.get();
        Top.Subdirs.emplace_back(Top.Files.size(), std::move(Dir));
        Queue.Push(Raw);
    } else {
        // A single file: listed whatever the exclusions say.
        const qsizetype Slash = Root.Path.lastIndexOf(QLatin1Char('/'));
        const QString Dir = Slash < 0 ? QString() : Root.Path.left(Slash + 1);
        const QString Name = Root.Path.mid(Slash + 1);
        const QByteArray Encoded = PathToBytes(Name);
        TPathInfo Info = Root.Info;
        if (Root.IsLink)
            Info.Links = LinkEntryNames;
        if (TListedFile *File = MakeListed(Store, Name, Encoded.constData(), size_t(Encoded.size()), Info,
                                           AddFolder(nullptr, Dir, -1))) {
            Top.Files.push_back(File);
            CountListed(1, File->Size);
        }
    }
}

// Lists one folder: its files become records in listing order, its subfolders are queued
// for any walking thread, each at its place among the files. Symbolic links are resolved
// (and only they): see LinkLeadsAway. Below a followed link the exclusions also test where
// the folders really are, and a link back to a folder on the path is not entered again.
void TScanThread::ListDirectory(TWalkDir &D, TWalkQueue &Queue, TListedCursor &Store)
{
    TDirectoryListing Listing;
    const bool UnderRoot = D.Parent && D.Parent->Parent;
    int32_t AnchorLength = 0;
    const int AnchorFd = UnderRoot ? AnchorOf(D.Parent->DirIndex, AnchorLength) : -1;
    const QByteArray Path = PathToBytes(AnchorFd >= 0 ? D.Dir.mid(AnchorLength) : D.Dir);
    if (!Listing.Open(AnchorFd, Path.constData())) {
        Unreadable.Add(FolderPlace(D.Dir), Listing.Error());
        return;
    }
    for (const TWalkDir *P = D.Parent; P && P->Parent; P = P->Parent)
        if (P->Inode == Listing.Inode() && P->Device == Listing.Device())
            return;
    // The user's own trash reached under another spelling (a bind mount, "." in a root).
    if (UnderRoot && FHomeTrashFound && Listing.Device() == FHomeTrashDevice && Listing.Inode() == FHomeTrashInode)
        return;
    D.Device = Listing.Device();
    D.Inode = Listing.Inode();
    D.DirIndex = AddFolder(&D, D.Dir, Listing.Fd());
    int32_t Count = 0;
    int64_t Bytes = 0;
    TDirEntry Entry;
    while (ScanCheckPoint() && Listing.Next(Entry)) {
        if (Entry.Type == TEntryType::Other) {
            if (Entry.Error != 0)
                Unreadable.Add(D.Dir + PathFromBytes(QByteArrayView(Entry.Name, qsizetype(Entry.NameLength))), Entry.Error);
            continue;
        }
        // Trash folders and the program's own temporary files are never searched; a name
        // check, no system call.
        const QByteArrayView NameBytes(Entry.Name, qsizetype(Entry.NameLength));
        if (Entry.Type == TEntryType::Directory ? IsTrashFolderName(NameBytes) : IsOwnTemporaryName(NameBytes))
            continue;
        // Any bytes make a name: those that are not UTF-8 travel as lone surrogates.
        const QString Name = PathFromBytes(NameBytes);
        QString Target;
        if (Entry.Type == TEntryType::File) {
            if (Entry.IsLink && !FollowLink(Listing.Fd(), Entry, D.Dir + Name, Target))
                continue;
            TPathInfo Info;
            Info.Exists = Info.IsFile = true;
            Info.Size = Entry.Size;
            Info.MTime = Entry.MTime;
            Info.MTimeNs = Entry.MTimeNs;
            Info.Device = Entry.Device;
            Info.Inode = Entry.Inode;
            Info.Links = Entry.IsLink ? LinkEntryNames : Entry.Links;
            if (TListedFile *File = MakeListed(Store, Name, Entry.Name, Entry.NameLength, Info, D.DirIndex)) {
                D.Files.push_back(File);
                Bytes += File->Size;
                if (++Count == 1024) {
                    CountListed(Count, Bytes);
                    Count = 0;
                    Bytes = 0;
                }
            }
            continue;
        }
        // Paths longer than the system takes could never be opened or acted on.
        const qsizetype SubLength = D.EncodedLength + qsizetype(Entry.NameLength) + 1;
        if (SubLength >= PATH_MAX)
            continue;
        QString Sub = D.Dir + Name + QLatin1Char('/');
        if (IsHomeTrash(Sub) || IsExcluded(Sub))
            continue;
        QString RealSub;
        if (Entry.IsLink) {
            if (!FollowFolderLinks || !FollowLink(Listing.Fd(), Entry, D.Dir + Name, Target))
                continue;
            RealSub = AddPathDelimiter(Target);
        } else if (!D.RealDir.isEmpty()) {
            RealSub = D.RealDir + Name + QLatin1Char('/');
            if (IsHomeTrash(RealSub) || IsExcluded(RealSub))
                continue;
        }
        auto Child = std::make_unique<TWalkDir>();
        Child->Parent = &D;
        Child->Dir = std::move(Sub);
        Child->RealDir = std::move(RealSub);
        Child->EncodedLength = SubLength;
        TWalkDir *Raw = Child.get();
        D.Subdirs.emplace_back(D.Files.size(), std::move(Child));
        Queue.Push(Raw);
    }
    CountListed(Count, Bytes);
    if (Listing.Error() != 0 && !ScanStatus.CancelProcess)
        Unreadable.Add(FolderPlace(D.Dir), Listing.Error());
}

TListedFile *TScanThread::MakeListed(TListedCursor &Store, const QString &Name, const char *Encoded,
                                     size_t Length, const TPathInfo &Info, int32_t DirIndex) const
{
    const int64_t Size = Info.Size;
    if ((MinSize >= 0 && Size < MinSize) || (MaxSize >= 0 && Size > MaxSize))
        return nullptr;
    if (!FMatcher.Matches(Name))
        return nullptr;
    TListedFile *File = Store.Make(Encoded, Length);
    File->Size = Size;
    File->Device = Info.Device;
    File->Inode = Info.Inode;
    File->MTimeNs = Info.MTimeNs;
    File->Links = Info.Links == LinkEntryNames ? uint16_t(0xFFFF) : uint16_t(std::min<uint32_t>(Info.Links, ListedLinksCap));
    File->DirIndex = DirIndex;
    return File;
}

TFileData *TScanThread::MakeRecord(const TListedFile &File) const
{
    constexpr int64_t kNs = 1000000000;
    auto *Rec = new TFileData;
    Rec->Name = PathFromBytes(File.Name());
    if (File.DirIndex >= 0 && size_t(File.DirIndex) < FFolders.size())
        Rec->Dir = FFolders[size_t(File.DirIndex)].Dir;
    Rec->Size = File.Size;
    const int64_t Seconds = File.MTimeNs / kNs - (File.MTimeNs % kNs < 0 ? 1 : 0);
    Rec->Age = PackDosDateTime(static_cast<std::time_t>(Seconds));
    Rec->Device = File.Device;
    Rec->Inode = File.Inode;
    Rec->MTimeNs = File.MTimeNs;
    Rec->Links = File.Links == 0xFFFF ? LinkEntryNames : File.Links;
    Rec->kind = File.kind;
    Rec->gID = File.gID;
    return Rec;
}
