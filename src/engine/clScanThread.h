#pragma once

#include "clCompareRuns.h"
#include "clFastList.h"
#include "clUnreadPlaces.h"
#include "utsMasks.h"

#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

struct TDirEntry;
class TListedCursor;
struct TPathInfo;
struct TWalkDir;
class TWalkQueue;

// The entry of Excluded that hides Path, or an empty string. An entry takes the folder it
// names and everything below it, never a longer name nor one spelled in another case
// ("Music" does not hide "music"), whether it ends in "/" or not. A place of Kept stays searchable, with everything in it, against
// an entry that holds the place (the places the scan-area tree offers, such as the drives
// in /run/media, against a system entry "/run").
QString ExclusionOf(QStringView Path, const QStringList &Excluded, const QStringList &Kept = {});

// The worker of one search: lists every matching file of the search area into a
// size-ordered candidate list, then compares the files of each size. Created suspended;
// the request fields are filled before Start() and only read afterwards. The walk never enters
// a trash (a mount's .Trash or .Trash-UID, the user's own) and never lists the program's own
// temporary files; a folder named as a root is searched whatever it is. Its notices run
// on the main thread while the worker waits. The worker deletes itself after its finish
// notice has returned (through the main thread's event loop), so nobody may touch it then.
class TScanThread : public QThread
{
    Q_OBJECT
public:
    using TNotice = std::function<void(TScanThread *)>;

    TScanThread();
    ~TScanThread() override;

    // The search request.
    QStringList Roots;        // folders and single files
    QStringList Masks;        // file-name masks; empty means every file
    QStringList ExcludedDirs; // directories whose subtrees are not listed
    QStringList KeptDirs;     // places that stay searchable inside an excluded directory
    int64_t MinSize = -1;     // inclusive bounds; negative means no bound
    int64_t MaxSize = -1;
    // Whether a link to a folder outside the area is walked; off, folder links met by the walk
    // are never entered (a folder named as a root is searched whatever it is).
    bool FollowFolderLinks = false;
    TCompareOptions CompareOptions;

    // Every file listed, in size order, once the search is over; its records belong to whoever
    // takes them in the finish notice.
    TIDSortedList FoundFiles;

    // When set, the worker hands over only the copies, in Copies, group after group in
    // group-number order, each group in list order, and FoundFiles stays empty. The finish
    // notice then has nothing but the results to take, which keeps a large search from
    // stalling the main thread.
    bool KeepOnlyCopies = false;
    std::vector<TFileData *> Copies; // records belong to whoever takes them in the finish notice
    // Files listed and put in order; none when only copies are wanted and the search was
    // cancelled while listing.
    int32_t ListedCount = 0;

    // The folders and files the search could not open or read (a root that is gone too),
    // filled while it runs; read it in the finish notice.
    TUnreadPlaces Unreadable;

    // 0 before and after the body, 1 while listing, 3 while comparing.
    uint8_t Step() const { return FStep.load(); }

    void SetOnStep(TNotice Handler) { FOnStep = std::move(Handler); }
    void SetOnFinish(TNotice Handler) { FOnFinish = std::move(Handler); }
    void Start() { start(); }

    // Exposed for tests of the listing rules.
    bool IsExcluded(const QString &Path) const;
    bool MatchesMasks(const QString &FileName) const { return FMatcher.Matches(FileName); }
    void PrepareRequest();

protected:
    void run() override { Execute(); }

private:
    void Execute();
    void FindHomeTrash();
    bool IsHomeTrash(const QString &Dir) const;
    bool InTrash(const QString &RealPath) const;
    struct TRoot;
    std::vector<TRoot> PlanRoots();
    void ProcessRoot(const TRoot &Root, TWalkDir &Top, TWalkQueue &Queue, TListedCursor &Store);
    void ListDirectory(TWalkDir &Dir, TWalkQueue &Queue, TListedCursor &Store);
    bool LinkLeadsAway(const QString &Target, const std::vector<QString> &Area, bool Whole) const;
    bool FollowLink(int DirFd, const TDirEntry &Entry, const QString &LinkPath, QString &Target) const;
    TListedFile *MakeListed(TListedCursor &Store, const QString &Name, const char *Encoded, size_t Length,
                            const TPathInfo &Info, int32_t DirIndex) const;
    TFileData *MakeRecord(const TListedFile &File) const;
    int32_t AddFolder(TWalkDir *D, const QString &Dir, int Fd);
    int AnchorOf(int32_t DirIndex, int32_t &Length);
    void PlanDirHandles();
    void CloseDirectories();
    void HandOver(TListedFiles &Listed, const std::vector<int32_t> &Found);
    void RunNotice(const TNotice &Handler);

    TMaskMatcher FMatcher;
    // The user's own trash, which the walk never enters: its path as spelled and as resolved
    // (each with a trailing delimiter), and its identity when it exists. Set as the search starts.
    QString FHomeTrash;
    QString FHomeTrashReal;
    bool FHomeTrashFound = false;
    uint64_t FHomeTrashDevice = 0;
    uint64_t FHomeTrashInode = 0;
    std::vector<QString> FArea; // the real paths of the roots listed, read by every walking thread
    // Every folder listed (and the folder of each single file searched), numbered by
    // TListedFile::DirIndex, and which of them are held open; guarded by FDirLock while
    // folders are listed in parallel. Walk is valid only until the listing ends.
    struct TFolder
    {
        int Fd = -1;
        int32_t Parent = -1;
        QString Dir; // with a trailing delimiter
        TWalkDir *Walk = nullptr;
    };
    std::mutex FDirLock;
    std::vector<TFolder> FFolders;
    size_t FOpenFolders = 0;
    size_t FDirFdBudget = 0;
    TDirHandles FDirs; // what the comparison opens files from
    // The listed files and their names, in large blocks released when the search ends.
    std::mutex FBlockLock;
    std::vector<std::unique_ptr<char[]>> FBlocks;
    friend class TListedCursor;
    TNotice FOnStep;
    TNotice FOnFinish;
    std::atomic<uint8_t> FStep{0};
};
