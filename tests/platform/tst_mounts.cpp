/*
 * Checks how mount tables are read and used. Hand-written mountinfo text goes through
 * ParseMountInfo, and the entries it returns are checked field by field or passed on to
 * LocalVolumes and NetworkShares; source strings and gvfs folder names are also parsed on their
 * own. Tests with a _data partner run once per row of it, and the columns after the input hold the
 * expected results. The watcher test is the one that mounts something for real, so it needs main()
 * to have moved the process into its own mount namespace first; OwnMountNamespace carries that
 * result to it.
 */
#include "plMounts.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sched.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
// Set by main(): the test runs in a mount namespace of its own, where it may mount.
bool OwnMountNamespace = false;
} // namespace

namespace {

// One mountinfo line with the given fields; Optional are the tagged fields before "-".
QByteArray Line(int Id, const QByteArray &Root, const QByteArray &MountPoint, const QByteArray &Type,
                const QByteArray &Source, const QByteArray &Optional = "shared:1")
{
    // Line(27, "/", "/", "ext4", "/dev/sda2") gives "27 1 8:1 / / rw,relatime shared:1 - ext4
    // /dev/sda2 rw". Fields are split at spaces, so a caller must write a space inside a name as
    // \040.
    QByteArray L = QByteArray::number(Id) + " 1 8:1 " + Root + ' ' + MountPoint + " rw,relatime ";
    // The space goes with the tagged fields: without them the line must read "rw,relatime - nfs4",
    // with no empty field before the "-".
    if (!Optional.isEmpty())
        L += Optional + ' ';
    return L + "- " + Type + ' ' + Source + " rw\n";
}

} // namespace

class MountsTest : public QObject
{
    Q_OBJECT

private slots:
    void parsesLine_data()
    {
        QTest::addColumn<QByteArray>("Text");
        QTest::addColumn<QString>("Root");
        QTest::addColumn<QString>("MountPoint");
        QTest::addColumn<QString>("FsType");
        QTest::addColumn<QString>("Source");

        QTest::newRow("root disk") << Line(27, "/", "/", "ext4", "/dev/sda2") << "/"
                                   << "/" << "ext4" << "/dev/sda2";
        // The doubled backslash puts the four characters \040 into the text, octal for 32, a
        // space.
        QTest::newRow("space in mount point")
            << Line(40, "/", "/media/ann/USB\\040STICK", "vfat", "/dev/sdb1") << "/"
            << "/media/ann/USB STICK" << "vfat" << "/dev/sdb1";
        // Octal 011, 012 and 134 are 9, 10 and 92: tab, newline and the backslash itself.
        QTest::newRow("tab, newline and backslash")
            << Line(41, "/", "/mnt/a\\011b\\012c\\134d", "ext4", "/dev/sdc1") << "/"
            << "/mnt/a\tb\nc\\d" << "ext4" << "/dev/sdc1";
        // The literal is cut before the last "e" because a hex escape takes every hex digit after
        // it: "\x9Fe" would be one escape too large for a char.
        QTest::newRow("UTF-8 name") << Line(42, "/", "/media/ann/Fotos\\040Gr\xC3\xBC\xC3\x9F" "e", "exfat", "/dev/sdd1")
                                    << "/" << QStringLiteral("/media/ann/Fotos Grüße") << "exfat" << "/dev/sdd1";
        QTest::newRow("no tagged fields") << Line(43, "/", "/mnt/nas", "nfs4", "nas:/export", "") << "/"
                                          << "/mnt/nas" << "nfs4" << "nas:/export";
        // Three tagged fields push type and source two places further right than one does, so they
        // can only be found by counting from the "-".
        QTest::newRow("several tagged fields")
            << Line(44, "/", "/mnt/x", "cifs", "//srv/data", "shared:7 master:2 propagate_from:3") << "/"
            << "/mnt/x" << "cifs" << "//srv/data";
        // Root is the folder of the file system that the mount shows, here not its top.
        QTest::newRow("bind mount of a folder") << Line(45, "/srv/pool", "/mnt/pool", "ext4", "/dev/sde1")
                                                << "/srv/pool" << "/mnt/pool" << "ext4" << "/dev/sde1";
        // No three octal digits follow this backslash, so both characters are kept as they are.
        QTest::newRow("backslash without digits stays")
            << Line(46, "/", "/mnt/a\\x", "ext4", "/dev/sdf1") << "/" << "/mnt/a\\x" << "ext4" << "/dev/sdf1";
    }
    void parsesLine()
    {
        QFETCH(QByteArray, Text);
        const QList<TMountEntry> Mounts = ParseMountInfo(Text);
        // A failed QCOMPARE returns from the test, so at(0) below is not reached with an empty
        // list.
        QCOMPARE(Mounts.size(), 1);
        QTEST(Mounts.at(0).Root, "Root");
        QTEST(Mounts.at(0).MountPoint, "MountPoint");
        QTEST(Mounts.at(0).FsType, "FsType");
        QTEST(Mounts.at(0).Source, "Source");
        QCOMPARE(Mounts.at(0).Device, uint64_t(makedev(8, 1))); // the lines' "8:1"
    }

