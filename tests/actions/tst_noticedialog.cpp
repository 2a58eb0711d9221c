/*
 * Checks how a TNoticeRequest becomes a TNoticeDialog and which reply comes back. Tests of
 * appearance call show() and look up child widgets by object name, so renaming a child breaks
 * them. Tests of replies queue a step with WithModal before the blocking exec() or ShowNotice(),
 * and the step clicks or types while the dialog's event loop runs. The data functions hold the
 * rules for button order, Escape and Enter as tables, one row per case. The last test goes through
 * TWidgetDialogs and checks what is written back to the caller's request.
 */
#include "fNoticeDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

// Runs Step once the next modal dialog is open. A dialog that Step leaves open is closed with
// -99, so that a failing test never waits for a person.
void WithModal(std::function<void(QDialog *)> Step)
{
    // With a delay of zero the step waits for the next event loop, which is the one started by
    // exec(). It must therefore be queued before exec(), and WithModal itself returns at once.
    QTimer::singleShot(0, [Step] {
        auto *Modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(Modal);
        Step(Modal);
        // done() ends exec() with the given result without going through reject(), so it closes
        // even a dialog that ignores Escape. The escape test relies on this and expects -99 for
        // such a dialog.
        if (Modal->isVisible())
            Modal->done(-99);
    });
}

// Collects the reply values in child order, so comparing the list checks the order of the buttons
// as well as their presence. The expander is a QToolButton and is not counted. A push button
// without the "reply" property would show up as 0.
QList<int> Replies(const QDialog &Dialog)
{
    QList<int> Result;
    for (const QPushButton *Button : Dialog.findChildren<QPushButton *>())
        Result << Button->property("reply").toInt();
    return Result;
}

QString Text(const QDialog &Dialog, const char *Name)
{
    const auto *Label = Dialog.findChild<QLabel *>(QLatin1String(Name));
    // The marker text keeps a label that does not exist apart from one that is merely empty.
    return Label ? Label->text() : QStringLiteral("<no label>");
}

// Fills the parts a notice can show, but leaves the two expander captions alone, so the toggle
// test sees the default ones. The content has a Windows line break on purpose: the dialog is
// expected to show it as a plain "\n".
TNoticeRequest FullRequest()
{
    TNoticeRequest Request;
    Request.Title = QStringLiteral("Delete File");
    Request.Instruction = QStringLiteral("Are you sure?");
    Request.Content = QStringLiteral("photo.jpg\r\nSize: 1 KB");
    Request.ExpandedText = QStringLiteral("Note: think twice.");
    Request.VerificationText = QStringLiteral("Don't display this message again");
    Request.VerificationChecked = true;
    Request.FooterText = QStringLiteral("Please confirm action");
    Request.FooterIcon = niQuestion;
    Request.Buttons = nbYes | nbNo;
    Request.CustomButtons = QStringList{QStringLiteral("Open Folder")};
    return Request;
}

} // namespace

class NoticeDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void resetKeepsOnlyVerificationState_data();
    void resetKeepsOnlyVerificationState();
    void showsEveryPartOfTheRequest();
    void hidesEmptyParts();
    void blankTitleShowsTheProgramName_data();
    void blankTitleShowsTheProgramName();
    void buttonReturnsItsValue_data();
    void buttonReturnsItsValue();
    void escape_data();
    void escape();
    void toggleShowsAndHidesExpandedText();
    void enterPressesTheDefault_data();
    void enterPressesTheDefault();
    void widgetDialogsReturnVerificationState();
};

void NoticeDialogTest::resetKeepsOnlyVerificationState_data()
{
    QTest::addColumn<bool>("checked");
    QTest::newRow("ticked") << true;
    QTest::newRow("unticked") << false;
}

