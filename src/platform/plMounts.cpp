/*
 * Turns the text of a mount table into entries, then picks local volumes and network shares out of
 * them by source, type and mount point. ReadMountTable feeds ParseMountInfo, whose list the caller
 * passes to LocalVolumes and NetworkShares; apart from constant tables these keep no state between
 * calls. NetworkShares tries the source notation first and looks inside a gvfs mount only when
 * that fails. TMountWatcher stands apart: it tells only that the table changed, so a listener has
 * to read it again.
 */
#include "plMounts.h"

#include "plPathBytes.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

bool IsOctal(char C) { return C >= '0' && C <= '7'; }

// "8:17" as a device number; 0 when the field does not parse.
uint64_t ParseDeviceNumber(const QByteArray &Field)
{
    const qsizetype Colon = Field.indexOf(':');
    // Refuses both a missing colon (-1) and an empty major number (0).
    if (Colon <= 0)
        return 0;
    bool MajorOk = false, MinorOk = false;
    const uint Major = Field.left(Colon).toUInt(&MajorOk);
    const uint Minor = Field.mid(Colon + 1).toUInt(&MinorOk);
    return MajorOk && MinorOk ? uint64_t(makedev(Major, Minor)) : 0;
}

// Below Parent, not Parent itself.
bool IsInside(const QString &Path, const QString &Parent)
{
    // The length test comes first, so at() stays in range. With Parent "/mnt", "/mnt/" is too
    // short and "/mntx/a" has no slash at index 4, but "/mnt/a" passes.
    return Path.size() > Parent.size() + 1 && Path.startsWith(Parent)
           && Path.at(Parent.size()) == QLatin1Char('/');
}

// "host", "[::1]" or "user@host" up to the first ':' outside brackets; Rest gets what follows
// that colon. False when there is no such colon.
bool SplitHostAndPath(const QString &Source, QString &Host, QString &Rest)
{
    qsizetype Colon = -1;
    bool InBrackets = false;
    for (qsizetype I = 0; I < Source.size(); ++I) {
        const QChar C = Source.at(I);
        if (C == QLatin1Char('['))
            InBrackets = true;
        else if (C == QLatin1Char(']'))
            InBrackets = false;
        else if (C == QLatin1Char(':') && !InBrackets) {
            Colon = I;
            break;
        }
    }
    if (Colon < 0)
        return false;
    Host = Source.left(Colon);
    Rest = Source.mid(Colon + 1);
    // Strips brackets only when they enclose the whole host: "[::1]:/x" gives "::1", while
    // "user@[::1]" keeps them for ParseSsh to remove.
    if (Host.startsWith(QLatin1Char('[')) && Host.endsWith(QLatin1Char(']')))
        Host = Host.mid(1, Host.size() - 2);
    // A source such as ":/x" fails here with Host and Rest already written, so callers must not
    // use them after false.
    return !Host.isEmpty();
}

bool ParseNfs(const QString &Source, QString &Server, QString &Share)
{
    if (!SplitHostAndPath(Source, Server, Share))
        return false;
    if (Share.isEmpty())
        Share = QStringLiteral("/");
    return true;
}

bool ParseSmb(const QString &Source, QString &Server, QString &Share)
{
    QString S = Source;
    S.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!S.startsWith(QLatin1String("//")))
        return false;
    // Starts after the two leading slashes. For "//nas/data/" Slash is 5, Server becomes "nas" and
    // Share "data/", which the loop below trims to "data".
    const qsizetype Slash = S.indexOf(QLatin1Char('/'), 2);
    if (Slash < 0)
        return false;
    Server = S.mid(2, Slash - 2);
    Share = S.mid(Slash + 1);
    while (Share.endsWith(QLatin1Char('/')))
        Share.chop(1);
    return !Server.isEmpty() && !Share.isEmpty();
}

bool ParseSsh(const QString &Source, QString &Server, QString &Share)
{
    QString Path;
    if (!SplitHostAndPath(Source, Server, Path))
        return false;
    // The last '@' ends the user name, so a name that itself contains '@' is still removed whole.
    const qsizetype At = Server.lastIndexOf(QLatin1Char('@'));
    if (At >= 0)
        Server = Server.mid(At + 1);
    if (Server.startsWith(QLatin1Char('[')) && Server.endsWith(QLatin1Char(']')))
        Server = Server.mid(1, Server.size() - 2);
    // An empty or relative remote path starts in the remote user's home folder.
    if (Path.isEmpty())
        Share = QStringLiteral("~");
    else if (Path.startsWith(QLatin1Char('/')))
        Share = Path;
    else
        Share = QStringLiteral("~/") + Path;
    return !Server.isEmpty();
}

// The folders of a gvfs mount that are network shares.
void AddGvfsShares(const QString &MountPoint, QList<TNetworkShare> &Shares)
{
    // Unlike the parsers, this lists a folder on the live mount, so it can block. A folder that
    // cannot be listed yields no names and adds nothing.
    const QDir Dir(MountPoint);
    const QStringList Names = Dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &Name : Names) {
        TNetworkShare S;
        if (ParseGvfsMountName(Name, S.Server, S.Share)) {
            S.Path = MountPoint + QLatin1Char('/') + Name;
            Shares.append(S);
        }
    }
}

} // namespace

