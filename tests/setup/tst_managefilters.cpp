/*
 * Drives the filter settings form with mouse and key events and compares the list it shows with
 * the masks held by TFilterMasks. TFormFixture builds the chain of store, masks, scripted dialogs
 * and form, and its helpers stand for the user's clicks, typing and answers. The list in the form
 * is a working copy: edits change it first, and the masks follow on OK, Apply or a confirmed
 * question. An answer has to be queued before the action that raises its question. Every test
 * starts from default masks, because init() removes the config file first.
 */
#include "ConfigHome.h"
#include "ScriptedDialogs.h"
#include "clFilterMasks.h"
#include "clTextLists.h"
#include "fManageFilters.h"
#include "plSettingsStore.h"

#include <QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// A list of texts written as plain literals.
static QStringList Texts(std::initializer_list<const char *> Items)
{
    QStringList List;
    for (const char *Item : Items)
        List.append(QString::fromUtf8(Item));
    return List;
}

namespace {

// The texts are taken in row order, so a comparison with this result checks the sorting of the
// list as well as its contents.
QStringList Shown(const QListWidget *List)
{
    QStringList Texts;
    for (int I = 0; I < List->count(); ++I)
        Texts.append(List->item(I)->text());
    return Texts;
}

// The expected lists are put in order by SortTextList, so a test that inserts a mask at a fixed
// position depends on that order.
QStringList SortedDefaults(int Category)
{
    QStringList List = FilterDefaults(Category);
    SortTextList(List);
    return List;
}

// The filter dialog over the real store with scripted questions, opened on a category.
struct TFormFixture
{
    // The order of these members matters: Masks holds on to Store, and Form is built from Masks
    // and Dialogs. They are constructed from top to bottom and destroyed in reverse, so the form
    // goes before the objects it was given.
    SettingsStore Store;
    TFilterMasks Masks{Store};
    TScriptedDialogs Dialogs;
    TFilterSettingsForm Form{Masks, Dialogs};

    explicit TFormFixture(int Category = fcCustom)
    {
        // The masks are loaded and the category is chosen while the form is still hidden, so its
        // first showing already lists the wanted category. The category constant is used directly
        // as the index in the combo box, so the two must keep the same order.
        Masks.LoadFilterMasks();
        Form.CategoryBox()->setCurrentIndex(Category);
        Open();
    }
    void Open()
    {
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
    }
    void ClickMask(const QString &Text)
    {
        // Exactly one row must match, otherwise the click would have no clear target. The row is
        // scrolled into view first, because the rectangle of a row outside the visible part lies
        // outside the viewport and a click there would miss it.
        const QList<QListWidgetItem *> Items = Form.MaskList()->findItems(Text, Qt::MatchExactly);
        QVERIFY2(Items.size() == 1, qPrintable(Text));
        Form.MaskList()->scrollToItem(Items.first());
        QTest::mouseClick(Form.MaskList()->viewport(), Qt::LeftButton, {},
                          Form.MaskList()->visualItemRect(Items.first()).center());
    }
    void Type(const QString &Text)
    {
        // Key events are sent instead of setting the text, because the form's rules for the edit
        // box also act when a key is released, which setText() would not cause.
        Form.MaskEdit()->clear();
        QTest::keyClicks(Form.MaskEdit(), Text);
    }
    void Click(QPushButton *Button)
    {
        // A disabled button ignores mouse clicks without any error, so its state is checked first;
        // otherwise a test would go on as if the action had been done.
        QVERIFY(Button->isEnabled());
        QTest::mouseClick(Button, Qt::LeftButton);
    }
    // The answer waits in a queue until the form asks its next question, so this has to be called
    // before the click or key that leads to the question.
    void Answer(int Button) { Dialogs.NoticeAnswers.enqueue({Button, false}); }
};

} // namespace