void NoticeDialogTest::resetKeepsOnlyVerificationState()
{
    QFETCH(bool, checked);
    TNoticeRequest Request = FullRequest();
    // FullRequest does not set these captions, so they get other values here; otherwise the checks
    // of the restored captions could pass without the reset touching them. The footer icon is
    // changed for the same reason.
    Request.CollapsedControlText = QStringLiteral("more");
    Request.ExpandedControlText = QStringLiteral("less");
    Request.FooterIcon = niError;
    Request.VerificationChecked = checked;

    ResetNoticeDialog(Request);
    // The reset title is a single space rather than an empty string, so isEmpty() is false for it.
    QCOMPARE(Request.Title, QStringLiteral(" "));
    QVERIFY(Request.Instruction.isEmpty());
    QVERIFY(Request.Content.isEmpty());
    QVERIFY(Request.ExpandedText.isEmpty());
    QVERIFY(Request.VerificationText.isEmpty());
    QVERIFY(Request.FooterText.isEmpty());
    QVERIFY(Request.CustomButtons.isEmpty());
    QCOMPARE(Request.CollapsedControlText, QStringLiteral("Show Additional Info"));
    QCOMPARE(Request.ExpandedControlText, QStringLiteral("Hide Additional Info"));
    QCOMPARE(Request.Buttons, TNoticeButtons(nbOK));
    QCOMPARE(Request.FooterIcon, niInformation);
    // The tick is the one value that survives, and both rows are needed: a reset that forced
    // either state would fail one of them.
    QCOMPARE(Request.VerificationChecked, checked);
}

void NoticeDialogTest::showsEveryPartOfTheRequest()
{
    TNoticeDialog Dialog(FullRequest());
    // A child reports isVisible() only while its window is shown, so the checks below need show().
    // Unlike exec(), it does not block.
    Dialog.show();
    QCOMPARE(Dialog.windowTitle(), QStringLiteral("Delete File"));
    QVERIFY(Dialog.isModal());
    QCOMPARE(Text(Dialog, "Instruction"), QStringLiteral("Are you sure?"));
    QVERIFY(Dialog.findChild<QLabel *>(QStringLiteral("Instruction"))->font().bold());
    QCOMPARE(Text(Dialog, "Content"), QStringLiteral("photo.jpg\nSize: 1 KB"));
    QCOMPARE(Text(Dialog, "FooterText"), QStringLiteral("Please confirm action"));
    const auto *Icon = Dialog.findChild<QLabel *>(QStringLiteral("FooterIcon"));
    QVERIFY(Icon->isVisible());
    QVERIFY(!Icon->pixmap().isNull());
    const auto *Verification = Dialog.findChild<QCheckBox *>(QStringLiteral("Verification"));
    QVERIFY(Verification->isVisible());
    QCOMPARE(Verification->text(), QStringLiteral("Don't display this message again"));
    QVERIFY(Verification->isChecked());
    // Custom buttons come first, then the standard ones; Yes is the default, not a custom one.
    QCOMPARE(Replies(Dialog), (QList<int>{nrCustom, nrYes, nrNo}));
    QCOMPARE(Dialog.Button(nrCustom)->text(), QStringLiteral("Open Folder"));
    QVERIFY(Dialog.Button(nrYes)->isDefault());
    QVERIFY(!Dialog.Button(nrCustom)->isDefault());
}

void NoticeDialogTest::blankTitleShowsTheProgramName_data()
{
    QTest::addColumn<QString>("Title");
    QTest::addColumn<QString>("Shown");
    QTest::newRow("default") << TNoticeRequest().Title << "Paxmere";
    QTest::newRow("empty") << "" << "Paxmere";
    QTest::newRow("own") << "Search Finished" << "Search Finished";
}

void NoticeDialogTest::blankTitleShowsTheProgramName()
{
    QFETCH(QString, Title);
    QFETCH(QString, Shown);
    TNoticeRequest Request;
    Request.Title = Title;
    Request.Instruction = QStringLiteral("Done.");
    TNoticeDialog Dialog(Request);
    // The title is compared without showing the dialog, so it has to be set by the constructor.
    QCOMPARE(Dialog.windowTitle(), Shown);
}

void NoticeDialogTest::hidesEmptyParts()
{
    TNoticeRequest Request;
    // The footer is expected to vanish only with neither text nor icon, so the icon is switched
    // off explicitly.
    Request.FooterIcon = niNone;
    TNoticeDialog Dialog(Request);
    Dialog.show();
    for (const char *Name : {"Instruction", "Content", "ExpandedText", "Footer", "Verification",
                             "ToggleButton"}) {
        const auto *Part = Dialog.findChild<QWidget *>(QLatin1String(Name));
        // The parts must exist and be hidden; leaving one out fails as well. The name is passed as
        // the message to tell which part failed.
        QVERIFY2(Part && !Part->isVisible(), Name);
    }
    QCOMPARE(Replies(Dialog), QList<int>{nrOK});
}

