#include "clScanThread.h"

#include "plFileIO.h"
#include "plMainThread.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <vector>

TScanThread::TScanThread()
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TScanThread::~TScanThread() { CloseDirectories(); }

int32_t TScanThread::KeepDirectory(int Fd)
{
    if (FDirFds.size() >= FDirFdBudget)
        return -1;
    const int Copy = DuplicateFd(Fd);
    if (Copy < 0)
        return -1;
    FDirFds.push_back(Copy);
    return int32_t(FDirFds.size() - 1);
}

void TScanThread::CloseDirectories()
{
    for (const int Fd : FDirFds)
        CloseFile(Fd);
    FDirFds.clear();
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
    PrepareRequest();
    FDirFdBudget = size_t(std::max(0L, OpenFileLimit() / 2 - 64));
    for (const QString &Root : std::as_const(Roots)) {
        if (ScanStatus.CancelProcess)
            break;
        ProcessRoot(Root);
    }
    FoundFiles.SortByKey();
    FStep = 3;
    RunNotice(FOnStep);
    if (!ScanStatus.CancelProcess)
        CompareCandidates(FoundFiles, CompareOptions, &FDirFds);
    CloseDirectories();
    RunNotice(FOnFinish);
    ScanStatus.ThreadWorking = false;
    FStep = 0;
}

bool TScanThread::IsExcluded(const QString &Path) const
{
    for (const QString &E : ExcludedDirs) {
        if (!E.isEmpty() && Path.size() >= E.size()
            && QStringView(Path).left(E.size()).compare(E, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void TScanThread::ProcessRoot(const QString &Root)
{
    if (Root.isEmpty())
        return;
    const QString RootDir = Root.endsWith(QLatin1Char('/')) ? Root : Root + QLatin1Char('/');
    const QByteArray Encoded = QFile::encodeName(Root);
    const TPathInfo Info = StatPath(Encoded.constData());
    if (Info.IsDirectory) {
        if (!IsExcluded(RootDir))
            ScanDirectory(RootDir);
    } else if (Info.IsFile && !Root.endsWith(QLatin1Char('/'))) {
        // A single file: listed whatever the exclusions say.
        const qsizetype Slash = Root.lastIndexOf(QLatin1Char('/'));
        const QString Dir = Slash < 0 ? QString() : Root.left(Slash + 1);
        AddFile(Dir, Root.mid(Slash + 1), Info, -1);
    }
}

// Depth first: a subdirectory is listed as soon as it is met, before the next entry of
// its parent. Directory links are followed, except into a directory already on the path.
void TScanThread::ScanDirectory(const QString &RootDir)
{
    struct TFrame
    {
        TDirectoryListing Listing;
        QString Dir;
        qsizetype EncodedLength;
        int32_t DirIndex;
    };
    std::vector<TFrame> Stack;
    {
        TFrame Top;
        const QByteArray Encoded = QFile::encodeName(RootDir);
        if (!Top.Listing.Open(-1, Encoded.constData()))
            return;
        Top.Dir = RootDir;
        Top.EncodedLength = Encoded.size();
        Top.DirIndex = KeepDirectory(Top.Listing.Fd());
        Stack.push_back(std::move(Top));
    }
    TDirEntry Entry;
    while (!Stack.empty()) {
        TFrame &F = Stack.back();
        if (!ScanCheckPoint() || !F.Listing.Next(Entry)) {
            Stack.pop_back();
            continue;
        }
        if (Entry.Type == TEntryType::Other)
            continue;
        // A name that is not valid UTF-8 cannot be shown or acted on safely: skip it.
        if (!IsValidUtf8(Entry.Name, Entry.NameLength))
            continue;
        const QString Name = QString::fromUtf8(Entry.Name, qsizetype(Entry.NameLength));
        if (Entry.Type == TEntryType::File) {
            TPathInfo Info;
            Info.Exists = Info.IsFile = true;
            Info.Size = Entry.Size;
            Info.MTime = Entry.MTime;
            Info.MTimeNs = Entry.MTimeNs;
            Info.Device = Entry.Device;
            Info.Inode = Entry.Inode;
            AddFile(F.Dir, Name, Info, F.DirIndex);
            continue;
        }
        // Paths longer than the system takes could never be opened or acted on.
        const qsizetype SubLength = F.EncodedLength + qsizetype(Entry.NameLength) + 1;
        if (SubLength >= PATH_MAX)
            continue;
        QString Sub = F.Dir + Name + QLatin1Char('/');
        if (IsExcluded(Sub))
            continue;
        TFrame Child;
        if (!Child.Listing.Open(F.Listing.Fd(), Entry.Name))
            continue;
        const bool OnPath = std::any_of(Stack.begin(), Stack.end(), [&Child](const TFrame &P) {
            return P.Listing.Inode() == Child.Listing.Inode() && P.Listing.Device() == Child.Listing.Device();
        });
        if (OnPath)
            continue;
        Child.Dir = std::move(Sub);
        Child.EncodedLength = SubLength;
        Child.DirIndex = KeepDirectory(Child.Listing.Fd());
        Stack.push_back(std::move(Child));
    }
}

void TScanThread::AddFile(const QString &Dir, const QString &Name, const TPathInfo &Info, int32_t DirIndex)
{
    const int64_t Size = Info.Size;
    if ((MinSize >= 0 && Size < MinSize) || (MaxSize >= 0 && Size > MaxSize))
        return;
    if (!FMatcher.Matches(Name))
        return;
    auto *Rec = new TFileData;
    Rec->Name = Name;
    Rec->Dir = Dir;
    Rec->Size = Size;
    Rec->Age = PackDosDateTime(static_cast<std::time_t>(Info.MTime));
    Rec->Device = Info.Device;
    Rec->Inode = Info.Inode;
    Rec->MTimeNs = Info.MTimeNs;
    Rec->DirIndex = DirIndex;
    FoundFiles.AppendUnsorted(Rec, Size);
    std::lock_guard<std::mutex> Lock(ScanStatusLock);
    ScanStatus.Files = FoundFiles.Count();
    ScanStatus.AllFilesSize += Size;
}