// The "Filter Settings" dialog driven by clicks and keys: editing a category's masks,
// applying, defaults and switching categories with the confirmations.
class TestManageFilters : public QObject
{
    Q_OBJECT
public:
    explicit TestManageFilters(const QString &ConfigHome) : FConfig(ConfigHome) {}

private:
    TestConfigHome FConfig;

private slots:
    // Qt Test calls this before each test function and each data row. Masks saved by an earlier
    // one, as OK and Apply do, would otherwise be read as the starting point of the next.
    void init() { QFile::remove(FConfig.ConfigFile()); }

    void initialState()
    {
        SettingsStore Store;
        TFilterMasks Masks(Store);
        TScriptedDialogs Dialogs;
        TFilterSettingsForm Form(Masks, Dialogs);
        QCOMPARE(Form.windowTitle(), QStringLiteral("Filter Settings"));
        QCOMPARE(Form.CategoryBox()->currentText(), QStringLiteral("Custom"));
        QStringList Items;
        for (int I = 0; I < Form.CategoryBox()->count(); ++I)
            Items << Form.CategoryBox()->itemText(I);
        QCOMPARE(Items, (Texts({"Images", "Audio", "Video", "Documents", "Archives", "Custom"})));
        // With an empty edit box and nothing changed, none of these four has anything to act on.
        // This is checked before the form is shown, so it covers the state left by the
        // constructor.
        for (QPushButton *B : {Form.ReplaceButton(), Form.AddButton(), Form.DeleteButton(), Form.ApplyButton()})
            QVERIFY(!B->isEnabled());
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
        QCOMPARE(Shown(Form.MaskList()), QStringList{QStringLiteral("*")});
        QCOMPARE(Form.CurrentFilterCategory(), int(fcCustom));
    }

    // A typed mask is added lower-cased, in sorted place, selected; OK applies it.
    void addAndOk()
    {
        TFormFixture F(fcVideo);
        F.Type(QStringLiteral("*.AB"));
        QVERIFY(F.Form.AddButton()->isEnabled());
        QVERIFY(!F.Form.ReplaceButton()->isEnabled()); // nothing selected
        F.Click(F.Form.AddButton());
        QStringList Expected = SortedDefaults(fcVideo);
        // "*.ab" sorts behind "*.3gp" at index 0 and before the other defaults, so it belongs at
        // index 1. The text was typed as "*.AB", which also shows that the lower-casing happens
        // before the sorting.
        Expected.insert(1, QStringLiteral("*.ab")); // after *.3gp
        QCOMPARE(Shown(F.Form.MaskList()), Expected);
        QCOMPARE(F.Form.MaskList()->selectedItems().first()->text(), QStringLiteral("*.ab"));
        QVERIFY(!F.Form.AddButton()->isEnabled()); // now listed
        QVERIFY(F.Form.ApplyButton()->isEnabled());
        QCOMPARE(F.Masks.Masks(fcVideo), SortedDefaults(fcVideo)); // not applied yet
        F.Click(F.Form.OkButton());
        QVERIFY(!F.Form.isVisible());
        QCOMPARE(F.Masks.Masks(fcVideo), Expected);
    }

    // A ";" disappears when the key is released; a mask listed in another case cannot be added.
    void editBoxRules()
    {
        TFormFixture F;
        // Six keys are pressed and the ";" is dropped on the way, which leaves the five characters
        // of "*.txt". The cursor must be at 5, behind the last one; a cursor thrown back by the
        // correction would put the following letters in the wrong place.
        F.Type(QStringLiteral("*.t;xt"));
        QCOMPARE(F.Form.MaskEdit()->text(), QStringLiteral("*.txt"));
        QCOMPARE(F.Form.MaskEdit()->cursorPosition(), 5);
        QVERIFY(F.Form.AddButton()->isEnabled());
        // "*" is already the one mask of the Custom category, so it cannot be added a second time.
        F.Type(QStringLiteral("*"));
        QVERIFY(!F.Form.AddButton()->isEnabled());
        F.Form.MaskEdit()->clear();
        for (QPushButton *B : {F.Form.ReplaceButton(), F.Form.AddButton(), F.Form.DeleteButton()})
            QVERIFY(!B->isEnabled());
    }

