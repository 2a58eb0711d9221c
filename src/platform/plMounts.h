#pragma once

// The mounted file systems, read from the kernel's mount table: the local volumes shown as
// drives beside the root file system, and the network shares grouped by server.

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class QSocketNotifier;
class QTimer;

// One line of a mountinfo table, with the octal escapes (\040 for a space, ...) decoded.
struct TMountEntry
{
    QString Root;       // the folder of the file system that is mounted (bind mounts)
    QString MountPoint;
    QString FsType;     // "ext4", "nfs4", "cifs", "fuse.sshfs", ...
    QString Source;     // "/dev/sdb1", "server:/export", "//server/share", "user@host:"
    uint64_t Device = 0; // the file system's device number (st_dev of its files), from major:minor
};

// One mounted network share.
struct TNetworkShare
{
    QString Server;     // host name or address, as the mount names it
    QString Share;      // the share's name on that server ("/" for a server's whole tree)
    QString Path;       // where it is mounted here
};

// Parses a mountinfo table (the text of /proc/self/mountinfo). Malformed lines are skipped.
// When one mount point is listed more than once, the last mount wins, as in the kernel.
QList<TMountEntry> ParseMountInfo(const QByteArray &Text);

// This process's mount table.
inline QString MountTablePath() { return QStringLiteral("/proc/self/mountinfo"); }

// The mount table in Path (MountTablePath(), or a file of the same form); no value when it
// cannot be read.
std::optional<QList<TMountEntry>> ReadMountTable(const QString &Path = MountTablePath());

// Decodes the octal escapes of a mountinfo field ("\040" is a space, "\134" a backslash).
QString DecodeMountField(const QByteArray &Field);

// The mount points of block devices mounted where removable and extra volumes go
// (/media, /mnt, /run/media), sorted by path. The root file system is not among them.
QStringList LocalVolumes(const QList<TMountEntry> &Mounts);

// The mounted network shares, ordered by server, then share: NFS, SMB/CIFS and SSHFS mounts,
// and the desktop's network mounts, which appear as folders of a gvfs mount inside
// UserRuntimeDir (only that user's are taken).
QList<TNetworkShare> NetworkShares(const QList<TMountEntry> &Mounts, const QString &UserRuntimeDir);

// Server and share of a network mount's source in the notation of its file system type;
// false when the type is not a network file system or the source does not parse.
bool ParseNetworkSource(const QString &FsType, const QString &Source, QString &Server, QString &Share);

// Server and share of a desktop network mount's folder name ("smb-share:server=nas,share=data",
// "sftp:host=example.org,user=ann", ...); false for mounts that are not network mounts
// (phones, cameras, ...).
bool ParseGvfsMountName(const QString &Name, QString &Server, QString &Share);

// The user's runtime folder ($XDG_RUNTIME_DIR, else /run/user/UID).
QString UserRuntimeDir();

// Tells when the mount table in Path changes: the kernel marks its mountinfo file as having an
// exceptional condition for poll() after each mount or unmount. Changes that come in a burst
// are told once. A file that is not a kernel mount table never signals by itself.
class TMountWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TMountWatcher(const QString &Path, QObject *Parent = nullptr);
    ~TMountWatcher() override;

    // Whether the table could be opened for watching.
    bool Watching() const { return FNotifier != nullptr; }

signals:
    void Changed();

private:
    int FFd = -1;
    QSocketNotifier *FNotifier = nullptr;
    QTimer *FCoalesce = nullptr;
};
