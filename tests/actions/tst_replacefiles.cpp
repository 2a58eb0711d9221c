/*
 * Replaces checked duplicates with hard links or copy-on-write clones, using real files, and
 * checks the disk, the result list and the notices. A typical test fills a TFixture, chooses a
 * DeleteMode, queues the answer to the question, calls DeleteCheckedFiles and waits until Busy is
 * false before it looks at the outcome. The helpers at the top read a file's inode, extents,
 * owner, mode and attributes, so that its state before the action can be compared with the state
 * after it. Some tests set ReplaceHook to change a file or fail a step while the replacement runs.
 */
#include "clFreedSpace.h"
#include "FileActionsFixture.h"
#include "OtherFileSystem.h"
#include "ScratchFileSystem.h"
#include "TempHome.h"

#include <QApplication>
#include <QDir>
#include <QtTest>

#include <QtEndian>

#include <cerrno>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Uses lstat, so a symbolic link is described itself and not the file it points to. A failed call
// is told by inode 0; callers compare inodes and need no separate error check.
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
    // The names begin with a dot, so without QDir::Hidden the list would be empty even when a
    // temporary file was left behind.
    return QDir(Folder).entryList({QStringLiteral(".paxmere-*")}, QDir::Files | QDir::Hidden | QDir::System);
}

// Whether every extent of the file at Path (up to 64) is shared with another file (a clone's).
bool SharesExtents(const QString &Path)
{
    const int Fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return false;
    // Extents beyond the 64th are not looked at, so the answer for a very fragmented file rests on
    // its first 64.
    constexpr int Most = 64;
    // The kernel writes the extent records directly behind the header, so one buffer holds the
    // header and 64 records. The alignment makes the cast to struct fiemap valid.
    alignas(struct fiemap) char Buffer[sizeof(struct fiemap) + Most * sizeof(struct fiemap_extent)] = {};
    auto *Map = reinterpret_cast<struct fiemap *>(Buffer);
    Map->fm_length = ~0ULL;
    // Has the kernel write out cached data first; a file just written may otherwise have no final
    // place on the disk to report.
    Map->fm_flags = FIEMAP_FLAG_SYNC;
    Map->fm_extent_count = Most;
    // A failed call or a file with no extents gives false, so the loop cannot answer true without
    // having seen a shared extent.
    bool Shared = ::ioctl(Fd, FS_IOC_FIEMAP, Map) == 0 && Map->fm_mapped_extents > 0;
    // Stops at the first extent that is not shared, so a file that shares just part of its data
    // counts as not shared.
    for (unsigned i = 0; Shared && i < Map->fm_mapped_extents; ++i)
        Shared = Map->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED;
    ::close(Fd);
    return Shared;
}

// The extended attributes of the file at Path, names and values (ACLs among them).
QMap<QByteArray, QByteArray> Attributes(const QString &Path)
{
    const QByteArray P = QFile::encodeName(Path);
    QMap<QByteArray, QByteArray> Result;
    QByteArray Names(4096, '\0');
    // The names come back in one block, each ended by a zero byte. A failure gives -1, which is
    // turned into an empty list below, so a file system without attributes looks like a file that
    // has none.
    const ssize_t Size = ::llistxattr(P.constData(), Names.data(), size_t(Names.size()));
    for (const QByteArray &Name : Names.left(Size < 0 ? 0 : Size).split('\0')) {
        QByteArray Value(4096, '\0');
        // The zero byte after the last name makes split give an empty piece at the end; the length
        // -1 passes over it. A value longer than 4096 bytes also fails with -1 and is left out of
        // the result.
        const ssize_t Length = Name.isEmpty() ? -1 : ::lgetxattr(P.constData(), Name.constData(), Value.data(), 4096);
        if (Length >= 0)
            Result[Name] = Value.left(Length);
    }
    return Result;
}

// 0 or the error number.
int SetAttribute(const QString &Path, const char *Name, const QByteArray &Value)
{
    // The flag 0 creates the attribute or replaces one already there. The number is handed back so
    // that callers can tell ENOTSUP, where they skip the test, from an error that fails it.
    return ::lsetxattr(QFile::encodeName(Path).constData(), Name, Value.constData(), size_t(Value.size()), 0) == 0
        ? 0
        : errno;
}

// An access ACL in the kernel's attribute form that also lets user Uid read; the other
// entries and the mask follow the permissions 0644, so the file's mode stays as it is.
QByteArray ReadAcl(uint32_t Uid)
{
    QByteArray Acl;
    // Writes a number in little-endian order whatever the machine uses. The width follows the type
    // of the argument, which is why the version is cast to uint32_t: it must take 4 bytes.
    const auto Put = [&Acl](auto Value) {
        const auto Little = qToLittleEndian(Value);
        Acl.append(reinterpret_cast<const char *>(&Little), sizeof(Little));
    };
    // An entry takes 2 + 2 + 4 = 8 bytes, so the five below and the version make 4 + 5 * 8 = 44
    // bytes.
    const auto Entry = [&Put](uint16_t Tag, uint16_t Perm, uint32_t Id) {
        Put(Tag);
        Put(Perm);
        Put(Id);
    };
    // Entries that name no particular user or group carry this value in place of an id.
    constexpr uint32_t NoId = 0xffffffffu;
    Put(uint32_t(2)); // the version
    // The kernel accepts the entries only in this order, and the entry for a named user makes the
    // mask entry necessary. The permissions are the digits of a mode: 6 is read and write, 4 is
    // read.
    Entry(0x01, 6, NoId); // the owner
    Entry(0x02, 4, Uid);  // one more user
    Entry(0x04, 4, NoId); // the owning group
    Entry(0x10, 4, NoId); // the mask
    Entry(0x20, 4, NoId); // everyone else
    return Acl;
}