    void replaceAndDelete()
    {
        TFormFixture F(fcArchives);
        F.ClickMask(QStringLiteral("*.zip"));
        QCOMPARE(F.Form.MaskEdit()->text(), QStringLiteral("*.zip"));
        QVERIFY(F.Form.DeleteButton()->isEnabled());
        QVERIFY(!F.Form.ReplaceButton()->isEnabled()); // the text is listed
        F.Type(QStringLiteral("*.00Z"));
        F.Click(F.Form.ReplaceButton());
        QStringList Expected = SortedDefaults(fcArchives);
        Expected.removeOne(QStringLiteral("*.zip"));
        // "*.00z" sorts before the other archive masks, so the replaced entry moves to the top
        // instead of staying where "*.zip" was.
        Expected.insert(0, QStringLiteral("*.00z"));
        QCOMPARE(Shown(F.Form.MaskList()), Expected);
        QCOMPARE(F.Form.MaskList()->selectedItems().first()->text(), QStringLiteral("*.00z"));

        F.ClickMask(QStringLiteral("*.rar"));
        F.Click(F.Form.DeleteButton());
        Expected.removeOne(QStringLiteral("*.rar"));
        QCOMPARE(Shown(F.Form.MaskList()), Expected);
        // After a deletion no neighbouring row is selected, so a second click on Delete cannot
        // remove another mask by accident.
        QVERIFY(F.Form.MaskList()->selectedItems().isEmpty());
        QVERIFY(!F.Form.DeleteButton()->isEnabled());
        F.Click(F.Form.ApplyButton());
        QVERIFY(!F.Form.ApplyButton()->isEnabled());
        QCOMPARE(F.Masks.Masks(fcArchives), Expected);
    }

    // Cancel drops unapplied changes; the next opening shows the category's list afresh.
    void cancelLosesChanges()
    {
        TFormFixture F;
        F.Type(QStringLiteral("*.x"));
        F.Click(F.Form.AddButton());
        F.Click(F.Form.CancelButton());
        // Cancel also clears the mark for pending changes, so reopening the form does not start
        // with Apply enabled.
        QVERIFY(!F.Form.ApplyButton()->isEnabled());
        QCOMPARE(F.Masks.Masks(fcCustom), QStringList{QStringLiteral("*")});
        F.Open();
        QCOMPARE(Shown(F.Form.MaskList()), QStringList{QStringLiteral("*")});
    }

    void defaults_data()
    {
        QTest::addColumn<int>("Answer");
        QTest::addColumn<bool>("Restored");
        QTest::newRow("yes") << int(nrYes) << true;
        QTest::newRow("cancel") << int(nrCancel) << false;
        QTest::newRow("closed") << int(nrNone) << false;
    }
    void defaults()
    {
        QFETCH(int, Answer);
        QFETCH(bool, Restored);
        TFormFixture F(fcImages);
        F.Masks.SetMasks(fcImages, {QStringLiteral("*.a")});
        // The masks were changed behind the back of the open form. Going to another category and
        // back makes it read the list of Images again; there are no pending edits, so neither
        // switch asks a question.
        F.Form.CategoryBox()->setCurrentIndex(fcAudio);
        F.Form.CategoryBox()->setCurrentIndex(fcImages);
        QCOMPARE(Shown(F.Form.MaskList()), QStringList{QStringLiteral("*.a")});
        F.Answer(Answer);
        F.Click(F.Form.DefaultsButton());
        QCOMPARE(F.Dialogs.Notices.size(), 1);
        QCOMPARE(F.Dialogs.Notices.first().Instruction,
                 QStringLiteral("Restore Images filters to installation defaults?"));
        QCOMPARE(F.Dialogs.Notices.first().Buttons, TNoticeButtons(nbYes | nbCancel));
        // Only "yes" restores the defaults. Cancelling and closing the question both leave "*.a"
        // in the list and in the masks.
        const QStringList Expected = Restored ? SortedDefaults(fcImages) : QStringList{QStringLiteral("*.a")};
        QCOMPARE(Shown(F.Form.MaskList()), Expected);
        QCOMPARE(F.Masks.Masks(fcImages), Expected);
        // The restored defaults are in the masks at once, without a click on Apply, so nothing is
        // left pending.
        QVERIFY(!F.Form.ApplyButton()->isEnabled());
    }

