/*
 * Runs the small progress window and the adapter through which the file actions reach it.
 * ShowProgressWindow disables the owner, resets the texts and the bar and stores the cancel
 * handler; the bar setters then record a value and let ApplyBar redraw from FMaximum, FPosition
 * and FMarquee. The window ends in one of two ways: HideProgressWindow enables the owner itself,
 * while a close by the button, Escape or the window system passes through closeEvent, which
 * enables it through OnClosed. Titles have to be set after showing, since showing clears them.
 */
#include "fTaskDialog.h"

#include "utsReadableColors.h"

#include "clDialogs.h"

#include <QBasicTimer>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// A ring of spokes whose bright end goes round while the widget is shown.
class TActivityIndicator : public QWidget
{
public:
    TActivityIndicator()
    {
        setFixedSize(50, 50);
    }

protected:
    // Twelve steps of 80 ms make one turn in just under a second. The timer stops when the widget
    // is hidden, so an idle window costs no repaints.
    void showEvent(QShowEvent *) override { FTimer.start(80, this); }
    void hideEvent(QHideEvent *) override { FTimer.stop(); }

    void timerEvent(QTimerEvent *Event) override
    {
        if (Event->timerId() != FTimer.timerId())
            return;
        FStep = (FStep + 1) % SpokeCount;
        update();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter Painter(this);
        Painter.setRenderHint(QPainter::Antialiasing);
        Painter.translate(width() / 2.0, height() / 2.0);
        for (int i = 0; i < SpokeCount; ++i) {
            // The spoke at the current step is brightest; the ones behind it fade out.
            const int Age = (FStep - i + SpokeCount) % SpokeCount;
            QColor Colour(0x33, 0x66, 0xCC);
            // Age 0 gives full opacity and age 11 gives 0.2. With FStep 2, spoke 5 has age (2 - 5
            // + 12) % 12 = 9 and so an alpha of about 0.35; adding SpokeCount keeps the left side
            // of % from going negative.
            Colour.setAlphaF(1.0 - 0.8 * Age / (SpokeCount - 1));
            Painter.setPen(QPen(Colour, 4.0, Qt::SolidLine, Qt::RoundCap));
            // Each spoke is turned from the centred, unrotated frame, 30 degrees per index;
            // without the restore the angles would add up.
            Painter.save();
            Painter.rotate(360.0 * i / SpokeCount);
            Painter.drawLine(QPointF(0, -11), QPointF(0, -20));
            Painter.restore();
        }
    }

private:
    static constexpr int SpokeCount = 12;
    QBasicTimer FTimer;
    int FStep = 0;
};

// Plain text keeps a file name with angle brackets from being read as markup. The label has no
// parent yet: the layout it is put in hands it to the window.
QLabel *NamedLabel(const QString &Name)
{
    auto *Label = new QLabel;
    Label->setObjectName(Name);
    Label->setTextFormat(Qt::PlainText);
    return Label;
}

} // namespace

TTaskDialog1::TTaskDialog1(QWidget *Owner)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FOwner(Owner)
{
    setObjectName(QStringLiteral("TaskDialog1"));
    setWindowTitle(ProgramName());
    setFixedSize(416, 177);
    BuildPanel();

    Progressbar1 = new QProgressBar;
    Progressbar1->setObjectName(QStringLiteral("Progressbar1"));
    Progressbar1->setToolTip(QStringLiteral("Overall Progress"));
    Progressbar1->setTextVisible(false);
    LabelPercent = NamedLabel(QStringLiteral("LabelPercent"));
    LabelPercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for the widest text from the start, so the bar does not shrink as the digits grow.
    LabelPercent->setMinimumWidth(LabelPercent->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
    LabelPercent->setText(QStringLiteral("0%"));
    Content = NamedLabel(QStringLiteral("Content"));
    Footer = NamedLabel(QStringLiteral("Footer"));
    Footer->hide();
    ButtonCancel = new QPushButton(QStringLiteral("&Cancel"));
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonCancel, &QPushButton::clicked, this, &TTaskDialog1::ButtonCancelClick);
    ApplyBar();

    auto *BarRow = new QHBoxLayout;
    BarRow->addWidget(Progressbar1, 1);
    BarRow->addWidget(LabelPercent);
    auto *ButtonRow = new QHBoxLayout;
    ButtonRow->addStretch();
    ButtonRow->addWidget(ButtonCancel);

    auto *Body = new QVBoxLayout;
    Body->setContentsMargins(12, 10, 12, 12);
    Body->addLayout(BarRow);
    Body->addWidget(Content);
    Body->addWidget(Footer);
    Body->addStretch();
    Body->addLayout(ButtonRow);

    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(Panel1);
    Layout->addLayout(Body, 1);
}