void NoticeDialogTest::buttonReturnsItsValue_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("customs");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<int>("click");

    const QStringList None;
    const QStringList Two{QStringLiteral("First"), QStringLiteral("Second")};
    QTest::newRow("OK") << int(nbOK) << None << QList<int>{nrOK} << int(nrOK);
    QTest::newRow("Yes") << int(nbYes | nbNo) << None << QList<int>{nrYes, nrNo} << int(nrYes);
    QTest::newRow("No") << int(nbYes | nbNo) << None << QList<int>{nrYes, nrNo} << int(nrNo);
    // The buttons appear in a fixed order, whatever the order of the flags: nbCancel is written
    // before nbRetry here, yet Retry is shown before Cancel.
    QTest::newRow("all standard, Retry")
        << int(nbOK | nbYes | nbNo | nbCancel | nbRetry | nbClose) << None
        << QList<int>{nrOK, nrYes, nrNo, nrRetry, nrCancel, nrClose} << int(nrRetry);
    QTest::newRow("all standard, Close")
        << int(nbOK | nbYes | nbNo | nbCancel | nbRetry | nbClose) << None
        << QList<int>{nrOK, nrYes, nrNo, nrRetry, nrCancel, nrClose} << int(nrClose);
    QTest::newRow("Cancel") << int(nbOK | nbCancel) << None << QList<int>{nrOK, nrCancel}
                            << int(nrCancel);
    // Custom buttons are numbered from nrCustom by their position in the list, so "First" returns
    // nrCustom and "Second", at index 1, returns nrCustom + 1.
    QTest::newRow("second custom") << int(nbOK) << Two << QList<int>{nrCustom, nrCustom + 1, nrOK}
                                   << int(nrCustom + 1);
    // A request with neither standard nor custom buttons still gets OK, so there is a way to
    // answer it.
    QTest::newRow("no buttons asked for") << 0 << None << QList<int>{nrOK} << int(nrOK);
}

void NoticeDialogTest::buttonReturnsItsValue()
{
    QFETCH(int, buttons);
    QFETCH(QStringList, customs);
    QFETCH(QList<int>, shown);
    QFETCH(int, click);

    TNoticeRequest Request;
    Request.Buttons = TNoticeButtons::fromInt(buttons);
    Request.CustomButtons = customs;
    TNoticeDialog Dialog(Request);
    QCOMPARE(Replies(Dialog), shown);
    WithModal([&Dialog, click](QDialog *Modal) {
        QCOMPARE(Modal, &Dialog);
        QTest::mouseClick(Dialog.Button(click), Qt::LeftButton);
    });
    QCOMPARE(Dialog.exec(), click);
}

// The rows fix what Escape answers: Cancel when present, otherwise the only button, otherwise No
// or OK even beside a custom button. With Yes, No and "Skip" the reply is nrNo. Two custom buttons
// offer no neutral answer, so Escape must do nothing.
void NoticeDialogTest::escape_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("customs");
    QTest::addColumn<int>("reply");   // nrNone: Escape leaves the dialog open

    const QStringList None;
    QTest::newRow("Cancel button") << int(nbYes | nbNo | nbCancel) << None << int(nrCancel);
    QTest::newRow("OK only") << int(nbOK) << None << int(nrOK);
    QTest::newRow("single custom") << 0 << QStringList{QStringLiteral("Go")} << int(nrCustom);
    QTest::newRow("Yes and No") << int(nbYes | nbNo) << None << int(nrNo);
    QTest::newRow("Yes, No and custom") << int(nbYes | nbNo) << QStringList{QStringLiteral("Skip")}
                                        << int(nrNo);
    QTest::newRow("OK and custom") << int(nbOK) << QStringList{QStringLiteral("Open Folder")}
                                   << int(nrOK);
    QTest::newRow("two customs") << 0 << QStringList{QStringLiteral("Go"), QStringLiteral("Stay")}
                                 << int(nrNone);
}