// What a hard link would merge: mode, owner and group, and the extended attributes.
struct TAccess
{
    // Holds the permission, set-id and sticky bits without the file type, as AccessOf masks the
    // mode with 07777. A set-group-id bit therefore counts as a difference.
    mode_t Mode;
    uid_t Owner;
    gid_t Group;
    QMap<QByteArray, QByteArray> Attributes;
    bool operator==(const TAccess &) const = default;
};

// The result is compared with ==, member by member. Neither lstat nor the attribute calls report a
// failure here, so the path should exist: a missing one gives zeros and no attributes.
TAccess AccessOf(const QString &Path)
{
    struct stat Info {};
    ::lstat(QFile::encodeName(Path).constData(), &Info);
    return {Info.st_mode & 07777, Info.st_uid, Info.st_gid, Attributes(Path)};
}

// Sets or clears the immutable mark (root only, on file systems that keep it).
bool SetImmutable(const QString &Path, bool On)
{
    // Opening for reading is enough to change the flags, and it is what still works on a file
    // already marked immutable, so the same code can clear the mark.
    const int Fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_CLOEXEC);
    int Flags = 0;
    bool Ok = Fd >= 0 && ::ioctl(Fd, FS_IOC_GETFLAGS, &Flags) == 0;
    // Changes the one bit and keeps the other flags just read. When reading them failed, Ok is
    // false and the line below writes nothing.
    Flags = On ? Flags | FS_IMMUTABLE_FL : Flags & ~FS_IMMUTABLE_FL;
    Ok = Ok && ::ioctl(Fd, FS_IOC_SETFLAGS, &Flags) == 0;
    if (Fd >= 0)
        ::close(Fd);
    return Ok;
}