QString DecodeMountField(const QByteArray &Field)
{
    QByteArray Out;
    Out.reserve(Field.size());
    for (qsizetype I = 0; I < Field.size(); ++I) {
        // The bound keeps all three digits inside the field; a backslash without three octal
        // digits after it is copied as it stands.
        if (Field.at(I) == '\\' && I + 3 < Field.size() && IsOctal(Field.at(I + 1))
            && IsOctal(Field.at(I + 2)) && IsOctal(Field.at(I + 3))) {
            // For "\040" this is 0 * 64 + 4 * 8 + 0 = 32, a space. The loop's own increment skips
            // the backslash, and the 3 added below skips the digits.
            const int Value = (Field.at(I + 1) - '0') * 64 + (Field.at(I + 2) - '0') * 8 + (Field.at(I + 3) - '0');
            Out.append(char(Value & 0xFF));
            I += 3;
        } else {
            Out.append(Field.at(I));
        }
    }
    // Converted only once all bytes are decoded, because one UTF-8 character may be spread over
    // several escapes.
    return PathFromBytes(Out);
}

QList<TMountEntry> ParseMountInfo(const QByteArray &Text)
{
    QList<TMountEntry> All;
    for (const QByteArray &Line : Text.split('\n')) {
        // Splitting at spaces is sound only before decoding, as a space within a field is still
        // written "\040" here.
        const QList<QByteArray> Fields = Line.simplified().split(' ');
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const qsizetype Dash = Fields.indexOf(QByteArray("-"), 6);
        // The optional fields may be absent, so index 6 is the earliest place for the dash; a dash
        // in an earlier field is not mistaken for it. The empty piece after the final newline is
        // dropped here too.
        if (Fields.size() < 6 || Dash < 0 || Dash + 2 >= Fields.size())
            continue;
        TMountEntry E;
        E.Root = DecodeMountField(Fields.at(3));
        E.MountPoint = DecodeMountField(Fields.at(4));
        E.FsType = DecodeMountField(Fields.at(Dash + 1));
        E.Source = DecodeMountField(Fields.at(Dash + 2));
        E.Device = ParseDeviceNumber(Fields.at(2));
        if (E.MountPoint.startsWith(QLatin1Char('/')))
            All.append(E);
    }
    // A later mount on the same point hides the earlier one.
    QList<TMountEntry> Mounts;
    QSet<QString> Seen;
    // Walking backwards meets the newest mount of each point first, and prepending restores table
    // order. If rows 1 and 3 share a mount point, row 3 is kept.
    for (auto It = All.crbegin(); It != All.crend(); ++It) {
        if (!Seen.contains(It->MountPoint)) {
            Seen.insert(It->MountPoint);
            Mounts.prepend(*It);
        }
    }
    return Mounts;
}

std::optional<QList<TMountEntry>> ReadMountTable(const QString &Path)
{
    QFile F(Path);
    if (!F.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A kernel table reports no size: read until the end.
    QByteArray Text;
    for (;;) {
        const QByteArray Part = F.read(65536);
        if (Part.isEmpty())
            break;
        Text += Part;
    }
    // read() returns an empty array at the end and on failure alike; this test tells them apart,
    // so a half-read table is never parsed.
    if (F.error() != QFileDevice::NoError)
        return std::nullopt;
    return ParseMountInfo(Text);
}

TMountWatcher::TMountWatcher(const QString &Path, QObject *Parent) : QObject(Parent)
{
    FCoalesce = new QTimer(this);
    FCoalesce->setSingleShot(true);
    // Each activation restarts the timer, so Changed comes 100 ms after the last one of a burst.
    FCoalesce->setInterval(100);
    connect(FCoalesce, &QTimer::timeout, this, &TMountWatcher::Changed);
    // If this fails, FNotifier stays null, Watching() is false and Changed is not sent by the
    // timer.
    FFd = ::open(PathToBytes(Path).constData(), O_RDONLY | O_CLOEXEC);
    if (FFd < 0)
        return;
    FNotifier = new QSocketNotifier(qintptr(FFd), QSocketNotifier::Exception, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] {
        // Reading the table from its start is what the kernel expects after a change.
        char Buffer[4096];
        ::lseek(FFd, 0, SEEK_SET);
        while (::read(FFd, Buffer, sizeof Buffer) > 0) {
        }
        FCoalesce->start();
    });
}

TMountWatcher::~TMountWatcher()
{
    // The notifier must go before its descriptor is closed. Left to QObject's child cleanup, it
    // would outlive the close and watch a number that may already be reused.
    delete FNotifier;
    if (FFd >= 0)
        ::close(FFd);
}

