/*
 * Decides whether a file is on fixed, removable or network storage. Kind tries the override for
 * the device number, then the answer remembered for that device, then a mount found by number or
 * by path. KindOfMount goes on with the mount point's override, the virtual mount's own rule and a
 * second cache, and only then has sysfs read. A device that cannot be found there counts as fixed.
 * The overrides are shared by the whole process under one mutex, but the caches belong to each
 * object and have no lock, so an object must not be used by two threads at once.
 */
#include "plDriveKind.h"

#include "plPathBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// Guards both tables below; hold it for reads as well as for changes.
std::mutex OverrideLock;
QHash<uint64_t, TDriveKind> DeviceOverrides;
QHash<QString, TDriveKind> MountPointOverrides;

// Devices built on other devices (mapped, encrypted, RAID) are looked through this deep.
constexpr int MaxStackDepth = 4;

// Below Folder or Folder itself.
bool InFolder(const QString &Path, const QString &Folder)
{
    // The root is the one folder whose name ends in a slash, so the boundary test below would fail
    // for it: in "/home" the character after "/" is "h".
    if (Folder == QLatin1String("/"))
        return Path.startsWith(QLatin1Char('/'));
    if (!Path.startsWith(Folder))
        return false;
    // The prefix must end at a path boundary, or "/mnt/ab" would count as lying in "/mnt/a".
    return Path.size() == Folder.size() || Path.at(Folder.size()) == QLatin1Char('/');
}

// Trimming removes the line feed that ends a sysfs value, so callers can compare with "1" or
// "MMC". A file that cannot be read gives an empty array: that is not "1", but it also differs
// from "MMC", so a card of unreadable type counts as removable.
QByteArray ReadSmallFile(const QString &Path)
{
    QFile F(Path);
    if (!F.open(QIODevice::ReadOnly))
        return QByteArray();
    return F.read(64).trimmed();
}

// Whether the disk's sysfs folder Disk lies below a USB or memory-card bus of Devices.
bool OnRemovableBus(const QString &Disk, const QString &Devices)
{
    // Only the part below Devices is examined, so a folder name within the sysfs root itself
    // cannot pass for a bus. In "/sys/devices/pci0000:00/usb1/..." the part "usb1" decides.
    const QString Relative = Disk.mid(Devices.size());
    for (const QString &Part : Relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // USB sticks and disks often report removable=0; the bus tells.
        if (Part.startsWith(QLatin1String("usb")) || Part.startsWith(QLatin1String("memstick")))
            return true;
        // A memory card, unless the card is soldered in (eMMC, of type "MMC").
        if (Part.startsWith(QLatin1String("mmc")))
            return ReadSmallFile(Disk + QStringLiteral("/device/type")) != "MMC";
    }
    return false;
}

// The kind of the block device whose sysfs folder (resolved) is DevicePath.
TDriveKind DeviceFolderKind(const QString &DevicePath, const QString &Devices, int Depth)
{
    QString Disk = DevicePath;
    // A partition's folder lies inside its disk's folder, as sdb1 does in sdb, and the removable
    // flag and bus are judged on the disk.
    if (QFileInfo::exists(DevicePath + QStringLiteral("/partition")))
        Disk = QFileInfo(DevicePath).path();
    if (ReadSmallFile(Disk + QStringLiteral("/removable")) == "1" || OnRemovableBus(Disk, Devices))
        return TDriveKind::Removable;
    // The limit ends the descent, not the check: a device at depth 4 has still had its own flag
    // and bus tested above, but what it is built on is not followed.
    if (Depth >= MaxStackDepth)
        return TDriveKind::Fixed;
    const QDir Slaves(DevicePath + QStringLiteral("/slaves"));
    // The entries are links to the devices underneath. One that no longer resolves is skipped, and
    // a single removable device anywhere below makes the whole stack removable.
    for (const QFileInfo &Slave : Slaves.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        const QString Real = Slave.canonicalFilePath();
        if (!Real.isEmpty() && DeviceFolderKind(Real, Devices, Depth + 1) == TDriveKind::Removable)
            return TDriveKind::Removable;
    }
    return TDriveKind::Fixed;
}

} // namespace

bool IsNetworkFileSystem(const QString &FsType)
{
    // The match is exact and case-sensitive. A type that is not listed is judged by its block
    // device instead.
    static const QStringList Types = {
        QStringLiteral("nfs"),          QStringLiteral("nfs4"),          QStringLiteral("cifs"),
        QStringLiteral("smb3"),         QStringLiteral("smbfs"),         QStringLiteral("ncpfs"),
        QStringLiteral("sshfs"),        QStringLiteral("fuse.sshfs"),    QStringLiteral("9p"),
        QStringLiteral("ceph"),         QStringLiteral("fuse.ceph"),     QStringLiteral("glusterfs"),
        QStringLiteral("fuse.glusterfs"), QStringLiteral("afs"),         QStringLiteral("coda"),
        QStringLiteral("davfs"),        QStringLiteral("fuse.davfs2"),   QStringLiteral("fuse.rclone"),
        QStringLiteral("fuse.s3fs"),    QStringLiteral("fuse.curlftpfs"), QStringLiteral("fuse.gcsfuse"),
        QStringLiteral("lustre"),       QStringLiteral("beegfs"),
    };
    return Types.contains(FsType);
}

