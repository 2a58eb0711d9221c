/*
 * Runs the commands that save, load and export the results, then checks what they leave behind:
 * notices, files on disk, the results tree, the progress window and the totals in the global
 * ScanStatus. Every test but the one for the proposed name makes its own TFixture, whose dialogs
 * record each question and take their answers from lists filled beforehand. Results are laid out
 * as text such as "g1/a,g1/b*|g2/a", where "*" marks an entry and "|" parts the groups, and
 * State() gives the same kind of text back for comparison. A test with a _data partner runs once
 * for each row it adds.
 */
#include "FileResults.h"
#include "RemovalLock.h"
#include "ResultsFixture.h"
#include "SessionFixture.h"
#include "clHideEntries.h"
#include "clSessionFile.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

// Qt Test calls the private slots in the order they are declared, on one object and in one
// process. The class has no fields, but ScanStatus, resource limits and signal handlers belong to
// the process and outlive a test, so a test that changes them affects the ones after it.
class SessionCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void proposedName()
    {
        // The time comes in as an argument, so the result does not depend on the clock. Month, day
        // and minute are padded to two digits: 7 March, 14:05 becomes "03-07.14.05".
        QCOMPARE(TSessionCommands::ProposedSessionName(QDateTime(QDate(2024, 3, 7), QTime(14, 5)), 12),
                 QStringLiteral("2024-03-07.14.05 - 12 Results"));
    }

    // Saved and loaded: the same groups, order and marks; hidden entries stay hidden; the
    // previous results are replaced; the dialogs open in the last session's folder.
    void roundTrip()
    {
        TFixture F;
        // Eight files in three groups. Hiding g1/c leaves two in g1, hiding the group of g3/x
        // removes that whole group, and g2 keeps three: the 5 results in the names and notices
        // below.
        F.Build(QStringLiteral("g1/a,g1/b*,g1/c|g2/a*,g2/b,g2/c*|g3/x,g3/y*"));
        HideFile(F.Model, FindResult(F.Model, F.Tree.Root(), QStringLiteral("g1/c")));
        HideGroup(F.Model, FindResult(F.Model, F.Tree.Root(), QStringLiteral("g3/x")));
        // Taken after the hiding, so this is the layout the load has to give back. A snapshot from
        // before would hold entries that are never written to the file.
        const QString Saved = F.State();
        const int64_t Bytes = ScanStatus.DuplicateSize;
        F.Tree.Folder(QStringLiteral("s"));

        F.Save(QStringLiteral("s/mine.session"));
        QCOMPARE(F.Dialogs.FileQuestions.size(), 1);
        const auto Question = F.Dialogs.FileQuestions[0];
        QVERIFY(Question.Save);
        QCOMPARE(Question.ProposedName, QStringLiteral("2024-03-07.14.05 - 5 Results"));
        QCOMPARE(Question.Filter, QStringLiteral("Session File|*.session"));
        // No session has been saved or loaded yet, so there is no last folder to offer. The second
        // question, further down, must start in "s".
        QVERIFY(Question.StartFolder.isEmpty());
        QCOMPARE(F.Dialogs.Notices.size(), 1);
        QCOMPARE(F.LastInstruction(), QStringLiteral("Saving finished"));
        QCOMPARE(F.LastContent(), QStringLiteral("5 entries saved to file."));
        QCOMPARE(F.Dialogs.Notices[0].Buttons, TNoticeButtons(nbOK));
        // Seven records for five files, because each of the two groups has a record of its own in
        // front of its files.
        QCOMPARE(QFileInfo(F.Tree.Path(QStringLiteral("s/mine.session"))).size(), 7 * SessionRecordSize);
        // The session must be alone in its folder: a helper file left over from writing would show
        // up in this list.
        QCOMPARE(FolderEntries(F.Tree.Path(QStringLiteral("s"))), QStringList{QStringLiteral("mine.session")});
        QCOMPARE(F.Commands.LastSessionDir, F.Tree.Path(QStringLiteral("s")));
        // The progress window closes and its owner is usable again, yet the labels keep their last
        // text, which is why they can still be compared after the command has returned.
        QVERIFY(!F.Window.isVisible());
        QVERIFY(F.Owner.isEnabled());
        QCOMPARE(F.Window.Title->text(), QStringLiteral("Saving Session..."));
        QCOMPARE(F.Window.Content->text(), QStringLiteral("5 of 5 entries saved."));

        // Other results, replaced by the load.
        F.Model.Clear();
        // One marked file in one group, unlike the saved layout in names, count and size, so
        // anything that survives the load changes State() or the totals.
        FillResults(F.Model, QStringLiteral("9:other*"));
        F.Load(F.Tree.Path(QStringLiteral("s/mine.session")));
        QCOMPARE(F.Dialogs.FileQuestions.size(), 2);
        QVERIFY(!F.Dialogs.FileQuestions[1].Save);
        QCOMPARE(F.Dialogs.FileQuestions[1].StartFolder, F.Tree.Path(QStringLiteral("s")));
        QCOMPARE(F.Dialogs.FileQuestions[1].Filter, QStringLiteral("Session File|*.session"));
        QCOMPARE(F.State(), Saved);
        // The totals in ScanStatus must come from the loaded entries: five files, two groups and
        // the byte count noted before the save.
        QCOMPARE(ScanStatus.FilesFound, 5);
        QCOMPARE(ScanStatus.DuplicateSize, Bytes);
        QCOMPARE(ScanStatus.Groups, 2);
        for (const auto &Group : F.Model.Groups())
            QVERIFY(Group->Expanded);
        QCOMPARE(F.LastInstruction(), QStringLiteral("Session restored"));
        QCOMPARE(F.LastContent(), QStringLiteral("Your saved session contained 5 items.\nAll items have been restored to current session."));
        QVERIFY(F.Dialogs.Notices.last().ExpandedText.isEmpty());
        QCOMPARE(F.Window.Title->text(), QStringLiteral("Loading Results"));
        QCOMPARE(F.Window.SubTitle->text(), QStringLiteral("Paxmere restores saved session"));
        QCOMPARE(F.Window.Content->text(), QStringLiteral("5 of 5 entries restored..."));
        QCOMPARE(F.Window.Maximum(), 5);
        // Both counters cover the whole test: the save and the load together ask for one summary
        // and open the Results page once.
        QCOMPARE(F.Summaries, 1);
        QCOMPARE(F.ResultPages, 1);
        QVERIFY(!F.Window.isVisible());
        QVERIFY(F.Owner.isEnabled());
    }

    void missingFiles_data()
    {
        QTest::addColumn<QStringList>("Deleted");
        QTest::addColumn<QString>("After");
        QTest::addColumn<QString>("Content");
        QTest::addColumn<int>("ResultPages");
        // Three of the four files go and g1/b stays. The "|" at the end of the expected state is
        // the second group, still there but empty.
        QTest::newRow("some") << QStringList{QStringLiteral("g1/a"), QStringLiteral("g2/a"), QStringLiteral("g2/b")}
                              << "g1/b*|"
                              << "Your saved session contained 4 items.\n3 of those items no longer exist on your "
                                 "system.\n\n1 items successfully restored to current session."
                              << 1;
        // With every file gone the state is a lone "|", which is two empty groups side by side.
        QTest::newRow("all") << QStringList{QStringLiteral("g1/a"), QStringLiteral("g1/b"), QStringLiteral("g2/a"),
                                            QStringLiteral("g2/b")}
                             << "|"
                             << "Your saved session contained 4 items.\n4 of those items no longer exist on your "
                                "system.\n\n0 items successfully restored to current session."
                             << 0;
    }
    // Files deleted after saving are counted and explained; their groups stay, empty; the
    // Results page opens only when something was restored.
    void missingFiles()
    {
        QFETCH(QStringList, Deleted);
        QFETCH(QString, After);
        QFETCH(QString, Content);
        QFETCH(int, ResultPages);
        TFixture F;
        F.Build(QStringLiteral("g1/a,g1/b*|g2/a*,g2/b"));
        F.Save(QStringLiteral("r.session"));
        for (const QString &Rel : Deleted)
            QVERIFY(QFile::remove(F.Tree.Path(Rel)));
        F.Load(F.Tree.Path(QStringLiteral("r.session")));
        QCOMPARE(F.State(), After);
        QCOMPARE(F.Model.GroupCount(), 2);
        // A reference into the list of notices, so no command that could add another notice may
        // run before its last use below.
        const TNoticeRequest &Notice = F.Dialogs.Notices.last();
        QCOMPARE(Notice.Instruction, QStringLiteral("Session restored"));
        QCOMPARE(Notice.Content, Content);
        QCOMPARE(Notice.ExpandedText, QStringLiteral("Some items have been omitted as their corresponding files are no "
                                                     "longer present (moved, renamed or deleted). Only files that still "
                                                     "exist have been listed."));
        QCOMPARE(Notice.CollapsedControlText, QStringLiteral("Show Additional Info"));
        QCOMPARE(Notice.ExpandedControlText, QStringLiteral("Hide Additional Info"));
        QCOMPARE(Notice.Buttons, TNoticeButtons(nbOK));
        QCOMPARE(F.ResultPages, ResultPages);
        // Only restored files count: 4 - 3 = 1 in the first row, 4 - 4 = 0 in the second.
        QCOMPARE(ScanStatus.FilesFound, 4 - int(Deleted.size()));
    }

    // A 0-byte session: the count line alone, the old results gone, the page stays.
    void emptySession()
    {
        TFixture F;
        F.Build(QStringLiteral("g1/a,g1/b*"));
        const QString Empty = F.Tree.File(QStringLiteral("empty.session"), QByteArray());
        F.Load(Empty);
        QCOMPARE(F.LastContent(), QStringLiteral("Your saved session contained 0 items."));
        QCOMPARE(F.Model.GroupCount(), 0);
        QCOMPARE(ScanStatus.FilesFound, 0);
        QCOMPARE(ScanStatus.Groups, 0);
        QCOMPARE(F.ResultPages, 0);
    }

    // Any file can be chosen: its bytes are read as records, and what names no file is missing.
    void anyFile()
    {
        TFixture F;
        F.Build(QStringLiteral("g1/a,g1/b*"));
        // The running test program is a handy choice: it surely exists, can be read, is large and
        // was not written as a session.
        const QString Program = QCoreApplication::applicationFilePath();
        F.Load(Program);
        QCOMPARE(F.LastInstruction(), QStringLiteral("Session restored"));
        QVERIFY(F.LastContent().startsWith(QStringLiteral("Your saved session contained ")));
        // The number of groups is left open, since chance bytes can look like a group record. What
        // must hold is that no group has received a file.
        int Files = 0;
        for (const auto &Group : F.Model.Groups())
            Files += Group->ChildCount();
        QCOMPARE(Files, 0);
        QCOMPARE(ScanStatus.FilesFound, 0);
        QCOMPARE(F.ResultPages, 0);
    }

    void notices_data()
    {
        QTest::addColumn<QString>("Command");
        QTest::addColumn<int>("Files");
        // Questions tells how far a command gets: 0 where it stops before the file dialog because
        // there are no results, 1 where the dialog is shown and closed without a choice.
        QTest::addColumn<int>("Questions");
        QTest::addColumn<QString>("Instruction");
        QTest::addColumn<QString>("Content");
        QTest::newRow("nothing to save") << "save" << 0 << 0 << "Saving failed"
                                         << "There are no entries to save. Please run a search first.";
        QTest::newRow("no destination") << "save" << 2 << 1 << "Saving failed - no destination selected"
                                        << "In order to save your current session you need to specify a valid destination.";
        QTest::newRow("nothing to load") << "load" << 2 << 1 << "Loading failed - Nothing selected"
                                         << "In order to load a previously saved session you need to specify a valid "
                                            "file (*.session)";
        QTest::newRow("nothing to export") << "export" << 0 << 0 << "Saving failed"
                                           << "There are no entries to save. Please run a search first.";
        QTest::newRow("no export destination") << "export" << 2 << 1 << "Saving failed - no destination selected"
                                               << "In order to save your current session you need to specify a valid "
                                                  "destination.";
    }
    // The early stops: one notice each, the results untouched.
    void notices()
    {
        QFETCH(QString, Command);
        QFETCH(int, Files);
        QFETCH(int, Questions);
        QFETCH(QString, Instruction);
        QFETCH(QString, Content);
        TFixture F;
        // Rows with 0 files skip Build and keep the empty model of a new fixture. The number
        // itself is not used: any other value builds the same two files.
        if (Files)
            F.Build(QStringLiteral("g1/a,g1/b*"));
        const QString Before = F.State();
        // The commands are called directly and no file answer is queued, so a file dialog that
        // does open counts as cancelled.
        if (Command == QLatin1String("save"))
            F.Commands.SaveSession();
        else if (Command == QLatin1String("load"))
            F.Commands.LoadSession();
        else
            F.Commands.ExportResults();
        QCOMPARE(F.Dialogs.FileQuestions.size(), Questions);
        QCOMPARE(F.Dialogs.Notices.size(), 1);
        QCOMPARE(F.LastInstruction(), Instruction);
        QCOMPARE(F.LastContent(), Content);
        QCOMPARE(F.Dialogs.Notices[0].FooterIcon, niInformation);
        QCOMPARE(F.State(), Before);
        // A cancelled dialog must not be remembered as the last session folder, or the next one
        // would start from a choice that was never made.
        QVERIFY(F.Commands.LastSessionDir.isEmpty());
        QVERIFY(!F.Window.isVisible());
    }

    // No to the overwrite question opens the save dialog again; Yes replaces the file.
    void overwriteQuestion()
    {
        TFixture F;
        F.Build(QStringLiteral("g1/a,g1/b*"));
        const QString Old = F.Tree.File(QStringLiteral("old.session"), QByteArray("previous"));
        // Two file answers but one notice answer. The first overwrite question gets No, the second
        // finds no answer left, and the third file dialog finds no file and ends the command.
        F.Dialogs.FileAnswers << Old << Old;
        F.Dialogs.NoticeAnswers << TNoticeResult{nrNo, false};
        F.Commands.SaveSession();
        // No, then no answer at all (the question was closed), which counts as No as well;
        // then the dialog was cancelled.
        QCOMPARE(F.Dialogs.FileQuestions.size(), 3);
        // Two overwrite questions and the closing failure notice make three.
        QCOMPARE(F.Dialogs.Notices.size(), 3);
        for (int i = 0; i < 2; ++i) {
            const TNoticeRequest &Question = F.Dialogs.Notices[i];
            QCOMPARE(Question.Instruction, QStringLiteral("File already exists"));
            QCOMPARE(Question.Content, QStringLiteral("The file old.session already exists.\nDo you wish to overwrite?"));
            QCOMPARE(Question.Buttons, TNoticeButtons(nbYes) | nbNo);
        }
        QCOMPARE(F.LastInstruction(), QStringLiteral("Saving failed - no destination selected"));
        QCOMPARE(Read(Old), QByteArray("previous"));

        // Clearing the notices lets the next count start at zero: one overwrite question and one
        // "Saving finished" make the 2 expected below.
        F.Dialogs.Notices.clear();
        F.Save(QStringLiteral("old.session"));
        QCOMPARE(F.Dialogs.Notices.size(), 2);
        QCOMPARE(F.LastInstruction(), QStringLiteral("Saving finished"));
        // One group record and two file records have taken the place of the eight bytes of
        // "previous".
        QCOMPARE(Read(Old).size(), 3 * SessionRecordSize);
    }

    void cancel_data()
    {
        QTest::addColumn<QString>("Command");
        QTest::newRow("save") << "save";
        QTest::newRow("load") << "load";
        QTest::newRow("export") << "export";
    }
    // Cancel in the progress window: a cancelled save or export leaves an existing file as it
    // was and no new file behind, and says nothing; a cancelled load leaves no results and
    // says nothing.
    void cancel()
    {
        QFETCH(QString, Command);
        const bool Load = Command == QLatin1String("load");
        TFixture F;
        QStringList Layout;
        // Fifty entries give the command a run of records to work through, so that Cancel can
        // arrive before the end.
        for (int i = 0; i < 50; ++i)
            Layout << QStringLiteral("g/f%1*").arg(i);
        F.Build(Layout.join(u','));
        const QString Name = Command == QLatin1String("export") ? QStringLiteral("s.csv") : QStringLiteral("s.session");
        const QString Path = F.Tree.Path(Name);
        if (!Load) {
            // For save and export the target exists beforehand. That brings up the overwrite
            // question, and gives the test known bytes which a cancelled command must leave alone.
            Write(Path, "previous");
        } else {
            F.Save(Name);
            // The notices of the preparing save are dropped, so the empty list checked at the end
            // speaks for the load alone.
            F.Dialogs.Notices.clear();
        }
        // Listed after the preparation, so the existing target is included and any file the
        // cancelled command leaves behind makes a difference.
        const QStringList Before = FolderEntries(F.Tree.Root());
        bool OwnerEnabledAtCancel = false;
        // A zero timer fires as soon as events are processed. The test itself does not do that
        // before the command starts, so the click comes from inside the running command. If the
        // command never handled events, the lambda would not run and the flag would stay false.
        QTimer::singleShot(0, &F.Window, [&F, &OwnerEnabledAtCancel] {
            F.Window.ButtonCancel->click();
            // Read while the command is still on the call stack: the click itself has to enable
            // the owner again, not the tidying up at the end of the command.
            OwnerEnabledAtCancel = F.Owner.isEnabled();
        });
        ScanStatus.NextAPM = 0;
        if (Load)
            F.Load(Path);
        else if (Command == QLatin1String("save"))
            F.Save(Name);
        else
            F.Export(Name);
        QVERIFY(OwnerEnabledAtCancel);
        QVERIFY(!F.Window.isVisible());
        QVERIFY(F.Owner.isEnabled());
        QCOMPARE(FolderEntries(F.Tree.Root()), Before);
        if (!Load) {
            QCOMPARE(F.Dialogs.Notices.size(), 1); // the overwrite question only
            QCOMPARE(Read(Path), QByteArray("previous"));
            QCOMPARE(F.Model.Group(0)->ChildCount(), 50);
        } else {
            QVERIFY(F.Dialogs.Notices.isEmpty());
            // A load cancelled part way drops the groups it had already built, and the totals go
            // back to zero with them.
            QCOMPARE(F.Model.GroupCount(), 0);
            QCOMPARE(ScanStatus.FilesFound, 0);
            QCOMPARE(ScanStatus.DuplicateSize, 0);
            QCOMPARE(ScanStatus.Groups, 0);
            QCOMPARE(F.ResultPages, 0);
            // A lower bound only: the summary must have been brought up to date, but how often is
            // left open.
            QVERIFY(F.Summaries >= 1);
        }
    }

    // A folder that cannot be written, a folder that is a file and a write that fails part
    // way (a file size limit stands in for a full disk), when saving and when exporting: an
    // error notice naming the file and the reason, the existing file and the results as they
    // were, no file left behind.
    void saveFailures_data()
    {
        QTest::addColumn<QString>("Failure");
        QTest::addColumn<QString>("Name");
        // Three file names and three failures give nine rows. The extension picks the command:
        // ".session" saves, the other two export.
        for (const QString &Name : {QStringLiteral("s.session"), QStringLiteral("s.csv"), QStringLiteral("s.json")}) {
            const QString Kind = Name.endsWith(QLatin1String(".session")) ? QStringLiteral("save") : QStringLiteral("export ") + Name;
            QTest::addRow("%s, folder without write permission", qPrintable(Kind)) << "locked" << Name;
            QTest::addRow("%s, folder is a file", qPrintable(Kind)) << "file" << Name;
            QTest::addRow("%s, write fails part way", qPrintable(Kind)) << "limit" << Name;
        }
    }
    void saveFailures()
    {
        QFETCH(QString, Failure);
        QFETCH(QString, Name);
        const bool Session = Name.endsWith(QLatin1String(".session"));
        TFixture F;
        QStringList Layout;
        for (int i = 0; i < 30; ++i)
            Layout << QStringLiteral("g/f%1").arg(i);
        F.Build(Layout.join(u','));
        const QString Before = F.State();
        const QString Folder = F.Tree.Folder(QStringLiteral("out"));
        const QString Existing = Folder + u'/' + Name;
        // An earlier file with known bytes stands in the folder for every kind of failure, so each
        // row also shows that it is not damaged.
        Write(Existing, "previous");
        // Below a regular file nothing can be created, not even by root.
        QString Target = QStringLiteral("out/") + Name;
        // The existing file takes the place of a folder in the path: "out/s.csv" becomes
        // "out/s.csv/s.csv".
        if (Failure == QLatin1String("file"))
            Target += u'/' + Name;
        const QString Path = F.Tree.Path(Target);
        // Held by a pointer declared out here, so the lock outlives the branch that takes it and
        // can be released before the folder is checked.
        std::unique_ptr<TRemovalLock> Lock;
        rlimit Old {};
        ::getrlimit(RLIMIT_FSIZE, &Old);
        // Going over the file size limit raises SIGXFSZ, which by default ends the process. With
        // the signal ignored, the write call returns an error that the command can report.
        auto OldSignal = std::signal(SIGXFSZ, SIG_IGN);
        if (Failure == QLatin1String("locked")) {
            Lock = std::make_unique<TRemovalLock>(Folder);
            if (!Lock->Locked())
                QSKIP("cannot lock a folder here");
        } else if (Failure == QLatin1String("limit")) {
            rlimit Small = Old;
            // Only the soft limit is lowered, as a process may raise it again up to the hard limit
            // without special rights. The session would need 31 records, one group and 30 files,
            // so it stops after about a third.
            Small.rlim_cur = Session ? 10 * SessionRecordSize : 1000;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &Small), 0);
        }
        if (Session)
            F.Save(Target);
        else
            F.Export(Target);
        ::setrlimit(RLIMIT_FSIZE, &Old);
        // The limit is lifted before the signal handling is put back. In the reverse order, a
        // write over the limit in between could end the process.
        std::signal(SIGXFSZ, OldSignal);
        Lock.reset();

        QCOMPARE(F.LastInstruction(), QStringLiteral("Saving failed"));
        // The notice names the path the user chose. A full disk shows up as "written", while a
        // locked or impossible folder already fails at "created".
        const QString Start = (Session ? QStringLiteral("The session file \"") : QStringLiteral("The file \"")) + Path
            + (Failure == QLatin1String("limit") ? QStringLiteral("\" could not be written: ")
                                                 : QStringLiteral("\" could not be created: "));
        QVERIFY2(F.LastContent().startsWith(Start), qPrintable(F.LastContent()));
        // The system's reason follows.
        const QString Reason = F.LastContent().mid(Start.size());
        // The wording of the reason depends on the system, so the test only asks for some text
        // that is not the placeholder for an unknown error number.
        QVERIFY2(Reason.size() > 3 && !Reason.startsWith(QLatin1String("Unknown error")), qPrintable(Reason));
        QCOMPARE(F.Dialogs.Notices.last().FooterIcon, niError);
        // The earlier check looks at the last notice alone; this loop makes sure success was not
        // announced before the failure.
        for (const TNoticeRequest &Notice : F.Dialogs.Notices)
            QVERIFY(Notice.Instruction != QStringLiteral("Saving finished"));
        QCOMPARE(Read(Existing), QByteArray("previous"));
        QCOMPARE(FolderEntries(Folder), QStringList{Name});
        QCOMPARE(F.State(), Before);
        QVERIFY(!F.Window.isVisible());
        QVERIFY(F.Owner.isEnabled());
    }

    void loadFailures_data()
    {
        QTest::addColumn<QString>("Kind");
        // Nothing is created for this row, so the chosen path names no file when the load begins.
        QTest::newRow("vanished") << "vanished";
        QTest::newRow("folder") << "folder";
        // Opening a pipe for reading normally waits until someone opens it for writing. Nobody
        // does here, so a load that simply opened the path would hang instead of giving a notice.
        QTest::newRow("pipe") << "pipe";
    }
    // A file that cannot be read ends the load with an error notice and no other change.
    void loadFailures()
    {
        QFETCH(QString, Kind);
        TFixture F;
        F.Build(QStringLiteral("g1/a,g1/b*"));
        const QString Before = F.State();
        QString Path = F.Tree.Path(QStringLiteral("x.session"));
        if (Kind == QLatin1String("folder"))
            F.Tree.Folder(QStringLiteral("x.session"));
        else if (Kind == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(Path).constData(), 0600), 0);
        F.Load(Path);
        QCOMPARE(F.Dialogs.Notices.size(), 1);
        QCOMPARE(F.LastInstruction(), QStringLiteral("Loading failed"));
        QVERIFY2(F.LastContent().startsWith(QStringLiteral("The session file \"") + Path + QStringLiteral("\" could not be read: ")),
                 qPrintable(F.LastContent()));
        QCOMPARE(F.Dialogs.Notices.last().FooterIcon, niError);
        QCOMPARE(F.State(), Before);
        // The totals still describe the two old files, which shows that the load failed before it
        // cleared anything.
        QCOMPARE(ScanStatus.FilesFound, 2);
        QCOMPARE(F.Summaries, 0);
        QCOMPARE(F.ResultPages, 0);
        QVERIFY(!F.Window.isVisible());
    }

    // While the trash worker runs neither command does anything.
    void refusedWhileBusy()
    {
        TFixture F;
        F.Build(QStringLiteral("g1/a,g1/b*"));
        // Saved while not busy, so that a real session exists and the load below could succeed if
        // it were let through.
        F.Save(QStringLiteral("r.session"));
        F.Dialogs.Notices.clear();
        F.Dialogs.FileQuestions.clear();
        F.Busy = true;
        // An answer is ready for the file dialog, so a load that wrongly started would go all the
        // way and be noticed.
        F.Dialogs.FileAnswers << F.Tree.Path(QStringLiteral("r.session"));
        F.Commands.LoadSession();
        F.Commands.SaveSession();
        QVERIFY(F.Dialogs.FileQuestions.isEmpty());
        QVERIFY(F.Dialogs.Notices.isEmpty());
        QCOMPARE(F.State(), QStringLiteral("g1/a,g1/b*"));
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so the moc output must be included after
// it; without that its meta-object code would be undefined at link time.
QTEST_MAIN(SessionCommandsTest)
#include "tst_sessioncommands.moc"