// Makes the file longer, so its size no longer fits its entry: a listed file of 100 bytes has 101
// after "x" is added.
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
    // In Layout and After a comma parts the files of a group, a bar parts groups and a star marks
    // a checked file. A row in Links names the path replaced and then the file it must become a
    // name of, so "g/b>g/a" expects g/b to share the inode of g/a.
    void hardLinks_data()
    {
        QTest::addColumn<QString>("Layout");
        QTest::addColumn<bool>("ProtectLast");
        QTest::addColumn<QString>("After");
        QTest::addColumn<QStringList>("Links"); // "replaced>kept"
        QTest::addColumn<QString>("Summary");
        // Two checked files of 100 bytes each go, which makes the 200 bytes of the summary.
        QTest::newRow("two of three checked")
            << "g/a,g/b*,g/c*" << true << "g/a" << QStringList{QStringLiteral("g/b>g/a"), QStringLiteral("g/c>g/a")}
            << "Replaced 2 files with hard links, freeing 200 bytes.";
        // Protect-last off does not apply: a file always stays to be shared.
        QTest::newRow("all checked, protect-last off")
            << "g/a*,g/b*" << false << "g/b*" << QStringList{QStringLiteral("g/a>g/b")}
            << "Replaced 1 file with hard links, freeing 100 bytes.";
        // Mixes Cyrillic and accented letters, a space and a line break with a second group. The
        // 210 bytes are 100 from the file replaced in the first group and 110 from the one in the
        // second.
        QTest::newRow("odd names") << QStringLiteral("J\u00f3ga \u2013 \u043a\u043e\u043f\u0438\u044f/x y.flac,"
                                                     "J\u00f3ga \u2013 \u043a\u043e\u043f\u0438\u044f/new\nline*|h/a,h/b*")
                                   << true << QStringLiteral("J\u00f3ga \u2013 \u043a\u043e\u043f\u0438\u044f/x y.flac|h/a")
                                   << QStringList{QStringLiteral("J\u00f3ga \u2013 \u043a\u043e\u043f\u0438\u044f/new\nline>"
                                                                 "J\u00f3ga \u2013 \u043a\u043e\u043f\u0438\u044f/x y.flac"),
                                                  QStringLiteral("h/b>h/a")}
                                   << "Replaced 2 files with hard links, freeing 210 bytes.";
        // 255 bytes is the longest name that common Linux file systems take, so a temporary name
        // made by adding to the file's own name would not fit.
        const QString Long = QStringLiteral("g/") + QString(255, u'n');
        QTest::newRow("255-byte name") << QStringLiteral("g/a,") + Long + u'*' << true << "g/a"
                                       << QStringList{Long + QStringLiteral(">g/a")}
                                       << "Replaced 1 file with hard links, freeing 100 bytes.";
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
        // Keyed by the path of the file kept. Where two links share one, as in the first row, its
        // state is simply stored twice.
        QMap<QString, struct stat> Before;
        // A link is made only between files of the same owner, mode and attributes.
        for (const QString &Link : Links) {
            // section cuts the text at the '>': for "g/b>g/a" part 1 is the kept g/a, and the
            // range 0 to 0 below is the replaced g/b.
            const QString Kept = F.Tree.Path(Link.section(u'>', 1));
            QCOMPARE(::chmod(QFile::encodeName(Kept).constData(), 0640), 0);
            QCOMPARE(::chmod(QFile::encodeName(F.Tree.Path(Link.section(u'>', 0, 0))).constData(), 0640), 0);
            Before[Kept] = StatOf(Kept);
        }
        // One answer is queued for the question. The summary at the end is the second of the two
        // notices counted below.
        F.Dialogs.NoticeAnswers.enqueue({nrYes, false});

        F.Actions.DeleteCheckedFiles();
        // The work may still be running when the call returns. QTRY_VERIFY keeps the event loop
        // going while it waits, so what the work sends to the main thread can arrive before the
        // disk is checked.
        QTRY_VERIFY(!F.Actions.Busy());

        QCOMPARE(F.State(), After);
        for (const QString &Link : Links) {
            const QString Replaced = F.Tree.Path(Link.section(u'>', 0, 0)), Kept = F.Tree.Path(Link.section(u'>', 1));
            const struct stat R = StatOf(Replaced), K = StatOf(Kept);
            // An inode number is unique only within one file system, so the device is compared
            // too. As StatOf does not follow links, S_ISREG also rules out that a symbolic link
            // was made.
            QVERIFY2(S_ISREG(R.st_mode) && R.st_ino == K.st_ino && R.st_dev == K.st_dev, qPrintable(Replaced));
            QCOMPARE(R.st_mode & 07777, mode_t(0640));
            QCOMPARE(Read(Replaced), Read(Kept));
            // Equal inodes alone would also come about if the kept file had been replaced by the
            // checked one. That its inode and time are unchanged shows which of the two stayed.
            QCOMPARE(K.st_ino, Before[Kept].st_ino);
            QCOMPARE(K.st_mtim.tv_nsec, Before[Kept].st_mtim.tv_nsec);
            QCOMPARE(K.st_mtim.tv_sec, Before[Kept].st_mtim.tv_sec);
            QVERIFY(Temporaries(QFileInfo(Replaced).absolutePath()).isEmpty());
        }
        // Files are one more than the separators between them: "g/a" gives 1, and the row with one
        // bar and no comma gives 2.
        QCOMPARE(ScanStatus.FilesFound, After.count(u',') + After.count(u'|') + 1);
        QCOMPARE(F.Dialogs.Notices.size(), 2);
        QCOMPARE(F.Dialogs.Notices.last().Title, QStringLiteral("Replace Files"));
        QCOMPARE(F.Dialogs.Notices.last().Instruction, Summary);
        QVERIFY(!F.Window.isVisible());
        QCOMPARE(int(ScanStatus.Status), int(psIdle));
    }

    // A checked file with a further name that stays keeps its space: the figures count it
    // only when all of its names go, and the confirmation says why it frees nothing.
    void freedSpace()
    {
        TFixture F;
        F.Build(QStringLiteral("g/a,g/b*"));
        // A second name for the file of g/b, outside the folder of the group. It is made after
        // Build listed g/b, when that file had one name.
        const QString Other = F.Tree.Path(QStringLiteral("elsewhere"));
        QCOMPARE(::link(QFile::encodeName(F.Tree.Path(QStringLiteral("g/b"))).constData(),
                        QFile::encodeName(Other).constData()),
                 0);
        TResultNode *B = F.Node(QStringLiteral("g/b"));
        // Adds the second name as an entry of its own, checked, in the same group.
        TResultNode *Again = AddResultFile(F.Model, B->Parent, Other, true);
        // Listed after the second name was made, the entry knows both names.
        QCOMPARE(FreedByRemoval(PNodeArray{B, Again}).Bytes, int64_t(100));
        // g/b is not in this list and keeps the data alive, so removing the second name by itself
        // frees nothing.
        QCOMPARE(FreedByRemoval(PNodeArray{Again}).Bytes, int64_t(0));
        QCOMPARE(FreedByRemoval(PNodeArray{Again}).OtherNames, 1);
        // The 100 bytes come from g/a, a separate file with one name; the second name of g/b still
        // adds nothing.
        QCOMPARE(FreedByRemoval(PNodeArray{Again, F.Node(QStringLiteral("g/a"))}).Bytes, int64_t(100));
        // Leaves g/b as the one checked file, while its second name stays. That is the case the
        // confirmation has to explain.
        F.Model.SetChecked(Again, false);
        F.Options.DeleteMode = dmHardLink;
        F.Dialogs.NoticeAnswers.enqueue({nrYes, false});
        F.Actions.DeleteCheckedFiles();
        QTRY_VERIFY(!F.Actions.Busy());
        QVERIFY2(F.Dialogs.Notices.first().Content.contains(
                     QStringLiteral("\n\nFrees nothing.\n1 file keeps another name (a hard link) that stays, so it "
                                    "frees no space.\n")),
                 qPrintable(F.Dialogs.Notices.first().Content));
        QCOMPARE(F.Dialogs.Notices.last().Instruction,
                 QStringLiteral("Replaced 1 file with hard links, freeing 0 bytes."));
        // g/b has become a name of g/a, so the link count of the old file falls from 2 to 1. Its
        // data stays under the other name, which is why the summary says 0 bytes.
        QCOMPARE(StatOf(Other).st_nlink, nlink_t(1));
    }

    void hardLinkAccess_data()
    {
        // The test chooses its setup by this text, so a new row needs a matching branch there; the
        // row names are just labels. Linked tells whether the checked file must end up as a hard
        // link.
        QTest::addColumn<QString>("Difference");
        QTest::addColumn<bool>("Linked");
        QTest::newRow("all alike, with an attribute and an ACL") << "all alike" << true;
        QTest::newRow("permissions") << "permissions" << false;
        QTest::newRow("set-group-id bit") << "set-group-id" << false;
        QTest::newRow("owner") << "owner" << false;
        QTest::newRow("group") << "group" << false;
        QTest::newRow("attribute on one") << "attribute on one" << false;
        QTest::newRow("attribute values") << "attribute values" << false;
        QTest::newRow("ACL on one") << "acl on one" << false;
        // The copy that differs is passed over for one that is alike.
        QTest::newRow("permissions, another copy alike") << "permissions, another copy alike" << true;
    }
    // A hard link makes two paths one file with one owner, mode and set of attributes, so it
    // is made only between files that have the same; otherwise the checked file stays as it is.
    void hardLinkAccess()
    {
        QFETCH(QString, Difference);
        QFETCH(bool, Linked);
        // With a third file, g/a gets the difference and g/c stays like the checked g/b, so the
        // link must go to g/c although g/a is listed first.
        const bool Third = Difference.endsWith(QLatin1String("another copy alike"));
        TFixture F;
        F.Build(Third ? QStringLiteral("g/a,g/c,g/b*") : QStringLiteral("g/a,g/b*"));
        const QString Kept = F.Tree.Path(QStringLiteral("g/a")), Checked = F.Tree.Path(QStringLiteral("g/b"));
        const QString Partner = Third ? F.Tree.Path(QStringLiteral("g/c")) : Kept;
        // Gives the files a common start whatever the umask was, so that the one difference made
        // below is what decides. Without a third file Partner is Kept, which is then set twice to
        // the same mode.
        for (const QString &Path : {Kept, Checked, Partner})
            QCOMPARE(::chmod(QFile::encodeName(Path).constData(), 0644), 0);
        // The file given the difference: the checked one, or the first copy when another is alike.
        const QString Changed = Third ? Kept : Checked;
        const QByteArray C = QFile::encodeName(Changed);
        const QByteArray Url = "https://example.org/record.flac";
        int Error = 0;
        if (Difference == QLatin1String("all alike")) {
            for (const QString &Path : {Kept, Checked}) {
                // Writing the ACL sets the mode from its entries as well: owner 6, mask 4, others
                // 4. Where ACLs are kept both files thus end at 0644, and alike.
                QCOMPARE(::chmod(QFile::encodeName(Path).constData(), 0640), 0);
                if ((Error = SetAttribute(Path, "user.xdg.origin.url", Url)) == 0)
                    Error = SetAttribute(Path, "system.posix_acl_access", ReadAcl(1234));
            }
        } else if (Difference.startsWith(QLatin1String("permissions"))) {
            // Both rows that begin with "permissions" come here. In the one with a third copy C is
            // g/a, so g/b and g/c keep 0644.
            QCOMPARE(::chmod(C.constData(), 0600), 0);
        } else if (Difference == QLatin1String("set-group-id")) {
            // The permission bits stay at 0644, so the set-group-id bit is the one thing that
            // differs.
            QCOMPARE(::chmod(C.constData(), 02644), 0);
        } else if (Difference == QLatin1String("owner") || Difference == QLatin1String("group")) {
            if (::geteuid() != 0)
                QSKIP("giving a file to another user or group needs root");
            const bool Owner = Difference == QLatin1String("owner");
            // An id of -1 leaves that id as it is, so one row changes just the owner and the other
            // just the group.
            QCOMPARE(::chown(C.constData(), Owner ? 1234 : uid_t(-1), Owner ? gid_t(-1) : 5678), 0);
        } else if (Difference == QLatin1String("attribute on one")) {
            Error = SetAttribute(Changed, "user.xdg.origin.url", Url);
        } else if (Difference == QLatin1String("attribute values")) {
            // Both files get an attribute of the same name but with different values, so comparing
            // the names alone would find them alike.
            Error = SetAttribute(Kept, "user.xdg.origin.url", Url);
            if (Error == 0)
                Error = SetAttribute(Checked, "user.xdg.origin.url", Url + "?other");
        } else if (Difference == QLatin1String("acl on one")) {
            // The ACL stands for the mode 0644 that the file already has, so the mode shows no
            // difference and the attribute has to be compared.
            Error = SetAttribute(Changed, "system.posix_acl_access", ReadAcl(1234));
        }
        // A file system that cannot hold the attribute skips the row; any other error fails it in
        // the check that follows.
        if (Error == ENOTSUP)
            QSKIP("the temporary folder's file system keeps no extended attributes or ACLs");
        QCOMPARE(Error, 0);
        // Taken after the setup and before the action, so the checks at the end compare with the
        // file as it was when the replacement began.
        const struct stat Before = StatOf(Checked);
        const TAccess Access = AccessOf(Checked);
        // Makes sure that the setup really set the two files apart; otherwise a refusal to link
        // would have some other cause.
        if (Difference != QLatin1String("all alike") && !Third)
            QVERIFY(!(AccessOf(Kept) == Access));
        F.Options.DeleteMode = dmHardLink;
        F.Options.ConfirmDeletion = false;
        F.Dialogs.NoticeAnswers.enqueue({nrYes, false}); // replacing asks even so

        F.Actions.DeleteCheckedFiles();
        QTRY_VERIFY(!F.Actions.Busy());

        const struct stat After = StatOf(Checked);
        QVERIFY(Temporaries(F.Tree.Path(QStringLiteral("g"))).isEmpty());
        QCOMPARE(Read(Checked), QByteArray(100, 'a'));
        if (Linked) {
            QCOMPARE(After.st_ino, StatOf(Partner).st_ino);
            // The path now leads to another inode, yet its owner, mode and attributes must read as
            // they did before.
            QCOMPARE(AccessOf(Checked), Access);
            QCOMPARE(F.State(), Third ? QStringLiteral("g/a,g/c") : QStringLiteral("g/a"));
            // Replacing asks and tells whatever the confirmation setting: the question, then what went.
            QCOMPARE(F.Dialogs.Notices.size(), 2);
            QVERIFY2(F.Dialogs.Notices.last().Instruction.startsWith(QStringLiteral("Replaced 1 file with hard links")),
                     qPrintable(F.Dialogs.Notices.last().Instruction));
            // The copy with other permissions was passed over and so has gained no second name.
            if (Third)
                QCOMPARE(StatOf(Kept).st_nlink, nlink_t(1));
            return;
        }
        QCOMPARE(F.Dialogs.Notices.size(), 2);
        const TNoticeRequest &N = F.Dialogs.Notices.last();
        // The same inode with one link shows that the checked file was neither replaced nor tied
        // to its copy.
        QCOMPARE(After.st_ino, Before.st_ino);
        QCOMPARE(After.st_nlink, nlink_t(1));
        QCOMPARE(StatOf(Kept).st_nlink, nlink_t(1));
        QCOMPARE(AccessOf(Checked), Access);
        QCOMPARE(F.State(), QStringLiteral("g/a,g/b*"));
        QCOMPARE(N.Instruction, QStringLiteral("1 file was left where it is."));
        QVERIFY2(N.Content.startsWith(Checked + QStringLiteral("\n    "))
                     && N.Content.contains(QStringLiteral("owner, group, permissions or extended attributes differ "
                                                          "from those of its copy ")
                                           + Kept),
                 qPrintable(N.Content));
    }

    void protectedCopies_data()
    {
        QTest::addColumn<QString>("Layout");
        // The file that g/b must become a link to; empty where g/b has to stay as it was.
        QTest::addColumn<QString>("LinkedTo");
        QTest::newRow("only copy protected") << "p/a,g/b*" << "";
        QTest::newRow("an unprotected copy besides") << "p/a,g/c,g/b*" << "g/c";
    }
    // A file in a protected folder is never the target of a hard link, which would let it be
    // changed through the linked path; a clone may still share its space.
    void protectedCopies()
    {
        QFETCH(QString, Layout);
        QFETCH(QString, LinkedTo);
        TFixture F;
        // Set before Build lists the files. The check on Protected below confirms that p/a got its
        // mark.
        F.Model.SetProtectedFolders({F.Tree.Path(QStringLiteral("p"))});
        F.Build(Layout);
        const QString Protected = F.Tree.Path(QStringLiteral("p/a")), Checked = F.Tree.Path(QStringLiteral("g/b"));
        QVERIFY(F.Node(QStringLiteral("p/a"))->Protected);
        const PNodeArray Nodes{F.Node(QStringLiteral("g/b"))};
        // The same checked file is planned for both kinds of sharing. For clones p/a comes first
        // among the candidates, while for hard links it must not be among them at all.
        const std::vector<TReplaceTarget> Clones = PlanReplacement(Nodes, TShareKind::Clone);
        QVERIFY(Clones[0].OnlyProtected.isEmpty());
        QCOMPARE(Clones[0].Removal.Survivors->Files.front().Path, Protected);
        const std::vector<TReplaceTarget> Links = PlanReplacement(Nodes, TShareKind::HardLink);
        for (const TSurvivorCandidate &Candidate : Links[0].Removal.Survivors->Files)
            QVERIFY(Candidate.Path != Protected);
        // The path of the protected copy is filled in when no other copy is left to link to, and
        // it appears in the notice. In the row with g/c it stays empty.
        QCOMPARE(Links[0].OnlyProtected, LinkedTo.isEmpty() ? Protected : QString());
        const ino_t Inode = StatOf(Checked).st_ino;
        F.Options.DeleteMode = dmHardLink;
        F.Options.ConfirmDeletion = false;
        F.Dialogs.NoticeAnswers.enqueue({nrYes, false}); // replacing asks even so

        F.Actions.DeleteCheckedFiles();
        QTRY_VERIFY(!F.Actions.Busy());

        // Holds for both rows: the protected file must not gain a second name, whether or not
        // another copy was there to use.
        QCOMPARE(StatOf(Protected).st_nlink, nlink_t(1));
        QCOMPARE(Read(Checked), QByteArray(100, 'a'));
        if (!LinkedTo.isEmpty()) {
            QCOMPARE(StatOf(Checked).st_ino, StatOf(F.Tree.Path(LinkedTo)).st_ino);
            QCOMPARE(F.State(), QStringLiteral("p/a,g/c"));
            // Replacing asks and tells whatever the confirmation setting: the question, then what went.
            QCOMPARE(F.Dialogs.Notices.size(), 2);
            QVERIFY2(F.Dialogs.Notices.last().Instruction.startsWith(QStringLiteral("Replaced 1 file with hard links")),
                     qPrintable(F.Dialogs.Notices.last().Instruction));
            return;
        }
        QCOMPARE(F.Dialogs.Notices.size(), 2);
        const TNoticeRequest &N = F.Dialogs.Notices.last();
        QCOMPARE(StatOf(Checked).st_ino, Inode);
        // The state equals the layout, star included, so the entry is still listed and still
        // checked.
        QCOMPARE(F.State(), Layout);
        QVERIFY2(N.Content.startsWith(Checked + QStringLiteral("\n    "))
                     && N.Content.contains(QStringLiteral("its only copy ") + Protected
                                           + QStringLiteral(" is in a protected folder")),
                 qPrintable(N.Content));
    }

    void leftAndReported_data()
    {
        // The mode is carried as an int and cast back to TDeleteMode in the test. Reason is
        // searched for as part of the notice, so a row may give just the piece that does not
        // depend on a path or a system message.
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
        // It is the copy that changed here, not the checked file. With that copy ruled out nothing
        // is left to link to, which gives this reason.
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
            // QFile::rename copies the file and removes the original when the target lies on
            // another file system.
            QVERIFY(QFile::rename(Kept, Other.Path() + QStringLiteral("/a")));
            Kept = Other.Path() + QStringLiteral("/a");
            if (Case == QLatin1String("no clones")) {
                // Now both files are together on the memory file system, so being apart is no
                // longer the obstacle and the missing support for clones is what gets reported.
                QVERIFY(QFile::rename(Checked, Other.Path() + QStringLiteral("/b")));
                Checked = Other.Path() + QStringLiteral("/b");
            }
        } else if (Case == QLatin1String("symbolic link")) {
            // The link leads to a file with the same 100 bytes, so what stops the replacement is
            // that it is a link and not its content.
            QVERIFY(QFile::remove(Checked));
            QVERIFY(QFile::link(F.Tree.File(QStringLiteral("target"), QByteArray(100, 'a')), Checked));
        }
        // The cases above have put their files in place before this point; those below change
        // files after the listing, so that the entries no longer fit the disk.
        TResultNode *Group = F.Model.AddGroup(100);
        AddResultFile(F.Model, Group, Kept, false);
        AddResultFile(F.Model, Group, Checked, true);
        const QString Folder = QFileInfo(Checked).absolutePath();
        bool Locked = false;
        if (Case == QLatin1String("already linked")) {
            // The copy's path becomes a second name of the checked file itself, so replacing it
            // could gain nothing.
            QVERIFY(QFile::remove(Kept));
            QCOMPARE(::link(QFile::encodeName(Checked).constData(), QFile::encodeName(Kept).constData()), 0);
        } else if (Case == QLatin1String("vanished")) {
            QVERIFY(QFile::remove(Checked));
        } else if (Case == QLatin1String("changed")) {
            QVERIFY(Append(Checked, "x"));
        } else if (Case == QLatin1String("copy changed")) {
            // Rewrites the copy in place and keeps its size and modification time, so neither of
            // these gives the change away.
            QVERIFY(ReplaceKeepingTime(Kept, false));
        } else if (Case == QLatin1String("locked")) {
            // Without write permission on the folder no name in it can be made or renamed, though
            // the files stay readable. Root is not held by that, so for root the file itself is
            // locked.
            Locked = ::geteuid() == 0 ? SetImmutable(Checked, true)
                                      : ::chmod(QFile::encodeName(Folder).constData(), 0555) == 0;
            if (!Locked)
                QSKIP("this file system keeps no immutable mark");
        }
        // Taken after the change. In the vanished row the inode is 0 both here and at the end,
        // which shows that nothing was made at the missing path.
        const struct stat Before = StatOf(Checked);
        const QByteArray Content = Read(Checked);
        F.Options.DeleteMode = TDeleteMode(Mode);
        // Replacing asks even with the delete confirmation switched off.
        F.Options.ConfirmDeletion = false;
        F.Dialogs.NoticeAnswers.enqueue({nrYes, false});

        F.Actions.DeleteCheckedFiles();
        QTRY_VERIFY(!F.Actions.Busy());
        // The lock is taken off before any check: a failing check returns at once, and a locked
        // file or folder could then not be removed with the test's tree.
        if (Locked && ::geteuid() == 0)
            SetImmutable(Checked, false);
        else if (Locked)
            ::chmod(QFile::encodeName(Folder).constData(), 0755);

        QCOMPARE(StatOf(Checked).st_ino, Before.st_ino);
        QCOMPARE(Read(Checked), Content);
        QVERIFY(Temporaries(Folder).isEmpty());
        // Both entries are still in the group, and the second, which is the checked one, has kept
        // its mark.
        QCOMPARE(F.Model.Group(0)->ChildCount(), 2);
        QVERIFY(F.Model.Group(0)->Children[1]->Checked);
        QCOMPARE(F.Dialogs.Notices.size(), 2);
        const TNoticeRequest &N = F.Dialogs.Notices.last();
        QCOMPARE(N.Instruction, QStringLiteral("1 file was left where it is."));
        // The notice gives the path on a line of its own and then the reason, indented by four
        // spaces.
        QVERIFY2(N.Content.startsWith(Checked + QStringLiteral("\n    ")) && N.Content.contains(Reason),
                 qPrintable(N.Content));
    }

    void partWay_data()
    {
        // The step at which the hook acts, as an int. Change says what it does there, and Reason
        // is part of the text expected in the closing notice.
        QTest::addColumn<int>("Step");
        QTest::addColumn<QString>("Change");
        QTest::addColumn<QString>("Reason");
        QTest::newRow("checked file written after the proof")
            << int(TReplaceStep::TemporaryMade) << "write" << "it changed after it was listed";
        QTest::newRow("checked file replaced after the proof")
            << int(TReplaceStep::BeforeRename) << "rename over" << "it changed after it was listed";
        QTest::newRow("copy removed after the proof")
            << int(TReplaceStep::BeforeShare) << "remove copy" << "changed or disappeared before it could be shared";
        // "fail" changes no file: the hook returns EIO at that step, whose system message is
        // "Input/output error".
        QTest::newRow("failure once the temporary file exists")
            << int(TReplaceStep::TemporaryMade) << "fail" << "it could not be replaced: Input/output error";
        QTest::newRow("failure right before the rename")
            << int(TReplaceStep::BeforeRename) << "fail" << "it could not be replaced: Input/output error";
        // Caught only once the names are swapped: they are swapped back.
        QTest::newRow("copy replaced by another file after the proof")
            << int(TReplaceStep::BeforeRename) << "rename over copy"
            << "changed or disappeared before it could be shared";
        QTest::newRow("checked file's permissions changed after the proof")
            << int(TReplaceStep::BeforeRename) << "chmod" << "permissions or extended attributes differ";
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
        // The hook runs at steps of the replacement. Returning 0 lets the work go on; an error
        // number makes the step fail with that error. At steps other than the row's it does
        // nothing.
        F.Actions.ReplaceHook = [&](TReplaceStep At) {
            if (int(At) != Step)
                return 0;
            ++Calls;
            // The file gets one byte longer, so its size differs from the one listed.
            if (Change == QLatin1String("write"))
                Append(Checked, "x");
            else if (Change == QLatin1String("rename over"))
                ReplaceKeepingTime(Checked, true);
            else if (Change == QLatin1String("remove copy"))
                QFile::remove(Kept);
            else if (Change == QLatin1String("rename over copy"))
                ReplaceKeepingTime(Kept, true);
            else if (Change == QLatin1String("chmod"))
                ::chmod(QFile::encodeName(Checked).constData(), 0600);
            else
                return EIO;
            return 0;
        };
        F.Actions.DeleteCheckedFiles();
        QTRY_VERIFY(!F.Actions.Busy());

        // Shows that the step was reached, and once, for the one checked file. Without this a row
        // could pass although its change was never made.
        QCOMPARE(Calls, 1);
        QVERIFY(Temporaries(F.Tree.Path(QStringLiteral("g"))).isEmpty());
        QVERIFY(QFileInfo::exists(Checked));
        // The checked file must be what the change left: 101 bytes after the write, 100 times 'z'
        // after the rename, and otherwise the same inode as at the start.
        if (Change == QLatin1String("write"))
            QCOMPARE(Read(Checked), QByteArray(100, 'a') + 'x');
        else if (Change == QLatin1String("rename over"))
            QCOMPARE(Read(Checked), QByteArray(100, 'z'));
        else
            QCOMPARE(StatOf(Checked).st_ino, CheckedInode);
        // The stranger with its 'z' bytes is back under the name of the copy, and the checked file
        // has its old bytes and one link, so nothing of the swap remains.
        if (Change == QLatin1String("rename over copy")) {
            QCOMPARE(Read(Checked), QByteArray(100, 'a'));
            QCOMPARE(Read(Kept), QByteArray(100, 'z'));
            QCOMPARE(StatOf(Checked).st_nlink, nlink_t(1));
        }
        // The one star shows that the checked file is still listed and still checked.
        QCOMPARE(F.State().count(u'*'), 1);
        QCOMPARE(F.Dialogs.Notices.size(), 2);
        QVERIFY2(F.Dialogs.Notices.last().Content.contains(Reason),
                 qPrintable(F.Dialogs.Notices.last().Content));
    }

    void clones_data()
    {
        QTest::addColumn<QString>("Kind");
        // True lets the dedupe call go to the kernel. False makes the hook refuse it, which leads
        // to the second way, a clone that takes the file's name.
        QTest::addColumn<bool>("Dedupe");
        QTest::newRow("xfs, dedupe in place") << QStringLiteral("xfs") << true;
        QTest::newRow("xfs, clone and swap") << QStringLiteral("xfs") << false;
        QTest::newRow("btrfs, dedupe in place") << QStringLiteral("btrfs") << true;
        QTest::newRow("btrfs, clone and swap") << QStringLiteral("btrfs") << false;
    }
    // On a file system with clones each checked file comes to share the extents of the copy
    // kept, with its own mode, owner, time and extended attributes (an ACL among them). The
    // kernel's dedupe keeps its inode; where dedupe is refused, a clone takes its name. The
    // files are larger than one dedupe call of btrfs (16 MiB) covers.
    void clones()
    {
        QFETCH(QString, Kind);
        QFETCH(bool, Dedupe);
        // Declared before the fixture, so it is destroyed after it and the files stay in place as
        // long as the fixture exists.
        TScratchFileSystem Scratch(Kind);
        if (!Scratch.Valid())
            QSKIP(qPrintable(QStringLiteral("no ") + Kind + QStringLiteral(" image: ") + Scratch.Reason()));
        TFixture F;
        // 17 MiB and 3 bytes, so one call of 16 MiB leaves a rest to be done, and the file does
        // not end on a block boundary.
        const QByteArray Content = QByteArray(17 << 20, 'c') + "end";
        QStringList Paths;
        for (const char *Name : {"/kept", "/copy one", "/sub/copy two"}) {
            // Makes the folder "sub" for the third file, which lies apart from the copy kept; for
            // the others the folder is already there.
            QDir().mkpath(QFileInfo(Scratch.Path() + QLatin1String(Name)).absolutePath());
            QFile File(Scratch.Path() + QLatin1String(Name));
            QVERIFY(File.open(QIODevice::WriteOnly) && File.write(Content) == Content.size());
            Paths << File.fileName();
        }
        const QByteArray One = QFile::encodeName(Paths[1]);
        QCOMPARE(::chown(One.constData(), 1234, 5678), 0);
        QCOMPARE(SetAttribute(Paths[1], "user.xdg.origin.url", "https://example.org/copy"), 0);
        // Has to come before the chmod: writing this ACL sets the mode to 0644 and would undo the
        // 0604 set next.
        QCOMPARE(SetAttribute(Paths[1], "system.posix_acl_access", ReadAcl(4321)), 0);
        QCOMPARE(::chmod(One.constData(), 0604), 0); // the ACL's mask follows
        // The first pair is the access time, the second the modification time. Its 123456789
        // nanoseconds would show a copy that keeps just seconds or microseconds.
        const struct timespec Old[2] = {{1000000000, 5}, {1000000000, 123456789}};
        QCOMPARE(::utimensat(AT_FDCWD, One.constData(), Old, 0), 0);
        const struct stat KeptBefore = StatOf(Paths[0]), OneBefore = StatOf(Paths[1]);
        const TAccess KeptAccess = AccessOf(Paths[0]), OneAccess = AccessOf(Paths[1]);
        // Confirms that the file system really kept both attributes; otherwise comparing them at
        // the end would prove little.
        QVERIFY(OneAccess.Attributes.contains("user.xdg.origin.url"));
        QVERIFY(OneAccess.Attributes.contains("system.posix_acl_access"));
        TResultNode *Group = F.Model.AddGroup(Content.size());
        for (int i = 0; i < 3; ++i)
            AddResultFile(F.Model, Group, Paths[i], i > 0);
        F.Options.DeleteMode = dmReflink;
        F.Dialogs.NoticeAnswers.enqueue({nrYes, false});
        int Dedupes = 0;
        // Counts the dedupe steps and, in the rows without dedupe, answers EOPNOTSUPP as a file
        // system would that does not offer it.
        F.Actions.ReplaceHook = [&](TReplaceStep Step) {
            if (Step != TReplaceStep::Dedupe)
                return 0;
            ++Dedupes;
            return Dedupe ? 0 : EOPNOTSUPP;
        };

        F.Actions.DeleteCheckedFiles();
        QTRY_VERIFY(!F.Actions.Busy());

        // One step for each of the two checked files, although a file needs more than one kernel
        // call to be covered.
        QCOMPARE(Dedupes, 2);
        QCOMPARE(F.Model.GroupCount(), 1);
        QCOMPARE(F.Model.Group(0)->ChildCount(), 1);
        // Two files of 17825795 bytes make 35651590, which is 34 MB when counted in units of 1024
        // * 1024.
        QCOMPARE(F.Dialogs.Notices.last().Instruction,
                 QStringLiteral("Replaced 2 files with copy-on-write clones, freeing 34 MB."));
        const struct stat Kept = StatOf(Paths[0]), Clone = StatOf(Paths[1]);
        QCOMPARE(Kept.st_ino, KeptBefore.st_ino);
        QCOMPARE(Kept.st_mtim.tv_nsec, KeptBefore.st_mtim.tv_nsec);
        QCOMPARE(AccessOf(Paths[0]), KeptAccess);
        // Unlike a hard link, a clone stays a file of its own: the data is shared, the inode is
        // not.
        QVERIFY(Clone.st_ino != Kept.st_ino);
        // Dedupe works inside the existing file, so its inode stays. A clone is a new file that
        // takes over the name, so there the inode must differ.
        if (Dedupe)
            QCOMPARE(Clone.st_ino, OneBefore.st_ino);
        else
            QVERIFY(Clone.st_ino != OneBefore.st_ino);
        QCOMPARE(Clone.st_nlink, nlink_t(1));
        // The mode, owner and time set on this copy differ from those of the file kept, so these
        // checks show that none were taken over from it.
        QCOMPARE(Clone.st_mode & 07777, mode_t(0604));
        QCOMPARE(Clone.st_uid, uid_t(1234));
        QCOMPARE(Clone.st_gid, gid_t(5678));
        QCOMPARE(Clone.st_mtim.tv_sec, Old[1].tv_sec);
        QCOMPARE(Clone.st_mtim.tv_nsec, Old[1].tv_nsec);
        QCOMPARE(AccessOf(Paths[1]), OneAccess);
        // The kept file is among these paths, as its extents must be reported as shared too once
        // the others use them.
        for (const QString &Path : Paths) {
            QCOMPARE(Read(Path), Content);
            QVERIFY2(SharesExtents(Path), qPrintable(Path));
            QVERIFY(Temporaries(QFileInfo(Path).absolutePath()).isEmpty());
        }
    }

    void dedupeComparesAgain_data()
    {
        QTest::addColumn<QString>("Kind");
        QTest::newRow("xfs") << QStringLiteral("xfs");
        QTest::newRow("btrfs") << QStringLiteral("btrfs");
    }
    // The kernel compares the bytes once more under its lock: a checked file rewritten in
    // place with its size and time kept, right before the dedupe, is left with its new bytes.
    void dedupeComparesAgain()
    {
        QFETCH(QString, Kind);
        TScratchFileSystem Scratch(Kind);
        if (!Scratch.Valid())
            QSKIP(qPrintable(QStringLiteral("no ") + Kind + QStringLiteral(" image: ") + Scratch.Reason()));
        TFixture F;
        const QByteArray Content(1 << 20, 'c');
        QStringList Paths;
        for (const char *Name : {"/kept", "/copy"}) {
            QFile File(Scratch.Path() + QLatin1String(Name));
            QVERIFY(File.open(QIODevice::WriteOnly) && File.write(Content) == Content.size());
            Paths << File.fileName();
        }
        TResultNode *Group = F.Model.AddGroup(Content.size());
        AddResultFile(F.Model, Group, Paths[0], false);
        AddResultFile(F.Model, Group, Paths[1], true);
        const ino_t Inode = StatOf(Paths[1]).st_ino;
        F.Options.DeleteMode = dmReflink;
        F.Options.ConfirmDeletion = false;
        F.Dialogs.NoticeAnswers.enqueue({nrYes, false}); // replacing asks even so
        // Rewrites the checked file at the last moment and then returns 0, so the dedupe goes
        // ahead and the kernel itself meets the different bytes.
        F.Actions.ReplaceHook = [&](TReplaceStep Step) {
            if (Step == TReplaceStep::Dedupe)
                ReplaceKeepingTime(Paths[1], false);
            return 0;
        };

        F.Actions.DeleteCheckedFiles();
        QTRY_VERIFY(!F.Actions.Busy());

        QCOMPARE(StatOf(Paths[1]).st_ino, Inode);
        // The new bytes have survived: had the extents been shared unseen, the file would read as
        // 'c' again.
        QCOMPARE(Read(Paths[1]), QByteArray(Content.size(), 'z'));
        QCOMPARE(Read(Paths[0]), Content);
        // The refused dedupe must not have joined the extents of the two files.
        QVERIFY(!SharesExtents(Paths[1]));
        QCOMPARE(F.Model.Group(0)->ChildCount(), 2);
        QCOMPARE(F.Dialogs.Notices.size(), 2);
        QVERIFY2(F.Dialogs.Notices.last().Content.contains(QStringLiteral("it changed after it was listed")),
                 qPrintable(F.Dialogs.Notices.last().Content));
    }

private:
    QString FHome;
};

// The fixture holds a window, so these tests need a QApplication and not just a QCoreApplication.
PAXMERE_TEST_MAIN_WITH_HOME(QApplication, ReplaceFilesTest)

#include "tst_replacefiles.moc"