    // Switching with pending changes asks about the previous category by its dialog name.
    void switchCategory_data()
    {
        QTest::addColumn<int>("Answer");
        QTest::addColumn<bool>("Applied");
        QTest::addColumn<bool>("Switched");
        // "yes" stores the new mask and moves on, "no" drops it and moves on, and "cancel" stays
        // on Documents with the edit still pending.
        QTest::newRow("yes") << int(nrYes) << true << true;
        QTest::newRow("no") << int(nrNo) << false << true;
        QTest::newRow("cancel") << int(nrCancel) << false << false;
    }
    void switchCategory()
    {
        QFETCH(int, Answer);
        QFETCH(bool, Applied);
        QFETCH(bool, Switched);
        TFormFixture F(fcDocuments);
        F.Type(QStringLiteral("*.new"));
        F.Click(F.Form.AddButton());
        F.Answer(Answer);
        F.Form.CategoryBox()->setFocus();
        QTest::keyClick(F.Form.CategoryBox(), Qt::Key_Down); // to "Archives"
        QCOMPARE(F.Dialogs.Notices.size(), 1);
        QCOMPARE(F.Dialogs.Notices.first().Instruction, QStringLiteral("Save changes to 'Documents' filters?"));
        QCOMPARE(F.Dialogs.Notices.first().Buttons, TNoticeButtons(nbYes | nbNo | nbCancel));
        QCOMPARE(F.Masks.Masks(fcDocuments).contains(QStringLiteral("*.new")), Applied);
        // The combo box has already moved to Archives when the question is asked. On "cancel" it
        // has to be set back, so that the box and the form's own category both say Documents
        // again.
        QCOMPARE(F.Form.CategoryBox()->currentIndex(), Switched ? int(fcArchives) : int(fcDocuments));
        QCOMPARE(F.Form.CurrentFilterCategory(), Switched ? int(fcArchives) : int(fcDocuments));
        QCOMPARE(F.Form.ApplyButton()->isEnabled(), !Switched);
        QCOMPARE(Shown(F.Form.MaskList()).contains(QStringLiteral("*.new")), !Switched);
        if (Switched)
            QCOMPARE(Shown(F.Form.MaskList()), SortedDefaults(fcArchives));
    }

    // Without pending changes the category switches without a question.
    void switchWithoutChanges()
    {
        TFormFixture F(fcImages);
        F.Form.CategoryBox()->setCurrentIndex(fcVideo);
        QVERIFY(F.Dialogs.Notices.isEmpty());
        QCOMPARE(Shown(F.Form.MaskList()), SortedDefaults(fcVideo));
    }

    void screenshot()
    {
        // An ordinary run skips this case; it writes a picture only when the variable names a
        // folder.
        const QByteArray Path = qgetenv("PAXMERE_SCREENSHOT_DIR");
        if (Path.isEmpty())
            QSKIP("set PAXMERE_SCREENSHOT_DIR to save a picture of the dialog");
        TFormFixture F(fcImages);
        F.ClickMask(QStringLiteral("*.gif"));
        QVERIFY(F.Form.grab().save(QString::fromLocal8Bit(Path) + QStringLiteral("/managefilters.png")));
    }
};

// The test class takes the path of the config home in its constructor, so it needs this macro
// instead of plain QTEST_MAIN. The moc output is included below because the Q_OBJECT class is
// defined in a source file.
PAXMERE_TEST_MAIN_WITH_CONFIG_HOME(QApplication, TestManageFilters)
#include "tst_managefilters.moc"
