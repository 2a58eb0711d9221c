/*
 * Shows a running duplicate search in a dialog of fixed size: it reads the shared ScanStatus
 * counters and writes the pause and cancel flags back there. ResetView sets the starting picture,
 * EnterStep2 moves on to the comparison, UpdateView refreshes at a limited rate, and Finish
 * settles the last picture and enables Continue. Bar changes go through SetBar, whose stored
 * position and state the pause, stop and refresh code reuses. The wording of the status texts sits
 * in hidden labels that the methods read.
 */
#include "fScanProgress.h"

#include "clUnreadPlaces.h"

#include "utsReadableColors.h"

#include "plTaskbarProgress.h"
#include "srTypes.h"
#include "utsCommonFuncs.h"
#include "utsMessages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>
#include <tuple>

namespace {

// The bar counts in percent, and the taskbar entry gets the same maximum, so both show the same
// fraction.
constexpr int BarMaximum = 100;
constexpr int IconSize = 16;

// A status line that shortens a long file name in its middle instead of widening the window;
// text() keeps the whole name.
class TElidedLabel : public QLabel
{
protected:
    // Replaces QLabel's own painting altogether, so the alignment set on the label has no effect
    // here. The shortened text is worked out at each paint and not stored.
    void paintEvent(QPaintEvent *) override
    {
        QPainter Painter(this);
        const QRect Area = contentsRect();
        Painter.setPen(palette().color(QPalette::WindowText));
        Painter.drawText(Area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, Area.width()));
    }
};

QLabel *NamedLabel(const QString &Name, const QString &Text = QString())
{
    auto *Label = new QLabel(Text);
    Label->setObjectName(Name);
    // Left to itself QLabel guesses the format, and a file name that contains something like "<b>"
    // would be taken for markup.
    Label->setTextFormat(Qt::PlainText);
    return Label;
}

QPushButton *PictureButton(const QString &Name, const QIcon &Icon, const QString &Hint)
{
    auto *Button = new QPushButton;
    Button->setObjectName(Name);
    Button->setIcon(Icon);
    Button->setToolTip(Hint);
    Button->setFixedSize(26, 24);
    // Reached by Tab but not focused by a click. Push buttons in a dialog are auto-default unless
    // told otherwise, and a focused one would then take the Enter key from Continue.
    Button->setFocusPolicy(Qt::TabFocus);
    Button->setAutoDefault(false);
    return Button;
}

QLabel *Picture(const QString &Name, const QIcon &Icon, QWidget *Parent)
{
    QLabel *Image = NamedLabel(Name);
    Image->setParent(Parent);
    Image->setPixmap(Icon.pixmap(IconSize, IconSize));
    // Placed by hand, not by a layout, so the parent needs a size of its own. This is also what
    // lets PlaceArrow move a picture about freely.
    Image->setGeometry(0, 1, IconSize, IconSize);
    return Image;
}

} // namespace

TSearchAnimation::TSearchAnimation()
{
    setFixedSize(44, 44);
}

// FActive records what is wanted and outlives hiding: hideEvent stops the timer, and showEvent
// starts it again if the ring is still meant to turn.
void TSearchAnimation::SetActive(bool Active)
{
    FActive = Active;
    ApplyTimer();
}

void TSearchAnimation::showEvent(QShowEvent *)
{
    ApplyTimer();
}

void TSearchAnimation::hideEvent(QHideEvent *)
{
    FTimer.stop();
}

void TSearchAnimation::ApplyTimer()
{
    // Turns only while it can be seen.
    if (FActive && isVisible())
        FTimer.start(80, this);
    else
        FTimer.stop();
}

void TSearchAnimation::timerEvent(QTimerEvent *Event)
{
    if (Event->timerId() != FTimer.timerId())
        return;
    // At 80 ms a step, twelve steps make one turn in just under a second.
    FStep = (FStep + 1) % 12;
    update();
}

