#include "FileActionsFixture.h"
#include "OtherFileSystem.h"
#include "ScratchFileSystem.h"
#include "TempHome.h"

#include <QApplication>
#include <QDir>
#include <QtTest>

#include <cerrno>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

struct stat StatOf(const QString &Path)
{
    struct stat Info {};
    if (::lstat(QFile::encodeName(Path).constData(), &Info) != 0)
        Info.st_ino = 0;
    return Info;
}

// The hidden temporary files in Folder; none may stay behind.
QStringList Temporaries(const QString &Folder)
{
    return QDir(Folder).entryList({QStringLiteral(".paxmere-*")}, QDir::Files | QDir::Hidden | QDir::System);
}

// Whether the first extent of the file at Path is shared with another file (a clone's).
bool SharesExtents(const QString &Path)
{
    const int Fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return false;
    alignas(struct fiemap) char Buffer[sizeof(struct fiemap) + sizeof(struct fiemap_extent)] = {};
    auto *Map = reinterpret_cast<struct fiemap *>(Buffer);
    Map->fm_length = ~0ULL;
    Map->fm_flags = FIEMAP_FLAG_SYNC;
    Map->fm_extent_count = 1;
    const bool Shared = ::ioctl(Fd, FS_IOC_FIEMAP, Map) == 0 && Map->fm_mapped_extents == 1
        && (Map->fm_extents[0].fe_flags & FIEMAP_EXTENT_SHARED);
    ::close(Fd);
    return Shared;
}

// Sets or clears the immutable mark (root only, on file systems that keep it).
bool SetImmutable(const QString &Path, bool On)
{
    const int Fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_CLOEXEC);
    int Flags = 0;
    bool Ok = Fd >= 0 && ::ioctl(Fd, FS_IOC_GETFLAGS, &Flags) == 0;
    Flags = On ? Flags | FS_IMMUTABLE_FL : Flags & ~FS_IMMUTABLE_FL;
    Ok = Ok && ::ioctl(Fd, FS_IOC_SETFLAGS, &Flags) == 0;
    if (Fd >= 0)
        ::close(Fd);
    return Ok;
}

bool Append(const QString &Path, const QByteArray &Bytes)
{
    QFile F(Path);
    return F.open(QIODevice::Append) && F.write(Bytes) == Bytes.size();
}

} // namespace

