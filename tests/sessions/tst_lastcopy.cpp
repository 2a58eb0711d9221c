/*
 * Checks what Delete does to files that came from a loaded session, above all that the only copy
 * of a file survives when the session names it twice. A test writes a session byte by byte with
 * SessionOf or saves one through the commands, loads it into the model, deletes in one mode, and
 * looks at the files left and at what reached the backup folder and the trash. Each run gets its
 * own data folder, so the trash starts empty. Two more tests cover a change of time zone and paths
 * too long for a record.
 */
#include "FileActionsFixture.h"
#include "MirrorMount.h"
#include "TempHome.h"
#include "clSessionCommands.h"
#include "clSessionFile.h"
#include "plFileIO.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

// A session loaded from disk and then acted on, as the window does: the session commands and
// the file actions over one results model, with scripted answers and the real trash.
struct TSessionFixture : TFixture
{
    // Works on the same Model as the file actions of the base fixture, so Delete acts on what Load
    // restored.
    TSessionCommands Sessions{Model};

    TSessionFixture()
    {
        ScanStatus.Groups = 0;
        Sessions.SetDialogs(&Dialogs);
        Sessions.SetProgressWindow(&Progress);
        // With this question off, only the replace modes need an answer in the queue; see Delete.
        Options.ConfirmDeletion = false;
        Dirs.BackupDir = Tree.Folder(QStringLiteral("backup")) + u'/';
    }

    void Load(const QString &Path)
    {
        Dialogs.FileAnswers.enqueue(Path);
        Sessions.LoadSession();
    }
    void Delete(int Mode)
    {
        Options.DeleteMode = TDeleteMode(Mode);
        // Replacing asks even with the delete confirmation off.
        if (IsReplaceMode(Options.DeleteMode))
            Dialogs.NoticeAnswers.enqueue({nrYes, false});
        Actions.DeleteCheckedFiles();
        // The deletion can go on after the call returns. The macro runs the event loop until it is
        // done, so callers can check the files at once.
        QTRY_VERIFY(!Actions.Busy());
    }
    // The files in the backup folder (at any depth) and in the trash.
    int Removed(const QString &Trash) const
    {
        int Count = 0;
        // A folder that does not exist yields no entries, so a trash that was never created counts
        // as 0.
        for (const QString &Folder : {Dirs.BackupDir, Trash}) {
            QDirIterator It(Folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (It.hasNext()) {
                It.next();
                ++Count;
            }
        }
        return Count;
    }
};

// A session file: one group of the given paths, each with Size, its time and the check mark
// given.
QByteArray SessionOf(const QList<QPair<QString, bool>> &Files, qint64 Size)
{
    QByteArray Bytes;
    auto Add = [&Bytes](const TSessionRecord &Record) {
        // Records have a fixed size and no separator: the first starts at 0, the second at
        // SessionRecordSize. The buffer grows first, and its address is taken afterwards because
        // growing may move it.
        const qsizetype At = Bytes.size();
        Bytes.resize(At + SessionRecordSize);
        EncodeSessionRecord(Record, Bytes.data() + At);
    };
    TSessionRecord Group;
    // A group opens with a header record, which has a lone backslash in place of a file path; the
    // records after it belong to that group.
    Group.Path = "\\";
    Group.Kind = fkGroupHeader;
    Group.Size = Size;
    Add(Group);
    for (const auto &File : Files) {
        TSessionRecord Record;
        Record.Path = QFile::encodeName(File.first);
        Record.Kind = fkDuplicate;
        Record.Size = Size;
        // Taken from the file on disk, so the entry describes the file as it is now. The file must
        // exist before SessionOf is called.
        Record.Age = PackDosDateTime(std::time_t(QFileInfo(File.first).lastModified().toSecsSinceEpoch()));
        Record.Checked = File.second ? 1 : 0;
        Add(Record);
    }
    return Bytes;
}

const char *ModeName(int Mode)
{
    // Indexed by the number of the delete mode, so the order must follow TDeleteMode and a new
    // mode needs its name here. Mode must be from 0 to 4.
    const char *const Names[] = {"trash", "for good", "backup", "reflinks", "hard links"};
    return Names[Mode];
}

} // namespace

class LastCopyTest : public QObject
{
    Q_OBJECT
public:
    explicit LastCopyTest(const QString &Home) : FHome(Home) {}

private slots:
    void init()
    {
        // The number goes up before each test and data row, giving data1, data2 and so on. The
        // trash lies under XDG_DATA_HOME, so a file trashed by one row is not counted in the next.
        FData = FHome + QStringLiteral("/data") + QString::number(++FRun);
        qputenv("XDG_DATA_HOME", QFile::encodeName(FData));
    }

