#include "FileActionsFixture.h"
#include "StallWatch.h"
#include "StalledMount.h"
#include "TempHome.h"
#include "clFileWorker.h"
#include "plPathBytes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The file actions against a drive that stopped answering: a bindfs mount whose process is
// stopped. Cancel gives control back within a second, a file that does not answer within
// the time limit is left with its reason while the batch goes on, and nothing is lost.

namespace {

const QString NoAnswerText = QStringLiteral("the disk did not answer");

// Sets up the command of a row: the delete mode, and the folder a copy or move asks for.
void Prepare(TFixture &F, const QString &Command)
{
    F.Options.ConfirmDeletion = false;
    if (Command == QLatin1String("trash"))
        F.Options.DeleteMode = dmRecycle;
    else if (Command == QLatin1String("delete"))
        F.Options.DeleteMode = dmPermanent;
    else if (Command == QLatin1String("backup")) {
        F.Options.DeleteMode = dmBackup;
        F.Dirs.BackupDir = F.Tree.Folder(QStringLiteral("backup")) + u'/';
    } else if (Command == QLatin1String("replace")) {
        F.Options.DeleteMode = dmHardLink;
        F.Dialogs.NoticeAnswers.enqueue({nrYes, false}); // replacing always asks
    } else {
        F.Dialogs.FolderAnswers.enqueue(F.Tree.Folder(QStringLiteral("dest")));
    }
}

// Every file of the tree below Folder, relative to the tree's root.
QStringList FilesBelow(const TFixture &F, const QString &Folder)
{
    QStringList Files;
    const QDir Dir(F.Tree.Path(Folder));
    for (const QString &Name : Dir.entryList(QDir::Files | QDir::Hidden))
        Files << Folder + u'/' + Name;
    return Files;
}

} // namespace

class StalledMountTest : public QObject
{
    Q_OBJECT
public:
    explicit StalledMountTest(const QString &Home) : FHome(Home) {}

private slots:
    void init()
    {
        qputenv("XDG_DATA_HOME", PathToBytes(FHome + QStringLiteral("/data") + QString::number(++FRun)));
    }

    void cancelAnswers_data()
    {
        QTest::addColumn<QString>("Command");
        QTest::addColumn<QString>("Layout");
        QTest::addColumn<QString>("Worked");
        // The kept copy lies on the stalled mount, so the proof before removing hangs; a copy
        // hangs reading its source there; a replacement, proving its copy on the same drive.
        QTest::newRow("trash") << "trash" << "a/f*,mnt/f" << "a/f";
        QTest::newRow("delete") << "delete" << "a/f*,mnt/f" << "a/f";
        QTest::newRow("backup") << "backup" << "a/f*,mnt/f" << "a/f";
        QTest::newRow("move") << "move" << "a/f*,mnt/f" << "a/f";
        QTest::newRow("copy") << "copy" << "mnt/f*,a/f" << "mnt/f";
        QTest::newRow("replace") << "replace" << "mnt/f*,mnt/g" << "mnt/f";
    }
    // Cancel in the progress window ends the command within a second while its worker is
    // stuck in the kernel; the file it was on is told as left, and stays where it was.
    void cancelAnswers()
    {
        QFETCH(QString, Command);
        QFETCH(QString, Layout);
        QFETCH(QString, Worked);
        TFixture F;
        TStalledMount Mount(F.Tree.Folder(QStringLiteral("far")), F.Tree.Path(QStringLiteral("mnt")));
        if (!Mount.Valid())
            QSKIP(qPrintable(Mount.Reason()));
        F.Build(Layout);
        Prepare(F, Command);
        Mount.Stop();
        const TCancelWhenShown User(F.Window, *F.Window.ButtonCancel);
        F.Run(Command);
        // The trash worker runs on after the command returned; the others return at the end.
        while (F.Actions.Busy() && User.Now() < 20000)
            QTest::qWait(5);
        const qint64 EndedAt = User.Now(), CancelledAt = User.CancelledAt;
        QVERIFY(!F.Actions.Busy());
        QVERIFY(CancelledAt > 0);
        QVERIFY2(EndedAt - CancelledAt < 1000, qPrintable(QString::number(EndedAt - CancelledAt)));
        QVERIFY(!F.Window.isVisible());
        QVERIFY(F.Owner.isEnabled());
        QVERIFY(!F.Dialogs.Notices.isEmpty());
        const TNoticeRequest &Outcome = F.Dialogs.Notices.back();
        QVERIFY2(Outcome.Content.contains(F.Tree.Path(Worked)), qPrintable(Outcome.Content));
        QVERIFY2(Outcome.Content.contains(NoAnswerText), qPrintable(Outcome.Content));
        // Told as cut short by the stop, not as a disk that gave up by itself.
        QVERIFY2(Outcome.Content.contains(QStringLiteral("before the command was stopped")), qPrintable(Outcome.Content));
        QVERIFY(F.Node(Worked)); // still listed
        Mount.Resume();
        // The worker left behind stops at its next check point without touching the file.
        QTest::qWait(300);
        QCOMPARE(Read(F.Tree.Path(Worked)), QByteArray(100, 'a'));
        // No hidden name is left beside the files.
        if (Layout.contains(QStringLiteral("a/")))
            QCOMPARE(FilesBelow(F, QStringLiteral("a")), QStringList{QStringLiteral("a/f")});
        QCOMPARE(FilesBelow(F, QStringLiteral("far")).size(), Layout.count(QStringLiteral("mnt/")));
        QVERIFY(FilesBelow(F, QStringLiteral("backup")).isEmpty());
    }

