// A path is a name, not a file: no kept file is lost through one file seen under two names,
// a file changed while it is compared, odd spellings of a protected folder, copies in a
// trash, trash placement, or a kill while a file is under a temporary name.

#include "FileActionsFixture.h"
#include "FileResults.h"
#include "MirrorMount.h"
#include "OtherFileSystem.h"
#include "ScratchFileSystem.h"
#include "TempHome.h"
#include "clSurvivor.h"
#include "clTransferCore.h"
#include "plFileTransfer.h"
#include "plReplaceFile.h"
#include "plSetAside.h"
#include "plTempJournal.h"
#include "plTrash.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names the program left in Folder under its own temporary names.
QStringList Leftovers(const QString &Folder)
{
    // The names start with a dot, so QDir::Hidden is needed or the filter would match nothing.
    // QDir::System also lists links that lead nowhere. A folder that does not exist gives an empty
    // list too, so the tests check the file itself as well.
    return QDir(Folder).entryList({QStringLiteral(".paxmere-*")}, QDir::Files | QDir::Hidden | QDir::System);
}

// Files of equal length with another fill letter differ in content only, so a size check cannot
// tell them apart. The default is 614400 bytes.
QByteArray Content(char Fill, qsizetype Size = 600 * 1024) { return QByteArray(Size, Fill); }

} // namespace

// The tests build a small tree, run a command or one of the removal functions on it, and then look
// at the disk: the content, often the inode, the names left behind, the trash, and what the user
// was told. Tests that need a mount or a second file system skip themselves where that cannot be
// set up. QtTest calls init() before each data row, so no row sees the trash of the row before.
class FileSafetyTest : public QObject
{
    Q_OBJECT
public:
    explicit FileSafetyTest(const QString &Home) : FHome(Home) {}

private slots:
    void init()
    {
        // The counter goes up before every data row, so the first row works in data1 and state1,
        // the next in data2 and state2.
        const QString Run = QString::number(++FRun);
        // Set in the environment and not just in a member, because the child process started by
        // killWhileAside inherits it and has to work on the same folders.
        qputenv("XDG_DATA_HOME", QFile::encodeName(FHome + QStringLiteral("/data") + Run));
        qputenv("XDG_STATE_HOME", QFile::encodeName(FHome + QStringLiteral("/state") + Run));
        // The place of the home trash in the freedesktop.org layout: files in Trash/files, their
        // records beside it in Trash/info. Nothing is created here, so a test that expects an
        // empty trash also passes when the folder was never made.
        FTrashFiles = FHome + QStringLiteral("/data") + Run + QStringLiteral("/Trash/files");
    }