QStringList LocalVolumes(const QList<TMountEntry> &Mounts)
{
    static const QString Places[] = {QStringLiteral("/media"), QStringLiteral("/mnt"),
                                     QStringLiteral("/run/media")};
    QStringList Volumes;
    for (const TMountEntry &E : Mounts) {
        if (!E.Source.startsWith(QLatin1String("/dev/")))
            continue;
        // IsInside is strict, so a device mounted directly on /mnt is not listed, while one on
        // /mnt/data is.
        if (std::any_of(std::begin(Places), std::end(Places),
                        [&E](const QString &P) { return IsInside(E.MountPoint, P); })
            && !Volumes.contains(E.MountPoint))
            Volumes.append(E.MountPoint);
    }
    Volumes.sort();
    return Volumes;
}

bool ParseNetworkSource(const QString &FsType, const QString &Source, QString &Server, QString &Share)
{
    // Server and Share must be other strings than Source, which would be emptied here before it is
    // parsed.
    Server.clear();
    Share.clear();
    bool Ok = false;
    if (FsType == QLatin1String("nfs") || FsType == QLatin1String("nfs4"))
        Ok = ParseNfs(Source, Server, Share);
    else if (FsType == QLatin1String("cifs") || FsType == QLatin1String("smb3") || FsType == QLatin1String("smbfs"))
        Ok = ParseSmb(Source, Server, Share);
    else if (FsType == QLatin1String("fuse.sshfs") || FsType == QLatin1String("sshfs"))
        Ok = ParseSsh(Source, Server, Share);
    // A parser may fail after filling one of the two: "//nas/" sets Server to "nas" before its
    // empty share is refused.
    if (!Ok) {
        Server.clear();
        Share.clear();
    }
    return Ok;
}

bool ParseGvfsMountName(const QString &Name, QString &Server, QString &Share)
{
    static const QStringList NetworkSchemes = {
        QStringLiteral("smb-share"), QStringLiteral("sftp"), QStringLiteral("ftp"),
        QStringLiteral("ftps"), QStringLiteral("dav"), QStringLiteral("davs"),
        QStringLiteral("nfs"), QStringLiteral("afp-volume")};
    Server.clear();
    Share.clear();
    const qsizetype Colon = Name.indexOf(QLatin1Char(':'));
    if (Colon <= 0 || !NetworkSchemes.contains(Name.left(Colon)))
        return false;
    QHash<QString, QString> Keys;
    // Split at commas before percent-decoding, so an encoded comma (%2C) stays in its value. Only
    // the first '=' separates, and a repeated key keeps its last value.
    for (const QString &Pair : Name.mid(Colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype Eq = Pair.indexOf(QLatin1Char('='));
        if (Eq > 0)
            Keys.insert(Pair.left(Eq), PathFromBytes(QByteArray::fromPercentEncoding(PathToBytes(Pair.mid(Eq + 1)))));
    }
    // "host" counts only when there is no "server" key; an empty "server=" is not replaced and
    // makes the name fail below.
    Server = Keys.value(QStringLiteral("server"), Keys.value(QStringLiteral("host")));
    Share = Keys.value(QStringLiteral("share"));
    if (Share.isEmpty())
        Share = Keys.value(QStringLiteral("volume"));
    if (Share.isEmpty())
        Share = Keys.value(QStringLiteral("prefix"));
    if (Share.isEmpty())
        Share = QStringLiteral("/");
    if (Server.isEmpty()) {
        Share.clear();
        return false;
    }
    return true;
}

QList<TNetworkShare> NetworkShares(const QList<TMountEntry> &Mounts, const QString &UserRuntimeDir)
{
    QList<TNetworkShare> Shares;
    for (const TMountEntry &E : Mounts) {
        TNetworkShare S;
        if (ParseNetworkSource(E.FsType, E.Source, S.Server, S.Share)) {
            S.Path = E.MountPoint;
            // The empty check matters: with an empty parent, IsInside accepts any absolute path
            // below "/", and other users' mounts would be taken. The folder must also have no
            // trailing slash, or nothing matches.
            Shares.append(S);
        } else if (E.FsType == QLatin1String("fuse.gvfsd-fuse") && !UserRuntimeDir.isEmpty()
                   && IsInside(E.MountPoint, UserRuntimeDir)) {
            AddGvfsShares(E.MountPoint, Shares);
        }
    }
    // Names differing only in case compare equal and fall through to the next key, so "NAS" and
    // "nas" sort together; the path settles ties.
    std::stable_sort(Shares.begin(), Shares.end(), [](const TNetworkShare &A, const TNetworkShare &B) {
        if (const int C = A.Server.compare(B.Server, Qt::CaseInsensitive))
            return C < 0;
        if (const int C = A.Share.compare(B.Share, Qt::CaseInsensitive))
            return C < 0;
        return A.Path < B.Path;
    });
    return Shares;
}

QString UserRuntimeDir()
{
    QString Dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (Dir.isEmpty())
        Dir = QStringLiteral("/run/user/") + QString::number(getuid());
    // IsInside expects its parent without a trailing slash. The size test keeps a lone "/" from
    // becoming empty.
    while (Dir.size() > 1 && Dir.endsWith(QLatin1Char('/')))
        Dir.chop(1);
    return Dir;
}
