#include "plTempJournal.h"

#include "plPathBytes.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif
#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace {

// Each process keeps a record of its own, locked while it lives, so that a recovery never
// touches the names of a run that is still going.
const QString FilePrefix = QStringLiteral("temporary-names-");
constexpr off_t TruncateAbove = 64 * 1024;

struct TEntry
{
    TTempKind Kind;
    QByteArray Folder, Temporary, Original;
    uint64_t Inode = 0;
};

class TJournal
{
public:
    static TJournal &Instance()
    {
        static TJournal Journal;
        return Journal;
    }

    uint64_t Add(TTempKind Kind, const QByteArray &Folder, const QByteArray &Temporary, const QByteArray &Original,
                 uint64_t Inode)
    {
        std::lock_guard Lock(FMutex);
        if (!OpenLocked())
            return 0;
        const uint64_t Key = ++FLastKey;
        const QByteArray Line = "A " + QByteArray::number(Key) + ' ' + char(Kind) + ' ' + Encode(Folder) + ' '
            + Encode(Temporary) + ' ' + Encode(Original) + ' ' + QByteArray::number(Inode) + '\n';
        if (!Append(Line))
            return 0;
        FLive[Key] = Kind;
        return Key;
    }

    void Done(uint64_t Key, bool Gone)
    {
        std::lock_guard Lock(FMutex);
        const auto Found = FLive.find(Key);
        if (Found == FLive.end())
            return;
        // A name that no longer exists is passed over by a recovery anyway; a name that exists
        // but is not ours, and a file left in the trash on purpose, must be marked as done.
        if (!Gone || Found->second == TTempKind::FromTrash)
            Append("D " + QByteArray::number(Key) + '\n');
        FLive.erase(Found);
        // With nothing outstanding the record starts afresh now and then, so that it stays
        // small without a truncation for every file.
        if (FLive.empty() && FWritten > TruncateAbove && ::ftruncate(FFd, 0) == 0)
            FWritten = 0;
    }

    // Whether Path is this process's own record.
    bool Own(const QString &Path) const { return Path == FPath; }

private:
    static QByteArray Encode(const QByteArray &Field)
    {
        return Field.isEmpty() ? QByteArray("-") : Field.toPercentEncoding("/", "-");
    }