    void oneFileUnderTwoMounts_data()
    {
        QTest::addColumn<QString>("Command");
        QTest::addColumn<bool>("CheckMirror");
        // Six commands, each with the checked entry on either side of the mount: 12 rows.
        for (const char *Command : {"trash", "delete", "move", "backup", "hardlink", "reflink"})
            for (const bool Mirror : {false, true})
                QTest::newRow(qPrintable(QString::fromLatin1(Command)
                                         + (Mirror ? QStringLiteral(", mirror checked") : QStringLiteral(", real checked"))))
                    << QString::fromLatin1(Command) << Mirror;
    }
    // The only copy of a file, listed once in its folder and once through a FUSE mount of that
    // folder (other device and inode numbers), survives every command that removes or replaces.
    void oneFileUnderTwoMounts()
    {
        QFETCH(QString, Command);
        QFETCH(bool, CheckMirror);
        TFixture F;
        const QByteArray Bytes = Content('p');
        const QString Real = F.Tree.File(QStringLiteral("real/photo.jpg"), Bytes);
        const TMirror Mirror(F.Tree.Path(QStringLiteral("real")), F.Tree.Path(QStringLiteral("mirror")), true);
        if (!Mirror.Valid())
            QSKIP(qPrintable(Mirror.Reason()));
        // Taken before the command runs, so that the inode can later show that the file is still
        // the same one and not a copy put in its place.
        const TPathInfo Before = StatPath(QFile::encodeName(Real).constData());
        TResultNode *Group = F.Model.AddGroup(Bytes.size());
        // Exactly one of the two entries is checked. With CheckMirror false it is this one, and
        // the mirror entry looks like the copy that stays.
        AddSpelledResultFile(F.Model, Group, F.Tree.Path(QStringLiteral("real/")), QStringLiteral("photo.jpg"), !CheckMirror);
        AddSpelledResultFile(F.Model, Group, F.Tree.Path(QStringLiteral("mirror/")), QStringLiteral("photo.jpg"), CheckMirror);
        // The test means something only if the two entries look like files on different devices;
        // with equal numbers a plain device and inode comparison would already find them to be one
        // file.
        QVERIFY(Group->Child(0)->Data->Device != Group->Child(1)->Data->Device);

        const QMap<QString, TDeleteMode> Modes = {{QStringLiteral("trash"), dmRecycle},
                                                  {QStringLiteral("delete"), dmPermanent},
                                                  {QStringLiteral("backup"), dmBackup},
                                                  {QStringLiteral("hardlink"), dmHardLink},
                                                  {QStringLiteral("reflink"), dmReflink}};
        // "move" has no entry in the map and falls back to dmRecycle; it is started by its own
        // command name below.
        F.Options.DeleteMode = Modes.value(Command, dmRecycle);
        const QString Elsewhere = F.Tree.Folder(QStringLiteral("elsewhere"));
        F.Dirs.BackupDir = Elsewhere + u'/';
        F.Dialogs.FolderAnswers.enqueue(Elsewhere);
        // Yes is the dangerous answer: the file has to survive even when the user agrees to
        // whatever is asked.
        for (int i = 0; i < 4; ++i)
            F.Dialogs.NoticeAnswers.enqueue({nrYes, false});
        F.Run(Command);
        // The command may still be at work when Run returns. QTRY_VERIFY keeps the event loop
        // going until it is done, and checking the disk sooner could pass before anything was
        // removed.
        QTRY_VERIFY(!F.Actions.Busy());

        const TPathInfo After = StatPath(QFile::encodeName(Real).constData());
        QVERIFY2(After.Exists, "the only copy was removed");
        // Equal bytes would not be enough, as a file that was removed and written again has them
        // too. The inode shows that the original was left in place.
        QCOMPARE(After.Inode, Before.Inode);
        QCOMPARE(Read(Real), Bytes);
        QCOMPARE(Leftovers(F.Tree.Path(QStringLiteral("real"))), QStringList());
        QCOMPARE(QDir(FTrashFiles).entryList(QDir::Files | QDir::Hidden), QStringList());
        // Through the mirror the mount's own trash is in the folder: it must hold nothing.
        QCOMPARE(QDir(F.Tree.Path(QStringLiteral("real/.Trash-0/files"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        // The user hears that the file stayed.
        QVERIFY(!F.Dialogs.Notices.isEmpty());
        // The last notice is the one checked, because questions asked before the run are recorded
        // in the same list.
        QVERIFY2(F.Dialogs.Notices.last().Content.contains(QStringLiteral("photo.jpg")),
                 qPrintable(F.Dialogs.Notices.last().Content));
    }

    void changedDuringCompare_data()
    {
        QTest::addColumn<QString>("Action");
        QTest::addColumn<bool>("RemoveSurvivor");
        for (const char *Action : {"delete", "trash", "move"}) {
            QTest::newRow(qPrintable(QString::fromLatin1(Action) + QStringLiteral(", copy removed")))
                << QString::fromLatin1(Action) << true;
            QTest::newRow(qPrintable(QString::fromLatin1(Action) + QStringLiteral(", new version saved over it")))
                << QString::fromLatin1(Action) << false;
        }
    }
    // While the proof compares the two files, the copy that stays is removed, or a program
    // saves a new version over the checked file by renaming: nothing is lost.
    void changedDuringCompare()
    {
        QFETCH(QString, Action);
        QFETCH(bool, RemoveSurvivor);
        TFixture F;
        const QByteArray Bytes = Content('c', 2 * 1024 * 1024);
        const QString Checked = F.Tree.File(QStringLiteral("a/doc.odt"), Bytes);
        const QString Kept = F.Tree.File(QStringLiteral("b/doc.odt"), Bytes);
        // The same length as the old version on purpose: the change cannot be noticed by size.
        const QByteArray NewVersion = Content('n', Bytes.size());
        TResultNode *Group = F.Model.AddGroup(Bytes.size());
        TResultNode *Node = AddResultFile(F.Model, Group, Checked, true);
        AddResultFile(F.Model, Group, Kept, false);
        // The plan is made while both files are still whole, so the change made later comes
        // between planning and removal. One checked file gives one target.
        const std::vector<TRemovalTarget> Plan = PlanRemoval({Node}, true);
        QCOMPARE(Plan.size(), size_t(1));

        // Makes the change happen once, however often the callback is called, and shows afterwards
        // that it was called at all.
        bool Changed = false;
        // Handed to the proof as its callback, so the files change while the proof is running and
        // not before it.
        const auto Between = [&] {
            if (!Changed) {
                Changed = true;
                if (RemoveSurvivor) {
                    QFile::remove(Kept);
                } else {
                    // Saves the way many editors do: write a file beside the old one, then rename
                    // it over the old name. The name then leads to another inode, while a handle
                    // opened earlier still reads the old bytes, so a comparison through that
                    // handle alone would see no change.
                    QFile New(Checked + QStringLiteral(".new"));
                    if (New.open(QIODevice::WriteOnly) && New.write(NewVersion) == NewVersion.size())
                        New.close();
                    ::rename(QFile::encodeName(New.fileName()).constData(), QFile::encodeName(Checked).constData());
                }
            }
            return true;
        };
        const QString Dest = F.Tree.Folder(QStringLiteral("dest"));
        TRemovalCheck Check;
        if (Action == QLatin1String("delete")) {
            Check = DeleteWithProof(Plan[0], Between);
        } else if (Action == QLatin1String("trash")) {
            // MoveToTrash gets the check Last, to be asked during the move itself. A false return
            // is noted as Failed, yet the test expects NotSeparate or Changed at the end, so a
            // bare Failed as the final reason does not pass.
            Check = RemoveWithProof(Plan[0], Between, [&](const TAsideCheck &Last) {
                TRemovalCheck Result;
                if (!MoveToTrash(Checked, nullptr, &Result.Error, Last))
                    Result.Reason = TLeftReason::Failed;
                return Result;
            });
        } else {
            Check = RemoveWithProof(Plan[0], Between, [&](const TAsideCheck &Last) {
                TRemovalCheck Result;
                // The same check goes into the move. The result Changed is kept apart from other
                // failures, since the reason is compared below.
                const TTransferResult Moved = TransferOne(*Node->Data, Dest, false, TTransferMode::Move, Last).Result;
                if (Moved == TTransferResult::Changed)
                    Result.Reason = TLeftReason::Changed; // seen before it was taken from its place
                else if (Moved != TTransferResult::Done)
                    Result.Reason = TLeftReason::Failed;
                return Result;
            });
        }
        // Without this the test could pass on a removal that stopped before the callback ran, with
        // nothing changed.
        QVERIFY(Changed);
        QVERIFY(!Check.Ok());
        // With the other copy removed, the checked file is the last one and no separate copy is
        // left to prove. With a new version saved, the copy is still there, but the checked name
        // no longer holds what was compared.
        QCOMPARE(Check.Reason, RemoveSurvivor ? TLeftReason::NotSeparate : TLeftReason::Changed);
        // In the second case the name must hold the new version: putting the old bytes back over
        // it would lose what the program had just saved.
        QCOMPARE(Read(Checked), RemoveSurvivor ? Bytes : NewVersion);
        QCOMPARE(Leftovers(F.Tree.Path(QStringLiteral("a"))), QStringList());
        // Only the move uses this folder. A file here would mean that the move left a copy behind
        // although it reported that the file stayed.
        QCOMPARE(QDir(Dest).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(QDir(FTrashFiles).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void protectedSpellings_data()
    {
        QTest::addColumn<QString>("Spelling");
        for (const char *Spelling : {"through a linked folder", "through a bind mount", "with ./", "with //",
                                     "with ..", "protected entry spelled through a link"})
            QTest::newRow(Spelling) << QString::fromLatin1(Spelling);
    }
    // A file in a protected folder, listed under another spelling of its path than the
    // protected entry, is never deleted.
    void protectedSpellings()
    {
        QFETCH(QString, Spelling);
        TFixture F;
        const QByteArray Bytes = Content('k', 4096);
        F.Tree.File(QStringLiteral("p/keep/a.jpg"), Bytes);
        // The row "with .." goes through p/x/../keep, and the system resolves that path only if
        // p/x exists.
        F.Tree.Folder(QStringLiteral("p/x"));
        const QString Copy = F.Tree.File(QStringLiteral("other/a.jpg"), Bytes);
        const QString Root = F.Tree.Root();
        QVERIFY(QFile::link(Root + QStringLiteral("p"), Root + QStringLiteral("link")));
        // In most rows the protected entry is written plainly and the listed folder is spelled
        // oddly; the last row turns this round.
        QString Protected = Root + QStringLiteral("p/keep");
        QString Dir;
        // Declared outside the branches so that the mount lasts until the checks at the end. As it
        // comes after F, it is destroyed before the tree it is mounted in.
        std::unique_ptr<TMirror> Bound;
        if (Spelling == QLatin1String("through a linked folder")) {
            Dir = Root + QStringLiteral("link/keep/");
        } else if (Spelling == QLatin1String("through a bind mount")) {
            // A bind mount shows the same device and inode under another path, and no link can be
            // resolved to get from one path to the other.
            Bound = std::make_unique<TMirror>(Protected, Root + QStringLiteral("bound"), false);
            if (!Bound->Valid())
                QSKIP(qPrintable(Bound->Reason()));
            Dir = Root + QStringLiteral("bound/");
        } else if (Spelling == QLatin1String("with ./")) {
            Dir = Root + QStringLiteral("p/./keep/");
        } else if (Spelling == QLatin1String("with //")) {
            Dir = Root + QStringLiteral("p//keep/");
        } else if (Spelling == QLatin1String("with ..")) {
            Dir = Root + QStringLiteral("p/x/../keep/");
        } else {
            // Here the protected entry goes through the link and the file is listed by its plain
            // path, so resolving the listed path alone would not match them.
            Protected = Root + QStringLiteral("link/keep");
            Dir = Root + QStringLiteral("p/keep/");
        }
        F.Model.SetProtectedFolders({Protected});
        TResultNode *Group = F.Model.AddGroup(Bytes.size());
        TResultNode *Node = AddSpelledResultFile(F.Model, Group, Dir, QStringLiteral("a.jpg"), true);
        AddResultFile(F.Model, Group, Copy, false);
        // The spelling gets past the list's own marks; the command must still keep the file.
        QVERIFY(Node->Checked);
        F.Options.DeleteMode = dmPermanent;
        // With no question asked, the one notice counted below has to be the report that the file
        // stayed.
        F.Options.ConfirmDeletion = false;
        F.Actions.DeleteCheckedFiles();
        QTRY_VERIFY(!F.Actions.Busy());

        // Read by the plain path, whatever spelling was listed, so the check does not depend on
        // the link or the mount.
        QCOMPARE(Read(Root + QStringLiteral("p/keep/a.jpg")), Bytes);
        QCOMPARE(Read(Copy), Bytes);
        QCOMPARE(F.Dialogs.Notices.size(), 1);
        QVERIFY2(F.Dialogs.Notices[0].Content.contains(QStringLiteral("protected folder")),
                 qPrintable(F.Dialogs.Notices[0].Content));
    }

    void copyInTrashIsNoSurvivor_data()
    {
        QTest::addColumn<QString>("Trashed");
        // The two layouts a trash can have at the top of a mounted drive. Both rows use the number
        // 1000, which need not be the user running the test, so another user's trash must count as
        // a trash too.
        QTest::newRow(".Trash-UID") << QStringLiteral("stick/.Trash-1000/files/photo.jpg");
        QTest::newRow(".Trash/UID") << QStringLiteral("stick/.Trash/1000/files/photo.jpg");
        QTest::newRow("home trash") << QString();
    }
    // A copy inside a trash is gone once the trash is emptied: it never lets the live file go.
    void copyInTrashIsNoSurvivor()
    {
        QFETCH(QString, Trashed);
        TFixture F;
        const QByteArray Bytes = Content('t', 8192);
        const QString Live = F.Tree.File(QStringLiteral("stick/Photos/photo.jpg"), Bytes);
        QString InTrash;
        // The home trash gets a new path in init(), which runs after the rows were made, so a row
        // cannot carry that path and it is put together here.
        if (Trashed.isEmpty()) {
            QDir().mkpath(FTrashFiles);
            InTrash = FTrashFiles + QStringLiteral("/photo.jpg");
            // The file is closed at the end of this block, so its bytes are written out before the
            // command compares the two copies.
            QFile File(InTrash);
            QVERIFY(File.open(QIODevice::WriteOnly) && File.write(Bytes) == Bytes.size());
        } else {
            InTrash = F.Tree.File(Trashed, Bytes);
        }
        TResultNode *Group = F.Model.AddGroup(Bytes.size());
        // The live file is checked and the copy in the trash is not, so by the list alone one copy
        // would seem to stay.
        AddResultFile(F.Model, Group, Live, true);
        AddResultFile(F.Model, Group, InTrash, false);
        F.Options.DeleteMode = dmPermanent;
        F.Options.ConfirmDeletion = false;
        F.Actions.DeleteCheckedFiles();
        QTRY_VERIFY(!F.Actions.Busy());
        QCOMPARE(Read(Live), Bytes);
        QCOMPARE(F.Dialogs.Notices.size(), 1);
        QVERIFY2(F.Dialogs.Notices[0].Content.contains(QStringLiteral("may be the last one")),
                 qPrintable(F.Dialogs.Notices[0].Content));
    }

    // A file reached through a linked folder goes to the trash at the top of the mount that
    // really holds it, with its path there; on a separate subvolume with no trash of its own
    // it stays, and no trash folder is made inside the mount.
    void trashAtRealMountPoint()
    {
        // A skip here ends the whole function, so the btrfs part below does not run either.
        TScratchFileSystem Xfs(QStringLiteral("xfs"));
        if (!Xfs.Valid())
            QSKIP(qPrintable(Xfs.Reason()));
        TestTree Tree;
        QVERIFY(QDir().mkpath(Xfs.Path() + QStringLiteral("/Music")));
        QFile File(Xfs.Path() + QStringLiteral("/Music/song.mp3"));
        QVERIFY(File.open(QIODevice::WriteOnly) && File.write("tune") == 4);
        File.close();
        // The link lies on another file system than the song. Looking for the trash by the path as
        // written would lead to the file system of the link.
        QVERIFY(QFile::link(Xfs.Path() + QStringLiteral("/Music"), Tree.Path(QStringLiteral("music"))));
        QString TrashPath;
        int Error = 0;
        QVERIFY2(MoveToTrash(Tree.Path(QStringLiteral("music/song.mp3")), &TrashPath, &Error), qPrintable(qt_error_string(Error)));
        // The 0 is the user id of root: the expected path holds when the test runs as root.
        QCOMPARE(TrashPath, Xfs.Path() + QStringLiteral("/.Trash-0/files/song.mp3"));
        QFile Info(Xfs.Path() + QStringLiteral("/.Trash-0/info/song.mp3.trashinfo"));
        QVERIFY(Info.open(QIODevice::ReadOnly));
        // The record must hold the path below the mount point, not the path through the link: the
        // mount path is cut from its Music/song.mp3, leaving Music/song.mp3. The line breaks on
        // both sides make sure that the whole line matches, so an absolute path ending the same
        // way would fail.
        QVERIFY2(Info.readAll().contains("\nPath=Music/song.mp3\n"), "Path= is relative to the mount point");
        // The trash belongs at the top of the mount, not in the folder the link leads to.
        QVERIFY(!QFileInfo::exists(Xfs.Path() + QStringLiteral("/Music/.Trash-0")));

        TScratchFileSystem Btrfs(QStringLiteral("btrfs"));
        if (!Btrfs.Valid())
            QSKIP(qPrintable(Btrfs.Reason()));
        // A btrfs subvolume has its own device number but is no mount point here, and a rename out
        // of it to the rest of the file system fails with EXDEV.
        const QString Sub = Btrfs.Path() + QStringLiteral("/sub");
        QVERIFY(RunToEnd(QStringLiteral("btrfs"), {QStringLiteral("subvolume"), QStringLiteral("create"), Sub}));
        QFile Inner(Sub + QStringLiteral("/a.txt"));
        QVERIFY(Inner.open(QIODevice::WriteOnly) && Inner.write("x") == 1);
        Inner.close();
        // The call must fail and leave the file where it is. Copying it across or making a trash
        // inside the subvolume would be the wrong way out, and the checks below rule out both.
        QVERIFY(!MoveToTrash(Sub + QStringLiteral("/a.txt"), &TrashPath, &Error));
        QCOMPARE(Error, EXDEV);
        QVERIFY(QFileInfo::exists(Sub + QStringLiteral("/a.txt")));
        QVERIFY(!QFileInfo::exists(Sub + QStringLiteral("/.Trash-0")));
    }

    void linkEntries_data()
    {
        QTest::addColumn<QString>("Command");
        QTest::newRow("move") << QStringLiteral("move");
        QTest::newRow("backup") << QStringLiteral("backup");
        QTest::newRow("copy") << QStringLiteral("copy");
    }
    // A listed symbolic link to a file outside the search: a move or backup would move only the
    // link, so it stays and is reported; a copy copies the content.
    void linkEntries()
    {
        QFETCH(QString, Command);
        TFixture F;
        const QByteArray Bytes = Content('l', 5000);
        const QString Outside = F.Tree.File(QStringLiteral("outside/song.mp3"), Bytes);
        const QString Copy = F.Tree.File(QStringLiteral("music/b/song.mp3"), Bytes);
        F.Tree.Folder(QStringLiteral("music/a"));
        const QString Link = F.Tree.Path(QStringLiteral("music/a/song.mp3"));
        // The link reads the same bytes as the copy in music/b, so the two entries look like
        // duplicates although the content lies elsewhere.
        QVERIFY(QFile::link(Outside, Link));
        TResultNode *Group = F.Model.AddGroup(Bytes.size());
        AddSpelledResultFile(F.Model, Group, F.Tree.Path(QStringLiteral("music/a/")), QStringLiteral("song.mp3"), true);
        AddResultFile(F.Model, Group, Copy, false);
        const QString Dest = F.Tree.Folder(QStringLiteral("dest"));
        F.Options.DeleteMode = dmBackup;
        // With the folders kept, the copy could land deeper inside dest, where entryList, which
        // lists one level, would not find it.
        F.Options.KeepFilePath = false;
        F.Dirs.BackupDir = Dest + u'/';
        // The answers are queued alike for all three commands.
        F.Dialogs.FolderAnswers.enqueue(Dest);
        F.Dialogs.NoticeAnswers.enqueue({nrYes, false});
        F.Dialogs.NoticeAnswers.enqueue({nrOK, false});
        F.Run(Command);
        QTRY_VERIFY(!F.Actions.Busy());

        // Both ends are checked: the link must still be a link, and the file it leads to must be
        // untouched.
        QVERIFY(QFileInfo(Link).isSymLink());
        QCOMPARE(Read(Outside), Bytes);
        // Lists hidden names and links that lead nowhere as well, so a link that was moved or a
        // temporary name cannot go unseen.
        const QStringList Moved = QDir(Dest).entryList(QDir::Files | QDir::System | QDir::Hidden);
        if (Command == QLatin1String("copy")) {
            QCOMPARE(Moved, QStringList{QStringLiteral("song.mp3")});
            // A copied link would read the same bytes through its target, so the content check
            // alone would not show that a real file was made.
            QVERIFY(!QFileInfo(Dest + QStringLiteral("/song.mp3")).isSymLink());
            QCOMPARE(Read(Dest + QStringLiteral("/song.mp3")), Bytes);
        } else {
            QCOMPARE(Moved, QStringList());
            QVERIFY2(F.Dialogs.Notices.last().Content.contains(QStringLiteral("moving it would move only the link")),
                     qPrintable(F.Dialogs.Notices.last().Content));
        }
    }

    void backupFolderInsideSearch_data()
    {
        QTest::addColumn<QString>("Backup");
        QTest::addColumn<bool>("Refused");
        QTest::newRow("inside a searched folder") << QStringLiteral("home/backup") << true;
        QTest::newRow("the searched folder itself") << QStringLiteral("home") << true;
        QTest::newRow("reached through a link into the search") << QStringLiteral("homelink/backup") << true;
        // This folder is outside the searched one, which is just home. It is refused because the
        // checked file lies in elsewhere/g, the folder around it.
        QTest::newRow("inside the folder of a file being moved") << QStringLiteral("elsewhere/g/backup") << true;
        QTest::newRow("outside") << QStringLiteral("drive/backup") << false;
    }
    // A backup folder inside the searched folders (however it is spelled) is refused before
    // anything moves; one outside is asked about once, then used.
    void backupFolderInsideSearch()
    {
        QFETCH(QString, Backup);
        QFETCH(bool, Refused);
        TFixture F;
        const QByteArray Bytes = Content('b', 3000);
        F.Tree.Folder(QStringLiteral("home/backup"));
        F.Tree.Folder(QStringLiteral("drive/backup"));
        F.Tree.Folder(QStringLiteral("elsewhere/g/backup"));
        // Gives the backup folder in home a second spelling that does not start with the searched
        // path, so comparing the paths as text would let it through.
        QVERIFY(QFile::link(F.Tree.Path(QStringLiteral("home")), F.Tree.Path(QStringLiteral("homelink"))));
        const QString Checked = F.Tree.File(QStringLiteral("elsewhere/g/photo.jpg"), Bytes);
        const QString Kept = F.Tree.File(QStringLiteral("home/photo.jpg"), Bytes);
        TResultNode *Group = F.Model.AddGroup(Bytes.size());
        AddResultFile(F.Model, Group, Checked, true);
        AddResultFile(F.Model, Group, Kept, false);
        // The searched folders are asked for through this callback, so the test can set them
        // without running a search.
        F.Actions.SearchedFolders = [&F] { return QStringList{F.Tree.Path(QStringLiteral("home"))}; };
        F.Options.DeleteMode = dmBackup;
        F.Dirs.BackupDir = F.Tree.Path(Backup) + u'/';
        // Where the folder is accepted, Yes answers the question and OK closes the notice after
        // it. A refused row shows a single notice, so the second answer stays unused.
        F.Dialogs.NoticeAnswers.enqueue({nrYes, false});
        F.Dialogs.NoticeAnswers.enqueue({nrOK, false});
        F.Actions.DeleteCheckedFiles();
        QTRY_VERIFY(!F.Actions.Busy());

        // A refusal must leave the checked file in place; otherwise the backup must have taken it
        // away.
        QCOMPARE(QFileInfo::exists(Checked), Refused);
        QVERIFY(!F.Dialogs.Notices.isEmpty());
        if (Refused) {
            // Just one notice: the refusal comes instead of the question, not after it.
            QCOMPARE(F.Dialogs.Notices.size(), 1);
            QCOMPARE(F.Dialogs.Notices[0].Instruction, QStringLiteral("The backup folder lies inside the searched folders."));
        } else {
            QCOMPARE(F.Dialogs.Notices.size(), 2);
            QCOMPARE(F.Dialogs.Notices[0].Title, QStringLiteral("Back Up Files"));
            // The backup keeps the full old path below its folder. Checked starts with a slash, so
            // joining the two gives drive/backup followed by the whole path down to
            // elsewhere/g/photo.jpg.
            QCOMPARE(Read(F.Tree.Path(Backup) + Checked), Bytes);
        }
    }

    void killWhileAside_data()
    {
        QTest::addColumn<QString>("Step");
        QTest::newRow("delete, file moved aside") << QStringLiteral("delete");
        QTest::newRow("move between file systems, copy made and source aside") << QStringLiteral("move");
        QTest::newRow("trash, file in the trash before its last look") << QStringLiteral("trash");
        QTest::newRow("hard link, link made, names not yet swapped") << QStringLiteral("link-made");
        QTest::newRow("hard link, names swapped") << QStringLiteral("link-swapped");
    }
    // A run killed while a file is under a temporary name: the next start puts it back and
    // says so; no temporary name is left.
    void killWhileAside()
    {
        QFETCH(QString, Step);
        TestTree Tree;
        const QByteArray Bytes = Content('k', 100000);
        const QString Source = Tree.File(QStringLiteral("f/file.bin"), Bytes);
        // Kept until the end of the test, as the copy made by the move lies there while the
        // recovery runs.
        std::unique_ptr<TOtherFileSystemDir> Other;
        QString Target;
        // True for link-made and link-swapped, the two steps in which the file is replaced by a
        // link and not taken away.
        const bool Replace = Step.startsWith(QLatin1String("link"));
        const TPathInfo Before = StatPath(QFile::encodeName(Source).constData());
        if (Replace)
            Target = Tree.File(QStringLiteral("g/copy.bin"), Bytes); // the copy to link to
        if (Step == QLatin1String("move")) {
            Other = std::make_unique<TOtherFileSystemDir>(Source);
            if (!Other->Valid())
                QSKIP("no second file system here");
            Target = Other->Path() + QStringLiteral("/file.bin");
        }
        QProcess Child;
        // The test starts itself again: a kill has to end a whole process, and it must not be the
        // one that checks the outcome.
        Child.setProgram(QCoreApplication::applicationFilePath());
        // Target is empty for delete and trash but still passed, so the child gets five arguments
        // with the program name, the count main() looks for.
        Child.setArguments({QStringLiteral("--kill-at-check"), Step, Source, Target});
        Child.start();
        QVERIFY(Child.waitForFinished(30000));
        // A normal exit would mean that the step ran to its end without coming to the point where
        // it is killed, and the rest would prove nothing.
        QCOMPARE(Child.exitStatus(), QProcess::CrashExit);
        // The kill left the file under a hidden name, or in the trash, or a link beside it.
        const bool Trash = Step == QLatin1String("trash");
        // In the link steps the name holds a file both before and after the swap. In the others
        // the file has been taken from its name when the kill comes.
        QCOMPARE(QFileInfo::exists(Source), Replace);
        // One temporary name in f: the file set aside, or the link made beside it, or after the
        // swap the original under the link's name. In the trash step the file already left the
        // folder.
        QCOMPARE(Leftovers(Tree.Path(QStringLiteral("f"))).size(), Trash ? 0 : 1);
        if (Trash)
            QCOMPARE(QDir(FTrashFiles).entryList(QDir::Files), QStringList{QStringLiteral("file.bin")});

        // Runs in this process but with the same data and state folders as the child, which
        // inherited them, so it works on what the child left.
        const TempJournal::TRecovery Done = TempJournal::Recover();
        // A link not yet swapped in is only removed; a swapped one gives the file its name back.
        QCOMPARE(Done.Restored, Step == QLatin1String("link-made") ? QStringList() : QStringList{Source});
        // Before the swap the original still has its name, so the spare link is removed and
        // nothing is restored. In the other steps the temporary name holds the original, which
        // must be restored and not removed.
        QCOMPARE(Done.Removed, Step == QLatin1String("link-made") ? 1 : 0);
        QVERIFY(Done.Left.isEmpty());
        QCOMPARE(Read(Source), Bytes);
        // In the link steps the other copy has the same bytes, so the content cannot tell whether
        // the name leads to it or to the original. The inode can.
        QCOMPARE(StatPath(QFile::encodeName(Source).constData()).Inode, Before.Inode);
        QCOMPARE(Leftovers(Tree.Path(QStringLiteral("f"))), QStringList());
        QCOMPARE(QDir(FTrashFiles).entryList(QDir::Files), QStringList());
        // The record in info must go as well, or the trash would list a file that is back in its
        // folder.
        QCOMPARE(QDir(FTrashFiles + QStringLiteral("/../info")).entryList(QDir::Files), QStringList());
        // Said once: a second start finds nothing to do.
        QVERIFY(TempJournal::Recover().Empty());
    }

private:
    // The temporary folder made in main(); the data and state folders of each row lie in it.
    QString FHome;
    // The folder for files in the current row's home trash, set by init() and valid for that row
    // alone.
    QString FTrashFiles;
    int FRun = 0;
};

// The child of killWhileAside: runs the step and is killed at its last look.
static int KillAtCheck(const QString &Step, const QString &Source, const QString &Target)
{
    // SIGKILL cannot be caught: no destructor runs and no buffer is written out, so the disk is
    // left as a sudden end would leave it. An exception or exit() would give the code a chance to
    // tidy up.
    const TAsideCheck Kill = [](const QByteArray &) {
        ::raise(SIGKILL);
        // Not reached after the signal; it is here because the check has to return a bool.
        return false;
    };
    if (Step.startsWith(QLatin1String("link"))) {
        // Picks one of two points: the link exists under its temporary name, or it has already
        // changed places with the file.
        const TReplaceStep At = Step == QLatin1String("link-made") ? TReplaceStep::BeforeRename : TReplaceStep::Swapped;
        // The identities are read afresh in the child, so both files match what is on disk when
        // the replacement begins.
        const auto Identity = [](const QString &Path) {
            const TPathInfo I = StatPath(QFile::encodeName(Path).constData());
            return TFileIdentity{I.Device, I.Inode, I.Size, I.MTimeNs};
        };
        ReplaceWithShared(Source, Identity(Source), Target, Identity(Target), TShareKind::HardLink,
                          [At](TReplaceStep Now) {
                              if (Now == At)
                                  ::raise(SIGKILL);
                              // Steps other than the chosen one get 0, so the replacement can go
                              // on until it reaches that one.
                              return 0;
                          });
    } else if (Step == QLatin1String("delete"))
        RemoveAfterCheck(Source, Kill);
    else if (Step == QLatin1String("trash"))
        MoveToTrash(Source, nullptr, nullptr, Kill);
    else
        MoveByCopy(Source, Target, nullptr, Kill);
    // Reached only when no kill happened. The parent then sees a normal exit and its check for a
    // crash fails.
    return 0;
}

int main(int argc, char *argv[])
{
    // Comes before the folders and the application are set up: the child must keep the environment
    // of the parent's current row, and a new home here would hide its files from the recovery.
    if (argc == 5 && qstrcmp(argv[1], "--kill-at-check") == 0)
        return KillAtCheck(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                           QString::fromLocal8Bit(argv[4]));
    // Declared before the application and the test object, so it is destroyed after them and the
    // folder is removed last.
    QTemporaryDir Home;
    if (!Home.isValid())
        return 1;
    // Set before QApplication is created, so that settings and data are looked for in the
    // temporary home from the start and not in that of the user running the tests.
    qputenv("HOME", QFile::encodeName(Home.path()));
    // A starting value for the time before the first row; init() then replaces it for each row.
    qputenv("XDG_DATA_HOME", QFile::encodeName(Home.path() + QStringLiteral("/data")));
    QApplication App(argc, argv);
    FileSafetyTest Test(Home.path());
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_filesafety.moc"
