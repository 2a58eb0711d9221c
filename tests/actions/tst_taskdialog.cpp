/*
 * Drives a real progress dialog on a visible owner window and checks what it shows, when it blocks
 * the owner and in which order its handlers run. init() builds a fresh owner and dialog before
 * each test or data row, and cleanup() destroys them. Handlers passed by the tests append words to
 * one shared log, so calls and their order can be compared as a list. Each function ending in
 * _data supplies the rows for the test of the same name.
 */
#include "fTaskDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <memory>

class TaskDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showOpensEmptyAndDisablesOwner();
    void showWithNegativeMaximumOnlyEmptiesTexts();
    void showWhileVisibleChangesNothing();
    void setProgressPosition_data();
    void setProgressPosition();
    void marqueeKeepsPosition();
    void cancelEnablesOwnerThenCloses_data();
    void cancelEnablesOwnerThenCloses();
    void hideDoesNotCallOnClosed();
    void windowTitleFollowsProgressTitle_data();
    void windowTitleFollowsProgressTitle();

private:
    void FillTexts();

    // Declared before the dialog, so that if cleanup() did not run the members would still be
    // destroyed in the right order, dialog first.
    std::unique_ptr<QWidget> FOwner;
    std::unique_ptr<TTaskDialog1> FDialog;
    QStringList FLog;   // what the handlers saw, in order
};

void TaskDialogTest::init()
{
    FOwner = std::make_unique<QWidget>();
    // A fixed place, and a size larger than the 416 by 177 expected of the dialog, give the
    // centring check a steady reference.
    FOwner->setGeometry(100, 100, 900, 700);
    FOwner->show();
    FDialog = std::make_unique<TTaskDialog1>(FOwner.get());
    // One test object serves all tests, so entries of the previous one would otherwise still be in
    // the log.
    FLog.clear();
}

void TaskDialogTest::cleanup()
{
    // The dialog goes before the owner it was built with. A QWidget deletes its children, so a
    // dialog parented to the owner must not outlive it in a unique_ptr.
    FDialog.reset();
    FOwner.reset();
}

// Gives all four labels a text. Content is filled through SetProgressText() instead of directly,
// so the tests that read Content also cover that method.
void TaskDialogTest::FillTexts()
{
    FDialog->Title->setText(QStringLiteral("Moving Files"));
    FDialog->SubTitle->setText(QStringLiteral("Please wait while your files are being moved."));
    FDialog->SetProgressText(QStringLiteral("Moving Files: 3 of 7"));
    FDialog->Footer->setText(QStringLiteral("footer"));
}

