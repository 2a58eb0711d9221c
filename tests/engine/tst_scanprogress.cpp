/*
 * Drives the scan progress window on a clock that the test moves by hand and compares its labels,
 * buttons, bar and titles with expected values. The window and the tests share the global
 * ScanStatus: a test usually fills it through SetCounters, moves the clock with Tick so that the
 * window refreshes, and then reads the widgets. Longer sequences are written as strings of step
 * letters that Run turns into calls and button clicks. A fresh window and a reset ScanStatus are
 * set up before each data row, so rows do not depend on each other. One test runs the real
 * comparison on a second thread and halts it at intervals to look at the bar.
 */
#include "TestTree.h"
#include "clCompareRuns.h"
#include "fScanProgress.h"
#include "plFileIO.h"
#include "srTypes.h"
#include "utsCommonFuncs.h"
#include "utsReadableColors.h"

#include <QDir>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStyle>
#include <QtTest>

#include <memory>
#include <semaphore>
#include <thread>

// The progress window driven through its calls and buttons with a clock of the test's own.
class ScanProgressTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls init and cleanup around each data row, not just once per test function, so a
    // row starts with a new window and reset flags and times.
    void init();
    void cleanup();

    void listingLook();
    void progressTexts_data();
    void progressTexts();
    void elapsedTimeExcludesPauses_data();
    void elapsedTimeExcludesPauses();
    void emptyFilesKeepZero();
    void continueResult_data();
    void continueResult();
    void closeBoxIsCancel();
    void escapeKeepsTheWindow_data();
    void escapeKeepsTheWindow();
    void pauseThenStopClearsPause();
    void updateViewThrottled();
    void states_data();
    void states();
    void pictureButtonFlatUnderMouse_data();
    void pictureButtonFlatUnderMouse();
    void barMovesByBytes();
    void headerFollowsPalette_data();
    void headerFollowsPalette();

private:
    // Sets the file and size counters in one go and puts both byte counters back to zero. Calling
    // it while a comparison runs would overwrite the progress that the comparison reports.
    void SetCounters(int32_t Files, int64_t AllFilesSize, int32_t FilesRead, int32_t FilesFound = 0,
                     int64_t DuplicateSize = 0);
    // Moves the clock past the next refresh time and lets the timer's call run.
    void Tick(int64_t Milliseconds = 31);
    void Run(const QString &Steps);
    void SaveLook(const QString &Name);

    // Built in init and destroyed in cleanup. Its callbacks capture this and use FNow and
    // FAppTitle.
    std::unique_ptr<TScanProgressForm> FForm;
    // Milliseconds, handed to the window through its Now callback. Time stands still unless a test
    // adds to it, which makes the refresh and elapsed time checks exact.
    int64_t FNow = 0;
    QString FAppTitle; // the application's title, as the window last showed it
};

// Well above the zero that init puts in NextUpdate, so a refresh is due from the start.
static constexpr int64_t StartTicks = 1'000'000;