    // The good line comes last, which shows that a bad line is dropped by itself and does not end
    // the parsing.
    void skipsMalformedLines()
    {
        const QByteArray Text = "garbage\n"
                                "27 1 8:2 / / rw,relatime\n" // no separator
                                "28 1 8:2 / /mnt/a rw - ext4\n" // no source
                                "\n"
                                + Line(29, "/", "/mnt/b", "ext4", "/dev/sdb1");
        const QList<TMountEntry> Mounts = ParseMountInfo(Text);
        QCOMPARE(Mounts.size(), 1);
        QCOMPARE(Mounts.at(0).MountPoint, QStringLiteral("/mnt/b"));
    }

    // Two mounts share /mnt/a. The ext4 one is dropped and the nfs one keeps its own place in the
    // table, so the result is /mnt/c, then /mnt/a, and not the order in which the mount points
    // first appear.
    void laterMountHidesEarlier()
    {
        const QByteArray Text = Line(30, "/", "/mnt/a", "ext4", "/dev/sdb1") + Line(31, "/", "/mnt/c", "ext4", "/dev/sdc1")
                                + Line(32, "/", "/mnt/a", "nfs", "nas:/export");
        const QList<TMountEntry> Mounts = ParseMountInfo(Text);
        QCOMPARE(Mounts.size(), 2);
        QCOMPARE(Mounts.at(0).MountPoint, QStringLiteral("/mnt/c"));
        QCOMPARE(Mounts.at(1).MountPoint, QStringLiteral("/mnt/a"));
        QCOMPARE(Mounts.at(1).FsType, QStringLiteral("nfs"));
    }

    // Kept are disk file systems mounted below /media, /mnt or /run/media. A mount on /media
    // itself is left out, as are the system's own mounts and, below /mnt, the tmpfs and the NFS
    // share. The result is sorted by path: Archive, the last line of the table, comes first.
    void localVolumes()
    {
        const QByteArray Text = Line(1, "/", "/", "ext4", "/dev/sda2") + Line(2, "/", "/boot/efi", "vfat", "/dev/sda1")
                                + Line(3, "/", "/media/bob/USB\\040STICK", "vfat", "/dev/sdb1")
                                + Line(4, "/", "/mnt/data", "ext4", "/dev/mapper/vg-data")
                                + Line(5, "/", "/run/media/ann/disk", "ntfs3", "/dev/sdc1")
                                + Line(6, "/", "/mnt/tmp", "tmpfs", "tmpfs")
                                + Line(7, "/", "/media", "ext4", "/dev/sdd1")
                                + Line(8, "/", "/mnt/nas", "nfs4", "nas:/export")
                                + Line(9, "/", "/snap/core/123", "squashfs", "/dev/loop0")
                                + Line(10, "/", "/proc", "proc", "proc")
                                + Line(11, "/", "/media/bob/Archive", "ext4", "/dev/sde1");
        QCOMPARE(LocalVolumes(ParseMountInfo(Text)),
                 QStringList({QStringLiteral("/media/bob/Archive"), QStringLiteral("/media/bob/USB STICK"),
                              QStringLiteral("/mnt/data"), QStringLiteral("/run/media/ann/disk")}));
    }