void TaskDialogTest::showOpensEmptyAndDisablesOwner()
{
    // Leave traces of an earlier action: texts, marquee style, a percentage.
    FDialog->ShowProgressWindow(7, {});
    FillTexts();
    // 7 of 7 is a full bar, so a position left over would show clearly against the 0% expected
    // after the next showing.
    FDialog->SetProgressPosition(7);
    FDialog->SetProgressMarquee(true);
    FDialog->HideProgressWindow();

    // A maximum other than the first 7 shows that the range is set anew as well.
    FDialog->ShowProgressWindow(20, {});
    QVERIFY(FDialog->isVisible());
    // The owner is blocked by being disabled, not by modality. Disabling a widget spares children
    // that are windows, which is how the dialog and its Cancel button can stay usable.
    QVERIFY(!FDialog->isModal());
    QVERIFY(!FOwner->isEnabled());
    QVERIFY(FDialog->isEnabled());
    QVERIFY(FDialog->ButtonCancel->isEnabled());
    for (QLabel *Label : {FDialog->Title, FDialog->SubTitle, FDialog->Content, FDialog->Footer})
        QVERIFY2(Label->text().isEmpty(), qPrintable(Label->objectName()));
    QVERIFY(!FDialog->Footer->isVisible());
    QCOMPARE(FDialog->Progressbar1->maximum(), 20);
    QCOMPARE(FDialog->Progressbar1->value(), 0);
    QCOMPARE(FDialog->LabelPercent->text(), QStringLiteral("0%"));
    QCOMPARE(FDialog->Progressbar1->toolTip(), QStringLiteral("Overall Progress"));
    QCOMPARE(FDialog->ButtonCancel->text(), QStringLiteral("&Cancel"));
    QCOMPARE(FDialog->size(), QSize(416, 177));
    QVERIFY(!FDialog->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!FDialog->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // Centres are whole pixels and odd sizes round, so an offset of one pixel on each axis is
    // accepted.
    QVERIFY((FDialog->frameGeometry().center() - FOwner->frameGeometry().center())
                .manhattanLength() <= 2);
}

void TaskDialogTest::showWithNegativeMaximumOnlyEmptiesTexts()
{
    FillTexts();
    // A negative maximum is expected to empty the texts and then stop: nothing is shown, the owner
    // stays enabled and the handler passed here is not kept.
    FDialog->ShowProgressWindow(-1, [this](TTaskDialog1 *) { FLog << QStringLiteral("cancel"); });
    QVERIFY(FDialog->Title->text().isEmpty());
    QVERIFY(FDialog->Content->text().isEmpty());
    QVERIFY(!FDialog->isVisible());
    QVERIFY(FOwner->isEnabled());
    QVERIFY(!FDialog->OnCancel);
    QVERIFY(!FDialog->OnClosed);
}

void TaskDialogTest::showWhileVisibleChangesNothing()
{
    FDialog->ShowProgressWindow(7, [this](TTaskDialog1 *) { FLog << QStringLiteral("first"); });
    FillTexts();
    FDialog->SetProgressPosition(3);

    // Everything in this second call differs from the first, so a maximum, position, text or
    // handler taken from it would show below.
    FDialog->ShowProgressWindow(50, [this](TTaskDialog1 *) { FLog << QStringLiteral("second"); });
    QCOMPARE(FDialog->Title->text(), QStringLiteral("Moving Files"));
    QCOMPARE(FDialog->Content->text(), QStringLiteral("Moving Files: 3 of 7"));
    QCOMPARE(FDialog->Footer->text(), QStringLiteral("footer"));
    QCOMPARE(FDialog->Maximum(), 7);
    QCOMPARE(FDialog->Progressbar1->maximum(), 7);
    QCOMPARE(FDialog->Progressbar1->value(), 3);
    // 3 * 100 / 7 is 42.86, and the fraction is dropped.
    QCOMPARE(FDialog->LabelPercent->text(), QStringLiteral("42%"));

    // Only the handler of the first call may answer, although the second call passed one too.
    FDialog->ButtonCancelClick();
    QCOMPARE(FLog, QStringList{QStringLiteral("first")});
    QVERIFY(FOwner->isEnabled());
}

void TaskDialogTest::setProgressPosition_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("before");      // a position set first
    QTest::addColumn<int>("v");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("label");

    // With a maximum of 0 there is nothing to divide by, and the label must still read 0%.
    QTest::newRow("0 of 0") << 0 << 0 << 0 << 0 << QStringLiteral("0%");
    QTest::newRow("3 of 7 is cut, not rounded") << 7 << 0 << 3 << 3 << QStringLiteral("42%");
    QTest::newRow("2 of 3") << 3 << 0 << 2 << 2 << QStringLiteral("66%");
    QTest::newRow("last step of 97") << 97 << 0 << 97 << 97 << QStringLiteral("100%");
    QTest::newRow("back to 0") << 7 << 3 << 0 << 0 << QStringLiteral("0%");
    // 8 lies outside 0 to 7, so it is ignored, not clamped to 7: the earlier 3 stays. The next row
    // does the same with -1.
    QTest::newRow("beyond maximum") << 7 << 3 << 8 << 3 << QStringLiteral("42%");
    QTest::newRow("below minimum") << 7 << 3 << -1 << 3 << QStringLiteral("42%");
    QTest::newRow("1 beyond 0") << 0 << 0 << 1 << 0 << QStringLiteral("0%");
    // 1999999999 * 100 does not fit in 32 bits, so the percentage needs wider arithmetic. The
    // exact value, just under 100, is cut to 99.
    QTest::newRow("large") << 2000000000 << 0 << 1999999999 << 1999999999
                           << QStringLiteral("99%");
}

void TaskDialogTest::setProgressPosition()
{
    QFETCH(int, maximum);
    QFETCH(int, before);
    QFETCH(int, v);
    QFETCH(int, position);
    QFETCH(QString, label);

    FDialog->ShowProgressWindow(maximum, {});
    // Set first so that the rows with a position out of range have an earlier one to keep.
    FDialog->SetProgressPosition(before);
    FDialog->SetProgressPosition(v);
    QCOMPARE(FDialog->Position(), position);
    QCOMPARE(FDialog->LabelPercent->text(), label);
    QCOMPARE(FDialog->Progressbar1->value(), position);
    // The normal style never shows a busy bar, even for a maximum of 0.
    QVERIFY(FDialog->Progressbar1->maximum() > FDialog->Progressbar1->minimum());
}

