#include "../actions/ScratchFileSystem.h"
#include "plDriveKind.h"
#include "plFileIO.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <sys/stat.h>
#include <sys/sysmacros.h>

Q_DECLARE_METATYPE(TDriveKind)

namespace {

// One mountinfo line of the device Device ("8:17").
QByteArray Line(const QByteArray &Device, const QByteArray &MountPoint, const QByteArray &Type, const QByteArray &Source)
{
    return "36 1 " + Device + " / " + MountPoint + " rw,relatime shared:1 - " + Type + ' ' + Source + " rw\n";
}

// A sysfs tree of a few disks, laid out as the kernel lays them out: /sys/dev/block/MAJ:MIN
// links into /sys/devices, partitions inside their disk's folder.
class TFakeSysfs
{
public:
    TFakeSysfs()
    {
        // A SATA disk with a partition, fixed.
        Disk("pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", "8:0", "0");
        Partition("pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda2", "8:2");
        // A USB stick that says it is not removable.
        Disk("pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host4/target4:0:0/4:0:0:0/block/sdb", "8:16", "0");
        Partition("pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host4/target4:0:0/4:0:0:0/block/sdb/sdb1", "8:17");
        // A card reader on a PCI bus whose disk says it is removable.
        Disk("pci0000:00/0000:00:1c.0/host6/target6:0:0/6:0:0:0/block/sdc", "8:32", "1");
        // An SD card and a soldered eMMC chip on memory-card hosts.
        Disk("platform/soc/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0", "179:0", "0");
        Write("platform/soc/mmc_host/mmc0/mmc0:aaaa/type", "SD");
        Link("platform/soc/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0/device", "../..");
        Disk("platform/soc/mmc_host/mmc1/mmc1:0001/block/mmcblk1", "179:8", "0");
        Write("platform/soc/mmc_host/mmc1/mmc1:0001/type", "MMC");
        Link("platform/soc/mmc_host/mmc1/mmc1:0001/block/mmcblk1/device", "../..");
        // Encrypted volumes on the stick's partition and on the SATA partition.
        Disk("virtual/block/dm-0", "253:0", "0");
        Link("virtual/block/dm-0/slaves/sdb1",
             "../../../../pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host4/target4:0:0/4:0:0:0/block/sdb/sdb1");
        Disk("virtual/block/dm-1", "253:1", "0");
        Link("virtual/block/dm-1/slaves/sda2",
             "../../../../pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda2");
        Disk("virtual/block/loop250", "7:250", "0");
    }
    bool IsValid() const { return FDir.isValid(); }
    QString Root() const { return FDir.path(); }