void NoticeDialogTest::escape()
{
    QFETCH(int, buttons);
    QFETCH(QStringList, customs);
    QFETCH(int, reply);

    TNoticeRequest Request;
    Request.Buttons = TNoticeButtons::fromInt(buttons);
    Request.CustomButtons = customs;
    TNoticeDialog Dialog(Request);
    bool StillOpen = false;
    // StillOpen ends up true only if the dialog outlasts both Escape and close(). In the "two
    // customs" row it does, and WithModal then ends it with -99. In the other rows Escape has
    // already hidden the dialog, so close() leaves the reply unchanged.
    WithModal([&StillOpen](QDialog *Modal) {
        QTest::keyClick(Modal, Qt::Key_Escape);
        StillOpen = Modal->isVisible();
        Modal->close();   // the title bar's close button goes the same way
        StillOpen = StillOpen && Modal->isVisible();
    });
    const int Result = Dialog.exec();
    if (reply == nrNone) {
        QVERIFY(StillOpen);
        QCOMPARE(Result, -99);
    } else {
        QCOMPARE(Result, reply);
    }
}

void NoticeDialogTest::toggleShowsAndHidesExpandedText()
{
    TNoticeDialog Dialog(FullRequest());
    Dialog.show();
    auto *Toggle = Dialog.findChild<QToolButton *>(QStringLiteral("ToggleButton"));
    const auto *Expanded = Dialog.findChild<QLabel *>(QStringLiteral("ExpandedText"));
    QVERIFY(Toggle->isVisible());
    QCOMPARE(Expanded->text(), QStringLiteral("Note: think twice."));

    // Each pass checks the state first and clicks afterwards, so a row describes the state before
    // its click: collapsed, expanded after one click, collapsed again after two. The click of the
    // last pass is not checked.
    const struct { bool Visible; const char *Caption; } Steps[] = {
        {false, "Show Additional Info"}, {true, "Hide Additional Info"},
        {false, "Show Additional Info"}};
    for (const auto &Step : Steps) {
        QCOMPARE(Expanded->isVisible(), Step.Visible);
        QCOMPARE(Dialog.Expanded(), Step.Visible);
        QCOMPARE(Toggle->text(), QLatin1String(Step.Caption));
        QTest::mouseClick(Toggle, Qt::LeftButton);
    }
}

// Enter presses the default button (OK, else Yes), which has the focus when the notice
// opens, wherever the focus is: never the expander of the additional info, never a custom
// button such as "Open Folder".
void NoticeDialogTest::enterPressesTheDefault_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("customs");
    QTest::addColumn<QString>("expanded");
    QTest::addColumn<QString>("focus"); // the control focused before Enter; empty: as opened
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("reply");

    const QStringList None;
    const QStringList Open{QStringLiteral("Open Folder")};
    const QString Info = QStringLiteral("Some items have been omitted.");
    const QString AsOpened;
    const QString Expander = QStringLiteral("ToggleButton");
    QTest::newRow("OK with additional info") << int(nbOK) << None << Info << AsOpened << int(Qt::Key_Return)
                                             << int(nrOK);
    QTest::newRow("keypad Enter") << int(nbOK) << None << Info << AsOpened << int(Qt::Key_Enter) << int(nrOK);
    QTest::newRow("expander focused") << int(nbOK) << None << Info << Expander << int(Qt::Key_Return) << int(nrOK);
    QTest::newRow("Yes and No with additional info")
        << int(nbYes | nbNo) << None << Info << AsOpened << int(Qt::Key_Return) << int(nrYes);
    QTest::newRow("Yes and No, expander focused")
        << int(nbYes | nbNo) << None << Info << Expander << int(Qt::Key_Enter) << int(nrYes);
    // "Open Folder" stands before OK in the button order, so simply taking the first button as the
    // default would fail this row.
    QTest::newRow("Open Folder and OK") << int(nbOK) << Open << QString() << AsOpened << int(Qt::Key_Return)
                                        << int(nrOK);
    QTest::newRow("Open Folder and OK, verification focused")
        << int(nbOK) << Open << QString() << QStringLiteral("Verification") << int(Qt::Key_Return) << int(nrOK);
    QTest::newRow("Yes, No and Cancel") << int(nbYes | nbNo | nbCancel) << None << Info << AsOpened
                                        << int(Qt::Key_Return) << int(nrYes);
    // With no standard button the single custom one becomes the default, the one case here where
    // Enter may press a custom button.
    QTest::newRow("custom alone") << 0 << QStringList{QStringLiteral("Go")} << QString() << AsOpened
                                  << int(Qt::Key_Return) << int(nrCustom);
}