    // Rows that are refused expect both Server and Share to be empty.
    void networkSource_data()
    {
        QTest::addColumn<QString>("FsType");
        QTest::addColumn<QString>("Source");
        QTest::addColumn<bool>("Ok");
        QTest::addColumn<QString>("Server");
        QTest::addColumn<QString>("Share");

        QTest::newRow("nfs") << "nfs" << "nas:/export/photos" << true << "nas" << "/export/photos";
        // The brackets keep the colons of the address apart from the one that ends the server;
        // they are not part of the result.
        QTest::newRow("nfs4 IPv6") << "nfs4" << "[fd00::1]:/srv" << true << "fd00::1" << "/srv";
        QTest::newRow("nfs root") << "nfs4" << "10.0.0.2:" << true << "10.0.0.2" << "/";
        QTest::newRow("nfs without colon") << "nfs" << "nas" << false << "" << "";
        QTest::newRow("cifs") << "cifs" << "//server/share" << true << "server" << "share";
        // The folder below the share stays in Share, and the slash at the end is dropped.
        QTest::newRow("cifs subfolder") << "cifs" << "//server/share/sub/" << true << "server" << "share/sub";
        QTest::newRow("smb3 backslashes") << "smb3" << "\\\\srv\\data" << true << "srv" << "data";
        QTest::newRow("cifs server only") << "cifs" << "//server" << false << "" << "";
        QTest::newRow("cifs no slashes") << "cifs" << "server/share" << false << "" << "";
        // The user before the "@" is dropped. An empty path means the login's home folder here, so
        // it gives "~", and "docs" below gives "~/docs"; for NFS an empty path gives "/".
        QTest::newRow("sshfs home") << "fuse.sshfs" << "ann@host.example:" << true << "host.example" << "~";
        QTest::newRow("sshfs absolute") << "fuse.sshfs" << "host:/var/www" << true << "host" << "/var/www";
        QTest::newRow("sshfs relative") << "fuse.sshfs" << "ann@host:docs" << true << "host" << "~/docs";
        QTest::newRow("sshfs IPv6") << "fuse.sshfs" << "ann@[fd00::2]:/data" << true << "fd00::2" << "/data";
        QTest::newRow("local disk") << "ext4" << "/dev/sda1" << false << "" << "";
        QTest::newRow("other fuse") << "fuse.portal" << "portal" << false << "" << "";
    }
    void networkSource()
    {
        QFETCH(QString, FsType);
        QFETCH(QString, Source);
        // Both start as "x" so that the refused rows, which expect empty strings, show that the
        // function clears them and does not just leave them untouched.
        QString Server = QStringLiteral("x"), Share = QStringLiteral("x");
        QTEST(ParseNetworkSource(FsType, Source, Server, Share), "Ok");
        QTEST(Server, "Server");
        QTEST(Share, "Share");
    }

    void gvfsName_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<bool>("Ok");
        QTest::addColumn<QString>("Server");
        QTest::addColumn<QString>("Share");