TDriveKind BlockDeviceKind(uint64_t Device, const QString &SysRoot)
{
    if (Device == 0)
        return TDriveKind::Fixed;
    const QString Link = SysRoot + QStringLiteral("/dev/block/") + QString::number(major(Device)) + QLatin1Char(':')
        + QString::number(minor(Device));
    // Both paths are resolved, because OnRemovableBus cuts Devices off the front of the disk's
    // path by length alone. That would go wrong if SysRoot were reached through a link.
    const QString DevicePath = QFileInfo(Link).canonicalFilePath();
    const QString Devices = QFileInfo(SysRoot + QStringLiteral("/devices")).canonicalFilePath();
    if (DevicePath.isEmpty() || Devices.isEmpty())
        return TDriveKind::Fixed;
    return DeviceFolderKind(DevicePath, Devices, 0);
}

TDriveKind MountDriveKind(const TMountEntry &Mount, const QString &SysRoot)
{
    if (IsNetworkFileSystem(Mount.FsType))
        return TDriveKind::Network;
    uint64_t Device = Mount.Device;
    // btrfs and others give their mounts an anonymous number (major 0); the source device
    // node names the disk.
    if (major(Device) == 0) {
        struct stat Info;
        // A source such as "tmpfs" names no device node and ends as fixed. The stat follows links,
        // so a name under /dev/mapper leads to its real node.
        if (!Mount.Source.startsWith(QLatin1String("/dev/"))
            || ::stat(PathToBytes(Mount.Source).constData(), &Info) != 0 || !S_ISBLK(Info.st_mode))
            return TDriveKind::Fixed;
        // st_rdev is the number of the disk that the node stands for; st_dev would be that of the
        // file system holding /dev.
        Device = uint64_t(Info.st_rdev);
    }
    return BlockDeviceKind(Device, SysRoot);
}

TDriveKinds::TDriveKinds(QList<TMountEntry> Mounts, QString SysRoot)
    : FMounts(std::move(Mounts)), FSysRoot(std::move(SysRoot))
{
}

TDriveKinds TDriveKinds::Current()
{
    return TDriveKinds(ReadMountTable().value_or(QList<TMountEntry>()));
}

const TMountEntry *TDriveKinds::MountOfDevice(uint64_t Device) const
{
    for (const TMountEntry &E : FMounts)
        if (E.Device == Device)
            return &E;
    return nullptr;
}

const TMountEntry *TDriveKinds::MountOfPath(const QString &Dir) const
{
    const TMountEntry *Best = nullptr;
    // The longest mount point is the innermost: for "/home/u" both "/" and "/home" match and
    // "/home" wins. Of two mounts on the same point, the first in the table is kept.
    for (const TMountEntry &E : FMounts)
        if (InFolder(Dir, E.MountPoint) && (!Best || E.MountPoint.size() > Best->MountPoint.size()))
            Best = &E;
    return Best;
}

TDriveKind TDriveKinds::KindOfMount(const TMountEntry &Mount, const QString &Dir)
{
    {
        const std::lock_guard<std::mutex> Lock(OverrideLock);
        const auto It = MountPointOverrides.constFind(Mount.MountPoint);
        if (It != MountPointOverrides.constEnd())
            return *It;
    }
    // This answer depends on Dir and not just on the mount, so it returns before the cache by
    // mount point is read or filled.
    if (Mount.FsType == QLatin1String("fuse.gvfsd-fuse")) {
        // The extra 1 skips the slash after the mount point, and the first section is then the
        // name of the folder standing for one virtual mount.
        const QString Below = Dir.mid(Mount.MountPoint.size() + 1);
        QString Server, Share;
        return ParseGvfsMountName(Below.section(QLatin1Char('/'), 0, 0), Server, Share) ? TDriveKind::Network
                                                                                           : TDriveKind::Removable;
    }
    const auto It = FByMountPoint.constFind(Mount.MountPoint);
    if (It != FByMountPoint.constEnd())
        return *It;
    const TDriveKind Kind = MountDriveKind(Mount, FSysRoot);
    FByMountPoint.insert(Mount.MountPoint, Kind);
    return Kind;
}

TDriveKind TDriveKinds::Kind(uint64_t Device, const QString &Dir)
{
    if (Device != 0) {
        {
            // The override comes before the cache, so one set for a device after its answer was
            // remembered still takes effect.
            const std::lock_guard<std::mutex> Lock(OverrideLock);
            const auto It = DeviceOverrides.constFind(Device);
            if (It != DeviceOverrides.constEnd())
                return *It;
        }
        const auto It = FByDevice.constFind(Device);
        if (It != FByDevice.constEnd())
            return *It;
    }
    // A file's device number may be absent from the table, as with btrfs subvolumes, whose numbers
    // can differ from the mount's. The path then decides.
    const TMountEntry *Mount = Device != 0 ? MountOfDevice(Device) : nullptr;
    if (!Mount)
        Mount = MountOfPath(Dir);
    if (!Mount)
        return TDriveKind::Fixed;
    const TDriveKind Kind = KindOfMount(*Mount, Dir);
    // One answer per file system, except in the desktop's virtual mount, where each folder
    // is a mount of its own.
    if (Device != 0 && Mount->FsType != QLatin1String("fuse.gvfsd-fuse"))
        FByDevice.insert(Device, Kind);
    return Kind;
}

void SetDriveKindOverride(uint64_t Device, TDriveKind Kind)
{
    const std::lock_guard<std::mutex> Lock(OverrideLock);
    // A second override for the same key replaces the first.
    DeviceOverrides.insert(Device, Kind);
}

void SetDriveKindOverride(const QString &MountPoint, TDriveKind Kind)
{
    const std::lock_guard<std::mutex> Lock(OverrideLock);
    MountPointOverrides.insert(MountPoint, Kind);
}

void ClearDriveKindOverrides()
{
    const std::lock_guard<std::mutex> Lock(OverrideLock);
    DeviceOverrides.clear();
    MountPointOverrides.clear();
}