    void timeLimit_data()
    {
        QTest::addColumn<QString>("Command");
        QTest::addColumn<QString>("Layout");
        // The first two files wait on the stalled drive (the second is not tried); the last
        // group lies elsewhere.
        const QString Away = QStringLiteral("a/f*,mnt/f|c/f*,mnt/c|b/g*,b/h");
        QTest::newRow("trash") << "trash" << Away;
        QTest::newRow("delete") << "delete" << Away;
        QTest::newRow("replace") << "replace" << "mnt/f1*,mnt/f|mnt/c1*,mnt/c|b/g*,b/h";
    }
    // Without a stop, a file that does not answer within the limit is left, with its
    // reason; files whose copies lie on the same drive are left untried, and the batch goes
    // on with the files of other drives on a fresh worker.
    void timeLimit()
    {
        QFETCH(QString, Command);
        QFETCH(QString, Layout);
        TFixture F;
        TStalledMount Mount(F.Tree.Folder(QStringLiteral("far")), F.Tree.Path(QStringLiteral("mnt")));
        if (!Mount.Valid())
            QSKIP(qPrintable(Mount.Reason()));
        const TAnswerLimit Limit(1000);
        F.Build(Layout);
        const QString First = Layout.section(u'*', 0, 0), Second = Layout.section(u'|', 1, 1).section(u'*', 0, 0);
        Prepare(F, Command);
        const int LeftBehind = FileWorker::AbandonedCount();
        Mount.Stop();
        QElapsedTimer Clock;
        Clock.start();
        F.Run(Command);
        while (F.Actions.Busy() && Clock.elapsed() < 20000)
            QTest::qWait(5);
        QVERIFY(!F.Actions.Busy());
        // One wait of the limit, not one per file of the stalled drive; replacing also waits
        // for the confirmation's estimate.
        QVERIFY2(Clock.elapsed() < 4000, qPrintable(QString::number(Clock.elapsed())));
        const TNoticeRequest &Outcome = F.Dialogs.Notices.back();
        QVERIFY2(Outcome.Content.count(NoAnswerText) == 2, qPrintable(Outcome.Content));
        QVERIFY(!Outcome.Content.contains(QStringLiteral("before the command was stopped")));
        QVERIFY(Outcome.Content.contains(F.Tree.Path(First)));
        QVERIFY(Outcome.Content.contains(F.Tree.Path(Second)));
        if (Command != QLatin1String("replace")) {
            QVERIFY(Outcome.Content.contains(QStringLiteral("1 file")));
            QVERIFY(!F.Exists(QStringLiteral("b/g")));
            QVERIFY(!F.Node(QStringLiteral("b/g")));
        } else {
            QVERIFY(Outcome.Content.startsWith(QStringLiteral("Replaced 1 file")));
        }
        QVERIFY(FileWorker::AbandonedCount() > LeftBehind || Command == QLatin1String("trash"));
        Mount.Resume();
        QTest::qWait(300);
        for (const QString &Kept : {First, Second, QStringLiteral("b/h")})
            QVERIFY2(F.Exists(Kept), qPrintable(Kept));
        QVERIFY(F.Node(First) && F.Node(Second));
    }

private:
    QString FHome;
    int FRun = 0;
};

PAXMERE_TEST_MAIN_WITH_HOME(QApplication, StalledMountTest)

#include "tst_stalledmount.moc"