    // Makes the block device Number a USB disk, or drops the removable sign of a disk.
    void UsbDisk(const QByteArray &Number, const QByteArray &Name)
    {
        Disk("pci0000:00/0000:00:14.0/usb3/3-2/3-2:1.0/host9/target9:0:0/9:0:0:0/block/" + Name, Number, "0");
    }
    void Write(const QByteArray &Relative, const QByteArray &Text)
    {
        QFile F(Root() + QStringLiteral("/devices/") + QString::fromUtf8(Relative));
        QVERIFY(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
        F.write(Text + '\n');
    }

private:
    void Disk(const QByteArray &Relative, const QByteArray &Number, const QByteArray &Removable)
    {
        QVERIFY(QDir().mkpath(Root() + QStringLiteral("/devices/") + QString::fromUtf8(Relative)));
        Write(Relative + "/removable", Removable);
        Block(Relative, Number);
    }
    void Partition(const QByteArray &Relative, const QByteArray &Number)
    {
        QVERIFY(QDir().mkpath(Root() + QStringLiteral("/devices/") + QString::fromUtf8(Relative)));
        Write(Relative + "/partition", "1");
        Block(Relative, Number);
    }
    void Block(const QByteArray &Relative, const QByteArray &Number)
    {
        QVERIFY(QDir().mkpath(Root() + QStringLiteral("/dev/block")));
        QVERIFY(QFile::link(QStringLiteral("../../devices/") + QString::fromUtf8(Relative),
                            Root() + QStringLiteral("/dev/block/") + QString::fromUtf8(Number)));
    }
    void Link(const QByteArray &Relative, const QByteArray &Target)
    {
        const QString Path = Root() + QStringLiteral("/devices/") + QString::fromUtf8(Relative);
        QVERIFY(QDir().mkpath(QFileInfo(Path).path()));
        QVERIFY(QFile::link(QString::fromUtf8(Target), Path));
    }

    QTemporaryDir FDir;
};

uint64_t Dev(unsigned Major, unsigned Minor) { return uint64_t(makedev(Major, Minor)); }

} // namespace

class DriveKindTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ClearDriveKindOverrides(); }

    // Network file systems are known by their type alone; the rest by their block device.
    void mountKinds_data()
    {
        QTest::addColumn<QByteArray>("Text");
        QTest::addColumn<TDriveKind>("Kind");
        const auto Row = [](const char *Name, const char *Device, const char *Type, const char *Source, TDriveKind K) {
            QTest::newRow(Name) << Line(Device, "/mnt/x", Type, Source) << K;
        };
        Row("nfs", "0:51", "nfs", "nas:/export", TDriveKind::Network);
        Row("nfs4", "0:52", "nfs4", "[fd00::1]:/srv", TDriveKind::Network);
        Row("cifs", "0:53", "cifs", "//server/share", TDriveKind::Network);
        Row("smb3", "0:54", "smb3", "//server/share", TDriveKind::Network);
        Row("sshfs", "0:55", "fuse.sshfs", "ann@host:", TDriveKind::Network);
        Row("9p share of a host", "0:56", "9p", "share", TDriveKind::Network);
        Row("ceph", "0:57", "ceph", "10.0.0.1:6789:/", TDriveKind::Network);
        Row("glusterfs", "0:58", "fuse.glusterfs", "srv:/vol", TDriveKind::Network);
        Row("afs", "0:59", "afs", "AFS", TDriveKind::Network);
        Row("davfs", "0:60", "davfs", "https://dav.example.org/", TDriveKind::Network);
        Row("rclone", "0:61", "fuse.rclone", "gdrive:", TDriveKind::Network);
        Row("tmpfs", "0:62", "tmpfs", "tmpfs", TDriveKind::Fixed);
        Row("overlay", "0:63", "overlay", "overlay", TDriveKind::Fixed);
        Row("other FUSE file system", "0:64", "fuse.bindfs", "/home/u/x", TDriveKind::Fixed);
        Row("SATA partition", "8:2", "ext4", "/dev/sda2", TDriveKind::Fixed);
        Row("USB stick partition", "8:17", "vfat", "/dev/sdb1", TDriveKind::Removable);
        Row("card reader", "8:32", "exfat", "/dev/sdc", TDriveKind::Removable);
        Row("SD card", "179:0", "vfat", "/dev/mmcblk0", TDriveKind::Removable);
        Row("soldered eMMC", "179:8", "ext4", "/dev/mmcblk1", TDriveKind::Fixed);
        Row("encrypted volume on the stick", "253:0", "ext4", "/dev/mapper/stick", TDriveKind::Removable);
        Row("encrypted volume on the SATA disk", "253:1", "ext4", "/dev/mapper/home", TDriveKind::Fixed);
        Row("loop device", "7:250", "squashfs", "/dev/loop250", TDriveKind::Fixed);
        Row("device sysfs does not know", "8:48", "ext4", "/dev/sdd", TDriveKind::Fixed);
    }
    void mountKinds()
    {
        QFETCH(QByteArray, Text);
        QFETCH(TDriveKind, Kind);
        TFakeSysfs Sys;
        QVERIFY(Sys.IsValid());
        const QList<TMountEntry> Mounts = ParseMountInfo(Text);
        QCOMPARE(Mounts.size(), 1);
        QCOMPARE(MountDriveKind(Mounts.first(), Sys.Root()), Kind);
    }

    // A file goes to its mount by device number, else by the longest mount point over its
    // folder (whole folder names only); the desktop's virtual mount by the folder of each
    // mount in it.
    void fileKinds_data()
    {
        QTest::addColumn<quint64>("Device");
        QTest::addColumn<QString>("Dir");
        QTest::addColumn<TDriveKind>("Kind");
        QTest::newRow("by device") << quint64(Dev(8, 17)) << QStringLiteral("/elsewhere/") << TDriveKind::Removable;
        QTest::newRow("unknown device, by path") << quint64(0) << QStringLiteral("/media/s/a/") << TDriveKind::Removable;
        QTest::newRow("device of no mount, by path")
            << quint64(Dev(0, 99)) << QStringLiteral("/media/s/") << TDriveKind::Removable;
        QTest::newRow("longer name is not below") << quint64(0) << QStringLiteral("/media/sx/") << TDriveKind::Fixed;
        QTest::newRow("share below the stick's folder")
            << quint64(0) << QStringLiteral("/media/s/nas/x/") << TDriveKind::Network;
        QTest::newRow("desktop network mount")
            << quint64(Dev(0, 70)) << QStringLiteral("/run/user/1000/gvfs/smb-share:server=nas,share=photos/2019/")
            << TDriveKind::Network;
        QTest::newRow("desktop mount of a phone")
            << quint64(Dev(0, 70)) << QStringLiteral("/run/user/1000/gvfs/mtp:host=Phone_123/DCIM/")
            << TDriveKind::Removable;
        QTest::newRow("no mount at all") << quint64(0) << QStringLiteral("relative/") << TDriveKind::Fixed;
    }
    void fileKinds()
    {
        QFETCH(quint64, Device);
        QFETCH(QString, Dir);
        QFETCH(TDriveKind, Kind);
        TFakeSysfs Sys;
        const QByteArray Table = Line("8:2", "/", "ext4", "/dev/sda2") + Line("8:17", "/media/s", "vfat", "/dev/sdb1")
                                 + Line("0:50", "/media/s/nas", "nfs4", "nas:/x")
                                 + Line("0:70", "/run/user/1000/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse");
        TDriveKinds Kinds(ParseMountInfo(Table), Sys.Root());
        QCOMPARE(Kinds.Kind(Device, Dir), Kind);
    }

    // A device is looked at once per run: a later change of sysfs is not seen by the same
    // run, and is by the next one.
    void oncePerDevice()
    {
        TFakeSysfs Sys;
        const QList<TMountEntry> Mounts = ParseMountInfo(Line("8:2", "/", "ext4", "/dev/sda2"));
        TDriveKinds Run(Mounts, Sys.Root());
        QCOMPARE(Run.Kind(Dev(8, 2), QStringLiteral("/a/")), TDriveKind::Fixed);
        Sys.Write("pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/removable", "1");
        QCOMPARE(Run.Kind(Dev(8, 2), QStringLiteral("/b/")), TDriveKind::Fixed);
        QCOMPARE(Run.Kind(0, QStringLiteral("/c/")), TDriveKind::Fixed);
        QCOMPARE(TDriveKinds(Mounts, Sys.Root()).Kind(Dev(8, 2), QStringLiteral("/a/")), TDriveKind::Removable);
    }

    // The test hooks: a device number, or a mount point, made to count as another kind.
    void overrides()
    {
        TFakeSysfs Sys;
        const QByteArray Table = Line("8:2", "/", "ext4", "/dev/sda2") + Line("8:17", "/media/s", "vfat", "/dev/sdb1");
        SetDriveKindOverride(Dev(8, 2), TDriveKind::Network);
        SetDriveKindOverride(QStringLiteral("/media/s"), TDriveKind::Fixed);
        TDriveKinds Kinds(ParseMountInfo(Table), Sys.Root());
        QCOMPARE(Kinds.Kind(Dev(8, 2), QStringLiteral("/home/")), TDriveKind::Network);
        QCOMPARE(Kinds.Kind(Dev(8, 17), QStringLiteral("/media/s/")), TDriveKind::Fixed);
        QCOMPARE(Kinds.Kind(0, QStringLiteral("/media/s/a/")), TDriveKind::Fixed);
        ClearDriveKindOverrides();
        TDriveKinds After(ParseMountInfo(Table), Sys.Root());
        QCOMPARE(After.Kind(Dev(8, 2), QStringLiteral("/home/")), TDriveKind::Fixed);
        QCOMPARE(After.Kind(Dev(8, 17), QStringLiteral("/media/s/")), TDriveKind::Removable);
    }

    // This machine: a loop-mounted image is on no removable disk, an xfs file's device number
    // is that of the mount table, and a btrfs mount (an anonymous device number) is judged by
    // its loop device, here made to look like a USB disk.
    void loopMount_data()
    {
        QTest::addColumn<QString>("FsKind");
        QTest::newRow("xfs") << QStringLiteral("xfs");
        QTest::newRow("btrfs") << QStringLiteral("btrfs");
    }
    void loopMount()
    {
        QFETCH(QString, FsKind);
        TScratchFileSystem Fs(FsKind);
        if (!Fs.Valid())
            QSKIP(qPrintable(Fs.Reason()));
        QFile File(Fs.Path() + QStringLiteral("/a.txt"));
        QVERIFY(File.open(QIODevice::WriteOnly));
        File.close();
        const TPathInfo Info = StatPath(QFile::encodeName(File.fileName()).constData());
        QVERIFY(Info.Exists);
        const std::optional<QList<TMountEntry>> Table = ReadMountTable();
        QVERIFY(Table);
        const auto Mount = std::find_if(Table->begin(), Table->end(),
                                        [&Fs](const TMountEntry &E) { return E.MountPoint == Fs.Path(); });
        QVERIFY(Mount != Table->end());
        // btrfs gives the files of a subvolume a number of their own, which the mount table
        // does not list: those files are placed by their folder.
        if (FsKind == QLatin1String("xfs"))
            QCOMPARE(Mount->Device, Info.Device);
        QVERIFY(Mount->Source.startsWith(QLatin1String("/dev/loop")));

        QCOMPARE(TDriveKinds::Current().Kind(Info.Device, Fs.Path() + QLatin1Char('/')), TDriveKind::Fixed);
        QCOMPARE(MountDriveKind(*Mount), TDriveKind::Fixed);

        // The loop device's number, as its node tells.
        struct stat LoopNode;
        QCOMPARE(::stat(QFile::encodeName(Mount->Source).constData(), &LoopNode), 0);
        TFakeSysfs Sys;
        Sys.UsbDisk(QByteArray::number(major(LoopNode.st_rdev)) + ':' + QByteArray::number(minor(LoopNode.st_rdev)),
                    "sdz");
        QCOMPARE(MountDriveKind(*Mount, Sys.Root()), TDriveKind::Removable);
        QCOMPARE(TDriveKinds(*Table, Sys.Root()).Kind(Info.Device, Fs.Path() + QLatin1Char('/')), TDriveKind::Removable);

        SetDriveKindOverride(Info.Device, TDriveKind::Removable);
        QCOMPARE(TDriveKinds::Current().Kind(Info.Device, Fs.Path() + QLatin1Char('/')), TDriveKind::Removable);
    }
};

QTEST_GUILESS_MAIN(DriveKindTest)
#include "tst_drivekind.moc"
