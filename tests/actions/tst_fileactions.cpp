/*
 * Runs the delete, trash, backup, copy and move commands of TFileActions on real files and checks
 * four things afterwards: the result list, the disk, the notices and the totals in the global
 * ScanStatus. A test builds its own TFixture from a layout string, queues the answers its dialogs
 * will need, and only then starts the command. Trashing goes on in a worker after the call
 * returns, so such tests wait until Busy() is false before they look. Each run gets a trash folder
 * of its own, which lets tests expect exact names and counts in it.
 */
#include "FileActionsFixture.h"
#include "FileResults.h"
#include "OtherFileSystem.h"
#include "RemovalLock.h"
#include "ScriptedDialogs.h"
#include "TempHome.h"
#include "TestTree.h"
#include "clFileActions.h"
#include "fTaskDialog.h"
#include "plFileIO.h"
#include "plFileTransfer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Names a mode for the row labels. Whatever is neither dmRecycle nor dmPermanent reads as
// "backup", so callers pass only the three deleting modes.
const char *ModeName(int Mode) { return Mode == dmRecycle ? "trash" : Mode == dmPermanent ? "for good" : "backup"; }

// A table of commands by name, each row named as the user knows it.
void CommandRows(std::initializer_list<const char *> Commands)
{
    QTest::addColumn<QString>("Command");
    // Only the label changes: the row called "for good" still carries "delete" as its data, the
    // word that F.Run and the comparisons in the tests use.
    for (const char *Command : Commands)
        QTest::newRow(qstrcmp(Command, "delete") == 0 ? "for good" : Command) << QString::fromLatin1(Command);
}

} // namespace

// The members here hold only where the current run's trash lies. Everything else belongs to the
// TFixture local to each test, so no test depends on the files or entries of another.
class FileActionsTest : public QObject
{
    Q_OBJECT
public:
    explicit FileActionsTest(const QString &Home) : FHome(Home) {}

private slots:
    // Qt Test calls this before every test function and every data row. With FRun counting up, the
    // first run uses "/data1" beneath the home, the next "/data2", so a file trashed earlier can
    // never force a new one to take another name.
    void init()
    {
        // FTrash holds the data home at first, because the environment variable needs that folder.
        // The part that leads to the trashed files is added once the variable is set, with a
        // closing slash so that a file name can be appended directly.
        FTrash = FHome + QStringLiteral("/data") + QString::number(++FRun);
        qputenv("XDG_DATA_HOME", QFile::encodeName(FTrash));
        FTrash += QStringLiteral("/Trash/files/");
    }

