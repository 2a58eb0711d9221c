/*
 * Takes a file out of its place under a hidden name, lets the caller's check look at it there, and
 * then either unlinks it or moves it back. A journal entry is added before each rename and closed
 * once nothing is left under the hidden name, so an interrupted run leaves a record of where the
 * file went. If moving back fails too, the entry stays open.
 */
#include "plSetAside.h"

#include "plMainThread.h"
#include "plFileTransfer.h"
#include "plPathBytes.h"
#include "plReservedNames.h"
#include "plTempJournal.h"


#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray FolderOf(const QByteArray &Path)
{
    const qsizetype Slash = Path.lastIndexOf('/');
    return Slash < 0 ? QByteArray(".") : Slash == 0 ? QByteArray("/") : Path.left(Slash);
}

// "NAME (n).EXT" beside Path.
QByteArray Numbered(const QByteArray &Path, int N)
{
    const qsizetype Slash = Path.lastIndexOf('/');
    const qsizetype Dot = Path.lastIndexOf('.');
    // A dot counts only inside the last name and not as its first character: "/a/b.txt" gives
    // "/a/b (1).txt", but "/a/.rc" gives "/a/.rc (1)" and "/a.d/c" gives "/a.d/c (1)".
    const bool HasExt = Dot > Slash + 1;
    const QByteArray Stem = HasExt ? Path.left(Dot) : Path;
    return Stem + " (" + QByteArray::number(N) + ')' + (HasExt ? Path.mid(Dot) : QByteArray());
}

// Unlinks Path; on failure gives the owner write permission for one more try (put back when
// that fails too). 0 or the error number.
int UnlinkForced(const QByteArray &Path)
{
    if (::unlink(Path.constData()) == 0)
        return 0;
    // Kept now, since the calls below may overwrite errno.
    const int First = errno;
    struct stat Info {};
    // A symbolic link is left alone because chmod would change its target. With the write bit
    // already set, a second try would gain nothing.
    if (::lstat(Path.constData(), &Info) != 0 || S_ISLNK(Info.st_mode) || (Info.st_mode & S_IWUSR)
        || ::chmod(Path.constData(), Info.st_mode | S_IWUSR) != 0)
        return First;
    if (::unlink(Path.constData()) == 0)
        return 0;
    const int Second = errno;
    ::chmod(Path.constData(), Info.st_mode & 07777);
    return Second;
}

} // namespace

QByteArray PutBack(const QByteArray &Now, const QByteArray &Original)
{
    NoteFileCall("PutBack");
    for (int N = 0; N < 1000; ++N) {
        const QByteArray Name = N == 0 ? Original : Numbered(Original, N);
        const int Code = RenameNoReplace(Now.constData(), Name.constData());
        if (Code == 0)
            return Name;
        // Only a taken name moves on to the next number, up to 999; any other error ends the
        // search.
        if (Code != EEXIST) {
            errno = Code;
            return QByteArray();
        }
    }
    errno = EEXIST;
    return QByteArray();
}

TAsideResult RemoveAfterCheck(const QString &Path, const TAsideCheck &Check)
{
    NoteFileCall("RemoveAfterCheck");
    TAsideResult Result;
    const QByteArray Original = PathToBytes(Path);
    const QByteArray Folder = FolderOf(Original);
    const QByteArray Name = Original.mid(Original.lastIndexOf('/') + 1);
    QByteArray Aside;
    uint64_t Key = 0;
    int Code = EEXIST;
    // EEXIST means the hidden name is taken, so another one is drawn.
    for (int Try = 0; Try < 16 && Code == EEXIST; ++Try) {
        const QByteArray Hidden = OwnTemporaryName("del");
        Key = TempJournal::Add(TTempKind::Restore, Folder, Hidden, Name);
        if (Key == 0) {
            Result.Error = EIO;
            return Result;
        }
        Aside = Folder + '/' + Hidden;
        Code = RenameNoReplace(Original.constData(), Aside.constData());
        if (Code != 0)
            TempJournal::Done(Key, Code != EEXIST);
    }
    if (Code != 0) {
        Result.Error = Code;
        return Result;
    }
    // An empty Check counts as approval.
    if (Check && !Check(Aside)) {
        const QByteArray Back = PutBack(Aside, Original);
        if (!Back.isEmpty()) {
            TempJournal::Done(Key);
            if (Back != Original)
                Result.PutBackAs = PathFromBytes(Back);
        } else {
            Result.PutBackAs = PathFromBytes(Aside); // journalled: the next start tries again
        }
        Result.Status = TAsideStatus::Refused;
        return Result;
    }
    struct stat Before {};
    // Read before the unlink, while the name still exists: a count of 2 means another hard link
    // keeps the space in use. If lstat fails, LastName stays false.
    const bool Counted = ::lstat(Aside.constData(), &Before) == 0;
    Code = UnlinkForced(Aside);
    if (Code != 0) {
        const QByteArray Back = PutBack(Aside, Original);
        if (!Back.isEmpty())
            TempJournal::Done(Key);
        Result.Error = Code;
        return Result;
    }
    TempJournal::Done(Key);
    Result.Status = TAsideStatus::Done;
    Result.LastName = Counted && Before.st_nlink <= 1;
    return Result;
}
