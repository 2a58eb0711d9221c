/*
 * Decides whether a folder lies in a set by comparing device and inode on the way up to the root.
 * Covers resolves the set once, then remembers each answer, negative ones included, for the
 * object's lifetime.
 */
#include "plFolderSet.h"

#include "plMainThread.h"
#include "plPathBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Folders deeper than this are not walked further (a loop of mounts cannot hold the walk).
constexpr int MaxDepth = 4096;

} // namespace

bool TFolderSet::Covers(const QString &Dir)
{
    NoteFileCall("TFolderSet::Covers");
    // Read without the lock, as the list does not change after construction.
    if (FFolders.isEmpty())
        return false;
    std::lock_guard Lock(FMutex);
    if (!FResolved) {
        FRootKnown = ::stat("/", &FRoot) == 0;
        for (const QString &Folder : std::as_const(FFolders)) {
            struct stat Info {};
            if (::stat(PathToBytes(Folder).constData(), &Info) == 0 && S_ISDIR(Info.st_mode))
                FIds.insert({uint64_t(Info.st_dev), uint64_t(Info.st_ino)});
        }
        FResolved = true;
    }
    const auto Known = FAnswers.find(Dir);
    if (Known != FAnswers.end())
        return Known->second;
    const bool Inside = Walk(Dir);
    FAnswers.emplace(Dir, Inside);
    return Inside;
}

bool TFolderSet::Walk(const QString &Dir) const
{
    if (FIds.empty() || !FRootKnown)
        return false;
    // O_PATH needs no read permission on the folder itself.
    int Fd = ::open(PathToBytes(Dir).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int Depth = 0; Fd >= 0 && Depth < MaxDepth; ++Depth) {
        struct stat Info {};
        if (::fstat(Fd, &Info) != 0)
            break;
        if (FIds.count({uint64_t(Info.st_dev), uint64_t(Info.st_ino)})) {
            ::close(Fd);
            return true;
        }
        // Tested after the set, so a set holding "/" still matches. The parent of "/" is "/"
        // itself, so the walk must end here.
        if (Info.st_dev == FRoot.st_dev && Info.st_ino == FRoot.st_ino)
            break;
        // Opened relative to the current folder, which may be closed only afterwards.
        const int Up = ::openat(Fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(Fd);
        Fd = Up;
    }
    if (Fd >= 0)
        ::close(Fd);
    return false;
}