    void deleteModes_data()
    {
        QTest::addColumn<int>("Mode");
        QTest::addColumn<bool>("AutoHide");
        QTest::addColumn<QString>("After");
        QTest::newRow("trash") << int(dmRecycle) << false << "g1/a|g2/b*";
        QTest::newRow("for good") << int(dmPermanent) << false << "g1/a|g2/b*";
        // Each group ends with one file (g1/a and g2/b), so auto hide takes out both and the list
        // is empty.
        QTest::newRow("for good, auto hide") << int(dmPermanent) << true << "";
        QTest::newRow("backup") << int(dmBackup) << false << "g1/a|g2/b*";
    }
    // Every checked file goes, but the protected last one of a fully checked group; the
    // totals follow; only trash and for-good deletion ask first.
    void deleteModes()
    {
        QFETCH(int, Mode);
        QFETCH(bool, AutoHide);
        QFETCH(QString, After);
        TFixture F;
        // In a layout "|" parts the groups, "," the files, and "*" marks a checked file; F.State()
        // answers in the same notation. Here g1 loses b and c, while g2 is fully checked and so
        // keeps its last file, b. That makes three files: 100 + 100 bytes from g1 and 110 from g2,
        // the 310 bytes in the notices below.
        F.Build(QStringLiteral("g1/a,g1/b*,g1/c*|g2/a*,g2/b*"));
        F.Options.DeleteMode = TDeleteMode(Mode);
        F.Options.AutoHide = AutoHide;
        const QString Backup = F.Tree.Folder(QStringLiteral("backup"));
        F.Dirs.BackupDir = Backup + u'/';
        // The answers are used in the order they were queued: Yes to the question, then OK to the
        // closing notice.
        F.Dialogs.NoticeAnswers.enqueue({nrYes, false});
        F.Dialogs.NoticeAnswers.enqueue({nrOK, false});
        QSignalSpy Busy(&F.Actions, &TFileActions::BusyChanged);

        // A permanent deletion is complete when this returns, but a trashing is not. QTRY_VERIFY
        // runs the event loop meanwhile, which the worker's end needs in order to be reported.
        F.Actions.DeleteCheckedFiles();
        QTRY_VERIFY(!F.Actions.Busy());

        // The protected g2/b keeps its check mark; protection leaves the file out of the deletion
        // and does not uncheck it.
        QCOMPARE(F.State(), After);
        // Every mode asks first, then tells what went (a backup in the move's notice).
        QCOMPARE(F.Dialogs.Notices.size(), 2);
        QCOMPARE(F.Dialogs.Notices[0].Title, Mode == dmBackup ? QStringLiteral("Back Up Files") : QStringLiteral("Delete Multiple Items"));
        const QString Went = Mode == dmRecycle ? QStringLiteral("Moved 3 files (310 bytes) to the trash.")
            : Mode == dmPermanent              ? QStringLiteral("Deleted 3 files (310 bytes), freeing 310 bytes.")
                                               : QStringLiteral("Moved 3 files (310 bytes).");
        // A backup reports through the move's notice, which has a heading of its own and puts this
        // sentence in the content; the other modes use it as the heading.
        QCOMPARE(Mode == dmBackup ? F.Dialogs.Notices.last().Content : F.Dialogs.Notices.last().Instruction, Went);
        QVERIFY(F.Opened.isEmpty());
        const QStringList Gone = {QStringLiteral("g1/b"), QStringLiteral("g1/c"), QStringLiteral("g2/a")};
        for (const QString &Rel : Gone)
            QVERIFY2(!F.Exists(Rel), qPrintable(Rel));
        QVERIFY(F.Exists(QStringLiteral("g1/a")) && F.Exists(QStringLiteral("g2/b")));
        if (Mode == dmRecycle) {
            for (const QString &Name : {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")})
                QVERIFY2(QFileInfo::exists(FTrash + Name), qPrintable(Name));
            // Two signals for three files: BusyChanged tells of the command as a whole, not of
            // each file.
            QCOMPARE(Busy.size(), 2);
        } else if (Mode == dmBackup) {
            // The folders are kept beneath the backup folder.
            QCOMPARE(Read(Backup + F.Tree.Path(QStringLiteral("g2/a"))), QByteArray(110, 'b'));
            QVERIFY(QFileInfo::exists(Backup + F.Tree.Path(QStringLiteral("g1/c"))));
        }
        if (AutoHide) {
            QCOMPARE(ScanStatus.FilesFound, 0);
            QCOMPARE(ScanStatus.DuplicateSize, 0);
        } else {
            // What is left is g1/a with 100 bytes and g2/b with 110. The totals count every file
            // still listed, also one that is alone in its group.
            QCOMPARE(ScanStatus.FilesFound, 2);
            QCOMPARE(ScanStatus.DuplicateSize, 100 + 110);
        }
        // The window, the owner and the status must all be back at rest, or the next command would
        // start from a state that this one left behind.
        QVERIFY(!F.Window.isVisible());
        QVERIFY(F.Owner.isEnabled());
        QCOMPARE(int(ScanStatus.Status), int(psIdle));
        QVERIFY(F.Actions.TargetNodes().empty());
    }

    void confirmation_data()
    {
        // ContentStart is compared as a beginning only, since the content of some rows goes on
        // with text that differs from run to run.
        QTest::addColumn<int>("Mode");
        QTest::addColumn<bool>("Single");
        QTest::addColumn<QString>("Title");
        QTest::addColumn<QString>("Instruction");
        QTest::addColumn<QString>("ContentStart");
        // Two checked files of 100 bytes give the 200 bytes. This row and the next spell out the
        // complete content, down to the count in the last sentence.
        QTest::newRow("many to trash")
            << int(dmRecycle) << false << "Delete Multiple Items"
            << "Are you sure you want to move the selected items to the Trash?"
            << "All files from the result list with a check mark applied next to will be sent to the Trash "
               "(read additional info below).\n\nFrees 200 bytes once the trash is emptied.\n\nClick 'Yes' to delete 2 "
               "file(s).";
        QTest::newRow("many for good")
            << int(dmPermanent) << false << "Delete Multiple Items"
            << "Are you sure you want to permanently delete all of the selected files?"
            << "All files from the results list with a check mark applied next to will be deleted (permanently)."
               "\n\nFrees 200 bytes.\n\nClick 'Yes' to delete 2 file(s).";
        // The rows for one file stop before the date, which is the time the fixture made the file.
        // Their closing sentence is checked separately in the test.
        QTest::newRow("one to trash") << int(dmRecycle) << true << "Delete File"
                                      << "Are you sure you want to move this file to the Trash?"
                                      << "a\nSize: 100 bytes\nDate modified: ";
        QTest::newRow("one for good") << int(dmPermanent) << true << "Delete File"
                                      << "Are you sure you want to permanently delete this file?"
                                      << "a\nSize: 100 bytes\nDate modified: ";
        // The replacing modes say in plain words what happens to the paths.
        QTest::newRow("many to reflinks")
            << int(dmReflink) << false << "Replace Duplicates"
            << "Are you sure you want to replace the selected files with copy-on-write clones?"
            << "Each file from the results list with a check mark applied next to will be replaced by a copy-on-write "
               "clone (reflink) of a copy of it that stays. Every path stays; the copies share their space on disk "
               "until one of them is changed.\n\n";
        QTest::newRow("many to hard links")
            << int(dmHardLink) << false << "Replace Duplicates"
            << "Are you sure you want to replace the selected files with hard links?"
            << "Each file from the results list with a check mark applied next to will be replaced by a hard link to a "
               "copy of it that stays. Every path stays, but the paths will share one file: a change to one changes "
               "all.\n\nFrees 200 bytes.\n";
        QTest::newRow("one to a hard link")
            << int(dmHardLink) << true << "Replace File"
            << "Are you sure you want to replace this file with a hard link to its copy? The paths will share one "
               "file: a change to one changes all."
            << "a\nSize: 100 bytes\nDate modified: ";
    }
    // The question's texts; "No" with "Don't display this message again" ticked deletes
    // nothing but switches the confirmation off. A single file asked for stays checked.
    void confirmation()
    {
        QFETCH(int, Mode);
        QFETCH(bool, Single);
        QFETCH(QString, Title);
        QFETCH(QString, Instruction);
        QFETCH(QString, ContentStart);
        TFixture F;
        F.Build(QStringLiteral("g/a*,g/b*,g/c"));
        F.Options.DeleteMode = TDeleteMode(Mode);
        // The answer is No with the tick box set, so the test can tell the effect of the tick from
        // that of the button.
        F.Dialogs.NoticeAnswers.enqueue({nrNo, true});
        if (Single) {
            // The check mark is taken off first to show that the command sets it: the list at the
            // end reads "g/a*" again, although the answer was No.
            F.Model.SetChecked(F.Node(QStringLiteral("g/a")), false);
            F.Actions.DeleteFocusedFile(F.Node(QStringLiteral("g/a")));
        } else {
            F.Actions.DeleteCheckedFiles();
        }
        QCOMPARE(F.Dialogs.Notices.size(), 1);
        const TNoticeRequest &N = F.Dialogs.Notices.first();
        QCOMPARE(N.Title, Title);
        QCOMPARE(N.Instruction, Instruction);
        QVERIFY2(N.Content.startsWith(ContentStart), qPrintable(N.Content));
        const bool Replace = IsReplaceMode(TDeleteMode(Mode));
        const QString Count = Single ? QStringLiteral("1") : QStringLiteral("2");
        // The replacing modes end with the protection rule and the count for one file and for many
        // alike. For deletion only the single rows need this check, as the others were compared in
        // full above.
        if (Replace)
            QVERIFY2(N.Content.endsWith(QStringLiteral(".\nEach group keeps at least one file to share, even when "
                                                       "\"Prevent deletion of at least one file per group\" is off.\n\n"
                                                       "Click 'Yes' to replace ")
                                        + Count + QStringLiteral(" file(s).")),
                     qPrintable(N.Content));
        else if (Single)
            QVERIFY(N.Content.endsWith(QStringLiteral("\n\nClick 'Yes' to delete 1 file(s).")));
        QCOMPARE(N.Buttons, TNoticeButtons(nbYes) | nbNo);
        // Replacing always asks, so it offers no way to stop asking.
        QCOMPARE(N.VerificationText, Replace ? QString() : QStringLiteral("Don't display this message again"));
        QVERIFY(!N.VerificationChecked);
        QCOMPARE(N.FooterText, QStringLiteral("Please confirm action"));
        QCOMPARE(N.FooterIcon, niQuestion);
        QCOMPARE(N.CollapsedControlText, QStringLiteral("Show Additional Info"));
        QCOMPARE(N.ExpandedControlText, QStringLiteral("Hide Additional Info"));
        // Counts the paragraphs of the additional info: the blank lines part it into three for
        // replacing and four for deleting.
        QCOMPARE(N.ExpandedText.split(QStringLiteral("\n\n")).size(), Replace ? 3 : 4);
        QVERIFY(N.ExpandedText.contains(Replace ? QStringLiteral("byte for byte equal at that moment")
                                                : QStringLiteral("deleted files which \"should\" show up there")));
        // The trash as it is on this desktop: one per drive, none of another system's facts.
        QVERIFY(Replace || N.ExpandedText.contains(QStringLiteral("each drive keeps a trash of its own")));
        QVERIFY(!N.ExpandedText.contains(QStringLiteral("Windows")));
        QVERIFY(!N.ExpandedText.contains(QStringLiteral("recycle bin"), Qt::CaseInsensitive));
        // Only the delete confirmation can be switched off from here.
        QCOMPARE(F.ConfirmSettings, Replace ? QList<bool>{} : QList<bool>{false});
        // After a No the list, with its check marks, and the files are what they were before.
        QCOMPARE(F.State(), QStringLiteral("g/a*,g/b*,g/c"));
        QVERIFY(F.Exists(QStringLiteral("g/a")) && F.Exists(QStringLiteral("g/b")));
        QVERIFY(!F.Window.isVisible());
    }

    void withoutConfirmation()
    {
        TFixture F;
        F.Build(QStringLiteral("g/a*,g/b"));
        F.Options.DeleteMode = dmPermanent;
        F.Options.ConfirmDeletion = false;
        // There is no waiting here, because a permanent deletion ends within the call. As every
        // file went and nothing was asked, not even a closing notice appears.
        F.Actions.DeleteCheckedFiles();
        QVERIFY(F.Dialogs.Notices.isEmpty());
        QCOMPARE(F.State(), QStringLiteral("g/b"));
        QVERIFY(!F.Exists(QStringLiteral("g/a")));
    }

    void leftAlone_data()
    {
        QTest::addColumn<int>("Mode");
        QTest::newRow("trash") << int(dmRecycle);
        QTest::newRow("for good") << int(dmPermanent);
        QTest::newRow("backup") << int(dmBackup);
    }
    // A file changed since the search and a file that cannot be removed stay, still checked,
    // and the totals drop only for the read-only file that went.
    void leftAlone()
    {
        QFETCH(int, Mode);
        TFixture F;
        // There is no "|", so all four files form one group, although lock/locked lies in another
        // folder. The unchecked g/keep is the copy that allows the others to go.
        F.Build(QStringLiteral("g/keep,g/readonly*,g/changed*,lock/locked*"));
        F.Options.DeleteMode = TDeleteMode(Mode);
        F.Dirs.BackupDir = F.Tree.Folder(QStringLiteral("backup")) + u'/';
        F.Dialogs.NoticeAnswers.enqueue({nrYes, false});
        F.Dialogs.NoticeAnswers.enqueue({nrOK, false});
        // On Linux removing a file needs write permission for its folder, not for the file, so
        // mode 0444 does not hold g/readonly back.
        QVERIFY(::chmod(QFile::encodeName(F.Tree.Path(QStringLiteral("g/readonly"))).constData(), 0444) == 0);
        // Written after Build, so the list still has 100 bytes for this file while the disk has
        // 101. That difference is what must stop the command.
        F.Tree.File(QStringLiteral("g/changed"), QByteArray(101, 'x'));
        // Lock is declared after F and is therefore destroyed before it, which lifts the lock
        // before the fixture goes.
        TRemovalLock Lock(F.Tree.Path(QStringLiteral("lock/locked")));
        // Without a working lock the file would simply be removed and the comparisons would fail
        // for no fault of the command, so the test is skipped.
        if (!Lock.Locked())
            QSKIP("files cannot be locked against removal here");

        F.Actions.DeleteCheckedFiles();
        QTRY_VERIFY(!F.Actions.Busy());

        QCOMPARE(F.State(), QStringLiteral("g/keep,g/changed*,lock/locked*"));
        QVERIFY(!F.Exists(QStringLiteral("g/readonly")));
        QCOMPARE(Read(F.Tree.Path(QStringLiteral("g/changed"))), QByteArray(101, 'x'));
        QVERIFY(F.Exists(QStringLiteral("lock/locked")));
        // Of four files at 100 bytes one went. The changed file still counts with its listed 100
        // bytes, not with the 101 on disk, hence 300.
        QCOMPARE(ScanStatus.FilesFound, 3);
        QCOMPARE(ScanStatus.DuplicateSize, 300);
    }

    void nameClash_data()
    {
        QTest::addColumn<bool>("Move");
        QTest::newRow("copy") << false;
        QTest::newRow("move") << true;
    }
    // Nothing is overwritten: the copies take the next free names. The finishing notice
    // counts the files passed and offers to open the destination.
    void nameClash()
    {
        QFETCH(bool, Move);
        TFixture F;
        // Without the folders kept, both checked files want the name photo.jpg in one folder. That
        // name and "photo (1).jpg" are taken below, so the two must become "photo (2).jpg" and
        // "photo (3).jpg".
        F.Build(QStringLiteral("x/photo.jpg*,y/photo.jpg*,z/photo.jpg"));
        F.Options.KeepFilePath = false;
        const QString Dest = F.Tree.Folder(QStringLiteral("dest"));
        F.Tree.File(QStringLiteral("dest/photo.jpg"), "old");
        F.Tree.File(QStringLiteral("dest/photo (1).jpg"), "older");
        // A folder unlike the chosen one, so the test can see it offered as the start folder and
        // then replaced by the choice.
        F.Dirs.LastDestDir = QStringLiteral("/start");
        F.Dialogs.FolderAnswers.enqueue(Dest);
        F.Dialogs.NoticeAnswers.enqueue({nrCustom, false}); // "Open Folder"

        // Copying and moving both finish before the call returns, so the checks follow without
        // waiting.
        if (Move)
            F.Actions.MoveFilesToFolder();
        else
            F.Actions.CopyFilesToFolder();

        QCOMPARE(F.Dialogs.FolderQuestions.size(), 1);
        QCOMPARE(F.Dialogs.FolderQuestions[0].Title, QStringLiteral("Select Destination Directory"));
        QCOMPARE(F.Dialogs.FolderQuestions[0].StartFolder, QStringLiteral("/start"));
        QVERIFY(F.Dialogs.FolderQuestions[0].AllowNewFolder);
        QCOMPARE(F.Dirs.LastDestDir, Dest);
        // The two older files have contents of their own, which shows that they were neither
        // overwritten nor renamed to make room.
        QCOMPARE(Read(Dest + QStringLiteral("/photo.jpg")), QByteArray("old"));
        QCOMPARE(Read(Dest + QStringLiteral("/photo (1).jpg")), QByteArray("older"));
        QCOMPARE(Read(Dest + QStringLiteral("/photo (2).jpg")), QByteArray(100, 'a'));
        QCOMPARE(Read(Dest + QStringLiteral("/photo (3).jpg")), QByteArray(100, 'a'));
        // Only a move takes the source away.
        QCOMPARE(F.Exists(QStringLiteral("x/photo.jpg")), !Move);
        // A move takes both entries out and leaves z/photo.jpg alone in its group, which stays
        // listed as auto hide is not on. A copy changes nothing in the list, not even the check
        // marks.
        QCOMPARE(F.State(), Move ? QStringLiteral("z/photo.jpg") : QStringLiteral("x/photo.jpg*,y/photo.jpg*,z/photo.jpg"));
        QCOMPARE(ScanStatus.FilesFound, Move ? 1 : 3);

        QCOMPARE(F.Dialogs.Notices.size(), 1);
        const TNoticeRequest &N = F.Dialogs.Notices.first();
        QCOMPARE(N.Title, Move ? QStringLiteral("Moving Files") : QStringLiteral("Copying Files"));
        QCOMPARE(N.Instruction, Move ? QStringLiteral("Finished Moving 2 Files") : QStringLiteral("Finished copying 2 Files"));
        QCOMPARE(N.Buttons, TNoticeButtons(nbOK));
        QCOMPARE(N.CustomButtons, QStringList{QStringLiteral("Open Folder")});
        QCOMPARE(N.ExpandedText, QStringLiteral("File destination: \n") + Dest + u'/');
        QCOMPARE(N.FooterText, QStringLiteral("Action completed"));
        QCOMPARE(N.FooterIcon, niInformation);
        // The custom button opens the destination, here with a closing slash, whereas LastDestDir
        // above keeps the folder just as it was chosen.
        QCOMPARE(F.Opened, QStringList{Dest + u'/'});
        QVERIFY(!F.Window.isVisible());
    }

    void destinations_data()
    {
        QTest::addColumn<bool>("KeepPath");
        QTest::addColumn<bool>("OtherFileSystem");
        QTest::newRow("keep path") << true << false;
        QTest::newRow("flat, other file system") << false << true;
        QTest::newRow("keep path, other file system") << true << true;
    }
    // A move lands under the destination, with the file's folders rebuilt when asked; across
    // file systems the source goes only after the copy is complete.
    void destinations()
    {
        QFETCH(bool, KeepPath);
        QFETCH(bool, OtherFileSystem);
        TFixture F;
        // The source lies two folders deep, so a kept path differs clearly from a flat one.
        F.Build(QStringLiteral("deep/er/f.txt*,other/f.txt"));
        F.Options.KeepFilePath = KeepPath;
        TOtherFileSystemDir Other(F.Tree.Root());
        QString Dest = F.Tree.Folder(QStringLiteral("dest"));
        if (OtherFileSystem) {
            // A machine may have no second file system to offer; the rows that need one are then
            // skipped, not failed.
            if (!Other.Valid())
                QSKIP("no second file system here");
            Dest = Other.Path();
        }
        F.Dialogs.FolderAnswers.enqueue(Dest);
        F.Dialogs.NoticeAnswers.enqueue({nrOK, false});
        F.Actions.MoveFilesToFolder();
        // Tree.Path starts with a slash, which mid(1) removes. With the path kept, a file
        // /t/deep/er/f.txt moved to /t/dest is expected at /t/dest/t/deep/er/f.txt; without it, at
        // /t/dest/f.txt.
        const QString Target = Dest + u'/'
            + (KeepPath ? F.Tree.Path(QStringLiteral("deep/er/f.txt")).mid(1) : QStringLiteral("f.txt"));
        // The target must hold all 100 bytes and the source must be gone; either check alone would
        // also pass for a plain copy or for a lost file.
        QCOMPARE(Read(Target), QByteArray(100, 'a'));
        QVERIFY(!F.Exists(QStringLiteral("deep/er/f.txt")));
        QCOMPARE(F.State(), QStringLiteral("other/f.txt"));
        // The notice was answered with OK and not with its custom button, so no folder is opened.
        QVERIFY(F.Opened.isEmpty());
    }

    // A destination that cannot be written: every file keeps its place and its entry; the
    // notice still counts the files passed.
    void unwritableDestination()
    {
        TFixture F;
        F.Build(QStringLiteral("g/a*,g/b*,g/c"));
        const QString Dest = F.Tree.Folder(QStringLiteral("dest"));
        // Locking the folder makes every attempt to create a file in it fail, while the sources
        // stay readable and removable. They must survive because of the command's own order of
        // steps.
        TRemovalLock Lock(Dest);
        if (!Lock.Locked())
            QSKIP("folders cannot be locked here");
        F.Dialogs.FolderAnswers.enqueue(Dest);
        F.Dialogs.NoticeAnswers.enqueue({nrOK, false});
        F.Actions.MoveFilesToFolder();
        QCOMPARE(F.State(), QStringLiteral("g/a*,g/b*,g/c"));
        QVERIFY(F.Exists(QStringLiteral("g/a")) && F.Exists(QStringLiteral("g/b")));
        // The heading counts what was done.
        QCOMPARE(F.Dialogs.Notices.first().Instruction, QStringLiteral("No files were moved"));
        // No half-made copy stays behind in the destination either.
        QCOMPARE(QDir(Dest).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    void cancel_data() { CommandRows({"trash", "delete", "copy", "move"}); }
    // Cancel in the progress window stops before the next file and enables the owner at once;
    // a trashing cancelled while its list was built sends nothing to the trash.
    void cancel()
    {
        QFETCH(QString, Command);
        TFixture F;
        // Makes twenty files, f00 to f19. The first is left unchecked, so nineteen are to be
        // handled and protect-last has no part in the numbers below.
        QStringList Layout{QStringLiteral("g/f00")};
        for (int i = 1; i < 20; ++i)
            Layout << QStringLiteral("g/f%1*").arg(i, 2, 10, QLatin1Char('0'));
        F.Build(Layout.join(u','));
        const QString Before = F.State();
        const QString Dest = F.Tree.Folder(QStringLiteral("dest"));
        F.Dialogs.FolderAnswers.enqueue(Dest);
        // Copy and move ask for no confirmation, so their first notice is the closing one and
        // takes OK. The deleting commands begin with a question that needs Yes.
        F.Dialogs.NoticeAnswers.enqueue({Command == QLatin1String("copy") || Command == QLatin1String("move") ? nrOK : nrYes, false});
        F.Options.DeleteMode = Command == QLatin1String("trash") ? dmRecycle : dmPermanent;
        F.Options.KeepFilePath = false;
        bool OwnerEnabledAtCancel = false;
        // The timer is due at once but fires only when events are next processed, which happens
        // inside the running command. The owner is looked at straight after the click, since after
        // the command it would be enabled anyway.
        QTimer::singleShot(0, &F.Window, [&F, &OwnerEnabledAtCancel] {
            F.Window.ButtonCancel->click();
            OwnerEnabledAtCancel = F.Owner.isEnabled();
        });
        F.Run(Command);
        QTRY_VERIFY(!F.Actions.Busy());
        QVERIFY(OwnerEnabledAtCancel);
        int Left = 0;
        for (int i = 1; i < 20; ++i)
            Left += F.Exists(QStringLiteral("g/f%1").arg(i, 2, 10, QLatin1Char('0')));
        const int InDest = QDir(Dest).entryList(QDir::Files).size();
        if (Command == QLatin1String("copy")) {
            // One file was copied before the cancel took effect. A copy takes no entries out, so
            // the list is as before.
            QCOMPARE(InDest, 1);
            QCOMPARE(F.State(), Before);
        } else if (Command == QLatin1String("trash")) {
            // For the trash the files are first gathered and then handed to the worker. The cancel
            // falls into the gathering, so all nineteen checked files are still there.
            QCOMPARE(Left, 19);
            QCOMPARE(F.State(), Before);
        } else {
            // Delete and move had handled one file, which leaves 18 of the 19 checked ones. With
            // the unchecked f00 the group has 19 entries.
            QCOMPARE(Left, 18);
            QCOMPARE(F.Model.Group(0)->ChildCount(), 19);
        }
        // The notice counts what was really done, so it speaks of one file and not of the nineteen
        // checked.
        if (Command == QLatin1String("copy") || Command == QLatin1String("move"))
            QVERIFY2(F.Dialogs.Notices.last().Instruction.endsWith(QStringLiteral(" 1 File")),
                     qPrintable(F.Dialogs.Notices.last().Instruction));
        QVERIFY(!F.Window.isVisible());
        QVERIFY(F.Owner.isEnabled());
    }

    void progressWindowTitle_data()
    {
        QTest::addColumn<QString>("Command");
        QTest::addColumn<QString>("Title");
        QTest::newRow("trash") << "trash" << "Recycling Files";
        QTest::newRow("for good") << "delete" << "Delete Files";
        QTest::newRow("copy") << "copy" << "Copying Files";
        QTest::newRow("move") << "move" << "Moving Files";
    }
    // While a command runs its progress window is named after it and has a close box only.
    void progressWindowTitle()
    {
        QFETCH(QString, Command);
        QFETCH(QString, Title);
        TFixture F;
        F.Build(QStringLiteral("g/a,g/b*,g/c*"));
        F.Dialogs.FolderAnswers.enqueue(F.Tree.Folder(QStringLiteral("dest")));
        // Copy and move use up only this first answer, for their closing notice; the deleting
        // commands take it as the Yes to their question and may then use the next.
        F.Dialogs.NoticeAnswers.enqueue({Command == QLatin1String("copy") || Command == QLatin1String("move") ? nrOK : nrYes, false});
        F.Dialogs.NoticeAnswers.enqueue({nrOK, false});
        F.Options.DeleteMode = Command == QLatin1String("trash") ? dmRecycle : dmPermanent;
        QStringList Seen;
        Qt::WindowFlags Flags;
        // Runs while the command processes events, the only time the window is up. The title gets
        // " (hidden)" added if the window is not visible, so the single comparison of Seen below
        // covers both title and visibility.
        QTimer::singleShot(0, &F.Window, [&] {
            Seen << F.Window.windowTitle() + (F.Window.isVisible() ? QString() : QStringLiteral(" (hidden)"));
            Flags = F.Window.windowFlags();
        });
        F.Run(Command);
        QTRY_VERIFY(!F.Actions.Busy());
        // The list has exactly one item, which also proves that the timer did fire during the
        // command.
        QCOMPARE(Seen, QStringList{Title});
        QVERIFY(Flags.testFlag(Qt::WindowCloseButtonHint) && Flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(!Flags.testFlag(Qt::WindowMinimizeButtonHint) && !Flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!F.Window.isVisible());
    }

    // Nothing checked, a group focused, a vanished file: nothing happens, nothing is asked.
    void nothingToDo()
    {
        TFixture F;
        F.Build(QStringLiteral("g/a,g/b,g/c*"));
        // The file vanishes from the disk but its entry stays, now unchecked, so that the group
        // has nothing checked for the next two calls.
        QVERIFY(QFile::remove(F.Tree.Path(QStringLiteral("g/c"))));
        F.Model.SetChecked(F.Node(QStringLiteral("g/c")), false);
        F.Actions.DeleteCheckedFiles();
        // The node given may be a file of the group; it need not be the group's own node.
        F.Actions.DeleteCheckedInGroup(F.Node(QStringLiteral("g/a")));
        // The three calls for a focused file cover a group's node, an entry whose file is gone,
        // and no node at all. Each must return before it asks anything.
        F.Actions.DeleteFocusedFile(F.Model.Group(0));
        F.Actions.DeleteFocusedFile(F.Node(QStringLiteral("g/c")));
        F.Actions.DeleteFocusedFile(nullptr);
        QVERIFY(F.Dialogs.Notices.isEmpty());
        // The entry of the vanished file stays in the list: a command that does nothing does not
        // tidy up either.
        QCOMPARE(F.State(), QStringLiteral("g/a,g/b,g/c"));
        QVERIFY(!F.Window.isVisible());
    }

    // One group's checked files only, under the protect-last rule.
    void oneGroup()
    {
        TFixture F;
        // Both files of g1 are checked, so protect-last keeps g1/b. In g2 the file a is checked as
        // well, but it must stay, because the command is given a node of g1.
        F.Build(QStringLiteral("g1/a*,g1/b*|g2/a*,g2/b"));
        F.Options.DeleteMode = dmPermanent;
        F.Options.ConfirmDeletion = false;
        F.Actions.DeleteCheckedInGroup(F.Node(QStringLiteral("g1/b")));
        QCOMPARE(F.State(), QStringLiteral("g1/b*|g2/a*,g2/b"));
    }

    void backupFolderAsked_data()
    {
        QTest::addColumn<bool>("Chosen");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    // A backup folder that no longer exists is asked for again; the one chosen is kept.
    void backupFolderAsked()
    {
        QFETCH(bool, Chosen);
        TFixture F;
        F.Build(QStringLiteral("g/a*,g/b"));
        F.Options.DeleteMode = dmBackup;
        // This path was never created, so the command finds no folder there and has to ask.
        F.Dirs.BackupDir = F.Tree.Path(QStringLiteral("gone/"));
        const QString Backup = F.Tree.Folder(QStringLiteral("new backup"));
        // With no answer queued the scripted folder question counts as cancelled.
        if (Chosen)
            F.Dialogs.DirectoryAnswers.enqueue(Backup);
        F.Dialogs.NoticeAnswers.enqueue({nrYes, false});
        F.Dialogs.NoticeAnswers.enqueue({nrOK, false});
        F.Actions.DeleteCheckedFiles();
        QCOMPARE(F.Dialogs.DirectoryQuestions, QStringList{QStringLiteral("Select default Backup Directory")});
        // The folder is handed over for storing as it was chosen, while BackupDir gets a closing
        // slash, since paths are appended to it.
        QCOMPARE(F.Stored, Chosen ? QStringList{Backup} : QStringList());
        QCOMPARE(F.Exists(QStringLiteral("g/a")), !Chosen);
        QCOMPARE(F.State(), Chosen ? QStringLiteral("g/b") : QStringLiteral("g/a*,g/b"));
        if (Chosen)
            QCOMPARE(F.Dirs.BackupDir, Backup + u'/');
        // The backup asks once before moving, then tells what moved.
        QCOMPARE(F.Dialogs.Notices.size(), Chosen ? 2 : 0);
    }

    // Cancel while the worker trashes: it stops between two files, and every entry whose
    // file went is taken out all the same, so protect-last never counts a copy in the trash.
    void cancelWhileTrashing()
    {
        TFixture F;
        // The layout has 300 files, f000 to f299, all but the first checked. The number is large
        // so that the worker still has files ahead of it when the flag is set.
        QStringList Layout{QStringLiteral("g/f000")};
        for (int i = 1; i < 300; ++i)
            Layout << QStringLiteral("g/f%1*").arg(i, 3, 10, QLatin1Char('0'));
        F.Build(Layout.join(u','));
        F.Options.ConfirmDeletion = false;
        F.Actions.DeleteCheckedFiles();
        // No mode is set in this test, so it relies on the fixture's default being the trash, the
        // mode that is still busy after the call returns.
        QVERIFY(F.Actions.Busy());
        ScanStatus.CancelProcess = true; // the Cancel button, while the worker runs
        QTRY_VERIFY(!F.Actions.Busy());
        int Listed = 0;
        // How many files go before the worker sees the flag depends on timing, so no number is
        // expected. Instead each of the 300 must be both listed and on disk, or neither.
        for (int i = 0; i < 300; ++i) {
            const QString Rel = QStringLiteral("g/f%1").arg(i, 3, 10, QLatin1Char('0'));
            QCOMPARE(F.Node(Rel) != nullptr, F.Exists(Rel));
            Listed += F.Exists(Rel);
        }
        // The total must follow the files that are left, the unchecked f000 included.
        QCOMPARE(ScanStatus.FilesFound, Listed);
    }

    // While the trash worker runs no other command starts, so its completion only meets the
    // entries it was given.
    void busyWhileTrashing()
    {
        TFixture F;
        F.Build(QStringLiteral("g/a*,g/b*,g/c"));
        F.Options.ConfirmDeletion = false;
        F.Actions.DeleteCheckedFiles();
        QVERIFY(F.Actions.Busy());
        // The mode changes to permanent while the worker runs. Were the second command to start,
        // it would work on the very entries that the worker has been given.
        F.Options.DeleteMode = dmPermanent;
        F.Actions.DeleteCheckedFiles();
        // An answer is ready, so a move that did start would go through. That the question was
        // never put shows that the move was refused at its beginning.
        F.Dialogs.FolderAnswers.enqueue(F.Tree.Folder(QStringLiteral("dest")));
        F.Actions.MoveFilesToFolder();
        QVERIFY(F.Dialogs.FolderQuestions.isEmpty());
        QTRY_VERIFY(!F.Actions.Busy());
        // Only the first command took effect: a and b went, and the unchecked c stays.
        QCOMPARE(F.State(), QStringLiteral("g/c"));
    }

    void keptCopyChanged_data()
    {
        QTest::addColumn<int>("Mode");
        QTest::addColumn<QString>("Change");
        QTest::addColumn<bool>("Protect");
        // Four rows for each of three modes make twelve. The row without protection uses the
        // removed copy, the plainest case in which nothing is left to compare with.
        for (const int Mode : {int(dmRecycle), int(dmPermanent), int(dmBackup)}) {
            QTest::addRow("%s, kept copy removed", ModeName(Mode)) << Mode << "removed" << true;
            QTest::addRow("%s, kept copy rewritten, same size and time", ModeName(Mode)) << Mode << "rewritten" << true;
            QTest::addRow("%s, kept copy replaced, same size and time", ModeName(Mode)) << Mode << "replaced" << true;
            QTest::addRow("%s, removed, protect-last off", ModeName(Mode)) << Mode << "removed" << false;
        }
    }
    // The copy that stays is gone or holds other bytes by the time of the delete: with
    // protect-last nothing is removed and the one notice at the end names the file and why;
    // without protect-last the user asked for every checked file to go.
    void keptCopyChanged()
    {
        QFETCH(int, Mode);
        QFETCH(QString, Change);
        QFETCH(bool, Protect);
        TFixture F;
        // The second group has the same form but is left alone, so it shows that trouble in one
        // group does not stop the work in another.
        F.Build(QStringLiteral("g/keep,g/dup*|h/keep,h/dup*"));
        F.Options.DeleteMode = TDeleteMode(Mode);
        F.Options.ConfirmDeletion = false;
        F.Options.ProtectLast = Protect;
        F.Dirs.BackupDir = F.Tree.Folder(QStringLiteral("backup")) + u'/';
        const QString Keep = F.Tree.Path(QStringLiteral("g/keep"));
        if (Change == QLatin1String("removed"))
            QVERIFY(QFile::remove(Keep));
        else
            QVERIFY(ReplaceKeepingTime(Keep, Change == QLatin1String("replaced")));

        F.Actions.DeleteCheckedFiles();
        QTRY_VERIFY(!F.Actions.Busy());

        // The other group is untouched by the change and loses its checked copy.
        QVERIFY(!F.Exists(QStringLiteral("h/dup")));
        // With protection g/dup must survive, because no true copy of it is left. Without
        // protection it goes, although it was the last file with these bytes.
        QCOMPARE(F.Exists(QStringLiteral("g/dup")), Protect);
        if (!Protect) {
            QVERIFY(F.Node(QStringLiteral("g/dup")) == nullptr);
            return;
        }
        QCOMPARE(Read(F.Tree.Path(QStringLiteral("g/dup"))), QByteArray(100, 'a'));
        QCOMPARE(F.State(), QStringLiteral("g/keep,g/dup*|h/keep"));
        // Four files were listed and only h/dup went. The kept copy remains listed even in the
        // rows where its file was removed.
        QCOMPARE(ScanStatus.FilesFound, 3);
        QVERIFY(!F.Dialogs.Notices.isEmpty());
        const TNoticeRequest &N = F.Dialogs.Notices.last();
        // The sentence may stand in the heading or in the content, depending on the mode's notice,
        // so both are searched as one text.
        const QString Told = N.Instruction + u'\n' + N.Content;
        QVERIFY2(Told.contains(QStringLiteral("1 file was left where it is.")), qPrintable(Told));
        QVERIFY2(Told.contains(F.Tree.Path(QStringLiteral("g/dup")) + QStringLiteral("\n    no other copy of it")),
                 qPrintable(Told));
        // A file that went as asked is not named among those left.
        QVERIFY(!Told.contains(QStringLiteral("h/dup")));
    }

    void listedFileReplaced_data()
    {
        QTest::addColumn<int>("Mode");
        QTest::addColumn<bool>("NewFile");
        // Three modes with two kinds of change each give six rows.
        for (const int Mode : {int(dmRecycle), int(dmPermanent), int(dmBackup)}) {
            QTest::addRow("%s, rewritten", ModeName(Mode)) << Mode << false;
            QTest::addRow("%s, replaced", ModeName(Mode)) << Mode << true;
        }
    }
    // The checked file itself is another file of the same size and time since the search:
    // it stays, named in the notice, even with protect-last off.
    void listedFileReplaced()
    {
        QFETCH(int, Mode);
        QFETCH(bool, NewFile);
        TFixture F;
        F.Build(QStringLiteral("g/keep,g/dup*"));
        F.Options.DeleteMode = TDeleteMode(Mode);
        F.Options.ConfirmDeletion = false;
        F.Options.ProtectLast = false;
        F.Dirs.BackupDir = F.Tree.Folder(QStringLiteral("backup")) + u'/';
        const QString Dup = F.Tree.Path(QStringLiteral("g/dup"));
        // Bytes written in place are noticed by comparing with the copy that stays, which the
        // protection calls for. A new file is noticed with the protection off.
        if (!NewFile) // the same length of other bytes in place, the time put back: only the bytes tell
            F.Options.ProtectLast = true;
        QVERIFY(ReplaceKeepingTime(Dup, NewFile));

        F.Actions.DeleteCheckedFiles();
        QTRY_VERIFY(!F.Actions.Busy());

        // The 100 bytes of 'z' are what ReplaceKeepingTime wrote; they must be neither removed nor
        // moved away.
        QCOMPARE(Read(Dup), QByteArray(100, 'z'));
        QCOMPARE(F.State(), QStringLiteral("g/keep,g/dup*"));
        const TNoticeRequest &N = F.Dialogs.Notices.last();
        // The reasons differ with the way the change is found: a new file is reported as changed
        // since it was listed, other bytes in the old file as having no other copy.
        QVERIFY2(N.Content.contains(Dup + (NewFile ? QStringLiteral("\n    it changed after it was listed")
                                                   : QStringLiteral("\n    no other copy of it"))),
                 qPrintable(N.Content));
    }

    void sameFileTwice_data()
    {
        QTest::addColumn<int>("Mode");
        QTest::addColumn<QString>("Form");
        for (const int Mode : {int(dmRecycle), int(dmPermanent), int(dmBackup)}) {
            QTest::addRow("%s, same path", ModeName(Mode)) << Mode << "same path";
            QTest::addRow("%s, linked folder", ModeName(Mode)) << Mode << "linked folder";
        }
    }
    // Two entries of a group that are one file on disk are not two copies: with protect-last
    // the checked one stays and is named.
    void sameFileTwice()
    {
        QFETCH(int, Mode);
        QFETCH(QString, Form);
        TFixture F;
        // Only one file is made. The second entry is built by hand below, because two entries for
        // one file are the point of the test.
        F.Build(QStringLiteral("g/only"));
        F.Options.DeleteMode = TDeleteMode(Mode);
        F.Options.ConfirmDeletion = false;
        F.Dirs.BackupDir = F.Tree.Folder(QStringLiteral("backup")) + u'/';
        TResultNode *Group = F.Model.Group(0);
        // Copies the first entry's data with its size and time, so nothing but the path could tell
        // the two entries apart.
        auto Second = std::make_unique<TFileData>(*Group->Child(0)->Data);
        if (Form == QLatin1String("linked folder")) {
            // The link leads to the folder g, so link/only and g/only are two paths to the same
            // file. In the "same path" rows even the paths are equal.
            QVERIFY(QFile::link(F.Tree.Path(QStringLiteral("g")), F.Tree.Path(QStringLiteral("link"))));
            Second->Dir = F.Tree.Path(QStringLiteral("link/"));
        }
        // Taken now because Second is empty once it has been moved into the model.
        const QString SecondPath = Second->FullPath();
        F.Model.AddFile(Group, std::move(Second), true, true);

        F.Actions.DeleteCheckedFiles();
        QTRY_VERIFY(!F.Actions.Busy());

        QCOMPARE(Read(F.Tree.Path(QStringLiteral("g/only"))), QByteArray(100, 'a'));
        // Both entries stay, the second still checked. Deleting it would have removed the only
        // file behind both.
        QCOMPARE(Group->ChildCount(), 2);
        QVERIFY(Group->Child(1)->Checked);
        QVERIFY(F.Dialogs.Notices.last().Content.contains(SecondPath + QStringLiteral("\n    no other copy of it")));
    }

    void summaryAfterAutoHide_data() { CommandRows({"trash", "delete", "backup", "move"}); }
    // With "Auto hide groups with one file or less" on, the summary shown last tells the
    // totals that remain after the groups left with one file were taken out.
    void summaryAfterAutoHide()
    {
        QFETCH(QString, Command);
        TFixture F;
        // Seven files are listed and b, a and c are taken, one from each group. Of the four left,
        // g1 and g2 hold one each and are hidden, so g3's two remain.
        F.Build(QStringLiteral("g1/a,g1/b*|g2/a*,g2/b|g3/a,g3/b,g3/c*"));
        F.Options.AutoHide = true;
        F.Options.ConfirmDeletion = false;
        F.Options.DeleteMode = Command == QLatin1String("trash") ? dmRecycle
            : Command == QLatin1String("delete")                 ? dmPermanent
                                                                 : dmBackup;
        // The same folder serves as the backup folder and as the answer to the move's question, so
        // one setup suits all four commands.
        const QString Dest = F.Tree.Folder(QStringLiteral("dest"));
        F.Dirs.BackupDir = Dest + u'/';
        F.Dialogs.FolderAnswers.enqueue(Dest);
        QList<int> Shown;
        // Notes the total as it stands at every refresh. A last refresh made before the hiding
        // would leave 4 here instead of the 2 expected below.
        F.Actions.RefreshSummary = [&Shown] { Shown << ScanStatus.FilesFound; };
        F.Run(Command);
        QTRY_VERIFY(!F.Actions.Busy());
        QCOMPARE(F.State(), QStringLiteral("g3/a,g3/b"));
        QCOMPARE(ScanStatus.FilesFound, 2);
        QVERIFY(!Shown.isEmpty());
        QCOMPARE(Shown.last(), 2);
    }

    void trashThroughCommand_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<bool>("Locked");
        // 246 letters and ".txt" make 250 bytes. The trash keeps a second file named after the
        // first with ".trashinfo" added, ten bytes more, and 260 is beyond the 255 bytes that
        // Linux file systems commonly allow.
        QTest::newRow("250-byte name") << QString(246, u'n') + QStringLiteral(".txt") << false;
        // Each of these characters takes three bytes in UTF-8, so 85 of them make 255 bytes: the
        // limit is reached with far fewer characters than bytes.
        QTest::newRow("85 CJK characters") << QString(85, QChar(0x65E5)) << false;
        QTest::newRow("trash cannot be written") << QStringLiteral("plain.txt") << true;
    }
    // The worker always ends: a long name lands in the trash, a trash that cannot be written
    // leaves the file where it is, checked, and the notice tells why.
    void trashThroughCommand()
    {
        QFETCH(QString, Name);
        QFETCH(bool, Locked);
        TFixture F;
        F.Build(QStringLiteral("g/keep,g/") + Name + u'*');
        F.Options.ConfirmDeletion = false;
        const QString Path = F.Tree.Path(QStringLiteral("g/") + Name);
        // The pointer lets the lock be made in one row only and still last to the end of the test,
        // past the block that creates it.
        std::unique_ptr<TRemovalLock> Lock;
        if (Locked) {
            // The data home is new, so its trash does not exist yet and is made here. FTrash ends
            // in "files/", so "../info" is the folder beside it, where the trash notes the origin
            // of each file.
            QVERIFY(QDir().mkpath(FTrash) && QDir().mkpath(FTrash + QStringLiteral("../info")));
            Lock = std::make_unique<TRemovalLock>(FTrash + QStringLiteral("../info"));
            if (!Lock->Locked())
                QSKIP("folders cannot be locked here");
        }
        F.Actions.DeleteCheckedFiles();
        QTRY_VERIFY(!F.Actions.Busy());
        // The file stays exactly in the row with the locked trash.
        QCOMPARE(F.Exists(QStringLiteral("g/") + Name), Locked);
        if (Locked) {
            QCOMPARE(F.State(), QStringLiteral("g/keep,g/") + Name + u'*');
            const TNoticeRequest &N = F.Dialogs.Notices.last();
            QCOMPARE(N.Instruction, QStringLiteral("1 file was left where it is."));
            // Only the beginning is compared, as the reason after the colon is not fixed here.
            QVERIFY2(N.Content.startsWith(Path + QStringLiteral("\n    it could not be moved to the trash: ")),
                     qPrintable(N.Content));
            // The failure must not leave a file in the trash without its note, so the folder is
            // still empty.
            QCOMPARE(QDir(FTrash).entryList(QDir::Files), {});
        } else {
            QCOMPARE(F.State(), QStringLiteral("g/keep"));
            // One file is expected whatever its name, since a long name may have been shortened to
            // fit.
            QCOMPARE(QDir(FTrash).entryList(QDir::Files).size(), 1);
            QVERIFY(F.Dialogs.Notices.isEmpty());
        }
    }

    void destinationFills_data()
    {
        QTest::addColumn<bool>("OtherFileSystem");
        QTest::newRow("same file system, by copy") << false;
        QTest::newRow("other file system") << true;
    }
    // A move whose copy cannot be completed (the file-size limit stands for a full disk)
    // leaves the source and its entry, no file under the target's name, no temporary file,
    // and says why.
    void destinationFills()
    {
        QFETCH(bool, OtherFileSystem);
        TFixture F;
        F.Build(QStringLiteral("g/keep,g/big*"));
        // Both files are rewritten with the same 200000 bytes, more than the limit set below and
        // still equal to each other.
        F.Tree.File(QStringLiteral("g/keep"), QByteArray(200000, 'q'));
        F.Tree.File(QStringLiteral("g/big"), QByteArray(200000, 'q'));
        // The list still has the size and time from Build. Both are read again from the disk, or
        // the command would take the files for changed and leave them before trying to copy.
        for (const auto &File : F.Model.Group(0)->Children) {
            const TPathInfo Info = StatPath(QFile::encodeName(File->Data->FullPath()).constData());
            File->Data->Size = Info.Size;
            File->Data->MTimeNs = Info.MTimeNs;
        }
        F.Options.KeepFilePath = false;
        TOtherFileSystemDir Other(F.Tree.Root());
        QString Dest = F.Tree.Folder(QStringLiteral("dest"));
        if (OtherFileSystem) {
            if (!Other.Valid())
                QSKIP("no second file system here");
            Dest = Other.Path();
        }
        F.Dialogs.FolderAnswers.enqueue(Dest);
        F.Dialogs.NoticeAnswers.enqueue({nrOK, false});
        struct rlimit Old {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &Old), 0);
        // A write past the file-size limit raises SIGXFSZ, which ends the process by default. When
        // the signal is ignored, the write fails with EFBIG instead, and that is the failure
        // wanted here.
        const auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit Small = Old;
        // Only the soft limit is lowered; the hard one stays, so the process may raise it again. A
        // copy of 200000 bytes cannot get past 65536 and breaks off partway.
        Small.rlim_cur = 65536;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &Small), 0);
        if (OtherFileSystem) {
            F.Actions.MoveFilesToFolder();
        } else {
            // The rename path cannot fail this way; the copy every other move takes can.
            const TFileTransferStatus Status = MoveByCopy(F.Tree.Path(QStringLiteral("g/big")), Dest + QStringLiteral("/big"));
            QCOMPARE(Status, TFileTransferStatus::Failed);
        }
        ::setrlimit(RLIMIT_FSIZE, &Old);
        // The handler goes back after the limit, so no write under the small limit can meet the
        // signal's default action. Both apply to the whole process and would otherwise reach the
        // tests that follow.
        std::signal(SIGXFSZ, OldHandler);
        QCOMPARE(Read(F.Tree.Path(QStringLiteral("g/big"))), QByteArray(200000, 'q'));
        // Hidden entries are included so that a temporary file with a leading dot would be found
        // too.
        QCOMPARE(QDir(Dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), {});
        if (OtherFileSystem) {
            QCOMPARE(F.State(), QStringLiteral("g/keep,g/big*"));
            const TNoticeRequest &N = F.Dialogs.Notices.last();
            QCOMPARE(N.Instruction, QStringLiteral("No files were moved"));
            // The notice gives the system's own text for EFBIG, which shows that the cause of the
            // failed write reached the user unchanged.
            QVERIFY2(N.Content.contains(F.Tree.Path(QStringLiteral("g/big")) + QStringLiteral("\n    it could not be moved: ")
                                        + qt_error_string(EFBIG)),
                     qPrintable(N.Content));
        }
    }

private:
    // The folder beneath which each run gets its data home.
    QString FHome;
    // The current run's folder of trashed files, with a closing slash; init() sets it anew.
    QString FTrash;
    // Counted up before use and never set back, so no two runs share a data home.
    int FRun = 0;
};

// QApplication is needed because the tests use widgets, such as the progress window and its Cancel
// button.
PAXMERE_TEST_MAIN_WITH_HOME(QApplication, FileActionsTest)
#include "tst_fileactions.moc"