class ReplaceFilesTest : public QObject
{
    Q_OBJECT
public:
    explicit ReplaceFilesTest(const QString &Home) : FHome(Home) {}

private slots:
    void hardLinks_data()
    {
        QTest::addColumn<QString>("Layout");
        QTest::addColumn<bool>("ProtectLast");
        QTest::addColumn<QString>("After");
        QTest::addColumn<QStringList>("Links"); // "replaced>kept"
        QTest::addColumn<QString>("Summary");
        QTest::newRow("two of three checked")
            << "g/a,g/b*,g/c*" << true << "g/a" << QStringList{QStringLiteral("g/b>g/a"), QStringLiteral("g/c>g/a")}
            << "Replaced 2 files with hard links, freeing 200 Byte.";
        // Protect-last off does not apply: a file always stays to be shared.
        QTest::newRow("all checked, protect-last off")
            << "g/a*,g/b*" << false << "g/b*" << QStringList{QStringLiteral("g/a>g/b")}
            << "Replaced 1 file with hard links, freeing 100 Byte.";
        QTest::newRow("odd names") << QStringLiteral("J\u00f3ga \u2013 \u043a\u043e\u043f\u0438\u044f/x y.flac,"
                                                     "J\u00f3ga \u2013 \u043a\u043e\u043f\u0438\u044f/new\nline*|h/a,h/b*")
                                   << true << QStringLiteral("J\u00f3ga \u2013 \u043a\u043e\u043f\u0438\u044f/x y.flac|h/a")
                                   << QStringList{QStringLiteral("J\u00f3ga \u2013 \u043a\u043e\u043f\u0438\u044f/new\nline>"
                                                                 "J\u00f3ga \u2013 \u043a\u043e\u043f\u0438\u044f/x y.flac"),
                                                  QStringLiteral("h/b>h/a")}
                                   << "Replaced 2 files with hard links, freeing 210 Byte.";
        const QString Long = QStringLiteral("g/") + QString(255, u'n');
        QTest::newRow("255-byte name") << QStringLiteral("g/a,") + Long + u'*' << true << "g/a"
                                       << QStringList{Long + QStringLiteral(">g/a")}
                                       << "Replaced 1 file with hard links, freeing 100 Byte.";
    }
    // Each replaced path becomes another name of the file kept, which stays as it was; the
    // entries leave the results and the totals, and the summary tells what was freed.
    void hardLinks()
    {
        QFETCH(QString, Layout);
        QFETCH(bool, ProtectLast);
        QFETCH(QString, After);
        QFETCH(QStringList, Links);
        QFETCH(QString, Summary);
        TFixture F;
        F.Build(Layout);
        F.Options.DeleteMode = dmHardLink;
        F.Options.ProtectLast = ProtectLast;
        QMap<QString, struct stat> Before;
        for (const QString &Link : Links) {
            const QString Kept = F.Tree.Path(Link.section(u'>', 1));
            QCOMPARE(::chmod(QFile::encodeName(Kept).constData(), 0640), 0);
            Before[Kept] = StatOf(Kept);
        }
        F.Dialogs.NoticeAnswers.enqueue({nrYes, false});

        F.Actions.DeleteCheckedFiles();
        QTRY_VERIFY(!F.Actions.Busy());

        QCOMPARE(F.State(), After);
        for (const QString &Link : Links) {
            const QString Replaced = F.Tree.Path(Link.section(u'>', 0, 0)), Kept = F.Tree.Path(Link.section(u'>', 1));
            const struct stat R = StatOf(Replaced), K = StatOf(Kept);
            QVERIFY2(S_ISREG(R.st_mode) && R.st_ino == K.st_ino && R.st_dev == K.st_dev, qPrintable(Replaced));
            QCOMPARE(R.st_mode & 07777, mode_t(0640));
            QCOMPARE(Read(Replaced), Read(Kept));
            QCOMPARE(K.st_ino, Before[Kept].st_ino);
            QCOMPARE(K.st_mtim.tv_nsec, Before[Kept].st_mtim.tv_nsec);
            QCOMPARE(K.st_mtim.tv_sec, Before[Kept].st_mtim.tv_sec);
            QVERIFY(Temporaries(QFileInfo(Replaced).absolutePath()).isEmpty());
        }
        QCOMPARE(ScanStatus.FilesFound, After.count(u',') + After.count(u'|') + 1);
        QCOMPARE(F.Dialogs.Notices.size(), 2);
        QCOMPARE(F.Dialogs.Notices.last().Title, QStringLiteral("Replace Files"));
        QCOMPARE(F.Dialogs.Notices.last().Instruction, Summary);
        QVERIFY(!F.Window.isVisible());
        QCOMPARE(int(ScanStatus.Status), int(psIdle));
    }

    // A checked file with a further name outside the results keeps its space: the summary
    // counts nothing freed for it, while the confirmation's figure counts each file once.
    void freedSpace()
    {
        TFixture F;
        F.Build(QStringLiteral("g/a,g/b*"));
        const QString Other = F.Tree.Path(QStringLiteral("elsewhere"));
        QCOMPARE(::link(QFile::encodeName(F.Tree.Path(QStringLiteral("g/b"))).constData(),
                        QFile::encodeName(Other).constData()),
                 0);
        TResultNode *B = F.Node(QStringLiteral("g/b"));
        TResultNode *Again = AddResultFile(F.Model, B->Parent, Other, true);
        QCOMPARE(FreedSpace({B, Again}), int64_t(100));
        QCOMPARE(FreedSpace({B, F.Node(QStringLiteral("g/a"))}), int64_t(200));
        F.Model.SetChecked(Again, false);
        F.Options.DeleteMode = dmHardLink;
        F.Dialogs.NoticeAnswers.enqueue({nrYes, false});
        F.Actions.DeleteCheckedFiles();
        QTRY_VERIFY(!F.Actions.Busy());
        QVERIFY(F.Dialogs.Notices.first().Content.contains(QStringLiteral("\n\nFrees 100 Byte.\n")));
        QCOMPARE(F.Dialogs.Notices.last().Instruction,
                 QStringLiteral("Replaced 1 file with hard links, freeing 0 Byte."));
        QCOMPARE(StatOf(Other).st_nlink, nlink_t(1));
    }

