#include "plTrash.h"

#include "plMainThread.h"
#include "plFileIO.h"
#include "plFileTransfer.h"
#include "plMounts.h"
#include "plPathBytes.h"
#include "plTempJournal.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <mutex>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The longest name a folder entry may have here, and so the longest trash name, with room
// for ".trashinfo" after it.
constexpr qsizetype NameMax = NAME_MAX;
const QByteArray InfoSuffix = ".trashinfo";
constexpr qsizetype TrashNameMax = NameMax - 10;
// Numbered names tried before random ones, and the most names tried at all.
constexpr int NumberedTries = 50;
constexpr int MaxTries = 200;

struct TTrashDir
{
    QByteArray Root;     // the trash folder, holding files/ and info/
    QByteArray TopDir;   // for a mount's trash: the mount's top folder, to which Path= is relative
    dev_t Device = 0;
};

// Whether Path is a real folder (no link) that this user owns and only this user can enter.
bool OwnFolder(const QByteArray &Path, bool Create)
{
    struct stat Info {};
    if (::lstat(Path.constData(), &Info) != 0) {
        if (!Create || errno != ENOENT || (::mkdir(Path.constData(), 0700) != 0 && errno != EEXIST))
            return false;
        if (::lstat(Path.constData(), &Info) != 0)
            return false;
    }
    if (!S_ISDIR(Info.st_mode) || Info.st_uid != ::geteuid()) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool PrepareTrash(TTrashDir &Trash)
{
    if (!OwnFolder(Trash.Root + "/files", true) || !OwnFolder(Trash.Root + "/info", true))
        return false;
    struct stat Info {};
    if (::stat(Trash.Root.constData(), &Info) != 0)
        return false;
    Trash.Device = Info.st_dev;
    return true;
}

// The user's own trash under the data folder (made when missing, as on a fresh account).
bool HomeTrash(TTrashDir &Trash)
{
    const QString Data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (Data.isEmpty() || !QDir::isAbsolutePath(Data)) {
        errno = ENOENT;
        return false;
    }
    if (!QDir().mkpath(Data)) {
        errno = EACCES;
        return false;
    }
    Trash.Root = PathToBytes(Data) + "/Trash";
    struct stat Info {};
    if (::lstat(Trash.Root.constData(), &Info) != 0
        && (errno != ENOENT || (::mkdir(Trash.Root.constData(), 0700) != 0 && errno != EEXIST)))
        return false;
    return PrepareTrash(Trash);
}

// The mount points of the mount table, read again only when the kernel marks the table as
// changed (a batch of thousands of files must not read it for each).
QList<QByteArray> MountPoints()
{
    static std::mutex Mutex;
    static QList<QByteArray> Points;
    static int Watch = -1;
    static bool Read = false;
    std::lock_guard Lock(Mutex);
    if (Watch < 0)
        Watch = ::open(PathToBytes(MountTablePath()).constData(), O_RDONLY | O_CLOEXEC);
    bool Changed = !Read || Watch < 0;
    if (!Changed) {
        // The table is always readable; a change shows as an exceptional condition.
        pollfd Poll{Watch, POLLPRI, 0};
        Changed = ::poll(&Poll, 1, 0) < 0 || (Poll.revents & (POLLPRI | POLLERR)) != 0;
    }
    if (Changed) {
        Points.clear();
        if (const auto Table = ReadMountTable())
            for (const TMountEntry &Entry : *Table)
                Points << PathToBytes(Entry.MountPoint);
        // The first poll after opening tells of no change; the table read now is current.
        Read = Watch >= 0;
    }
    return Points;
}

// The trash of the mount that holds a file of Device in the real folder Folder:
// $topdir/.Trash/$uid when $topdir/.Trash is a real folder with the sticky bit, else
// $topdir/.Trash-$uid. It must lie on the file's own file system.
bool MountTrash(const QByteArray &Folder, dev_t Device, TTrashDir &Trash)
{
    Trash.TopDir = MountPointOf(Folder);
    const QByteArray Top = Trash.TopDir == "/" ? QByteArray() : Trash.TopDir;
    const QByteArray Uid = QByteArray::number(::geteuid());
    struct stat Shared {};
    if (::lstat(QByteArray(Top + "/.Trash").constData(), &Shared) == 0 && S_ISDIR(Shared.st_mode)
        && (Shared.st_mode & S_ISVTX)) {
        Trash.Root = Top + "/.Trash/" + Uid;
        if (OwnFolder(Trash.Root, true) && PrepareTrash(Trash) && Trash.Device == Device)
            return true;
    }
    Trash.Root = Top + "/.Trash-" + Uid;
    if (!OwnFolder(Trash.Root, true) || !PrepareTrash(Trash))
        return false;
    if (Trash.Device != Device) {
        errno = EXDEV;
        return false;
    }
    return true;
}

// Cuts a name to at most Max bytes without splitting a valid UTF-8 character; stray bytes
// (a name in another encoding) are cut anywhere.
QByteArray CutUtf8(const QByteArray &Text, qsizetype Max)
{
    if (Text.size() <= Max)
        return Text;
    qsizetype Cut = qMax<qsizetype>(Max, 0);
    for (qsizetype Lead = Cut - 1; Lead >= 0 && Lead >= Cut - 3; --Lead) {
        if ((uint8_t(Text[Lead]) & 0xC0) == 0x80)
            continue;
        const size_t Length = Utf8SequenceLength(Text.constData() + Lead, size_t(Text.size() - Lead));
        if (Lead + qsizetype(Length) > Cut)
            Cut = Lead;
        break;
    }
    return Text.left(Cut);
}

// The n-th name tried for Name in the trash: the name itself, then "STEM (n).EXT", then
// names with a random part; each cut (in its stem) to fit beside its information entry.
QByteArray TrashName(const QByteArray &Name, int N)
{
    QByteArray Tag;
    if (N > 0 && N <= NumberedTries)
        Tag = " (" + QByteArray::number(N) + ')';
    else if (N > NumberedTries)
        Tag = " (" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ')';
    const qsizetype Dot = Name.lastIndexOf('.');
    // A long "extension" is part of the name, not a type to keep.
    const bool HasExt = Dot > 0 && Name.size() - Dot <= 16;
    const QByteArray Stem = HasExt ? Name.left(Dot) : Name;
    const QByteArray Ext = HasExt ? Name.mid(Dot) : QByteArray();
    if (Stem.size() + Tag.size() + Ext.size() <= TrashNameMax)
        return Stem + Tag + Ext;
    // Too long: shortened, and marked so that the short name cannot meet a real one.
    if (Tag.isEmpty())
        Tag = "~";
    return CutUtf8(Stem, TrashNameMax - Tag.size() - Ext.size()) + Tag + Ext;
}

QByteArray InfoEntry(const QByteArray &PathValue)
{
    return "[Trash Info]\nPath=" + PathValue.toPercentEncoding("/")
        + "\nDeletionDate=" + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toUtf8()
        + '\n';
}

bool WriteAll(int Fd, const QByteArray &Data)
{
    for (qsizetype Done = 0; Done < Data.size();) {
        const ssize_t N = ::write(Fd, Data.constData() + Done, size_t(Data.size() - Done));
        if (N < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        Done += N;
    }
    return true;
}

// Reserves a name by creating its information entry exclusively, writes it, then renames the
// file into files/ without replacing anything. 0 or the error number.
int TrashInto(const TTrashDir &Trash, const QByteArray &Original, const QByteArray &Real, QByteArray &Moved,
              QByteArray &InfoMade, uint64_t *Journal)
{
    const QByteArray Name = Original.mid(Original.lastIndexOf('/') + 1);
    const QByteArray PathValue = Trash.TopDir.isEmpty() ? Real
        : Trash.TopDir == "/"                           ? Real.mid(1)
                                                        : Real.mid(Trash.TopDir.size() + 1);
    const QByteArray Entry = InfoEntry(PathValue);
    for (int N = 0; N < MaxTries; ++N) {
        const QByteArray Candidate = TrashName(Name, N);
        const QByteArray InfoPath = Trash.Root + "/info/" + Candidate + InfoSuffix;
        const int Fd = ::open(InfoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (Fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        int Code = WriteAll(Fd, Entry) ? 0 : errno;
        if (::close(Fd) != 0 && Code == 0)
            Code = errno;
        if (Code == 0) {
            const QByteArray Target = Trash.Root + "/files/" + Candidate;
            // A file awaiting its last look is recorded, so that a kill cannot leave it in the
            // trash unseen.
            if (Journal && (*Journal = TempJournal::Add(TTempKind::FromTrash, QByteArray(), Target, Original)) == 0)
                Code = EIO;
            if (Code == 0)
                Code = RenameNoReplace(Original.constData(), Target.constData());
            if (Code == 0) {
                Moved = Target;
                InfoMade = InfoPath;
                return 0;
            }
            if (Journal && *Journal != 0)
                TempJournal::Done(*Journal);
        }
        ::unlink(InfoPath.constData());
        if (Code != EEXIST)
            return Code;
    }
    return EEXIST;
}

} // namespace

bool IsTrashLocation(const QString &TrashPath)
{
    if (!QDir::isAbsolutePath(TrashPath))
        return false;
    const QStringList Parts = QDir::cleanPath(TrashPath).split(QLatin1Char('/'));
    const qsizetype N = Parts.size();
    if (N < 4 || Parts.at(N - 1).isEmpty() || Parts.at(N - 2) != QLatin1String("files"))
        return false;
    const QString Uid = QString::number(geteuid());
    const QString &Trash = Parts.at(N - 3);
    return Trash == QLatin1String("Trash") || Trash == QLatin1String(".Trash-") + Uid
        || (N >= 5 && Trash == Uid && Parts.at(N - 4) == QLatin1String(".Trash"));
}

QByteArray MountPointOf(const QByteArray &Real)
{
    NoteFileCall("MountPointOf");
    QByteArray Best = "/";
    for (const QByteArray &Point : MountPoints())
        if (Point.size() > Best.size() && Real.startsWith(Point)
            && (Real.size() == Point.size() || Real.at(Point.size()) == '/'))
            Best = Point;
    return Best;
}

bool MoveToTrash(const QString &Path, QString *TrashPath, int *Error, const TAsideCheck &Check, QString *PutBackAs)
{
    NoteFileCall("MoveToTrash");
    if (TrashPath)
        TrashPath->clear();
    auto Failed = [Error](int Code) {
        if (Error)
            *Error = Code;
        return false;
    };
    if (Path.isEmpty())
        return Failed(ENOENT);
    const QByteArray Original = PathToBytes(QDir::cleanPath(QFileInfo(Path).absoluteFilePath()));
    struct stat Source {};
    if (::lstat(Original.constData(), &Source) != 0)
        return Failed(errno);
    // Without a usable trash of its own the user gets no other: a file on the home mount must
    // not land in a trash folder at the top of that mount.
    TTrashDir Trash;
    if (!HomeTrash(Trash))
        return Failed(errno ? errno : EACCES);
    QByteArray Real = Original;
    if (Trash.Device != Source.st_dev) {
        // Where the file really is: its folder with every link resolved (the name itself is
        // kept, a link is trashed as the link), for the mount that holds it and Path= there.
        const qsizetype Slash = Original.lastIndexOf('/');
        std::string RealFolder;
        if (!RealPath(Slash <= 0 ? "/" : Original.left(Slash).constData(), RealFolder))
            return Failed(errno ? errno : ENOENT);
        Real = (RealFolder == "/" ? QByteArray() : QByteArray::fromStdString(RealFolder)) + Original.mid(Slash);
        Trash = TTrashDir();
        const QByteArray Folder = Real.left(qMax<qsizetype>(Real.lastIndexOf('/'), 1));
        if (!MountTrash(Folder, Source.st_dev, Trash))
            return Failed(errno ? errno : EACCES);
    }
    QByteArray Moved, InfoMade;
    uint64_t Journal = 0;
    const int Code = TrashInto(Trash, Original, Real, Moved, InfoMade, Check ? &Journal : nullptr);
    if (Code != 0)
        return Failed(Code);
    if (Check && !Check(Moved)) {
        const QByteArray Back = PutBack(Moved, Original);
        if (Back.isEmpty()) {
            // It stays in the trash, where the user can restore it.
            if (TrashPath)
                *TrashPath = PathFromBytes(Moved);
        } else {
            ::unlink(InfoMade.constData());
            if (PutBackAs && Back != Original)
                *PutBackAs = PathFromBytes(Back);
        }
        TempJournal::Done(Journal);
        return Failed(ECANCELED);
    }
    if (Journal != 0)
        TempJournal::Done(Journal);
    if (TrashPath)
        *TrashPath = PathFromBytes(Moved);
    return true;
}