    void sessionNamesOneFileTwice_data()
    {
        QTest::addColumn<int>("Mode");
        QTest::addColumn<QString>("Form");
        for (int Mode = 0; Mode < DeleteModeCount; ++Mode)
            for (const char *Form : {"same path", "linked folder", "hard link"})
                QTest::addRow("%s, %s", ModeName(Mode), Form) << Mode << QString::fromLatin1(Form);
    }
    // A session naming one file twice in a group loads it once, counted among the entries
    // not restored; Delete then removes nothing, whatever the mode.
    void sessionNamesOneFileTwice()
    {
        QFETCH(int, Mode);
        QFETCH(QString, Form);
        TSessionFixture F;
        const QString Only = F.Tree.File(QStringLiteral("g/only.txt"), "the one copy");
        QString Other = Only;
        // Through the symbolic link to g, the second path differs in text but leads to the same
        // file.
        if (Form == QLatin1String("linked folder")) {
            QVERIFY(QFile::link(F.Tree.Path(QStringLiteral("g")), F.Tree.Path(QStringLiteral("link"))));
            Other = F.Tree.Path(QStringLiteral("link/only.txt"));
        } else if (Form == QLatin1String("hard link")) {
            Other = F.Tree.Path(QStringLiteral("g/second name.txt"));
            // Calls the system's link because QFile::link would make a symbolic link, not a second
            // name for the same inode.
            QCOMPARE(::link(QFile::encodeName(Only).constData(), QFile::encodeName(Other).constData()), 0);
        }
        // The check mark is on the second entry, the one dropped on loading, so no checked file
        // remains for Delete. Size 12 is the length of "the one copy".
        const QString Session = F.Tree.File(QStringLiteral("twice.session"), SessionOf({{Only, false}, {Other, true}}, 12));

        F.Load(Session);
        QCOMPARE(F.Dialogs.Notices.size(), 1);
        // Refers into the list of notices, so it is used only before Delete, which may add to that
        // list.
        const TNoticeRequest &Loaded = F.Dialogs.Notices.first();
        QVERIFY2(Loaded.Content.startsWith(QStringLiteral("Your saved session contained 2 items.\n1 of those items were not "
                                                          "restored: they name a file already listed in their group")),
                 qPrintable(Loaded.Content));
        QVERIFY(Loaded.Content.endsWith(QStringLiteral("\n\n1 items successfully restored to current session.")));
        QCOMPARE(F.Model.GroupCount(), 1);
        QCOMPARE(F.Model.Group(0)->ChildCount(), 1);
        QCOMPARE(ScanStatus.FilesFound, 1);

        F.Delete(Mode);
        QCOMPARE(F.Model.Group(0)->ChildCount(), 1);
        QFile File(Only);
        QVERIFY(File.open(QIODevice::ReadOnly));
        QCOMPARE(File.readAll(), QByteArray("the one copy"));
        // With a hard link the content would survive the loss of one name, so the second name is
        // checked as well.
        QVERIFY(QFileInfo::exists(Other));
        QCOMPARE(F.Removed(FData + QStringLiteral("/Trash/files")), 0);
    }

