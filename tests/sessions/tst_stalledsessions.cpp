#include "SessionFixture.h"
#include "StallWatch.h"
#include "StalledMount.h"
#include "clFileWorker.h"
#include "clSessionFile.h"
#include "plPathBytes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>

// Load, save and export against a drive that stopped answering (a bindfs mount whose
// process is stopped): the session file or the listed files lie on it. The window's event
// loop keeps turning, Cancel gives control back within a second and the command tells that
// the disk did not answer; an existing session file is never replaced by a part of one.

namespace {

const QString NoAnswerText = QStringLiteral("the disk did not answer");

// Scripted answers that run a step when the overwrite question comes up (the drive stops
// between the question and the writing).
class TStoppingDialogs : public TScriptedDialogs
{
public:
    std::function<void()> OnOverwriteQuestion;
    int ShowNotice(TNoticeRequest &Request) override
    {
        if (Request.Instruction == QLatin1String("File already exists") && OnOverwriteQuestion)
            std::exchange(OnOverwriteQuestion, nullptr)();
        return TScriptedDialogs::ShowNotice(Request);
    }
};

QStringList Entries(const QString &Folder)
{
    return QDir(Folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

class StalledSessionsTest : public QObject
{
    Q_OBJECT

private slots:
    void cancelAnswers_data()
    {
        QTest::addColumn<QString>("Command");
        QTest::addColumn<QString>("Stalled"); // what lies on the stalled drive
        QTest::newRow("load, session file on the drive") << "load" << "session";
        QTest::newRow("load, listed files on the drive") << "load" << "files";
        QTest::newRow("save") << "save" << "session";
        QTest::newRow("export") << "export" << "session";
    }
    // Cancel half a second after the progress window came up ends the command within a
    // second while its worker is stuck in the kernel, and tells why; the event loop never
    // stands still for 100 ms meanwhile.
    void cancelAnswers()
    {
        QFETCH(QString, Command);
        QFETCH(QString, Stalled);
        TFixture F;
        TStoppingDialogs Dialogs;
        F.Commands.SetDialogs(&Dialogs);
        TStalledMount Mount(F.Tree.Folder(QStringLiteral("far")), F.Tree.Path(QStringLiteral("mnt")));
        if (!Mount.Valid())
            QSKIP(qPrintable(Mount.Reason()));
        const bool FilesAway = Stalled == QLatin1String("files");
        F.Build(FilesAway ? QStringLiteral("mnt/g/a,mnt/g/b*|mnt/h/a*,mnt/h/b") : QStringLiteral("g/a,g/b*|h/a*,h/b"));
        const QString Before = F.State();
        const QString Name = Command == QLatin1String("export") ? QStringLiteral("s.csv") : QStringLiteral("s.session");
        const QString Path = F.Tree.Path((FilesAway ? QString() : QStringLiteral("mnt/")) + Name);
        // A session saved while the drive answers; the save and the export replace it.
        Dialogs.FileAnswers.enqueue(Path);
        Dialogs.NoticeAnswers.enqueue({nrOK, false});
        F.Commands.SaveSession();
        QCOMPARE(Dialogs.Notices.last().Instruction, QStringLiteral("Saving finished"));
        const QByteArray Saved = Read(Path);
        QCOMPARE(Saved.size(), 6 * SessionRecordSize);
        Dialogs.Notices.clear();

        if (Command == QLatin1String("load")) {
            // What the kernel keeps of the mount's files (for a second) must be forgotten,
            // else their stat does not reach the stopped process.
            if (FilesAway)
                QTest::qWait(1500);
            Mount.Stop();
        } else {
            Dialogs.OnOverwriteQuestion = [&Mount] { Mount.Stop(); };
            Dialogs.NoticeAnswers.enqueue({nrYes, false});
        }
        const TCancelWhenShown User(F.Window, *F.Window.ButtonCancel);
        // The progress window while the drive stands still, kept where PAXMERE_SHOT_DIR points.
        const QString ShotDir = qEnvironmentVariable("PAXMERE_SHOT_DIR");
        if (!ShotDir.isEmpty())
            QTimer::singleShot(400, &F.Window, [&F, ShotDir, Tag = QString::fromLatin1(QTest::currentDataTag())] {
                F.Window.grab().save(ShotDir + QStringLiteral("/stalled-") + QString(Tag).replace(u' ', u'-').remove(u',')
                                     + QStringLiteral(".png"));
            });
        const TLoopWatch Loop;
        Dialogs.FileAnswers.enqueue(Path);
        if (Command == QLatin1String("load"))
            F.Commands.LoadSession();
        else if (Command == QLatin1String("save"))
            F.Commands.SaveSession();
        else
            F.Commands.ExportResults();
        const qint64 EndedAt = User.Now(), CancelledAt = User.CancelledAt;
        const qint64 Longest = Loop.Longest();
        qInfo("longest event-loop pause with the drive stopped: %lld ms", Longest);
        QVERIFY(CancelledAt > 0);
        QVERIFY2(EndedAt - CancelledAt < 1000, qPrintable(QString::number(EndedAt - CancelledAt)));
        QVERIFY2(Longest < 100, qPrintable(QString::number(Longest)));
        QVERIFY(!F.Window.isVisible());
        QVERIFY(F.Owner.isEnabled());
        QVERIFY(!F.Commands.Running());
        QVERIFY(!Dialogs.Notices.isEmpty());
        const TNoticeRequest &Told = Dialogs.Notices.last();
        QVERIFY2(Told.Content.contains(NoAnswerText), qPrintable(Told.Content));
        QVERIFY2(Told.Content.contains(FilesAway ? F.Tree.Path(QStringLiteral("mnt/g/a")) : Path), qPrintable(Told.Content));
        QCOMPARE(Told.FooterIcon, niError);
        if (Command != QLatin1String("load"))
            QVERIFY(Told.Content.contains(QStringLiteral("An existing file of that name was left as it was.")));
        // A load stopped while counting leaves the results; one stopped while building clears them.
        if (Command == QLatin1String("load"))
            QCOMPARE(F.State(), FilesAway ? QString() : Before);
        else
            QCOMPARE(F.State(), Before);

        Mount.Resume();
        // The worker left behind ends by itself, and takes its temporary file with it.
        const QString Folder = QFileInfo(Path).absolutePath();
        QTRY_COMPARE(Entries(Folder).filter(Name.section(u'.', 0, 0)), QStringList{Name});
        QCOMPARE(Read(Path), Saved);
        for (const QString &Entry : Entries(Folder))
            QVERIFY2(!Entry.startsWith(u'.'), qPrintable(Entry));
    }

    void timeLimit_data()
    {
        QTest::addColumn<QString>("Command");
        QTest::newRow("load, listed files on the drive") << "load";
        QTest::newRow("save, the overwrite check") << "save";
    }
    // Without a stop, a disk that does not answer within the limit ends the command with
    // that reason; the window turns meanwhile.
    void timeLimit()
    {
        QFETCH(QString, Command);
        TFixture F;
        TStalledMount Mount(F.Tree.Folder(QStringLiteral("far")), F.Tree.Path(QStringLiteral("mnt")));
        if (!Mount.Valid())
            QSKIP(qPrintable(Mount.Reason()));
        const TAnswerLimit Limit(1000);
        const bool Load = Command == QLatin1String("load");
        F.Build(Load ? QStringLiteral("mnt/g/a,mnt/g/b*") : QStringLiteral("g/a,g/b*"));
        const QString Path = F.Tree.Path(Load ? QStringLiteral("s.session") : QStringLiteral("mnt/s.session"));
        if (Load) {
            F.Dialogs.FileAnswers.enqueue(Path);
            F.Commands.SaveSession();
            F.Dialogs.Notices.clear();
        }
        const int LeftBehind = FileWorker::AbandonedCount();
        QTest::qWait(1500); // the kernel forgets what it knew of the mount's files
        Mount.Stop();
        QElapsedTimer Clock;
        Clock.start();
        const TLoopWatch Loop;
        F.Dialogs.FileAnswers.enqueue(Path);
        if (Load)
            F.Commands.LoadSession();
        else
            F.Commands.SaveSession();
        const qint64 Took = Clock.elapsed(), Longest = Loop.Longest();
        QVERIFY2(Took < 3000, qPrintable(QString::number(Took)));
        QVERIFY2(Longest < 100, qPrintable(QString::number(Longest)));
        QVERIFY(FileWorker::AbandonedCount() > LeftBehind);
        QCOMPARE(F.Dialogs.Notices.size(), 1);
        QCOMPARE(F.LastInstruction(), Load ? QStringLiteral("Loading failed") : QStringLiteral("Saving failed"));
        QVERIFY2(F.LastContent().contains(NoAnswerText), qPrintable(F.LastContent()));
        QVERIFY(!F.Window.isVisible());
        Mount.Resume();
        QTest::qWait(300);
        if (!Load)
            QVERIFY(!QFileInfo::exists(Path));
    }
};

int main(int argc, char *argv[])
{
    // The test's mounts stay in its own namespace; the record of temporary names in its home.
    QString NoMounts;
    PrivateMounts(&NoMounts);
    QTemporaryDir Home;
    if (!Home.isValid())
        return 1;
    qputenv("HOME", PathToBytes(Home.path()));
    qputenv("XDG_STATE_HOME", PathToBytes(Home.path() + QStringLiteral("/state")));
    QApplication App(argc, argv);
    StalledSessionsTest Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_stalledsessions.moc"