void TTaskDialog1::BuildPanel()
{
    Panel1 = new QWidget;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    Panel1->setPalette(HeaderPanelPalette(Panel1->palette()));

    Anim = new TActivityIndicator;
    Anim->setObjectName(QStringLiteral("Anim"));
    Title = NamedLabel(QStringLiteral("Title"));
    QFont TitleFont = Title->font();
    TitleFont.setPointSizeF(TitleFont.pointSizeF() * 1.35);
    Title->setFont(TitleFont);
    QPalette TitlePalette = Title->palette();
    TitlePalette.setColor(QPalette::WindowText, HeadingColor(TitlePalette, QColor(0x00, 0x33, 0x99)));
    Title->setPalette(TitlePalette);
    SubTitle = NamedLabel(QStringLiteral("SubTitle"));
    SubTitle->setWordWrap(true);

    auto *Texts = new QVBoxLayout;
    Texts->setSpacing(4);
    Texts->addWidget(Title);
    Texts->addWidget(SubTitle);
    Texts->addStretch();

    auto *Layout = new QHBoxLayout(Panel1);
    Layout->setContentsMargins(10, 10, 12, 10);
    Layout->setSpacing(10);
    Layout->addWidget(Anim, 0, Qt::AlignTop);
    Layout->addLayout(Texts, 1);
}

void TTaskDialog1::ShowProgressWindow(int Maximum, TNotifyEvent CancelHandler)
{
    if (isVisible())
        return;
    Title->clear();
    SubTitle->clear();
    Content->clear();
    Footer->clear();
    setWindowTitle(ProgramName());
    if (Maximum < 0)
        return;
    if (FOwner)
        FOwner->setEnabled(false);
    // Runs from closeEvent. FOwner is a QPointer, so an owner deleted in the meantime reads as
    // null and is left alone.
    OnClosed = [this](TTaskDialog1 *) {
        if (FOwner)
            FOwner->setEnabled(true);
    };
    OnCancel = std::move(CancelHandler);
    // A new action starts from an empty bar, not from what the last one left behind.
    FMaximum = Maximum;
    FPosition = 0;
    FMarquee = false;
    ApplyBar();
    LabelPercent->setText(QStringLiteral("0%"));
    CenterOnOwner();
    show();
}

void TTaskDialog1::HideProgressWindow()
{
    if (FOwner)
        FOwner->setEnabled(true);
    hide();
}

void TTaskDialog1::SetProgressMarquee(bool Marquee)
{
    // The position is kept while the busy style is on; turning it off shows the bar where it
    // stood.
    FMarquee = Marquee;
    ApplyBar();
}

void TTaskDialog1::SetProgressText(const QString &Text)
{
    Content->setText(Text);
}

void TTaskDialog1::SetProgressPosition(int V)
{
    // A value out of range leaves both the bar and the percentage as they were.
    if (V < 0 || V > FMaximum)
        return;
    FPosition = V;
    ApplyBar();
    // Whole numbers, so that the last step shows 100% and 3 of 7 shows 42%.
    const qint64 Percent = qint64(V) * FMaximum == 0 ? 0 : qint64(100) * V / FMaximum;
    // The product is taken in 64 bits: 100 * 30,000,000 would already overflow an int.
    LabelPercent->setText(QString::number(Percent) + QLatin1Char('%'));
}

void TTaskDialog1::ButtonCancelClick()
{
    if (OnCancel)
        OnCancel(this);
    // Tells closeEvent that OnCancel has run already, so that one click does not call it twice.
    FCancelling = true;
    close();
    FCancelling = false;
}

void TTaskDialog1::reject()
{
    ButtonCancelClick();
}

void TTaskDialog1::closeEvent(QCloseEvent *Event)
{
    // Closed by the window system rather than the Cancel button: stop the action all the same,
    // or it would go on behind an enabled main window.
    if (!FCancelling && OnCancel)
        OnCancel(this);
    // The handler of QDialog is not called: it would run reject, which closes the window again
    // from here.
    Event->accept();
    if (OnClosed)
        OnClosed(this);
}

void TTaskDialog1::ApplyBar()
{
    // QProgressBar shows a busy bar for the range 0..0: that is the marquee style, and an
    // empty normal bar needs a range of its own.
    if (FMarquee) {
        Progressbar1->setRange(0, 0);
    } else if (FMaximum > 0) {
        Progressbar1->setRange(0, FMaximum);
        Progressbar1->setValue(FPosition);
    } else {
        // A maximum of 0, an action with nothing to count, would otherwise give the range 0..0 and
        // look busy.
        Progressbar1->setRange(0, 1);
        Progressbar1->setValue(0);
    }
}

void TTaskDialog1::CenterOnOwner()
{
    if (!FOwner)
        return;
    QWidget *OwnerWindow = FOwner->window();
    // Kept above the owner by the window system, without being its child widget.
    create();
    // create() has made the native window ahead of show(), so there is a handle to attach before
    // the window first appears.
    if (windowHandle() && OwnerWindow->windowHandle())
        windowHandle()->setTransientParent(OwnerWindow->windowHandle());
    QRect Frame = frameGeometry();
    Frame.moveCenter(OwnerWindow->frameGeometry().center());
    move(Frame.topLeft());
}

void TTaskDialogProgress::ShowProgressWindow(int Maximum, std::function<void()> OnCancel)
{
    // The handler may be empty, and calling an empty std::function throws, so the wrapper tests it
    // first.
    FWindow.ShowProgressWindow(Maximum, [OnCancel](TTaskDialog1 *) {
        if (OnCancel)
            OnCancel();
    });
}

void TTaskDialogProgress::SetProgressTitle(const QString &Title, const QString &SubTitle)
{
    FWindow.Title->setText(Title);
    FWindow.SubTitle->setText(SubTitle);
    // The window names what runs, as the search's progress window does.
    FWindow.setWindowTitle(Title.isEmpty() ? ProgramName() : Title);
}