void TSearchAnimation::paintEvent(QPaintEvent *)
{
    constexpr int SpokeCount = 12;
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < SpokeCount; ++i) {
        // The spoke at the current step is brightest, the ones behind it fade; a still ring is
        // grey.
        const int Age = (FStep - i + SpokeCount) % SpokeCount;
        QColor Colour = FActive ? QColor(0x33, 0x66, 0xCC) : QColor(0x99, 0x99, 0x99);
        // Opacity runs from 1.0 at age 0 down to 0.2 at age 11.
        Colour.setAlphaF(1.0 - 0.8 * Age / (SpokeCount - 1));
        Painter.setPen(QPen(Colour, 3.5, Qt::SolidLine, Qt::RoundCap));
        // Each spoke turns from the upright position; without save and restore the angles would
        // add up from one spoke to the next.
        Painter.save();
        Painter.rotate(360.0 * i / SpokeCount);
        // Measured from the centre, which the translation above made the origin. The outer end at
        // 18 plus half the pen width stays inside the 22 pixels to the widget's edge.
        Painter.drawLine(QPointF(0, -10), QPointF(0, -18));
        Painter.restore();
    }
}

TScanProgressForm::TScanProgressForm(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      Now(GetTickCount64)
{
    setObjectName(QStringLiteral("ScanProgressForm"));
    // Comes first because ResetView, at the end of the constructor, takes its texts from these
    // labels.
    BuildHiddenLabels();
    QWidget *Header = BuildHeader();

    LabelStatus = new TElidedLabel;
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    LabelStatus->setTextFormat(Qt::PlainText);
    // The Ignored policy keeps the width of a long file name out of the layout; the label takes
    // what room there is and shortens the text to fit.
    LabelStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    LabelStatus->setMinimumHeight(LabelStatus->fontMetrics().height() + 2);

    Progressbar1 = new QProgressBar;
    Progressbar1->setObjectName(QStringLiteral("Progressbar1"));
    Progressbar1->setToolTip(QStringLiteral("Overall Progress"));
    Progressbar1->setTextVisible(false);
    LabelPercent = NamedLabel(QStringLiteral("LabelPercent"));
    LabelPercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for the widest text is reserved from the start, so the bar beside it does not shrink as
    // the number gains digits.
    LabelPercent->setMinimumWidth(LabelPercent->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 4);
    ButtonPause = PictureButton(QStringLiteral("ButtonPause"), style()->standardIcon(QStyle::SP_MediaPause),
                                QStringLiteral("Pause search"));
    ButtonPlay = PictureButton(QStringLiteral("ButtonPlay"), style()->standardIcon(QStyle::SP_MediaPlay),
                               QStringLiteral("Resume paused search"));
    ButtonStop = PictureButton(QStringLiteral("ButtonStop"), style()->standardIcon(QStyle::SP_MediaStop),
                               QStringLiteral("Stop search"));
    // The filter passes the mouse entering and leaving these buttons to the dialog, see
    // eventFilter.
    for (QPushButton *Button : {ButtonPause, ButtonPlay, ButtonStop})
        Button->installEventFilter(this);
    connect(ButtonPause, &QPushButton::clicked, this, &TScanProgressForm::PauseSearch);
    connect(ButtonPlay, &QPushButton::clicked, this, &TScanProgressForm::ResumeSearch);
    connect(ButtonStop, &QPushButton::clicked, this, &TScanProgressForm::StopSearch);
    ButtonPlay->hide();

    LabelInfoAllFiles = NamedLabel(QStringLiteral("LabelInfoAllFiles"));
    LabelInfoDuplicateFiles = NamedLabel(QStringLiteral("LabelInfoDuplicateFiles"));
    for (QLabel *Label : {LabelInfoAllFiles, LabelInfoDuplicateFiles})
        Label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ButtonContinue = new QPushButton(QStringLiteral("&Continue"));
    ButtonContinue->setObjectName(QStringLiteral("ButtonContinue"));
    // Stays disabled until Finish, so that the dialog cannot be accepted while the search is still
    // running.
    ButtonContinue->setEnabled(false);
    ButtonContinue->setDefault(true);
    // The result is read at the click, not now: Finish decides it from what the search found.
    connect(ButtonContinue, &QPushButton::clicked, this, [this] { done(FContinueResult); });

    StatusBar = new QStatusBar;
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusBarPanel = NamedLabel(QStringLiteral("StatusBarPanel"));
    StatusBarPanel->setIndent(6);
    StatusBar->addWidget(StatusBarPanel, 1);

    auto *BarRow = new QHBoxLayout;
    BarRow->setSpacing(4);
    BarRow->addWidget(Progressbar1, 1);
    BarRow->addWidget(LabelPercent);
    BarRow->addSpacing(4);
    BarRow->addWidget(ButtonPause);
    BarRow->addWidget(ButtonPlay);
    BarRow->addWidget(ButtonStop);

    auto *Line = new QFrame;
    Line->setFrameShape(QFrame::HLine);
    Line->setFrameShadow(QFrame::Sunken);
    auto *ButtonRow = new QHBoxLayout;
    ButtonRow->addStretch();
    ButtonRow->addWidget(ButtonContinue);

    auto *Body = new QVBoxLayout;
    Body->setContentsMargins(14, 10, 14, 10);
    Body->setSpacing(6);
    Body->addWidget(LabelStatus);
    Body->addLayout(BarRow);
    Body->addSpacing(4);
    // Has to run before the loop below, which reads the labels it creates. Each label's parent is
    // the whole line, with the cell for its mark, and that line is what goes into the layout.
    BuildSteps();
    for (QLabel *Step : {LabelStep1, LabelStep2, LabelStep3})
        Body->addWidget(Step->parentWidget());
    Body->addSpacing(4);
    Body->addWidget(Line);
    Body->addWidget(LabelInfoAllFiles);
    Body->addWidget(LabelInfoDuplicateFiles);
    Body->addStretch();
    Body->addLayout(ButtonRow);

    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(Header);
    Layout->addLayout(Body, 1);
    Layout->addWidget(StatusBar);

    // Measured once everything is in the layout and before ResetView hides the line about
    // duplicates, so that line's place is kept and the window need not grow when EnterStep2 shows
    // it.
    setFixedSize(500, sizeHint().height());
    // Last, since it touches widgets from every part built above.
    ResetView();
}

TScanProgressForm::~TScanProgressForm() = default;

void TScanProgressForm::BuildHiddenLabels()
{
    // Each row gives the member to fill, its object name and its text. The number of "%s" in a
    // text has to match the list handed to FillPlaceholders where it is used: LabelStatusBytes
    // takes three values, cxLabel8 one.
    const std::tuple<QLabel **, const char *, const char *> Texts[] = {
        {&LabelTitle1, "LabelTitle1", "Progress %s%% - %s"},
        {&cxLabel8, "cxLabel8", "Elapsed time: %s"},
        {&LabelInfoAllFilesFormat, "LabelInfoAllFilesFormat", "%s files in search area matching criteria; %s total"},
        {&LabelInfoDuplicateFilesFormat, "LabelInfoDuplicateFilesFormat", "%s duplicates found; totaling %s disk space"},
        {&LabelScanning, "LabelScanning", "Scanning..."},
        {&LabelStatusBuildingList, "LabelStatusBuildingList", "Building file list..."},
        {&LabelPaused, "LabelPaused", "Paused"},
        {&LabelAborted, "LabelAborted", "Aborted by user"},
        {&LabelScanDone, "LabelScanDone", "Scan finished"},
        {&LabelStatusBytes, "LabelStatusBytes", "%s (%s of %s)"},
    };
    for (const auto &[Label, Name, Text] : Texts) {
        *Label = NamedLabel(QString::fromLatin1(Name), QString::fromLatin1(Text));
        (*Label)->setParent(this);
        (*Label)->hide();
    }
}

QWidget *TScanProgressForm::BuildHeader()
{
    auto *Panel = new QWidget;
    Panel->setObjectName(QStringLiteral("Panel1"));
    // A child widget does not paint its own background unless told to, and the header palette
    // would not show without this.
    Panel->setAutoFillBackground(true);
    Panel->setPalette(HeaderPanelPalette(Panel->palette()));

    Anim1 = new TSearchAnimation;
    Anim1->setObjectName(QStringLiteral("Anim1"));
    LabelHeading = NamedLabel(QStringLiteral("LabelHeading"), QStringLiteral("Scanning for Duplicate Files"));
    QFont HeadingFont = LabelHeading->font();
    HeadingFont.setPointSizeF(HeadingFont.pointSizeF() * 1.35);
    LabelHeading->setFont(HeadingFont);
    QPalette HeadingPalette = LabelHeading->palette();
    HeadingPalette.setColor(QPalette::WindowText, HeadingColor(HeadingPalette, QColor(0x00, 0x33, 0x99)));
    LabelHeading->setPalette(HeadingPalette);
    LabelDescription = NamedLabel(
        QStringLiteral("LabelDescription"),
        QStringLiteral("The program is scanning for duplicate files in the selected locations. This may take a while."));
    LabelDescription->setWordWrap(true);

    auto *Texts = new QVBoxLayout;
    Texts->setSpacing(4);
    Texts->addWidget(LabelHeading);
    Texts->addWidget(LabelDescription);
    auto *Layout = new QHBoxLayout(Panel);
    Layout->setContentsMargins(14, 10, 14, 10);
    Layout->setSpacing(12);
    Layout->addLayout(Texts, 1);
    Layout->addWidget(Anim1, 0, Qt::AlignVCenter);
    return Panel;
}

void TScanProgressForm::BuildSteps()
{
    // Each line has a cell on its left for its done mark; the arrow moves between the cells.
    const QIcon Done = style()->standardIcon(QStyle::SP_DialogApplyButton);
    const std::tuple<QLabel **, QLabel **, const char *, const char *, const char *> Lines[] = {
        {&LabelStep1, &ImageDone1, "LabelStep1", "ImageDone1", "Indexing files (step 1/2)"},
        {&LabelStep2, &ImageDone2, "LabelStep2", "ImageDone2", "Comparing files (step 2/2)"},
        {&LabelStep3, &ImageDone3, "LabelStep3", "ImageDone3", ""},
    };
    for (const auto &[Label, Image, LabelName, ImageName, Text] : Lines) {
        auto *Line = new QWidget;
        auto *Cell = new QWidget(Line);
        // Wide enough for the arrow, which PlaceArrow sets 6 pixels in: 6 + 16 = 22 of the 26
        // available. The size is fixed because the pictures inside are in no layout that could
        // give one.
        Cell->setFixedSize(IconSize + 10, IconSize + 2);
        *Image = Picture(QString::fromLatin1(ImageName), Done, Cell);
        *Label = NamedLabel(QString::fromLatin1(LabelName), QString::fromLatin1(Text));
        auto *Row = new QHBoxLayout(Line);
        Row->setContentsMargins(0, 0, 0, 0);
        Row->setSpacing(4);
        Row->addWidget(Cell);
        Row->addWidget(*Label, 1);
    }
    // Made after the loop because it needs the first line's cell as its parent.
    ImageArrow = Picture(QStringLiteral("ImageArrow"), style()->standardIcon(QStyle::SP_ArrowRight),
                         ImageDone1->parentWidget());
}

// Undoes whatever EnterStep2, PauseSearch, StopSearch or Finish left behind, so the window can
// serve another search. Of ScanStatus it sets just the status text; the counters are left as they
// are.
void TScanProgressForm::ResetView()
{
    LabelStatus->setText(LabelStatusBuildingList->text());
    LabelPercent->clear();
    SetStepFonts(true, false, false);
    LabelInfoDuplicateFiles->hide();
    PlaceArrow(ImageDone1);
    for (QLabel *Image : {ImageDone1, ImageDone2, ImageDone3})
        Image->hide();
    ButtonPause->show();
    ButtonStop->show();
    ButtonPlay->hide();
    ButtonContinue->setEnabled(false);
    Anim1->show();
    Anim1->SetActive(true);
    SetCaption(DefaultAppTitle);
    SetTaskbarProgressState(tpsNormal);
    SetStatusBarText(LabelScanning->text());
    // Needed for a second search: RefreshView takes the larger of the old and new percentage, so a
    // leftover value would hold the bar up.
    iProgress = 0;
    sProgress = QStringLiteral("0");
    // Begins as a bar without a position, since there is no percentage to show while files are
    // still being listed.
    SetBar(true, 0, bsNormal);
    {
        std::lock_guard Lock(ScanStatusLock);
        ScanStatus.FileOneText = LabelStatusBuildingList->text();
    }
    const QString Zero = QStringLiteral("0");
    LabelInfoAllFiles->setText(FillPlaceholders(LabelInfoAllFilesFormat->text(), {Zero, Zero}));
    LabelInfoDuplicateFiles->setText(FillPlaceholders(LabelInfoDuplicateFilesFormat->text(), {Zero, Zero}));
}

void TScanProgressForm::EnterStep2()
{
    // After a stop the picture must stay as StopSearch left it; PlaceArrow would bring the hidden
    // arrow back.
    if (ScanStatus.CancelProcess.load())
        return;
    SetStepFonts(true, true, false);
    PlaceArrow(ImageDone2);
    LabelInfoDuplicateFiles->show();
    ImageDone1->show();
    ImageDone2->hide();
    ImageDone3->hide();
}

// May be called as often as the caller likes. After a refresh at tick 1000 the calls up to tick
// 1030 return at once, and the next refresh can come at 1031.
void TScanProgressForm::UpdateView()
{
    cTime = Now();
    if (ScanStatus.NextUpdate >= cTime)
        return;
    ScanStatus.NextUpdate = cTime + 30;
    // While paused or cancelled the window keeps the "Paused" or "Aborted by user" text, which a
    // refresh would overwrite.
    if (!ScanStatus.Pause.load() && !ScanStatus.CancelProcess.load())
        RefreshView();
}

// Expects cTime to be set by the caller, as UpdateView and Finish do; the elapsed time is worked
// out from it. Shared texts and counters are copied under the lock, and the widgets are changed
// after it is released.
void TScanProgressForm::RefreshView()
{
    int32_t Files = 0;
    int64_t AllFilesSize = 0;
    {
        std::lock_guard Lock(ScanStatusLock);
        const QLocale Locale;
        sNumProcessedFiles = Locale.toString(ScanStatus.FilesFound);
        sSizeDuplicate = FileSizeText(ScanStatus.DuplicateSize);
        sNumAllFiles = Locale.toString(ScanStatus.Files);
        sSizeAllFiles = FileSizeText(ScanStatus.AllFilesSize);
        Files = ScanStatus.Files;
        AllFilesSize = ScanStatus.AllFilesSize;
    }
    // Ticks are milliseconds. A start at 10000, 3000 spent paused and a present time of 25000 give
    // 12 seconds.
    ScanStatus.CurrentTime = (cTime - ScanStatus.Start_Time - ScanStatus.Pause_Time) / 1000;
    LabelStep3->setText(FillPlaceholders(cxLabel8->text(), {DurationText(qint32(ScanStatus.CurrentTime))}));

    // The comparison moves by the bytes of the files it reads, so that a large file moves the
    // bar while it is read; without bytes to read, by the files passed.
    const int64_t ToCompare = ScanStatus.BytesToCompare.load(std::memory_order_relaxed);
    // The two byte counters are read one after the other and may not match, so the result is held
    // between 0 and ToCompare. With nothing to compare it is 0.
    const int64_t Compared =
        std::clamp<int64_t>(ScanStatus.BytesCompared.load(std::memory_order_relaxed), 0, std::max<int64_t>(ToCompare, 0));
    // Once the bar has a position it keeps it: the code below can turn the marquee off but not on
    // again.
    bool Marquee = FBarMarquee;
    if (Files >= 1 && AllFilesSize > 0) {
        int32_t FilesRead = 0;
        {
            std::lock_guard Lock(ScanStatusLock);
            FilesRead = ScanStatus.FilesRead;
            Files = ScanStatus.Files;
        }
        // Whole numbers, so that 29 of 100 shows 29 and not a rounded-down 28. The bar never
        // goes back, whatever the order in which the counters were read.
        const int64_t Done = ToCompare > 0 ? Compared * 100 / ToCompare : int64_t(FilesRead) * 100 / std::max(Files, 1);
        iProgress = std::max(iProgress, int(std::clamp<int64_t>(Done, 0, 100)));
        if (FilesRead >= 1 || Compared >= 1)
            Marquee = false;
        LabelInfoAllFiles->setText(FillPlaceholders(LabelInfoAllFilesFormat->text(), {sNumAllFiles, sSizeAllFiles}));
        LabelInfoDuplicateFiles->setText(
            FillPlaceholders(LabelInfoDuplicateFilesFormat->text(), {sNumProcessedFiles, sSizeDuplicate}));
    } else {
        iProgress = 0;
    }

    // Passing FBarState on leaves the colour as it is.
    SetBar(Marquee, iProgress, FBarState);
    sProgress = QString::number(iProgress);
    LabelPercent->setText(iProgress > 0 ? sProgress + QLatin1Char('%') : QString());
    SetCaption(iProgress > 0 ? FillPlaceholders(LabelTitle1->text(), {sProgress, LabelScanning->text()})
                             : LabelScanning->text());
    // Follows SetBar, which has just stored the clamped position.
    SetTaskbarProgressValue(FBarPosition, BarMaximum);

    QString Status;
    {
        std::lock_guard Lock(ScanStatusLock);
        Status = ScanStatus.FileOneText;
    }
    if (ToCompare > 0)
        Status = FillPlaceholders(LabelStatusBytes->text(), {Status, FileSizeText(Compared), FileSizeText(ToCompare)});
    LabelStatus->setText(Status);
}

// Setting the flag also stops UpdateView from refreshing, so the texts written here stay until the
// search goes on. The caption repeats the percentage of the last refresh.
void TScanProgressForm::PauseSearch()
{
    Anim1->SetActive(false);
    SetTaskbarProgressState(tpsPaused);
    ButtonPlay->show();
    ButtonPause->hide();
    LabelStatus->setText(LabelPaused->text());
    SetStatusBarText(LabelPaused->text());
    // Same movement and position as before; just the colour changes.
    SetBar(FBarMarquee, FBarPosition, bsPaused);
    SetCaption(FillPlaceholders(LabelTitle1->text(), {sProgress, LabelPaused->text()}));
    ScanStatus.Pause = true;
    ScanStatus.Pause_Start = Now();
}

void TScanProgressForm::ResumeSearch()
{
    SetTaskbarProgressState(tpsNormal);
    Anim1->SetActive(true);
    ButtonPause->show();
    ButtonPlay->hide();
    SetBar(FBarMarquee, FBarPosition, bsNormal);
    SetStatusBarText(LabelScanning->text());
    ScanStatus.Pause = false;
    // Adds up over several pauses, so that the elapsed time leaves them out. A pause from 5000 to
    // 8000 adds 3000.
    ScanStatus.Pause_Time += Now() - ScanStatus.Pause_Start;
}

// Asks the search to end but neither waits for it nor closes the window; Continue is enabled
// later, by Finish.
void TScanProgressForm::StopSearch()
{
    for (QWidget *Part : std::initializer_list<QWidget *>{Anim1, ButtonPlay, ButtonStop, ButtonPause, ImageArrow})
        Part->hide();
    Anim1->SetActive(false);
    LabelStatus->setText(LabelAborted->text());
    SetStatusBarText(LabelAborted->text());
    // A full bar that no longer moves.
    SetBar(false, BarMaximum, bsError);
    SetTaskbarProgressState(tpsError);
    SetTaskbarProgressValue(FBarPosition, BarMaximum);
    SetCaption(FillPlaceholders(LabelTitle1->text(), {sProgress, LabelAborted->text()}));
    // Cancel is set before the pause is lifted, so whoever sees the pause end finds the cancel
    // already there.
    ScanStatus.CancelProcess = true;
    ScanStatus.Pause = false;
}

void TScanProgressForm::Finish(int64_t Unreadable)
{
    {
        std::lock_guard Lock(ScanStatusLock);
        // Continue returns Accepted when duplicates were found and Rejected when there were none,
        // which tells the caller whether there is a result to show.
        FContinueResult = ScanStatus.FilesFound > 0 ? Accepted : Rejected;
    }
    // Done before the cancel check, because a stopped search also has to let the user leave the
    // window. The rest is skipped then, and the picture made by StopSearch stays.
    ButtonContinue->setEnabled(true);
    if (ScanStatus.CancelProcess.load())
        return;
    QCoreApplication::processEvents();
    // The elapsed time up to now, also when the search ended before the first refresh.
    cTime = Now();
    // Has to come before the final texts and the full bar, which it would otherwise replace with
    // the last counters.
    RefreshView();
    SetStepFonts(true, true, true);
    for (QLabel *Image : {ImageDone1, ImageDone2, ImageDone3})
        Image->show();
    for (QWidget *Part : std::initializer_list<QWidget *>{ImageArrow, ButtonPause, ButtonPlay, ButtonStop, Anim1})
        Part->hide();
    Anim1->SetActive(false);
    // Full whatever the counters reached, for example when no file needed comparing.
    SetBar(false, BarMaximum, FBarState);
    SetCaption(LabelScanDone->text());
    // The places left unsearched are told in the status line.
    const QString Status = Unreadable > 0 ? LabelScanDone->text() + QStringLiteral("; ") + UnreadCountText(Unreadable)
                                          : LabelScanDone->text();
    LabelStatus->setText(Status);
    SetStatusBarText(Status);
}

bool TScanProgressForm::eventFilter(QObject *Watched, QEvent *Event)
{
    auto *Button = qobject_cast<QPushButton *>(Watched);
    if (Button && (Button == ButtonPause || Button == ButtonPlay || Button == ButtonStop)) {
        if (Event->type() == QEvent::Enter)
            ButtonPlayMouseEnter(Button);
        else if (Event->type() == QEvent::Leave)
            ButtonPlayMouseLeave(Button);
    }
    // The event goes on to the button as well, so its normal hover handling still takes place.
    return QDialog::eventFilter(Watched, Event);
}

void TScanProgressForm::keyPressEvent(QKeyEvent *Event)
{
    // The window closes only by Continue or its close box: Escape would stop the search.
    if (Event->key() == Qt::Key_Escape) {
        // QDialog would answer Escape by rejecting the dialog. Accepting the event also keeps it
        // from travelling on to the parent.
        Event->accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TScanProgressForm::hideEvent(QHideEvent *Event)
{
    // The taskbar entry shows the progress of a search only while its window is open.
    if (!Event->spontaneous())
        SetTaskbarProgressState(tpsNoProgress);
    QDialog::hideEvent(Event);
}

void TScanProgressForm::ButtonPlayMouseEnter(QPushButton *Button)
{
    Button->setFlat(true);
}

void TScanProgressForm::ButtonPlayMouseLeave(QPushButton *Button)
{
    Button->setFlat(false);
}

void TScanProgressForm::PlaceArrow(QLabel *Beside)
{
    QWidget *Cell = Beside->parentWidget();
    if (ImageArrow->parentWidget() != Cell)
        ImageArrow->setParent(Cell);
    // The arrow lies over the place of the done mark in the same cell. EnterStep2 therefore moves
    // it to the second line before showing the first line's mark.
    ImageArrow->move(Beside->x() + 6, Beside->y());
    // Needed even if the arrow was visible before, because setParent hides a widget.
    ImageArrow->show();
}

void TScanProgressForm::SetStepFonts(bool Bold1, bool Bold2, bool Bold3)
{
    const std::pair<QLabel *, bool> Lines[] = {{LabelStep1, Bold1}, {LabelStep2, Bold2}, {LabelStep3, Bold3}};
    for (const auto &[Label, Bold] : Lines) {
        QFont Font = Label->font();
        Font.setBold(Bold);
        Label->setFont(Font);
    }
}

void TScanProgressForm::SetCaption(const QString &Caption)
{
    // Not the application's display name: the platform would append that to every title.
    if (Caption == windowTitle() && Caption == FApplicationTitle)
        return;
    setWindowTitle(Caption);
    FApplicationTitle = Caption;
    // The callback is optional; without one, just the window title changes.
    if (ShowApplicationTitle)
        ShowApplicationTitle(Caption);
}

void TScanProgressForm::SetStatusBarText(const QString &Text)
{
    StatusBarPanel->setText(Text);
}

void TScanProgressForm::SetBar(bool Marquee, int Position, TBarState State)
{
    FBarMarquee = Marquee;
    // Stored during a marquee too, so PauseSearch and ResumeSearch can hand the same position
    // back.
    FBarPosition = std::clamp(Position, 0, BarMaximum);
    // QProgressBar moves without a position for the range 0..0.
    if (Marquee) {
        Progressbar1->setRange(0, 0);
    } else {
        Progressbar1->setRange(0, BarMaximum);
        Progressbar1->setValue(FBarPosition);
    }
    // The palette is replaced just when the state changes, not at each refresh. It starts from the
    // dialog's own palette, so bsNormal brings the ordinary colour back after a pause or a stop.
    if (State != FBarState) {
        FBarState = State;
        QPalette Bar = palette();
        if (State == bsPaused)
            Bar.setColor(QPalette::Highlight, QColor(0xD8, 0xA8, 0x00));
        else if (State == bsError)
            Bar.setColor(QPalette::Highlight, QColor(0xC8, 0x28, 0x28));
        Progressbar1->setPalette(Bar);
    }
}
