#pragma once

// The window shown modally while a search runs: the two steps, the file being compared, the
// progress bar, the elapsed time without pauses and the counters, with pause, resume and
// stop buttons and a Continue button that ends the search dialogue. The progress is mirrored
// in the window's caption, the application's title and the taskbar entry.

#include <QBasicTimer>
#include <QDialog>

#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QStatusBar;
class QPushButton;

// A ring of spokes that turns while active and stands still otherwise.
class TSearchAnimation : public QWidget
{
public:
    TSearchAnimation();
    void SetActive(bool Active);
    bool Active() const { return FActive; }

protected:
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    void timerEvent(QTimerEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;

private:
    void ApplyTimer();

    QBasicTimer FTimer;
    int FStep = 0;
    bool FActive = false;
};

class TScanProgressForm : public QDialog
{
    Q_OBJECT
public:
    enum TBarState { bsNormal, bsPaused, bsError };

    explicit TScanProgressForm(QWidget *Parent = nullptr);
    ~TScanProgressForm() override;

    // Back to the listing look, for a search being set up.
    void ResetView();
    // The comparison begins; nothing after a stop.
    void EnterStep2();
    // Called every 25 ms while a search runs; refreshes at most every 30 ms, never while
    // paused or stopped. The bar moves by the bytes compared once the comparison has bytes
    // to read, else by the files passed, and never goes back within a search.
    void UpdateView();
    void RefreshView();
    void PauseSearch();
    void ResumeSearch();
    void StopSearch();
    // The search has ended: Continue is enabled with OK when duplicates were found, else
    // Cancel; the finished look unless the search was stopped.
    // Unreadable: the folders and files the search could not open or read.
    void Finish(int64_t Unreadable = 0);

    // The millisecond clock of the pause and elapsed-time bookkeeping (replaced in tests).
    std::function<int64_t()> Now;

    int iProgress = 0;
    QString sProgress;
    int64_t cTime = 0;
    QString sNumProcessedFiles;
    QString sSizeDuplicate;
    QString sNumAllFiles;
    QString sSizeAllFiles;
    // Caption and application title while a search starts.
    QString DefaultAppTitle;
    // Shows the application's title (the main window's entry on the taskbar) as the caption
    // changes; the last title given is ApplicationTitle().
    std::function<void(const QString &)> ShowApplicationTitle;
    QString ApplicationTitle() const { return FApplicationTitle; }

    QLabel *LabelHeading = nullptr;
    QLabel *LabelDescription = nullptr;
    QLabel *LabelStatus = nullptr;
    QProgressBar *Progressbar1 = nullptr;
    QLabel *LabelPercent = nullptr;
    QPushButton *ButtonPause = nullptr;
    QPushButton *ButtonPlay = nullptr;
    QPushButton *ButtonStop = nullptr;
    QLabel *LabelStep1 = nullptr;
    QLabel *LabelStep2 = nullptr;
    QLabel *LabelStep3 = nullptr;
    QLabel *ImageDone1 = nullptr;
    QLabel *ImageDone2 = nullptr;
    QLabel *ImageDone3 = nullptr;
    QLabel *ImageArrow = nullptr;
    TSearchAnimation *Anim1 = nullptr;
    QLabel *LabelInfoAllFiles = nullptr;
    QLabel *LabelInfoDuplicateFiles = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *StatusBarPanel = nullptr;
    QPushButton *ButtonContinue = nullptr;

    // Hidden labels that carry the texts used at run time, so that they are translated
    // with the window.
    QLabel *LabelTitle1 = nullptr;
    QLabel *cxLabel8 = nullptr;
    QLabel *LabelInfoAllFilesFormat = nullptr;
    QLabel *LabelInfoDuplicateFilesFormat = nullptr;
    QLabel *LabelScanning = nullptr;
    QLabel *LabelStatusBuildingList = nullptr;
    QLabel *LabelPaused = nullptr;
    QLabel *LabelAborted = nullptr;
    QLabel *LabelScanDone = nullptr;
    QLabel *LabelStatusBytes = nullptr; // the file being compared, the bytes compared, the bytes to compare

    // The bar's look: marquee (moving, without position) or a position of 0..100, and its
    // colour state.
    bool BarMarquee() const { return FBarMarquee; }
    int BarPosition() const { return FBarPosition; }
    TBarState BarState() const { return FBarState; }
    // The result Continue closes the window with.
    int ContinueResult() const { return FContinueResult; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;

private:
    QWidget *BuildHeader();
    void BuildSteps();
    void BuildHiddenLabels();
    void ButtonPlayMouseEnter(QPushButton *Button);
    void ButtonPlayMouseLeave(QPushButton *Button);
    void PlaceArrow(QLabel *Beside);
    void SetStepFonts(bool Bold1, bool Bold2, bool Bold3);
    void SetCaption(const QString &Caption);
    void SetStatusBarText(const QString &Text);
    void SetBar(bool Marquee, int Position, TBarState State);

    bool FBarMarquee = false;
    int FBarPosition = 0;
    TBarState FBarState = bsNormal;
    int FContinueResult = Rejected;
    QString FApplicationTitle;
};
