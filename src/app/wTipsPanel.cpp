/*
 * Fills a frame with either a results summary or a usage tip, chosen by FTipIndex. The text is
 * produced in WriteText, which asks FSource for fresh figures each time the summary is written, so
 * nothing is cached between calls. ShowTip restores the full height before writing, while
 * UpdateSummary only rewrites the text. The close button starts a repeating timer that shrinks the
 * panel tick by tick and hides it at the end. The "next tip" label has its mouse events handled in
 * eventFilter.
 */
#include "wTipsPanel.h"

#include "utsCommonFuncs.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>


namespace {

// Index 0 is the summary and has no fixed text here, so it falls to the default and gives an empty
// string.
QString TipText(int Index)
{
    switch (Index) {
    case 1:
        return QStringLiteral("When deleting files, you can determine to move them to the trash, delete "
                              "them permanently or move them to a backup directory. Just always be sure to "
                              "delete only obsolete files that are not needed any longer.");
    case 2:
        return QStringLiteral("Place a checkmark next to each file you wish to remove. Keep in mind to leave "
                              "one file in each group so you don't delete all copies of a given file.");
    case 3:
        return QStringLiteral("Use the auto selection feature to check files based on predefined criteria. "
                              "You can have files auto selected by date, file name, file path or position in "
                              "the list (first / last).");
    default:
        return {};
    }
}

// "\r\n" in the program's texts is a line break; the cursor turns "\n" into a new block.
QString LineBreaks(QString Text)
{
    // Text is a by-value copy, so replacing in place leaves the caller's string as it was.
    return Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

// The widgets must exist before the last call, since WriteText writes into FText. No source is set
// at this point, so the first text is built from a default summary.
TTipsPanel::TTipsPanel(QWidget *Parent)
    : QFrame(Parent)
{
    setObjectName(QStringLiteral("TutorialPanel_Result"));
    setFrameShape(QFrame::StyledPanel);
    setFixedHeight(FullHeight);

    FText = new QTextEdit(this);
    FText->setObjectName(QStringLiteral("TipText"));
    FText->setReadOnly(true);
    FText->setEnabled(false);
    FText->setFrameShape(QFrame::NoFrame);
    FText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Disabled only so that it takes no focus or selection; the text stays in the normal colours.
    QPalette P = FText->palette();
    for (auto Role : {QPalette::Text, QPalette::Base})
        P.setColor(QPalette::Disabled, Role, P.color(QPalette::Active, Role));
    FText->setPalette(P);

    FNextTip = new QLabel(QStringLiteral("next tip"), this);
    FNextTip->setObjectName(QStringLiteral("NextTip"));
    FNextTip->setCursor(Qt::PointingHandCursor);
    QPalette L = FNextTip->palette();
    L.setColor(QPalette::WindowText, L.color(QPalette::Highlight));
    FNextTip->setPalette(L);
    SetLinkUnderline(true);
    // Installed after FNextTip is assigned, because eventFilter compares the watched object with
    // that pointer.
    FNextTip->installEventFilter(this);

    FClose = new QToolButton(this);
    FClose->setObjectName(QStringLiteral("CloseTips"));
    FClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    FClose->setIconSize(QSize(10, 10));
    FClose->setAutoRaise(true);
    FClose->setCursor(Qt::PointingHandCursor);
    connect(FClose, &QToolButton::clicked, this, &TTipsPanel::StartClosing);

    auto *G = new QGridLayout(this);
    G->setContentsMargins(4, 2, 4, 2);
    G->setSpacing(2);
    // The text spans both rows, leaving the second column to the close button above and the link
    // below. The stretch on column 0 gives it the spare width.
    G->addWidget(FText, 0, 0, 2, 1);
    G->addWidget(FClose, 0, 1, Qt::AlignTop | Qt::AlignRight);
    G->addWidget(FNextTip, 1, 1, Qt::AlignBottom | Qt::AlignRight);
    G->setColumnStretch(0, 1);

    FCloseTimer.setInterval(CloseIntervalMs);
    connect(&FCloseTimer, &QTimer::timeout, this, &TTipsPanel::CloseTick);
    WriteText();
}

// Changes the index only; the text on screen stays until the next ShowTip or WriteText.
// Out-of-range values go to the nearer end: 7 becomes 3 and -1 becomes 0.
void TTipsPanel::SetTipIndex(int Index)
{
    FTipIndex = qBound(0, Index, 3);
}

void TTipsPanel::ShowTip()
{
    FCloseTimer.stop(); // a re-opened panel does not go on closing
    setFixedHeight(FullHeight);
    setVisible(true);
    WriteText();
}

void TTipsPanel::WriteText()
{
    FText->clear();
    QTextCursor C(FText->document());
    QTextCharFormat Regular;
    Regular.setFontWeight(QFont::Normal);
    if (FTipIndex != 0) {
        C.insertText(TipText(FTipIndex), Regular);
        return;
    }
    const TResultsSummary S = FSource ? FSource() : TResultsSummary();
    QTextCharFormat Bold = Regular;
    Bold.setFontWeight(QFont::Bold);
    if (S.Files == 0) {
        C.insertText(QStringLiteral("No duplicates to show."), Regular);
        return;
    }
    const QLocale Locale;
    // Inserts a bold number and a regular noun at the cursor, so the calls must follow sentence
    // order. Only exactly 1 takes the singular: "1 group", "2 groups".
    const auto Counted = [&](int64_t N, const char *One, const char *Many) {
        C.insertText(Locale.toString(qlonglong(N)), Bold);
        C.insertText(QLatin1Char(' ') + QLatin1String(N == 1 ? One : Many), Regular);
    };
    C.insertText(QStringLiteral("Found "), Regular);
    Counted(S.Files, "file", "files");
    C.insertText(QStringLiteral(" in "), Regular);
    Counted(S.Groups, "group", "groups");
    C.insertText(QStringLiteral(" ("), Regular);
    C.insertText(FileSizeText(S.Bytes), Bold);
    // Both branches start with the bracket that closes the one opened before the size.
    if (S.Checked == 0) {
        C.insertText(QStringLiteral("); no copy is checked yet."), Regular);
    } else {
        C.insertText(QStringLiteral("); the checked copies free "), Regular);
        C.insertText(FileSizeText(S.Frees.Bytes), Bold);
        C.insertText(QStringLiteral("."), Regular);
    }
    C.insertText(LineBreaks(QStringLiteral(" Each group represents copies of one file.\r\nYou can now select "
                                           "and delete duplicates in each group. You should leave at least "
                                           "one (main) file per group. ")),
                 Regular);
}

void TTipsPanel::RefreshSummary()
{
    if (FTipIndex == 0)
        ShowTip();
}

void TTipsPanel::UpdateSummary()
{
    // Leaves height, visibility and timer alone, so a closing slide in progress runs on.
    if (FTipIndex == 0)
        WriteText();
}

void TTipsPanel::NextTip()
{
    // Wraps after the last tip: 3 + 1 gives 0, the summary again.
    FTipIndex = (FTipIndex + 1) % 4;
    ShowTip();
}

void TTipsPanel::StartClosing()
{
    // Starting a running QTimer restarts its interval, so repeated clicks would otherwise put off
    // the next tick.
    if (!FCloseTimer.isActive())
        FCloseTimer.start();
}

QString TTipsPanel::PlainText() const
{
    return FText->toPlainText();
}

void TTipsPanel::CloseTick()
{
    const int H = qMax(0, height() - CloseStep);
    setFixedHeight(H);
    // Hides once one step or less is left. From 72 px in steps of 3, the 23rd tick reaches 3 px
    // and ends the slide, after about 575 ms.
    if (H <= CloseStep) {
        FCloseTimer.stop();
        hide();
    }
}

void TTipsPanel::SetLinkUnderline(bool On)
{
    QFont F = FNextTip->font();
    F.setUnderline(On);
    FNextTip->setFont(F);
}

bool TTipsPanel::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FNextTip) {
        switch (Event->type()) {
        case QEvent::Enter:
            SetLinkUnderline(false);
            break;
        case QEvent::Leave:
            SetLinkUnderline(true);
            break;
        case QEvent::MouseButtonRelease: {
            const auto *M = static_cast<QMouseEvent *>(Event);
            // A release also arrives here when the button was pressed on the label and let go
            // elsewhere, so the position is checked to let the user cancel the click.
            if (M->button() == Qt::LeftButton && FNextTip->rect().contains(M->position().toPoint()))
                NextTip();
            break;
        }
        default:
            break;
        }
    }
    // The event is passed on rather than swallowed, so the label still does its own handling.
    return QFrame::eventFilter(Watched, Event);
}