    bool OpenLocked()
    {
        if (FFd >= 0)
            return true;
        const QString Dir = TempJournal::FilePath();
        if (!QDir().mkpath(Dir))
            return false;
        FPath = Dir + QLatin1Char('/') + FilePrefix + QString::number(::getpid());
        const int Fd = ::open(PathToBytes(FPath).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (Fd < 0)
            return false;
        if (::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(Fd);
            return false;
        }
        FFd = Fd;
        return true;
    }

    bool Append(const QByteArray &Line)
    {
        const ssize_t Written = ::write(FFd, Line.constData(), size_t(Line.size()));
        if (Written > 0)
            FWritten += Written;
        return Written == Line.size();
    }

    std::mutex FMutex;
    int FFd = -1;
    off_t FWritten = 0; // bytes appended since the record was last emptied
    QString FPath;
    uint64_t FLastKey = 0;
    std::map<uint64_t, TTempKind> FLive; // this process's names still outstanding
};

int Rename2(const QByteArray &From, const QByteArray &To, unsigned Flags)
{
    return ::syscall(SYS_renameat2, AT_FDCWD, From.constData(), AT_FDCWD, To.constData(), Flags) == 0 ? 0 : errno;
}

bool Exists(const QByteArray &Path)
{
    struct stat Info {};
    return ::lstat(Path.constData(), &Info) == 0;
}

uint64_t InodeOf(const QByteArray &Path)
{
    struct stat Info {};
    return ::lstat(Path.constData(), &Info) == 0 ? uint64_t(Info.st_ino) : 0;
}

void Handle(const TEntry &Entry, TempJournal::TRecovery &Out)
{
    // Without a folder the two names are full paths.
    const QByteArray Temporary = Entry.Folder.isEmpty() ? Entry.Temporary : Entry.Folder + '/' + Entry.Temporary;
    const QByteArray Original = Entry.Folder.isEmpty() ? Entry.Original : Entry.Folder + '/' + Entry.Original;
    if (!Exists(Temporary))
        return; // the step had finished, or never began
    switch (Entry.Kind) {
    case TTempKind::Remove:
        if (::unlink(Temporary.constData()) == 0)
            ++Out.Removed;
        else
            Out.Left << PathForDisplay(PathFromBytes(Temporary)) + QStringLiteral(" (could not be removed: ")
                    + QString::fromLocal8Bit(strerror(errno)) + u')';
        return;
    case TTempKind::FromTrash:
        if (Rename2(Temporary, Original, RENAME_NOREPLACE) == 0) {
            // Its information entry: ".../files/NAME" has ".../info/NAME.trashinfo".
            const qsizetype Files = Temporary.lastIndexOf("/files/");
            if (Files >= 0)
                ::unlink(QByteArray(Temporary.left(Files) + "/info/" + Temporary.mid(Files + 7) + ".trashinfo").constData());
            Out.Restored << PathForDisplay(PathFromBytes(Original));
        } else {
            Out.Left << PathForDisplay(PathFromBytes(Temporary)) + QStringLiteral(" (in the trash; could not be moved back to \"")
                    + PathForDisplay(PathFromBytes(Original)) + QStringLiteral("\": ") + QString::fromLocal8Bit(strerror(errno))
                    + u')';
        }
        return;
    case TTempKind::Restore:
        if (Rename2(Temporary, Original, RENAME_NOREPLACE) == 0)
            Out.Restored << PathForDisplay(PathFromBytes(Original));
        else
            Out.Left << PathForDisplay(PathFromBytes(Temporary)) + QStringLiteral(" (could not be renamed back to \"")
                    + PathForDisplay(PathFromBytes(Entry.Original)) + QStringLiteral("\": ")
                    + QString::fromLocal8Bit(strerror(errno)) + u')';
        return;
    case TTempKind::SwapBack:
        // Not swapped yet: the temporary name holds only the copy.
        if (Entry.Inode != 0 && InodeOf(Temporary) != Entry.Inode && InodeOf(Original) == Entry.Inode) {
            if (::unlink(Temporary.constData()) == 0)
                ++Out.Removed;
            return;
        }
        // Swapped: the user's file gets its name back and the copy goes; without the copy the
        // file is just renamed back.
        if (Exists(Original) ? Rename2(Temporary, Original, RENAME_EXCHANGE) == 0 && ::unlink(Temporary.constData()) == 0
                             : Rename2(Temporary, Original, RENAME_NOREPLACE) == 0)
            Out.Restored << PathForDisplay(PathFromBytes(Original));
        else
            Out.Left << PathForDisplay(PathFromBytes(Temporary)) + QStringLiteral(" (could not be put back as \"")
                    + PathForDisplay(PathFromBytes(Entry.Original)) + QStringLiteral("\": ")
                    + QString::fromLocal8Bit(strerror(errno)) + u')';
        return;
    }
}

// The entries a record still holds, in the order they were made.
std::map<uint64_t, TEntry> Outstanding(const QByteArray &Text)
{
    std::map<uint64_t, TEntry> Entries;
    for (const QByteArray &Line : Text.split('\n')) {
        const QList<QByteArray> F = Line.split(' ');
        if (F.size() < 2)
            continue;
        bool Ok = false;
        const uint64_t Key = F[1].toULongLong(&Ok);
        if (!Ok)
            continue;
        auto Field = [](const QByteArray &Value) { return Value == "-" ? QByteArray() : QByteArray::fromPercentEncoding(Value); };
        if (F[0] == "A" && F.size() == 7 && F[2].size() == 1)
            Entries[Key] = {TTempKind(F[2][0]), Field(F[3]), Field(F[4]), Field(F[5]), F[6].toULongLong()};
        else if (F[0] == "D")
            Entries.erase(Key);
    }
    return Entries;
}

} // namespace

namespace TempJournal {

QString FilePath()
{
    QString State = qEnvironmentVariable("XDG_STATE_HOME");
    if (State.isEmpty() || !QDir::isAbsolutePath(State))
        State = QDir::homePath() + QStringLiteral("/.local/state");
    return State + QStringLiteral("/paxmere");
}

uint64_t Add(TTempKind Kind, const QByteArray &Folder, const QByteArray &Temporary, const QByteArray &Original,
             uint64_t Inode)
{
    return TJournal::Instance().Add(Kind, Folder, Temporary, Original, Inode);
}

void Done(uint64_t Key, bool Gone) { TJournal::Instance().Done(Key, Gone); }

TRecovery Recover()
{
    TRecovery Out;
    const QDir Dir(FilePath());
    for (const QString &Name : Dir.entryList({FilePrefix + u'*'}, QDir::Files | QDir::Hidden)) {
        const QString Path = Dir.filePath(Name);
        if (TJournal::Instance().Own(Path))
            continue;
        const int Fd = ::open(PathToBytes(Path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (Fd < 0)
            continue;
        // A record still locked belongs to a run that is going on.
        if (::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(Fd);
            continue;
        }
        QFile File;
        QByteArray Text;
        if (File.open(Fd, QIODevice::ReadOnly))
            Text = File.readAll();
        File.close();
        for (const auto &[Key, Entry] : Outstanding(Text))
            Handle(Entry, Out);
        ::unlink(PathToBytes(Path).constData());
        ::close(Fd);
    }
    return Out;
}

} // namespace TempJournal