    void sessionNamesOneFileThroughMirror_data()
    {
        QTest::addColumn<int>("Mode");
        QTest::addColumn<bool>("CheckMirror");
        for (int Mode = 0; Mode < DeleteModeCount; ++Mode)
            for (const bool Mirror : {false, true})
                QTest::addRow("%s, %s checked", ModeName(Mode), Mirror ? "mirror" : "real") << Mode << Mirror;
    }
    // A session naming one file in its folder and again through a FUSE mount of that folder
    // (other device and inode numbers) loads both; no delete mode removes the only copy.
    void sessionNamesOneFileThroughMirror()
    {
        QFETCH(int, Mode);
        QFETCH(bool, CheckMirror);
        TSessionFixture F;
        const QString Only = F.Tree.File(QStringLiteral("g/only.txt"), "the one copy");
        // Declared after F and so destroyed before it, while the tree under the mount still
        // exists.
        const TMirror Mirror(F.Tree.Path(QStringLiteral("g")), F.Tree.Path(QStringLiteral("mirror")), true);
        if (!Mirror.Valid())
            QSKIP(qPrintable(Mirror.Reason()));
        const QString Other = F.Tree.Path(QStringLiteral("mirror/only.txt"));
        // Exactly one of the two entries is checked: the mirror path when CheckMirror is true, the
        // real one otherwise.
        const QString Session =
            F.Tree.File(QStringLiteral("mirror.session"), SessionOf({{Only, !CheckMirror}, {Other, CheckMirror}}, 12));

        F.Load(Session);
        QCOMPARE(F.Model.GroupCount(), 1);
        // Unlike in the test above, loading keeps both entries, so it is left to Delete to find
        // out that they are one file.
        QCOMPARE(F.Model.Group(0)->ChildCount(), 2);
        F.Delete(Mode);
        QFile File(Only);
        QVERIFY(File.open(QIODevice::ReadOnly));
        QCOMPARE(File.readAll(), QByteArray("the one copy"));
        QCOMPARE(F.Removed(FData + QStringLiteral("/Trash/files")), 0);
        // No temporary file may stay behind in the real folder. The names begin with a dot, so the
        // listing has to include hidden files.
        QCOMPARE(QDir(F.Tree.Path(QStringLiteral("g"))).entryList({QStringLiteral(".paxmere-*")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    void timeZoneChange_data()
    {
        QTest::addColumn<int>("Mode");
        for (const int Mode : {int(dmRecycle), int(dmPermanent), int(dmBackup), int(dmHardLink)})
            QTest::newRow(ModeName(Mode)) << Mode;
    }
    // Saved in one time zone, loaded in another: the files are still the ones listed, and the
    // delete works.
    void timeZoneChange()
    {
        QFETCH(int, Mode);
        // Gives an empty value both for an unset and for an empty variable; either way TZ is unset
        // at the end.
        const QByteArray OldZone = qgetenv("TZ");
        qputenv("TZ", "UTC0");
        tzset();
        TSessionFixture F;
        FillResultsWithFiles(F.Model, F.Tree, QStringLiteral("g/a,g/b*"));
        F.Dialogs.FileAnswers.enqueue(F.Tree.Path(QStringLiteral("zone.session")));
        F.Sessions.SaveSession();
        QCOMPARE(F.Dialogs.Notices.last().Instruction, QStringLiteral("Saving finished"));

        // In this notation the sign is reversed: XYZ-9 is nine hours ahead of UTC. A file changed
        // at 12:00 in the first zone reads 21:00 in this one. The C library takes up the new value
        // with tzset.
        qputenv("TZ", "XYZ-9");
        tzset();
        F.Load(F.Tree.Path(QStringLiteral("zone.session")));
        F.Delete(Mode);
        // Put back ahead of the checks that follow, because a failed check returns from the test
        // and the zone would stay changed for later ones.
        if (OldZone.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", OldZone);
        tzset();

        QCOMPARE(ResultsLayout(F.Model, F.Tree.Root()), QStringLiteral("g/a"));
        // The first check shows that b is not a symbolic link, since its canonical path is its
        // own; the second, that it shares its inode with a.
        if (Mode == dmHardLink) {
            // The path stays, as a second name of the file kept.
            QCOMPARE(QFileInfo(F.Tree.Path(QStringLiteral("g/b"))).canonicalFilePath(),
                     QFileInfo(F.Tree.Path(QStringLiteral("g/b"))).absoluteFilePath());
            QCOMPARE(StatPath(QFile::encodeName(F.Tree.Path(QStringLiteral("g/b"))).constData()).Inode,
                     StatPath(QFile::encodeName(F.Tree.Path(QStringLiteral("g/a"))).constData()).Inode);
            return;
        }
        QVERIFY(!QFileInfo::exists(F.Tree.Path(QStringLiteral("g/b"))));
        // Trash and backup each receive the one file b, while deleting for good leaves nothing to
        // count. Hard links have already returned above.
        QCOMPARE(F.Removed(FData + QStringLiteral("/Trash/files")), Mode == dmPermanent ? 0 : 1);
    }

    // Results whose path does not fit in a record are not saved, and the notice says so.
    void pathTooLongForSession()
    {
        TSessionFixture F;
        // Each folder name is short enough for a file system, but the relative path is 120 + 1 +
        // 120 + 1 + 1 = 243 bytes, and the tree's own path in front takes it past 255.
        const QString Deep = QString(120, u'd') + u'/' + QString(120, u'e') + u'/';
        FillResultsWithFiles(F.Model, F.Tree, QStringLiteral("g/a,") + Deep + QStringLiteral("b*,g/c"));
        F.Dialogs.FileAnswers.enqueue(F.Tree.Path(QStringLiteral("long.session")));
        F.Sessions.SaveSession();
        const TNoticeRequest &N = F.Dialogs.Notices.last();
        QCOMPARE(N.Instruction, QStringLiteral("Saving finished"));
        QCOMPARE(N.Content, QStringLiteral("2 entries saved to file.\n\n1 entry could not be saved: its path is longer "
                                           "than the 255 bytes a session file can hold."));
        // One header for the group plus the records of a and c; the entry left out takes no space.
        QCOMPARE(QFileInfo(F.Tree.Path(QStringLiteral("long.session"))).size(), 3 * SessionRecordSize);
        F.Load(F.Tree.Path(QStringLiteral("long.session")));
        QCOMPARE(ResultsLayout(F.Model, F.Tree.Root()), QStringLiteral("g/a,g/c"));
    }

private:
    QString FHome;
    QString FData;
    int FRun = 0;
};

PAXMERE_TEST_MAIN_WITH_HOME(QApplication, LastCopyTest)

#include "tst_lastcopy.moc"