void NoticeDialogTest::enterPressesTheDefault()
{
    QFETCH(int, buttons);
    QFETCH(QStringList, customs);
    QFETCH(QString, expanded);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, reply);

    TNoticeRequest Request;
    Request.Instruction = QStringLiteral("Finished");
    Request.ExpandedText = expanded;
    // Set for every row so that the checkbox is visible and can take the focus in the
    // "verification focused" row.
    Request.VerificationText = QStringLiteral("Don't display this message again");
    Request.Buttons = TNoticeButtons::fromInt(buttons);
    Request.CustomButtons = customs;
    TNoticeDialog Dialog(Request);
    QWidget *FocusAtOpen = nullptr;
    WithModal([&](QDialog *Modal) {
        // QApplication::focusWidget() is null until a window of the program is active, so reading
        // it earlier could miss the button focused on opening.
        QVERIFY(QTest::qWaitForWindowActive(Modal));
        FocusAtOpen = QApplication::focusWidget();
        if (!focus.isEmpty()) {
            auto *Target = Modal->findChild<QWidget *>(focus);
            QVERIFY(Target && Target->isVisible());
            Target->setFocus(Qt::TabFocusReason);
            QCOMPARE(QApplication::focusWidget(), Target);
        }
        // The key goes to the focused widget, as real typing does, so that widget gets the first
        // chance to handle it. Sending it to the dialog would bypass an expander or checkbox that
        // reacts to Enter itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    });
    QCOMPARE(Dialog.exec(), reply);
    // The default button is the one whose reply Enter returns, so the same value identifies the
    // widget expected to have the focus on opening. Dialog is still alive here, which keeps both
    // pointers valid after exec().
    QCOMPARE(FocusAtOpen, static_cast<QWidget *>(Dialog.Button(reply)));
    // Enter on the focused expander must not have unfolded the text on its way to the default
    // button.
    QVERIFY(!Dialog.Expanded());
}

void NoticeDialogTest::widgetDialogsReturnVerificationState()
{
    QWidget Owner;
    Owner.setGeometry(50, 50, 800, 600);
    Owner.show();
    TWidgetDialogs Dialogs(&Owner);
    TNoticeRequest Request = FullRequest();
    // Starts unticked, so the tick found after the call can only come from the click in the step.
    Request.VerificationChecked = false;

    WithModal([&Owner](QDialog *Modal) {
        QCOMPARE(Modal->parentWidget(), &Owner);
        // Centres are whole pixels, so odd sizes may round differently; a total of 2 allows one
        // pixel off in each direction.
        QVERIFY((Modal->frameGeometry().center() - Owner.frameGeometry().center())
                    .manhattanLength() <= 2);
        QTest::mouseClick(Modal->findChild<QCheckBox *>(QStringLiteral("Verification")),
                          Qt::LeftButton);
        // The button is found by object name because the dialog is created inside ShowNotice and
        // is reached only as a QDialog. The reply expected below is that of No.
        QTest::mouseClick(Modal->findChild<QPushButton *>(QStringLiteral("Button7")),
                          Qt::LeftButton);
    });
    QCOMPARE(Dialogs.ShowNotice(Request), int(nrNo));
    // ShowNotice writes the state of the checkbox back into the caller's request, even when the
    // answer is No. The other texts must stay, as the next check shows for the instruction;
    // clearing them is left to ResetNoticeDialog.
    QVERIFY(Request.VerificationChecked);
    QCOMPARE(Request.Instruction, QStringLiteral("Are you sure?"));
}

QTEST_MAIN(NoticeDialogTest)
#include "tst_noticedialog.moc"