    void leftAndReported_data()
    {
        QTest::addColumn<int>("Mode");
        QTest::addColumn<QString>("Case");
        QTest::addColumn<QString>("Reason");
        QTest::newRow("copy on another file system, hard links")
            << int(dmHardLink) << "other file system" << "lies on another file system";
        QTest::newRow("copy on another file system, reflinks")
            << int(dmReflink) << "other file system" << "lies on another file system";
        QTest::newRow("file system without clones") << int(dmReflink) << "no clones"
                                                    << "its file system cannot make copy-on-write clones (reflinks)";
        QTest::newRow("symbolic link") << int(dmHardLink) << "symbolic link" << "it is a symbolic link";
        QTest::newRow("copy already a hard link of it")
            << int(dmHardLink) << "already linked" << "it is already a hard link of ";
        QTest::newRow("vanished") << int(dmHardLink) << "vanished" << "it is no longer there";
        QTest::newRow("changed after listing") << int(dmReflink) << "changed" << "it changed after it was listed";
        QTest::newRow("copy changed after listing") << int(dmHardLink) << "copy changed" << "no other copy of it";
        // Root ignores folder permissions, so it meets an immutable file instead.
        QTest::newRow("cannot be replaced") << int(dmHardLink) << "locked" << "it could not be replaced: ";
    }
    // A file that cannot be replaced stays as it was, its entry stays checked, no temporary
    // file is left, and the one notice at the end says why.
    void leftAndReported()
    {
        QFETCH(int, Mode);
        QFETCH(QString, Case);
        QFETCH(QString, Reason);
        TFixture F;
        TOtherFileSystemDir Other(F.Tree.Root());
        QString Kept = F.Tree.File(QStringLiteral("g/a"), QByteArray(100, 'a'));
        QString Checked = F.Tree.File(QStringLiteral("g/b"), QByteArray(100, 'a'));
        if (Case == QLatin1String("other file system") || Case == QLatin1String("no clones")) {
            if (!Other.Valid())
                QSKIP("no memory file system beside the temporary folder");
            QVERIFY(QFile::rename(Kept, Other.Path() + QStringLiteral("/a")));
            Kept = Other.Path() + QStringLiteral("/a");
            if (Case == QLatin1String("no clones")) {
                QVERIFY(QFile::rename(Checked, Other.Path() + QStringLiteral("/b")));
                Checked = Other.Path() + QStringLiteral("/b");
            }
        } else if (Case == QLatin1String("symbolic link")) {
            QVERIFY(QFile::remove(Checked));
            QVERIFY(QFile::link(F.Tree.File(QStringLiteral("target"), QByteArray(100, 'a')), Checked));
        }
        TResultNode *Group = F.Model.AddGroup(100);
        AddResultFile(F.Model, Group, Kept, false);
        AddResultFile(F.Model, Group, Checked, true);
        const QString Folder = QFileInfo(Checked).absolutePath();
        bool Locked = false;
        if (Case == QLatin1String("already linked")) {
            QVERIFY(QFile::remove(Kept));
            QCOMPARE(::link(QFile::encodeName(Checked).constData(), QFile::encodeName(Kept).constData()), 0);
        } else if (Case == QLatin1String("vanished")) {
            QVERIFY(QFile::remove(Checked));
        } else if (Case == QLatin1String("changed")) {
            QVERIFY(Append(Checked, "x"));
        } else if (Case == QLatin1String("copy changed")) {
            QVERIFY(ReplaceKeepingTime(Kept, false));
        } else if (Case == QLatin1String("locked")) {
            Locked = ::geteuid() == 0 ? SetImmutable(Checked, true)
                                      : ::chmod(QFile::encodeName(Folder).constData(), 0555) == 0;
            if (!Locked)
                QSKIP("this file system keeps no immutable mark");
        }
        const struct stat Before = StatOf(Checked);
        const QByteArray Content = Read(Checked);
        F.Options.DeleteMode = TDeleteMode(Mode);
        // Replacing asks even with the delete confirmation switched off.
        F.Options.ConfirmDeletion = false;
        F.Dialogs.NoticeAnswers.enqueue({nrYes, false});

        F.Actions.DeleteCheckedFiles();
        QTRY_VERIFY(!F.Actions.Busy());
        if (Locked && ::geteuid() == 0)
            SetImmutable(Checked, false);
        else if (Locked)
            ::chmod(QFile::encodeName(Folder).constData(), 0755);

        QCOMPARE(StatOf(Checked).st_ino, Before.st_ino);
        QCOMPARE(Read(Checked), Content);
        QVERIFY(Temporaries(Folder).isEmpty());
        QCOMPARE(F.Model.Group(0)->ChildCount(), 2);
        QVERIFY(F.Model.Group(0)->Children[1]->Checked);
        QCOMPARE(F.Dialogs.Notices.size(), 2);
        const TNoticeRequest &N = F.Dialogs.Notices.last();
        QCOMPARE(N.Instruction, QStringLiteral("1 file was left where it is."));
        QVERIFY2(N.Content.startsWith(Checked + QStringLiteral("\n    ")) && N.Content.contains(Reason),
                 qPrintable(N.Content));
    }

