#pragma once

// Where a file lives: on one of this computer's own disks, on a drive that can be unplugged
// (USB, memory cards), or on a network share. Told from the mount table and the block
// devices' entries in sysfs; meant for workers, since it reads files of /proc and /sys.

#include "plMounts.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

enum class TDriveKind : uint8_t {
    Fixed = 0,
    Removable = 1,
    Network = 2,
};

// True for file system types that live on another machine (NFS, SMB, SSHFS, 9p, Ceph, ...).
bool IsNetworkFileSystem(const QString &FsType);

// The kind of the block device Device (a st_rdev or mountinfo major:minor) from the sysfs
// tree under SysRoot: removable when the disk (for a partition, its parent disk) says so,
// when it hangs on a USB or memory-card bus, or when a device it is built on (a mapped or
// encrypted volume) is removable. Fixed for everything else, an unknown device included.
TDriveKind BlockDeviceKind(uint64_t Device, const QString &SysRoot = QStringLiteral("/sys"));

// The kind of one mount: network by its type, else the kind of its block device (the
// mountinfo number, or that of its source device node when the file system gives an
// anonymous number, as btrfs does).
TDriveKind MountDriveKind(const TMountEntry &Mount, const QString &SysRoot = QStringLiteral("/sys"));

// The drive kinds of one run: each mount is looked at once, whatever the number of files.
class TDriveKinds
{
public:
    explicit TDriveKinds(QList<TMountEntry> Mounts, QString SysRoot = QStringLiteral("/sys"));
    // This process's mount table (an empty one when it cannot be read: every file is then fixed).
    static TDriveKinds Current();

    // The kind of a file with the device number Device (its st_dev, 0 when unknown) in the
    // folder Dir. The device names the mount where it can; otherwise the longest mount point
    // that holds Dir does. In the desktop's virtual mount (gvfs) the folder of each mount
    // decides: a network share, or else a phone or camera, which is removable.
    TDriveKind Kind(uint64_t Device, const QString &Dir);

private:
    const TMountEntry *MountOfDevice(uint64_t Device) const;
    const TMountEntry *MountOfPath(const QString &Dir) const;
    TDriveKind KindOfMount(const TMountEntry &Mount, const QString &Dir);

    QList<TMountEntry> FMounts;
    QString FSysRoot;
    QHash<uint64_t, TDriveKind> FByDevice;
    QHash<QString, TDriveKind> FByMountPoint;
};

// Test hooks: make a device number or a mount point count as Kind in every later lookup
// (a loop-mounted image stands for a USB stick). Cleared by ClearDriveKindOverrides().
void SetDriveKindOverride(uint64_t Device, TDriveKind Kind);
void SetDriveKindOverride(const QString &MountPoint, TDriveKind Kind);
void ClearDriveKindOverrides();