void TaskDialogTest::marqueeKeepsPosition()
{
    FDialog->ShowProgressWindow(7, {});
    FDialog->SetProgressMarquee(true);
    // A QProgressBar whose minimum and maximum are both 0 draws the busy animation.
    QCOMPARE(FDialog->Progressbar1->maximum(), 0);
    FDialog->SetProgressPosition(5);
    // The label goes on counting while the bar is busy: 5 * 100 / 7 is 71.4, cut to 71.
    QCOMPARE(FDialog->LabelPercent->text(), QStringLiteral("71%"));
    FDialog->SetProgressMarquee(false);
    // Leaving the marquee style brings back the real range together with the position set in the
    // meantime.
    QCOMPARE(FDialog->Progressbar1->maximum(), 7);
    QCOMPARE(FDialog->Progressbar1->value(), 5);
}

void TaskDialogTest::cancelEnablesOwnerThenCloses_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << QStringLiteral("button");
    QTest::newRow("Escape key") << QStringLiteral("escape");
    QTest::newRow("window closed") << QStringLiteral("close");
}

void TaskDialogTest::cancelEnablesOwnerThenCloses()
{
    QFETCH(QString, how);
    TTaskDialog1 *Dialog = FDialog.get();
    Dialog->ShowProgressWindow(7, [this, Dialog](TTaskDialog1 *Sender) {
        // A failed comparison returns from this lambda alone. The log entry is then missing as
        // well, so the list comparison below fails too.
        QCOMPARE(Sender, Dialog);
        FLog << (FOwner->isEnabled() ? QStringLiteral("cancel, owner enabled")
                                      : QStringLiteral("cancel, owner disabled"));
    });
    // Copied after showing and called from the wrapper below, so that logging is added to the
    // existing handler and does not replace it.
    const auto EnableOwner = Dialog->OnClosed;
    Dialog->OnClosed = [this, EnableOwner](TTaskDialog1 *Sender) {
        FLog << QStringLiteral("closed");
        EnableOwner(Sender);
    };

    // The action is still running (nothing hid the window): the owner comes back at once.
    if (how == QLatin1String("button"))
        QTest::mouseClick(Dialog->ButtonCancel, Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(Dialog, Qt::Key_Escape);
    else
        Dialog->close();

    // The cancel handler runs first, while the owner is still disabled; the close handler follows,
    // once.
    QCOMPARE(FLog, (QStringList{QStringLiteral("cancel, owner disabled"),
                                QStringLiteral("closed")}));
    QVERIFY(FOwner->isEnabled());
    QVERIFY(!Dialog->isVisible());

    // The action's own clean-up hides the closed window once more: harmless.
    Dialog->HideProgressWindow();
    QVERIFY(FOwner->isEnabled());
    QCOMPARE(FLog.size(), 2);
}

void TaskDialogTest::hideDoesNotCallOnClosed()
{
    FDialog->ShowProgressWindow(7, [this](TTaskDialog1 *) { FLog << QStringLiteral("cancel"); });
    // Replaces the existing handler entirely, so the owner being enabled below has to come from
    // HideProgressWindow() itself.
    FDialog->OnClosed = [this](TTaskDialog1 *) { FLog << QStringLiteral("closed"); };
    FDialog->HideProgressWindow();
    QVERIFY(!FDialog->isVisible());
    QVERIFY(FOwner->isEnabled());
    QVERIFY(FLog.isEmpty());
}


void TaskDialogTest::windowTitleFollowsProgressTitle_data()
{
    QTest::addColumn<QString>("Title");
    QTest::addColumn<QString>("WindowTitle");
    QTest::newRow("named") << "Replacing Files" << "Replacing Files";
    QTest::newRow("empty") << "" << "Paxmere";
}

// The window is named by what runs; before that, and for an empty title, by the program.
void TaskDialogTest::windowTitleFollowsProgressTitle()
{
    QFETCH(QString, Title);
    QFETCH(QString, WindowTitle);
    // Works on the same dialog by reference, so its effects can be read from FDialog.
    TTaskDialogProgress Progress(*FDialog);
    // Set before showing, this title must not survive: the window starts under the program's name,
    // and the title set while it is visible counts.
    Progress.SetProgressTitle(QStringLiteral("Loading Results"), QString());
    Progress.ShowProgressWindow(3, {});
    QCOMPARE(FDialog->windowTitle(), QStringLiteral("Paxmere"));
    Progress.SetProgressTitle(Title, QStringLiteral("Please wait"));
    QCOMPARE(FDialog->windowTitle(), WindowTitle);
    QCOMPARE(FDialog->Title->text(), Title);
    QVERIFY(FDialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    Progress.HideProgressWindow();
}
// Creates the QApplication that widgets need and runs each private slot as a test.
QTEST_MAIN(TaskDialogTest)
#include "tst_taskdialog.moc"