    void partWay_data()
    {
        QTest::addColumn<int>("Step");
        QTest::addColumn<QString>("Change");
        QTest::addColumn<QString>("Reason");
        QTest::newRow("checked file written after the proof")
            << int(TReplaceStep::TemporaryMade) << "write" << "it changed after it was listed";
        QTest::newRow("checked file replaced after the proof")
            << int(TReplaceStep::BeforeRename) << "rename over" << "it changed after it was listed";
        QTest::newRow("copy removed after the proof")
            << int(TReplaceStep::BeforeShare) << "remove copy" << "changed or disappeared before it could be shared";
        QTest::newRow("failure once the temporary file exists")
            << int(TReplaceStep::TemporaryMade) << "fail" << "it could not be replaced: Input/output error";
        QTest::newRow("failure right before the rename")
            << int(TReplaceStep::BeforeRename) << "fail" << "it could not be replaced: Input/output error";
    }
    // Whatever happens between the proof and the rename leaves the checked file as it then
    // is, and no temporary file.
    void partWay()
    {
        QFETCH(int, Step);
        QFETCH(QString, Change);
        QFETCH(QString, Reason);
        TFixture F;
        F.Build(QStringLiteral("g/a,g/b*"));
        const QString Kept = F.Tree.Path(QStringLiteral("g/a")), Checked = F.Tree.Path(QStringLiteral("g/b"));
        const ino_t CheckedInode = StatOf(Checked).st_ino;
        F.Options.DeleteMode = dmHardLink;
        F.Options.ConfirmDeletion = false;
        F.Dialogs.NoticeAnswers.enqueue({nrYes, false});
        int Calls = 0;
        F.Actions.ReplaceHook = [&](TReplaceStep At) {
            if (int(At) != Step)
                return 0;
            ++Calls;
            if (Change == QLatin1String("write"))
                Append(Checked, "x");
            else if (Change == QLatin1String("rename over"))
                ReplaceKeepingTime(Checked, true);
            else if (Change == QLatin1String("remove copy"))
                QFile::remove(Kept);
            else
                return EIO;
            return 0;
        };
        F.Actions.DeleteCheckedFiles();
        QTRY_VERIFY(!F.Actions.Busy());

        QCOMPARE(Calls, 1);
        QVERIFY(Temporaries(F.Tree.Path(QStringLiteral("g"))).isEmpty());
        QVERIFY(QFileInfo::exists(Checked));
        if (Change == QLatin1String("write"))
            QCOMPARE(Read(Checked), QByteArray(100, 'a') + 'x');
        else if (Change == QLatin1String("rename over"))
            QCOMPARE(Read(Checked), QByteArray(100, 'z'));
        else
            QCOMPARE(StatOf(Checked).st_ino, CheckedInode);
        QCOMPARE(F.State().count(u'*'), 1);
        QCOMPARE(F.Dialogs.Notices.size(), 2);
        QVERIFY2(F.Dialogs.Notices.last().Content.contains(Reason),
                 qPrintable(F.Dialogs.Notices.last().Content));
    }