void ScanProgressTest::initTestCase()
{
    // The expected texts hold English separators, as in "1,234" and "976.56 KB". Without a fixed
    // default locale they would depend on the settings of the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void ScanProgressTest::init()
{
    // ScanStatus is global and outlives each window, so whatever the previous row left in it is
    // overwritten before the new window is created.
    FNow = StartTicks;
    ScanStatus.Status = psScanning;
    ScanStatus.Pause = false;
    ScanStatus.CancelProcess = false;
    ScanStatus.Start_Time = StartTicks;
    ScanStatus.Pause_Time = 0;
    ScanStatus.Pause_Start = 0;
    ScanStatus.NextUpdate = 0;
    SetCounters(0, 0, 0);
    FForm = std::make_unique<TScanProgressForm>();
    // The callbacks and DefaultAppTitle are set before ResetView and show, because listingLook
    // expects the default title in both places without any refresh in between.
    FForm->Now = [this] { return FNow; };
    FAppTitle.clear();
    FForm->ShowApplicationTitle = [this](const QString &Title) { FAppTitle = Title; };
    FForm->DefaultAppTitle = QStringLiteral("Vantrel Paxmere");
    FForm->ResetView();
    FForm->show();
    // A failure here makes Qt Test skip the row's test function, so clicks are not sent to a
    // window that never appeared.
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
}

void ScanProgressTest::cleanup()
{
    // The window goes first, so it does not see the status change to idle.
    FForm.reset();
    ScanStatus.Status = psIdle;
    ScanStatus.Pause = false;
    ScanStatus.CancelProcess = false;
}

void ScanProgressTest::SetCounters(int32_t Files, int64_t AllFilesSize, int32_t FilesRead, int32_t FilesFound,
                                   int64_t DuplicateSize)
{
    std::lock_guard Lock(ScanStatusLock);
    ScanStatus.Files = Files;
    ScanStatus.AllFilesSize = AllFilesSize;
    ScanStatus.FilesRead = FilesRead;
    ScanStatus.FilesFound = FilesFound;
    ScanStatus.DuplicateSize = DuplicateSize;
    // With no bytes to compare, the bar is expected to follow the file counts: 37 of 100 files
    // gives 37. Only barMovesByBytes, where the real comparison runs, looks at progress by bytes.
    ScanStatus.BytesCompared = 0;
    ScanStatus.BytesToCompare = 0;
}

void ScanProgressTest::Tick(int64_t Milliseconds)
{
    // The window refreshes only when the clock is past NextUpdate, which a refresh sets 30 ms
    // ahead. The default of 31 is thus the smallest step that brings a refresh each time; 30 would
    // land on the limit and change nothing.
    FNow += Milliseconds;
    FForm->UpdateView();
}

// Steps: '2' comparison begins, 'p' pause, 'r' resume, 's' stop, 'f' finish, 'u' refresh.
void ScanProgressTest::Run(const QString &Steps)
{
    // Steps run from left to right. Pause, resume and stop go through real clicks, so the buttons'
    // connections are tested too. Only 'u' moves the clock, by 31 ms; without it, a check sees
    // what the click or call itself changed.
    for (QChar Step : Steps) {
        switch (Step.unicode()) {
        case '2': FForm->EnterStep2(); break;
        case 'p': QTest::mouseClick(FForm->ButtonPause, Qt::LeftButton); break;
        case 'r': QTest::mouseClick(FForm->ButtonPlay, Qt::LeftButton); break;
        case 's': QTest::mouseClick(FForm->ButtonStop, Qt::LeftButton); break;
        case 'f': FForm->Finish(); break;
        case 'u': Tick(); break;
        // QFAIL returns from Run only. The row is marked as failed, but the calling test goes on
        // with its next statement.
        default: QFAIL("unknown step");
        }
    }
}

// With PAXMERE_GRAB_DIR set, keeps a picture of the window for a look by eye.
void ScanProgressTest::SaveLook(const QString &Name)
{
    const QString Dir = qEnvironmentVariable("PAXMERE_GRAB_DIR");
    // Without the variable nothing is written and the test is unaffected. With it, the folder must
    // already exist, as a failed save fails the row.
    if (Dir.isEmpty())
        return;
    QString File = Name;
    // Row names serve as file names: "paused while listing" becomes paused_while_listing.png.
    File.replace(QLatin1Char(' '), QLatin1Char('_'));
    QVERIFY(FForm->grab().save(QDir(Dir).filePath(File + QStringLiteral(".png"))));
}

void ScanProgressTest::listingLook()
{
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Vantrel Paxmere"));
    QCOMPARE(FAppTitle, QStringLiteral("Vantrel Paxmere"));
    // Once a display name is set, the platform appends it to every window's title.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    // init does not write FileOneText itself. The label and the shared text have to agree even
    // before the first refresh.
    QCOMPARE(FForm->LabelStatus->text(), QStringLiteral("Building file list..."));
    {
        std::lock_guard Lock(ScanStatusLock);
        QCOMPARE(ScanStatus.FileOneText, QStringLiteral("Building file list..."));
    }
    SetCounters(250, 1'000'000, 0);
    Tick();
    // With no file read yet there is no percentage to show, so the caption is the bare status and
    // the bar runs as a marquee.
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Scanning..."));
    QCOMPARE(FAppTitle, QStringLiteral("Scanning..."));
    QCOMPARE(FForm->LabelPercent->text(), QString());
    QVERIFY(FForm->BarMarquee());
    QCOMPARE(FForm->Progressbar1->maximum(), 0); // a moving bar without position
    // Sizes are divided by 1024: 1,000,000 / 1024 = 976.5625, shown with two decimals.
    QCOMPARE(FForm->LabelInfoAllFiles->text(),
             QStringLiteral("250 files in search area matching criteria; 976.56 KB total"));
    // The duplicates line stays hidden while files are listed. progressTexts checks that it is
    // shown once EnterStep2 has been called.
    QVERIFY(FForm->LabelInfoDuplicateFiles->isHidden());
}

void ScanProgressTest::progressTexts_data()
{
    QTest::addColumn<int>("FilesRead");
    QTest::addColumn<int>("Files");
    QTest::addColumn<QString>("Caption");
    QTest::addColumn<QString>("Percent");
    QTest::addColumn<bool>("Marquee");

    QTest::newRow("37 of 100") << 37 << 100 << QStringLiteral("Progress 37% - Scanning...") << QStringLiteral("37%")
                               << false;
    // Guards the order of the arithmetic. In floating point 29 / 100 * 100 comes out just below 29
    // and would be cut to 28, while 29 * 100 / 100 in whole numbers is exactly 29.
    QTest::newRow("29 of 100, not rounded down")
        << 29 << 100 << QStringLiteral("Progress 29% - Scanning...") << QStringLiteral("29%") << false;
    QTest::newRow("all passed") << 100 << 100 << QStringLiteral("Progress 100% - Scanning...")
                                << QStringLiteral("100%") << false;
    // This row and the next both lack a percentage but differ in the bar. Nothing read keeps the
    // marquee going; one file of 1000 ends it, though 1 * 100 / 1000 is still 0 and the caption
    // leaves out "Progress".
    QTest::newRow("none passed yet") << 0 << 100 << QStringLiteral("Scanning...") << QString() << true;
    QTest::newRow("under one percent") << 1 << 1000 << QStringLiteral("Scanning...") << QString() << false;
}

void ScanProgressTest::progressTexts()
{
    QFETCH(int, FilesRead);
    QFETCH(int, Files);
    QFETCH(QString, Caption);
    QFETCH(QString, Percent);
    QFETCH(bool, Marquee);

    FForm->EnterStep2();
    // The total size must be above zero, since emptyFilesKeepZero expects no percentage otherwise.
    // The 1536 bytes of duplicates give the "1.5 KB" below.
    SetCounters(Files, 4096 * int64_t(Files), FilesRead, 1234, 1536);
    {
        std::lock_guard Lock(ScanStatusLock);
        ScanStatus.FileOneText = QStringLiteral("holiday.jpg");
    }
    Tick();
    QCOMPARE(FForm->windowTitle(), Caption);
    QCOMPARE(FAppTitle, Caption);
    QCOMPARE(FForm->LabelPercent->text(), Percent);
    QCOMPARE(FForm->BarMarquee(), Marquee);
    // The same whole-number division as in the window: 1 * 100 / 1000 gives position 0.
    QCOMPARE(FForm->BarPosition(), FilesRead * 100 / Files);
    QCOMPARE(FForm->LabelStatus->text(), QStringLiteral("holiday.jpg"));
    QCOMPARE(FForm->LabelInfoDuplicateFiles->text(),
             QStringLiteral("1,234 duplicates found; totaling 1.5 KB disk space"));
    QVERIFY(!FForm->LabelInfoDuplicateFiles->isHidden());
}

void ScanProgressTest::elapsedTimeExcludesPauses_data()
{
    QTest::addColumn<int>("Seconds"); // time searched, pauses not counted
    QTest::addColumn<QList<int>>("Pauses"); // lengths in seconds
    QTest::addColumn<QString>("Line");

    QTest::newRow("59 s") << 59 << QList<int>{} << QStringLiteral("Elapsed time: 59 sec");
    // The hours part is empty below one hour but its separating space stays, hence two spaces
    // after the colon. 3661 s is 3600 + 60 + 1 and fills all three parts.
    QTest::newRow("61 s") << 61 << QList<int>{} << QStringLiteral("Elapsed time:  1 min 1 sec");
    QTest::newRow("3661 s") << 3661 << QList<int>{} << QStringLiteral("Elapsed time: 1 hrs 1 min 1 sec");
    QTest::newRow("59 s and a pause of 10 s") << 59 << QList<int>{10} << QStringLiteral("Elapsed time: 59 sec");
    QTest::newRow("61 s and three pauses") << 61 << QList<int>{10, 5, 600}
                                           << QStringLiteral("Elapsed time:  1 min 1 sec");
    QTest::newRow("3661 s and two pauses") << 3661 << QList<int>{3600, 1}
                                           << QStringLiteral("Elapsed time: 1 hrs 1 min 1 sec");
}

void ScanProgressTest::elapsedTimeExcludesPauses()
{
    QFETCH(int, Seconds);
    QFETCH(QList<int>, Pauses);
    QFETCH(QString, Line);

    // The pauses fall one second apart from the start; the rest of the search comes after.
    for (int Pause : Pauses) {
        // The clock is moved between the clicks, so a pause lasts exactly its length in the list.
        // A refresh is not needed for the clicks to take their times.
        FNow += 1000;
        QTest::mouseClick(FForm->ButtonPause, Qt::LeftButton);
        FNow += Pause * int64_t(1000);
        QTest::mouseClick(FForm->ButtonPlay, Qt::LeftButton);
    }
    // Sets the clock from the start again instead of adding to it: for 59 s and one pause of 10 s
    // it ends 69,999 ms after StartTicks. The extra 999 ms must be cut off, not rounded up to 60
    // s. A row needs at least as many seconds as pauses, or the clock would run backwards here.
    FNow = StartTicks + Seconds * int64_t(1000) + 999;
    for (int Pause : Pauses)
        FNow += Pause * int64_t(1000);
    FForm->UpdateView();
    QCOMPARE(FForm->LabelStep3->text(), Line);
    QCOMPARE(ScanStatus.CurrentTime, int64_t(Seconds));
}

void ScanProgressTest::emptyFilesKeepZero()
{
    // Five files are counted, yet the line is expected to stay at zero because their total size is
    // zero.
    const QString AllZero = QStringLiteral("0 files in search area matching criteria; 0 total");
    const QString DuplicatesZero = QStringLiteral("0 duplicates found; totaling 0 disk space");
    SetCounters(5, 0, 0);
    Tick();
    FForm->EnterStep2();
    for (int Read = 1; Read <= 5; ++Read) {
        SetCounters(5, 0, Read);
        Tick();
        // At Read = 5 the file counts alone would give 5 * 100 / 5 = 100. With a total size of
        // zero, percentage, caption and bar must all stay as they were, and nothing may divide by
        // that zero.
        QCOMPARE(FForm->LabelPercent->text(), QString());
        QCOMPARE(FForm->windowTitle(), QStringLiteral("Scanning..."));
        QCOMPARE(FForm->BarPosition(), 0);
        QCOMPARE(FForm->LabelInfoAllFiles->text(), AllZero);
        QCOMPARE(FForm->LabelInfoDuplicateFiles->text(), DuplicatesZero);
    }
    FForm->Finish();
    QCOMPARE(FForm->LabelInfoAllFiles->text(), AllZero);
    QCOMPARE(FForm->LabelInfoDuplicateFiles->text(), DuplicatesZero);
    QCOMPARE(FForm->ContinueResult(), int(QDialog::Rejected));
}

void ScanProgressTest::continueResult_data()
{
    QTest::addColumn<QString>("Steps");
    QTest::addColumn<int>("FilesFound");
    QTest::addColumn<int>("Result");

    // The result depends on whether duplicates were found, not on how the search ended: a stopped
    // search with 4 of them is accepted, a finished one with none is rejected.
    QTest::newRow("finished with duplicates") << QStringLiteral("2uf") << 2 << int(QDialog::Accepted);
    QTest::newRow("finished without") << QStringLiteral("2uf") << 0 << int(QDialog::Rejected);
    QTest::newRow("stopped with duplicates") << QStringLiteral("2usf") << 4 << int(QDialog::Accepted);
    QTest::newRow("stopped without") << QStringLiteral("2usf") << 0 << int(QDialog::Rejected);
    QTest::newRow("stopped while listing") << QStringLiteral("sf") << 0 << int(QDialog::Rejected);
}

void ScanProgressTest::continueResult()
{
    QFETCH(QString, Steps);
    QFETCH(int, FilesFound);
    QFETCH(int, Result);

    SetCounters(10, 10'000, 10, FilesFound, FilesFound * int64_t(1000));
    // Each row ends in 'f'. Running that step apart from the others shows that Continue is still
    // disabled after a stop and becomes available only when the search has really ended.
    Run(Steps.chopped(1));
    QVERIFY(!FForm->ButtonContinue->isEnabled());
    Run(Steps.right(1));
    QVERIFY(FForm->ButtonContinue->isEnabled());
    QTest::mouseClick(FForm->ButtonContinue, Qt::LeftButton);
    QVERIFY(!FForm->isVisible());
    QCOMPARE(FForm->result(), Result);
}

void ScanProgressTest::closeBoxIsCancel()
{
    // Three duplicates make ContinueResult say Accepted. The Rejected after close therefore has to
    // come from the close box and cannot be mistaken for Continue's answer.
    SetCounters(10, 10'000, 10, 3, 3000);
    FForm->Finish();
    QCOMPARE(FForm->ContinueResult(), int(QDialog::Accepted));
    FForm->close();
    QVERIFY(!FForm->isVisible());
    QCOMPARE(FForm->result(), int(QDialog::Rejected));
}

// Escape neither closes the window nor stops the search, in any state; Continue and the close
// box still close it.
void ScanProgressTest::escapeKeepsTheWindow_data()
{
    QTest::addColumn<QString>("Steps");
    QTest::addColumn<bool>("Cancelled");
    QTest::newRow("listing") << QString() << false;
    QTest::newRow("comparing") << QStringLiteral("2u") << false;
    QTest::newRow("paused") << QStringLiteral("2p") << false;
    // Cancelled is true here because the step 's' itself cancels the search. The test checks that
    // Escape leaves the flag as the steps set it.
    QTest::newRow("stopped") << QStringLiteral("2s") << true;
    QTest::newRow("stopped and ended") << QStringLiteral("2sf") << true;
    QTest::newRow("finished") << QStringLiteral("2f") << false;
}

void ScanProgressTest::escapeKeepsTheWindow()
{
    QFETCH(QString, Steps);
    QFETCH(bool, Cancelled);
    Run(Steps);
    const bool Paused = ScanStatus.Pause;
    // Neither Accepted (1) nor Rejected (0), so a value of -1 shows that the dialog has not
    // emitted finished.
    int Result = -1;
    connect(FForm.get(), &QDialog::finished, this, [&Result](int R) { Result = R; });
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    // Escape goes to the window and also to the focused widget, since a child may handle the key
    // before the dialog gets it. There may be no focused widget, in which case that turn is
    // skipped.
    for (QWidget *Target : {static_cast<QWidget *>(FForm.get()), QApplication::focusWidget()}) {
        if (!Target)
            continue;
        QTest::keyClick(Target, Qt::Key_Escape);
        QVERIFY(FForm->isVisible());
        QCOMPARE(Result, -1);
        QCOMPARE(bool(ScanStatus.CancelProcess), Cancelled);
        QCOMPARE(bool(ScanStatus.Pause), Paused);
    }
    // Continue is enabled only in the rows whose steps end in 'f'. The others are left by closing
    // the window, so both ways out are tried after Escape.
    if (FForm->ButtonContinue->isEnabled())
        QTest::keyClick(FForm.get(), Qt::Key_C, Qt::AltModifier); // Continue's own key clicks it
    else
        FForm->close();
    // Waits in the event loop, because a button clicked by its shortcut need not have closed the
    // window by the time keyClick returns.
    QTRY_VERIFY(!FForm->isVisible());
    QCOMPARE(Result, FForm->ButtonContinue->isEnabled() ? FForm->ContinueResult() : int(QDialog::Rejected));
}

void ScanProgressTest::pauseThenStopClearsPause()
{
    QTest::mouseClick(FForm->ButtonPause, Qt::LeftButton);
    QVERIFY(ScanStatus.Pause);
    QVERIFY(!ScanStatus.CancelProcess);
    QTest::mouseClick(FForm->ButtonStop, Qt::LeftButton);
    // Stop has to lift the pause as well as cancel. Both flags are checked before ScanCheckPoint
    // is called, so a pause left on ends the test before this thread enters the worker's check
    // point.
    QVERIFY(!ScanStatus.Pause);
    QVERIFY(ScanStatus.CancelProcess);
    QVERIFY(ScanCheckPoint() == false); // the worker is let go and told to end
}

void ScanProgressTest::updateViewThrottled()
{
    // Written under the lock, as FileOneText is a string shared between the worker and the window.
    const auto SetFileText = [](const char *Text) {
        std::lock_guard Lock(ScanStatusLock);
        ScanStatus.FileOneText = QString::fromLatin1(Text);
    };
    FForm->EnterStep2();
    SetCounters(10, 1000, 1);
    SetFileText("a");
    // From here the clock reads 1,000,001 and the next refresh is set to 1,000,031. Tick(30) below
    // reaches exactly that time and is refused; one more millisecond lets "b" through.
    Tick(1);
    QCOMPARE(FForm->LabelStatus->text(), QStringLiteral("a"));
    QCOMPARE(ScanStatus.NextUpdate, FNow + 30);

    SetFileText("b");
    Tick(30); // exactly at the refresh time: not yet
    QCOMPARE(FForm->LabelStatus->text(), QStringLiteral("a"));
    Tick(1);
    QCOMPARE(FForm->LabelStatus->text(), QStringLiteral("b"));

    QTest::mouseClick(FForm->ButtonPause, Qt::LeftButton);
    SetFileText("c");
    // The refresh is due, but the paused status wins over the new file text. "c" appears only
    // after Play and another refresh.
    Tick(100);
    QCOMPARE(FForm->LabelStatus->text(), QStringLiteral("Paused"));
    QCOMPARE(ScanStatus.NextUpdate, FNow + 30); // the clock of the refreshes goes on
    QTest::mouseClick(FForm->ButtonPlay, Qt::LeftButton);
    Tick();
    QCOMPARE(FForm->LabelStatus->text(), QStringLiteral("c"));

    QTest::mouseClick(FForm->ButtonStop, Qt::LeftButton);
    SetFileText("d");
    // After a stop the status stays, even when the worker still reports another file name and the
    // refresh time has passed.
    Tick(100);
    QCOMPARE(FForm->LabelStatus->text(), QStringLiteral("Aborted by user"));
}

void ScanProgressTest::states_data()
{
    QTest::addColumn<QString>("Steps");
    QTest::addColumn<QString>("Buttons");  // pause, play, stop: 1 shown
    QTest::addColumn<int>("ArrowLine");    // 0 when hidden
    QTest::addColumn<QString>("DoneMarks"); // lines 1 to 3: 1 shown
    QTest::addColumn<QString>("Bold");      // lines 1 to 3: 1 bold
    QTest::addColumn<QString>("Anim");      // "running", "still" or "hidden"
    QTest::addColumn<QString>("Status");
    QTest::addColumn<QString>("StatusBar");
    QTest::addColumn<QString>("Caption");
    QTest::addColumn<int>("BarState");
    QTest::addColumn<bool>("Continue");

    const QString Scanning = QStringLiteral("Scanning...");
    const QString Paused = QStringLiteral("Paused");
    const QString Aborted = QStringLiteral("Aborted by user");
    const QString Done = QStringLiteral("Scan finished");
    // Kept as int because the BarState column is int. Qt Test requires a value's type to match its
    // column, and the enum values would be stored under their own type.
    const int Normal = TScanProgressForm::bsNormal;
    const int Paus = TScanProgressForm::bsPaused;
    const int Error = TScanProgressForm::bsError;
    const QString Running = QStringLiteral("running");
    const QString Still = QStringLiteral("still");
    const QString Hidden = QStringLiteral("hidden");

    QTest::newRow("listing") << QStringLiteral("u") << "101" << 1 << "000" << "100" << Running
                             << "Building file list..." << Scanning << Scanning << Normal << false;
    // The step '2' comes with 4 of 10 files read, hence 40%.
    QTest::newRow("comparing") << QStringLiteral("u2u") << "101" << 2 << "100" << "110" << Running << "file.bin"
                               << Scanning << "Progress 40% - Scanning..." << Normal << false;
    // Unlike the running state, the paused caption names the percentage even when it is 0.
    QTest::newRow("paused while listing") << QStringLiteral("up") << "011" << 1 << "000" << "100" << Still
                                          << Paused << Paused << "Progress 0% - Paused" << Paus << false;
    QTest::newRow("paused while comparing") << QStringLiteral("u2up") << "011" << 2 << "100" << "110" << Still
                                            << Paused << Paused << "Progress 40% - Paused" << Paus << false;
    QTest::newRow("resumed") << QStringLiteral("u2upru") << "101" << 2 << "100" << "110" << Running << "file.bin"
                             << Scanning << "Progress 40% - Scanning..." << Normal << false;
    // The caption keeps the 40% reached at the stop, while the bar itself is filled to 100 in its
    // error state, as the end of the test checks.
    QTest::newRow("stopped") << QStringLiteral("u2us") << "000" << 0 << "100" << "110" << Hidden << Aborted
                             << Aborted << "Progress 40% - Aborted by user" << Error << false;
    QTest::newRow("stopped while paused") << QStringLiteral("u2ups") << "000" << 0 << "100" << "110" << Hidden
                                          << Aborted << Aborted << "Progress 40% - Aborted by user" << Error
                                          << false;
    QTest::newRow("stopped, then finished") << QStringLiteral("u2usf") << "000" << 0 << "100" << "110" << Hidden
                                            << Aborted << Aborted << "Progress 40% - Aborted by user" << Error
                                            << true;
    QTest::newRow("stopped while listing, comparison announced")
        << QStringLiteral("us2f") << "000" << 0 << "000" << "100" << Hidden << Aborted << Aborted
        << "Progress 0% - Aborted by user" << Error << true;
    QTest::newRow("finished") << QStringLiteral("u2uf") << "000" << 0 << "111" << "111" << Hidden << Done << Done
                              << Done << Normal << true;
}

void ScanProgressTest::states()
{
    QFETCH(QString, Steps);
    QFETCH(QString, Buttons);
    QFETCH(int, ArrowLine);
    QFETCH(QString, DoneMarks);
    QFETCH(QString, Bold);
    QFETCH(QString, Anim);
    QFETCH(QString, Status);
    QFETCH(QString, StatusBar);
    QFETCH(QString, Caption);
    QFETCH(int, BarState);
    QFETCH(bool, Continue);

    SetCounters(10, 25'000, 0, 0, 0);
    {
        std::lock_guard Lock(ScanStatusLock);
        ScanStatus.FileOneText = QStringLiteral("Building file list...");
    }
    // Whatever comes after the comparison starts sees four of ten entries passed.
    for (qsizetype i = 0; i < Steps.size(); ++i) {
        if (Steps.at(i) == QLatin1Char('2')) {
            // Called before this scope takes ScanStatusLock, because SetCounters takes the same
            // lock.
            SetCounters(10, 25'000, 4, 2, 5000);
            std::lock_guard Lock(ScanStatusLock);
            ScanStatus.FileOneText = QStringLiteral("file.bin");
        }
        // One letter at a time, so that the counters can change just before the '2'.
        Run(Steps.mid(i, 1));
    }
    // Taken before the checks, so a failing row leaves its picture too.
    SaveLook(QString::fromLatin1(QTest::currentDataTag()));

    // Asks whether the widget would show if the window did, which also counts hidden parents
    // between the two.
    const auto Shown = [this](QWidget *W) { return W->isVisibleTo(FForm.get()); };
    QCOMPARE(Shown(FForm->ButtonPause), Buttons.at(0) == QLatin1Char('1'));
    QCOMPARE(Shown(FForm->ButtonPlay), Buttons.at(1) == QLatin1Char('1'));
    QCOMPARE(Shown(FForm->ButtonStop), Buttons.at(2) == QLatin1Char('1'));
    QLabel *const Marks[] = {FForm->ImageDone1, FForm->ImageDone2, FForm->ImageDone3};
    QLabel *const Lines[] = {FForm->LabelStep1, FForm->LabelStep2, FForm->LabelStep3};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(Shown(Marks[i]), DoneMarks.at(i) == QLatin1Char('1'));
        QCOMPARE(Lines[i]->font().bold(), Bold.at(i) == QLatin1Char('1'));
    }
    QCOMPARE(Shown(FForm->ImageArrow), ArrowLine > 0);
    if (ArrowLine > 0) {
        // 6 pixels right of the line's done mark, at the same height.
        QLabel *Mark = Marks[ArrowLine - 1];
        // Positions are relative to the parent, so comparing them means something only when arrow
        // and mark share one.
        QCOMPARE(FForm->ImageArrow->parentWidget(), Mark->parentWidget());
        QCOMPARE(FForm->ImageArrow->pos(), Mark->pos() + QPoint(6, 0));
    }
    // Whether the animation is active matters only while it is shown; a hidden one counts as
    // "hidden" either way.
    const QString AnimLook = !Shown(FForm->Anim1) ? QStringLiteral("hidden")
                             : FForm->Anim1->Active() ? QStringLiteral("running")
                                                      : QStringLiteral("still");
    QCOMPARE(AnimLook, Anim);
    QCOMPARE(FForm->LabelStatus->text(), Status);
    QCOMPARE(FForm->StatusBarPanel->text(), StatusBar);
    QCOMPARE(FForm->windowTitle(), Caption);
    QCOMPARE(FAppTitle, Caption);
    QCOMPARE(int(FForm->BarState()), BarState);
    QCOMPARE(FForm->ButtonContinue->isEnabled(), Continue);
    // Both a stop and a finish end in a full, still bar, whatever percentage was reached.
    if (BarState == TScanProgressForm::bsError || Steps.endsWith(QLatin1Char('f'))) {
        QVERIFY(!FForm->BarMarquee());
        QCOMPARE(FForm->BarPosition(), 100);
    }
}

void ScanProgressTest::pictureButtonFlatUnderMouse_data()
{
    QTest::addColumn<QString>("Name");
    for (const char *Name : {"ButtonPause", "ButtonPlay", "ButtonStop"})
        QTest::newRow(Name) << QString::fromLatin1(Name);
}

void ScanProgressTest::pictureButtonFlatUnderMouse()
{
    QFETCH(QString, Name);
    // Looked up by object name, so renaming a button in the form breaks this row at the next
    // check.
    auto *Button = FForm->findChild<QPushButton *>(Name);
    QVERIFY(Button);
    QVERIFY(!Button->isFlat());
    // The events are sent straight to the button instead of moving the mouse, which also works for
    // ButtonPlay, hidden while the search runs.
    QEnterEvent Enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QCoreApplication::sendEvent(Button, &Enter);
    QVERIFY(Button->isFlat());
    QEvent Leave(QEvent::Leave);
    QCoreApplication::sendEvent(Button, &Leave);
    QVERIFY(!Button->isFlat());
}

// The real comparison of two large equal files, held now and then inside its reads: the bar
// stands between 0 and 100 by the bytes read, the status line tells them, the bar never goes
// back (not even when a counter is read lower), and it ends full.
void ScanProgressTest::barMovesByBytes()
{
    constexpr qint64 Size = 64 << 20;
    TestTree T;
    QByteArray Content(Size, Qt::Uninitialized);
    // Fills the whole uninitialized buffer: Size / 4 numbers of four bytes each, so Size must stay
    // a multiple of 4. The fixed seed gives the same content on each run.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(Content.data()), Size / 4);
    // Records owns the entries and List only points to them. Declared first, it is destroyed last.
    std::vector<std::unique_ptr<TFileData>> Records;
    TIDSortedList List;
    for (const QString &Name : {QStringLiteral("first.bin"), QStringLiteral("second.bin")}) {
        auto Rec = std::make_unique<TFileData>();
        Rec->Dir = T.Root();
        Rec->Name = Name;
        T.File(Name, Content);
        // The file must be written by now, as size, device and inode are read from the disk.
        const TPathInfo Info = StatPath(QFile::encodeName(Rec->FullPath()).constData());
        Rec->Size = Info.Size;
        Rec->Device = Info.Device;
        Rec->Inode = Info.Inode;
        List.AppendUnsorted(Rec.get(), Rec->Size);
        Records.push_back(std::move(Rec));
    }
    Content.clear();
    // The entries were appended without regard to order, so the list is sorted by its key, the
    // size, before the comparison gets it.
    List.SortByKey();

    FForm->EnterStep2();
    // Has to come before the worker starts, because it clears the byte counters.
    SetCounters(2, 2 * Size, 0);
    // Every 16th read waits, inside the comparison, until the window has looked.
    std::binary_semaphore Held(0), Go(0);
    // A plain int, and each semaphore holds a single count, so BeforeRead must not be called from
    // two threads at once.
    int Reads = 0;
    TCompareOptions Options(1);
    Options.BeforeRead = [&](const TFileData &, int64_t) {
        if (++Reads % 16 == 0) {
            Held.release();
            Go.acquire();
        }
    };
    std::atomic<bool> Done{false};
    std::thread Worker([&] {
        CompareCandidates(List, Options);
        // Set before the last release, so the loop below wakes, sees it and leaves. The other way
        // round, the loop could miss it, take the release for a hold and then wait forever on
        // Held.
        Done = true;
        Held.release(); // the last look is at the end
    });
    // What the window shows at each hold, checked once the worker has ended.
    QList<int> Positions;
    // Looks are only collected in the loop. A failed check there would return while the thread is
    // still running, and destroying a joinable std::thread ends the program.
    QStringList Looks;
    for (;;) {
        Held.acquire();
        if (Done)
            break;
        // The worker is waiting on Go at this point, so the counters stand still while the window
        // reads them.
        Tick();
        Positions << FForm->BarPosition();
        // Fields are joined by '|' and split again below, so neither label may contain that
        // character.
        Looks << QStringLiteral("%1|%2|%3").arg(int(FForm->BarMarquee())).arg(FForm->LabelPercent->text(),
                                                                          FForm->LabelStatus->text());
        Go.release();
    }
    Worker.join();
    const QString Total = FileSizeText(2 * Size);
    for (qsizetype I = 0; I < Positions.size(); ++I) {
        const QStringList Look = Looks[I].split(QLatin1Char('|'));
        // Strictly between the ends: a hold happens before a read, so there is still something
        // left to compare.
        QVERIFY2(Positions[I] > 0 && Positions[I] < 100, qPrintable(Looks[I]));
        QCOMPARE(Look[0], QStringLiteral("0")); // no marquee
        QCOMPARE(Look[1], QString::number(Positions[I]) + QLatin1Char('%'));
        QVERIFY2(Look[2].endsWith(QStringLiteral(" of ") + Total + QLatin1Char(')')), qPrintable(Look[2]));
        if (I > 0)
            QVERIFY2(Positions[I] >= Positions[I - 1], "the bar went back");
    }
    // Ten holds take 160 reads. Larger read blocks in the comparison would lower the number and
    // call for a bigger Size or more frequent holds.
    QVERIFY(Positions.size() >= 10);
    QVERIFY2(Positions.last() - Positions.first() >= 50, "the bar hardly moved during the run");
    // Shows that the comparison ran to its result instead of ending early.
    QCOMPARE(Records[0]->kind, int32_t(fkDuplicate));

    // A counter read lower does not take the bar back.
    Tick();
    QCOMPARE(FForm->BarPosition(), 100);
    // A quarter of the 2 * Size bytes in both files, so a bar that simply followed the counter
    // would fall back to 25. The worker has been joined, so nothing else writes here.
    ScanStatus.BytesCompared = Size / 2;
    Tick();
    QCOMPARE(FForm->BarPosition(), 100);
    QCOMPARE(FForm->LabelPercent->text(), QStringLiteral("100%"));
    FForm->Finish();
    QCOMPARE(FForm->BarPosition(), 100);
    QVERIFY(!FForm->BarMarquee());
}

// Creates the QApplication that widgets, styles and palettes need. It relies only on the class
// declaration, so the test defined below it runs as well.
QTEST_MAIN(ScanProgressTest)
// The header panel is the palette's base colour with its text, so that a dark theme shows a
// dark panel with light text instead of a white one with pale text; the heading keeps its blue
// only where the blue reads.
void ScanProgressTest::headerFollowsPalette_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void ScanProgressTest::headerFollowsPalette()
{
    QFETCH(bool, dark);
    QPalette Palette = QApplication::style()->standardPalette();
    if (dark) {
        // Starts from the style's own palette and replaces only the roles for backgrounds and
        // texts.
        for (const auto Role : {QPalette::Window, QPalette::Base, QPalette::Button})
            Palette.setColor(Role, QColor(0x23, 0x23, 0x23));
        for (const auto Role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            Palette.setColor(Role, QColor(0xee, 0xee, 0xee));
    }
    const QPalette Before = QApplication::palette();
    QApplication::setPalette(Palette);
    // A window of its own, since FForm was built in init under the normal palette. The
    // application's palette is put back right after construction and before the checks, so a
    // failing check cannot leave later tests in the dark one.
    TScanProgressForm Form;
    QApplication::setPalette(Before);
    auto *Panel = Form.findChild<QWidget *>(QStringLiteral("Panel1"));
    auto *Heading = Form.findChild<QLabel *>(QStringLiteral("LabelHeading"));
    auto *Description = Form.findChild<QLabel *>(QStringLiteral("LabelDescription"));
    QVERIFY(Panel && Heading && Description);
    const QColor Back = Panel->palette().color(QPalette::Window);
    // The panel paints with its Window role, which must hold the application's Base colour.
    QCOMPARE(Back, Palette.color(QPalette::Base));
    // Judged by contrast rather than by one fixed colour, because the heading's colour may differ
    // between light and dark. The message names the colour that failed.
    QVERIFY2(ContrastRatio(Heading->palette().color(QPalette::WindowText), Back) >= 4.5,
             qPrintable(Heading->palette().color(QPalette::WindowText).name()));
    QVERIFY(ContrastRatio(Description->palette().color(QPalette::WindowText), Back) >= 4.5);
}

#include "tst_scanprogress.moc"