        QTest::newRow("smb share") << "smb-share:server=nas,share=photos" << true << "nas" << "photos";
        // Keys are found by name, whatever their order; domain and user are passed over, and %20
        // is decoded to a space.
        QTest::newRow("smb share escaped") << "smb-share:domain=WG,server=nas,share=my%20files,user=ann" << true
                                           << "nas" << "my files";
        QTest::newRow("sftp") << "sftp:host=example.org,user=ann" << true << "example.org" << "/";
        // A folder name cannot hold a slash, so the path arrives with %2F in its place.
        QTest::newRow("dav prefix") << "davs:host=cloud.example,ssl=true,prefix=%2Fremote.php%2Fwebdav" << true
                                    << "cloud.example" << "/remote.php/webdav";
        QTest::newRow("afp volume") << "afp-volume:host=mac,user=bob,volume=Data" << true << "mac" << "Data";
        // A phone has a host= key too, so it is the scheme that must rule it out.
        QTest::newRow("phone") << "mtp:host=SAMSUNG_123" << false << "" << "";
        QTest::newRow("camera") << "gphoto2:host=Canon" << false << "" << "";
        QTest::newRow("no server") << "smb-share:share=photos" << false << "" << "";
        QTest::newRow("no scheme") << "photos" << false << "" << "";
    }
    void gvfsName()
    {
        QFETCH(QString, Name);
        QString Server, Share;
        QTEST(ParseGvfsMountName(Name, Server, Share), "Ok");
        QTEST(Server, "Server");
        QTEST(Share, "Share");
    }

    // The shares of a mount table, with the desktop's network mounts as folders of a gvfs
    // mount inside the user's runtime folder; another user's gvfs mount is left alone.
    void networkShares()
    {
        QTemporaryDir Run, Other;
        QVERIFY(Run.isValid() && Other.isValid());
        const QString Gvfs = Run.path() + QStringLiteral("/gvfs");
        // Plain folders stand in for the desktop's mounts, so nothing has to be mounted. The
        // phone's folder must not turn up in the result.
        for (const char *Name : {"smb-share:server=Alpha,share=music", "sftp:host=beta,user=ann", "mtp:host=Phone"})
            QVERIFY(QDir().mkpath(Gvfs + QLatin1Char('/') + QLatin1String(Name)));
        // If this folder were searched as well, a share of the server "zeta" would appear in the
        // result.
        QVERIFY(QDir().mkpath(Other.path() + QStringLiteral("/gvfs/smb-share:server=zeta,share=x")));

        const QByteArray Text = Line(1, "/", "/", "ext4", "/dev/sda2")
                                + Line(2, "/", "/mnt/nas", "nfs4", "alpha:/export")
                                + Line(3, "/", "/mnt/win\\040share", "cifs", "//gamma/public")
                                + Line(4, "/", "/home/ann/remote", "fuse.sshfs", "ann@beta:")
                                + Line(5, "/", QFile::encodeName(Gvfs), "fuse.gvfsd-fuse", "gvfsd-fuse")
                                + Line(6, "/", QFile::encodeName(Other.path() + QStringLiteral("/gvfs")),
                                       "fuse.gvfsd-fuse", "gvfsd-fuse")
                                + Line(7, "/", "/media/usb", "vfat", "/dev/sdb1");
        const QList<TNetworkShare> Shares = NetworkShares(ParseMountInfo(Text), Run.path());

        QStringList Got;
        for (const TNetworkShare &S : Shares)
            Got << S.Server + QLatin1Char('|') + S.Share + QLatin1Char('|') + S.Path;
        // Servers are ordered without regard to case, with the share deciding between equal ones:
        // "/export" comes before "music", though a case-sensitive order would put "Alpha" before
        // "alpha". The root disk and the USB stick are no shares.
        QCOMPARE(Got, QStringList({
                          QStringLiteral("alpha|/export|/mnt/nas"),
                          QStringLiteral("Alpha|music|") + Gvfs + QStringLiteral("/smb-share:server=Alpha,share=music"),
                          QStringLiteral("beta|/|") + Gvfs + QStringLiteral("/sftp:host=beta,user=ann"),
                          QStringLiteral("beta|~|/home/ann/remote"),
                          QStringLiteral("gamma|public|/mnt/win share"),
                      }));
    }

    // The kernel's table signals a mount and an unmount; a table that cannot be opened is
    // neither read nor watched.
    void watcherSeesMountsComeAndGo()
    {
        TMountWatcher Missing(QStringLiteral("/nonexistent/mountinfo"));
        QVERIFY(!Missing.Watching());
        QVERIFY(!ReadMountTable(QStringLiteral("/nonexistent/mountinfo")));
        // The checks above need no mount, so they run even where the rest is skipped.
        if (!OwnMountNamespace)
            QSKIP("no mount namespace of the test's own");
        QTemporaryDir Dir;
        const QString Point = Dir.path();
        // Reads the live table afresh at each call; a table that cannot be read counts as not
        // mounted.
        auto Mounted = [&Point] {
            const auto Table = ReadMountTable();
            return Table && std::any_of(Table->cbegin(), Table->cend(),
                                        [&Point](const TMountEntry &E) { return E.MountPoint == Point; });
        };
        TMountWatcher Watcher(MountTablePath());
        QVERIFY(Watcher.Watching());
        QSignalSpy Changed(&Watcher, &TMountWatcher::Changed);
        // Lets the event loop run for a while to show that the watcher does not signal without a
        // change. The exact counts of 1 and 2 below build on this 0.
        QTest::qWait(150);
        QCOMPARE(Changed.size(), 0);
        const QByteArray Target = QFile::encodeName(Point);
        if (::mount("none", Target.constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("tmpfs cannot be mounted here");
        // The signal arrives through the event loop, so the count is polled while events are
        // handled. It must be one signal for the mount and one more for the unmount.
        QTRY_COMPARE(Changed.size(), 1);
        QVERIFY(Mounted());
        QCOMPARE(::umount(Target.constData()), 0);
        QTRY_COMPARE(Changed.size(), 2);
        QVERIFY(!Mounted());
    }

    void runtimeDirFromEnvironment()
    {
        const QByteArray Saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", "/run/user/4242/");
        // The slash at the end of the variable is dropped, so that callers can append "/gvfs" and
        // the like.
        QCOMPARE(UserRuntimeDir(), QStringLiteral("/run/user/4242"));
        qunsetenv("XDG_RUNTIME_DIR");
        QVERIFY(UserRuntimeDir().startsWith(QStringLiteral("/run/user/")));
        // The variable belongs to the whole process, so it is put back for whatever runs later.
        if (!Saved.isEmpty())
            qputenv("XDG_RUNTIME_DIR", Saved);
    }
};

int main(int argc, char *argv[])
{
    // A private mount namespace (with a user namespace where not root), taken before any
    // thread starts, so that the test's mounts are seen by nobody else.
    const int Flags = ::geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
    // The order matters. A new namespace starts with mounts that still pass changes on to the old
    // one, so they are made private, all the way down, before any test mounts something. If
    // unshare() fails, the second call must not run, as it would change the mounts of the
    // namespace shared with others. A failure only leaves the flag false, and the watcher test
    // then skips its mounting part.
    OwnMountNamespace = ::unshare(Flags) == 0
                        && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    QCoreApplication App(argc, argv);
    MountsTest Test;
    return QTest::qExec(&Test, argc, argv);
}
#include "tst_mounts.moc"