    void clones_data()
    {
        QTest::addColumn<QString>("Kind");
        QTest::newRow("xfs") << QStringLiteral("xfs");
        QTest::newRow("btrfs") << QStringLiteral("btrfs");
    }
    // On a file system with clones each checked file becomes a clone of the copy kept, with
    // its own mode, owner and time; the kept file is untouched and shares its extents.
    void clones()
    {
        QFETCH(QString, Kind);
        TScratchFileSystem Scratch(Kind);
        if (!Scratch.Valid())
            QSKIP(qPrintable(QStringLiteral("no ") + Kind + QStringLiteral(" image: ") + Scratch.Reason()));
        TFixture F;
        const QByteArray Content = QByteArray(256 * 1024, 'c') + "end";
        QStringList Paths;
        for (const char *Name : {"/kept", "/copy one", "/sub/copy two"}) {
            QDir().mkpath(QFileInfo(Scratch.Path() + QLatin1String(Name)).absolutePath());
            QFile File(Scratch.Path() + QLatin1String(Name));
            QVERIFY(File.open(QIODevice::WriteOnly) && File.write(Content) == Content.size());
            Paths << File.fileName();
        }
        const QByteArray One = QFile::encodeName(Paths[1]);
        QCOMPARE(::chown(One.constData(), 1234, 5678), 0);
        QCOMPARE(::chmod(One.constData(), 0604), 0);
        const struct timespec Old[2] = {{1000000000, 5}, {1000000000, 123456789}};
        QCOMPARE(::utimensat(AT_FDCWD, One.constData(), Old, 0), 0);
        const struct stat KeptBefore = StatOf(Paths[0]), OneBefore = StatOf(Paths[1]);
        TResultNode *Group = F.Model.AddGroup(Content.size());
        for (int i = 0; i < 3; ++i)
            AddResultFile(F.Model, Group, Paths[i], i > 0);
        F.Options.DeleteMode = dmReflink;
        F.Dialogs.NoticeAnswers.enqueue({nrYes, false});

        F.Actions.DeleteCheckedFiles();
        QTRY_VERIFY(!F.Actions.Busy());

        QCOMPARE(F.Model.GroupCount(), 1);
        QCOMPARE(F.Model.Group(0)->ChildCount(), 1);
        QCOMPARE(F.Dialogs.Notices.last().Instruction,
                 QStringLiteral("Replaced 2 files with copy-on-write clones, freeing 512.01 KB."));
        const struct stat Kept = StatOf(Paths[0]), Clone = StatOf(Paths[1]);
        QCOMPARE(Kept.st_ino, KeptBefore.st_ino);
        QCOMPARE(Kept.st_mtim.tv_nsec, KeptBefore.st_mtim.tv_nsec);
        QVERIFY(Clone.st_ino != Kept.st_ino && Clone.st_ino != OneBefore.st_ino);
        QCOMPARE(Clone.st_nlink, nlink_t(1));
        QCOMPARE(Clone.st_mode & 07777, mode_t(0604));
        QCOMPARE(Clone.st_uid, uid_t(1234));
        QCOMPARE(Clone.st_gid, gid_t(5678));
        QCOMPARE(Clone.st_mtim.tv_sec, Old[1].tv_sec);
        QCOMPARE(Clone.st_mtim.tv_nsec, Old[1].tv_nsec);
        for (const QString &Path : Paths) {
            QCOMPARE(Read(Path), Content);
            QVERIFY2(SharesExtents(Path), qPrintable(Path));
            QVERIFY(Temporaries(QFileInfo(Path).absolutePath()).isEmpty());
        }
    }

private:
    QString FHome;
};

PAXMERE_TEST_MAIN_WITH_HOME(QApplication, ReplaceFilesTest)

#include "tst_replacefiles.moc"
