/*
 * Runs the dialog for excluded directories over a real settings store and a model with faked
 * system folders, and compares what the list shows with what the model holds. The tests build a
 * TFormFixture, which loads the model, sets the custom entries and shows the dialog, and then send
 * it mouse and key events. Folder choices and questions are answered from queues, so an answer
 * must be queued before the click or key that needs it. Check marks, additions, replacements and
 * deletions stay in the list widget until they are applied, which is why many tests look at both
 * sides.
 */
#include "ConfigHome.h"
#include "ScriptedDialogs.h"
#include "clExcludeDirs.h"
#include "fExcludeDirs.h"
#include "plSettingsStore.h"
#include "utsMessages.h"

#include <QtTest>

#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

// A list of texts written as plain literals.
static QStringList Texts(std::initializer_list<const char *> Items)
{
    QStringList List;
    for (const char *Item : Items)
        List.append(QString::fromUtf8(Item));
    return List;
}

namespace {

// The check list as "1,path" / "0,path" in display order.
QStringList Shown(const QListWidget *List)
{
    // The local Texts hides the function of the same name above. An item in a state other than
    // Qt::Checked gets the mark 0.
    QStringList Texts;
    for (int I = 0; I < List->count(); ++I)
        Texts.append(MakeEntry(List->item(I)->checkState() == Qt::Checked, List->item(I)->text()));
    return Texts;
}

// Replaces the machine's own folders, so that the expected lists are the same wherever the test
// runs: just /usr, /etc and /tmp count as directories.
TSystemDirSources FakeSources()
{
    TSystemDirSources S;
    // Given without a trailing slash, but the model lists it as "/tmp/", which is the spelling the
    // tests have to use.
    S.TempDir = QStringLiteral("/tmp");
    S.IsDirectory = [](const QString &Path) {
        return Path == QLatin1String("/usr") || Path == QLatin1String("/etc") || Path == QLatin1String("/tmp");
    };
    return S;
}

// The order is that of the paths, and each default starts out checked.
const QStringList SystemDefaults{QStringLiteral("1,/etc"), QStringLiteral("1,/tmp/"), QStringLiteral("1,/usr")};

// The dialog over the real store, with fixed system folders and scripted questions.
struct TFormFixture
{
    // The order of these members matters: Model keeps to Store, and Form is built from Model and
    // Dialogs. They are constructed from top to bottom and destroyed in reverse, so the dialog
    // goes before the objects it was given.
    SettingsStore Store;
    TExcludeDirs Model{Store, FakeSources()};
    TScriptedDialogs Dialogs;
    TExcludeDirsForm Form{Model, Dialogs};

    // The categories are loaded before the custom entries are replaced, and SetCategory comes
    // after both so that the list is filled from the final entries. A failed QVERIFY leaves only
    // this constructor: the failure is recorded, but the body of the calling test still runs on.
    explicit TFormFixture(int Category, const QStringList &Custom = {})
    {
        Model.LoadCategories();
        Model.SetEntries(ecCustom, Custom);
        Form.SetCategory(Category);
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
    }
    QListWidgetItem *Item(const QString &Path)
    {
        // The match is exact and respects case, so "/Data/Photos" does not find "/data/photos".
        // The result is null when the path is missing and also when it is listed twice, so a
        // duplicate entry fails the callers' checks too.
        const QList<QListWidgetItem *> Items = Form.CheckList()->findItems(Path, Qt::MatchExactly);
        return Items.size() == 1 ? Items.first() : nullptr;
    }
    void ClickEntry(const QString &Path)
    {
        // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to
        // the list itself. The centre of the row lies on the text, away from the check box: the
        // entry is selected and its mark stays as it was.
        QListWidgetItem *Entry = Item(Path);
        QVERIFY2(Entry, qPrintable(Path));
        QTest::mouseClick(Form.CheckList()->viewport(), Qt::LeftButton, {},
                          Form.CheckList()->visualItemRect(Entry).center());
    }
    void ClickCheckBox(const QString &Path)
    {
        QListWidgetItem *Entry = Item(Path);
        QVERIFY2(Entry, qPrintable(Path));
        // Ten pixels in from the left edge of the row is meant to hit the check box. That depends
        // on the style's margins and indicator size, so a style with another layout needs another
        // offset.
        const QRect R = Form.CheckList()->visualItemRect(Entry);
        QTest::mouseClick(Form.CheckList()->viewport(), Qt::LeftButton, {}, QPoint(R.left() + 10, R.center().y()));
    }
    void Browse(const QString &Chosen)
    {
        // Queued first because the click opens the folder question and wants its answer at once.
        // An empty string is how the tests cancel the picker.
        Dialogs.FolderAnswers.enqueue(Chosen);
        Click(Form.BrowseButton());
    }
    void Click(QPushButton *Button)
    {
        // A mouse click on a disabled button has no effect, so without this check a test would go
        // on and fail later at a less telling place.
        QVERIFY(Button->isEnabled());
        QTest::mouseClick(Button, Qt::LeftButton);
    }
    // Has to be called before the action that raises the question.
    void Answer(int Button) { Dialogs.NoticeAnswers.enqueue({Button, false}); }
};

} // namespace

// The "Exclude Directories" dialog driven by clicks: checking system entries, editing the
// custom category, defaults, applying and switching categories.
class TestExcludeDirsForm : public QObject
{
    Q_OBJECT
public:
    explicit TestExcludeDirsForm(const QString &ConfigHome) : FConfig(ConfigHome) {}

private:
    TestConfigHome FConfig;

private slots:
    // QtTest calls init before each test function, and before each row of a data-driven one, so no
    // settings carry over from one to the next. The result of remove is ignored because the file
    // may not exist yet.
    void init() { QFile::remove(FConfig.ConfigFile()); }

    void layout()
    {
        TFormFixture F(ecWindows);
        QCOMPARE(F.Form.windowTitle(), QStringLiteral("Exclude Directories"));
        QCOMPARE(F.Form.ItemSelection()->currentText(), QStringLiteral("System Directories"));
        QCOMPARE(F.Form.ItemSelection()->itemText(1), QStringLiteral("Custom"));
        QCOMPARE(F.Form.CheckList()->objectName(), QStringLiteral("OPT_CheckList_IgnoredDirs"));
        QCOMPARE(F.Form.CheckList()->toolTip(),
                 QStringLiteral("Files in these directories will not be searched (protection)."));
        QVERIFY(F.Form.PathEdit()->isReadOnly());
        const QLabel *Explanation = F.Form.findChild<QLabel *>(QStringLiteral("Explanation"));
        QVERIFY(Explanation);
        // Five pieces after the split mean four line breaks in the text.
        QCOMPARE(Explanation->text().split(QLatin1Char('\n')).size(), 5);
    }

    // The system category can only be checked and unchecked; applying writes the check marks.
    void systemCategory()
    {
        TFormFixture F(ecWindows);
        QCOMPARE(Shown(F.Form.CheckList()), SystemDefaults);
        QVERIFY(!F.Form.BrowseButton()->isEnabled());
        F.ClickEntry(QStringLiteral("/usr"));
        QCOMPARE(F.Form.PathEdit()->text(), QStringLiteral("/usr"));
        // Selecting a system entry fills the path box but offers no editing, and without a changed
        // check mark there is nothing to apply.
        for (QPushButton *B : {F.Form.ReplaceButton(), F.Form.AddButton(), F.Form.DeleteButton(),
                               F.Form.ApplyButton()})
            QVERIFY(!B->isEnabled());
        // Built before the change, so that the last check of this test is about exclusions that
        // existed when Apply was clicked.
        F.Model.BuildActiveExclusions(true, false);
        F.ClickCheckBox(QStringLiteral("/usr"));
        QCOMPARE(F.Item(QStringLiteral("/usr"))->checkState(), Qt::Unchecked);
        QVERIFY(F.Form.ApplyButton()->isEnabled());
        QCOMPARE(F.Model.Entries(ecWindows), SystemDefaults); // not applied yet
        F.Click(F.Form.ApplyButton());
        QVERIFY(!F.Form.ApplyButton()->isEnabled());
        // The model's entries are in the order of the whole text, mark included, so the unchecked
        // "0,/usr" moves ahead of "1,/etc". The list widget goes by path, where /usr comes last.
        QCOMPARE(F.Model.Entries(ecWindows),
                 (QStringList{QStringLiteral("0,/usr"), QStringLiteral("1,/etc"), QStringLiteral("1,/tmp/")}));
        QVERIFY(!F.Model.ActiveExclusionsCurrent());
    }

    // "..." asks for a folder; the chosen one is added as spelled and checked. The same path
    // in another case is another folder and can be added beside it.
    void browseAndAdd()
    {
        TFormFixture F(ecCustom, {QStringLiteral("0,/b")});
        QVERIFY(F.Form.BrowseButton()->isEnabled());
        QVERIFY(!F.Form.AddButton()->isEnabled());
        F.Browse(QStringLiteral("/Data/Photos"));
        QCOMPARE(F.Dialogs.FolderQuestions.size(), 1);
        QCOMPARE(F.Dialogs.FolderQuestions.first().Title, GetMessage(QStringLiteral("CONST_SelectDirToExclude")));
        // The path box is still empty, so the picker falls back to the home folder.
        QCOMPARE(F.Dialogs.FolderQuestions.first().StartFolder, QDir::homePath());
        QVERIFY(!F.Dialogs.FolderQuestions.first().AllowNewFolder);
        QCOMPARE(F.Form.PathEdit()->text(), QStringLiteral("/Data/Photos"));
        F.Click(F.Form.AddButton());
        // Display order ignores case: /b comes before /Data/Photos, although a capital D has a
        // lower character code than b.
        QCOMPARE(Shown(F.Form.CheckList()), (QStringList{QStringLiteral("0,/b"), QStringLiteral("1,/Data/Photos")}));
        QCOMPARE(F.Form.CheckList()->selectedItems().first()->text(), QStringLiteral("/Data/Photos"));
        QVERIFY(!F.Form.AddButton()->isEnabled()); // listed now
        QVERIFY(F.Form.ApplyButton()->isEnabled());
        F.Browse(QStringLiteral("/data/photos"));
        QVERIFY(F.Form.AddButton()->isEnabled());
        F.Click(F.Form.AddButton());
        QCOMPARE(Shown(F.Form.CheckList()), Texts({"0,/b", "1,/Data/Photos", "1,/data/photos"}));
        QCOMPARE(F.Form.CheckList()->selectedItems().first()->text(), QStringLiteral("/data/photos"));
        // OK applies the pending additions and closes the dialog, with no click on Apply before
        // it.
        F.Click(F.Form.OkButton());
        QVERIFY(!F.Form.isVisible());
        QCOMPARE(F.Model.Entries(ecCustom), Texts({"0,/b", "1,/Data/Photos", "1,/data/photos"}));
    }

    // The picker starts at the path box's folder when it exists; cancelling changes nothing.
    void browseStartAndCancel()
    {
        QTemporaryDir Dir;
        TFormFixture F(ecCustom);
        // The first call puts an existing folder into the path box; the second is cancelled, and
        // must have started at that folder and left the text alone.
        F.Browse(Dir.path());
        F.Browse(QString());
        QCOMPARE(F.Dialogs.FolderQuestions.last().StartFolder, Dir.path());
        QCOMPARE(F.Form.PathEdit()->text(), Dir.path());
    }

    // A path typed into the path box is added as a whole, cleaned path ("~" is the home
    // folder); Enter adds it too. A text that is not a whole path adds nothing.
    void typedPath_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter"); // Enter in place of the Add button
        QTest::addColumn<QString>("added"); // none: Add stays off
        QTest::newRow("whole path") << "/data/typed" << false << "/data/typed";
        QTest::newRow("spaces and a trailing slash") << "  /data/x/ " << false << "/data/x";
        QTest::newRow("Enter") << "/data/entered" << true << "/data/entered";
        // The explicit QString keeps the cell's type equal to the column's even where joining
        // strings yields a builder type.
        QTest::newRow("home") << "~/music" << false << QString(QDir::homePath() + QStringLiteral("/music"));
        QTest::newRow("relative") << "data/rel" << false << QString();
        QTest::newRow("relative, Enter") << "data/rel" << true << QString();
    }
    void typedPath()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(QString, added);
        TFormFixture F(ecCustom, {QStringLiteral("0,/b")});
        QVERIFY(!F.Form.PathEdit()->isReadOnly());
        F.Form.PathEdit()->setFocus();
        QTest::keyClicks(F.Form.PathEdit(), typed);
        // The button follows the text while it is typed, before anything is confirmed.
        QCOMPARE(F.Form.AddButton()->isEnabled(), !added.isEmpty());
        // The relative row without Enter does neither: Add is off there, and Click would fail on
        // it.
        if (enter)
            QTest::keyClick(F.Form.PathEdit(), Qt::Key_Return);
        else if (!added.isEmpty())
            F.Click(F.Form.AddButton());
        // Enter in the path box must not act as OK and close the dialog, whether or not a path was
        // added.
        QVERIFY(F.Form.isVisible());
        // An added path comes checked and after /b. For the "~" row this relies on a home folder
        // that sorts after /b.
        const QStringList Expected = added.isEmpty()
            ? QStringList{QStringLiteral("0,/b")}
            : QStringList{QStringLiteral("0,/b"), QStringLiteral("1,") + added};
        QCOMPARE(Shown(F.Form.CheckList()), Expected);
        QCOMPARE(F.Model.Entries(ecCustom), QStringList{QStringLiteral("0,/b")}); // not applied yet
    }

    // Typing completes with the folders on disk; the picker then starts at the typed folder.
    // The system category's path box takes no typing.
    void completionAndSystemCategory()
    {
        QTemporaryDir Dir;
        QVERIFY(QDir(Dir.path()).mkpath(QStringLiteral("photos")));
        {
            // The inner block destroys this dialog and its store before the second fixture opens
            // its own.
            TFormFixture F(ecCustom);
            QTest::keyClicks(F.Form.PathEdit(), Dir.path() + QStringLiteral("/ph"));
            QCompleter *Completer = F.Form.PathEdit()->completer();
            QVERIFY(Completer);
            // The folders are read on the model's own thread: the completion is there once they are.
            QTRY_VERIFY([&] {
                // The prefix is set again on each try, so that the completer looks up its matches
                // anew in whatever the model has read by then.
                Completer->setCompletionPrefix(F.Form.PathEdit()->text());
                return Completer->currentCompletion() == Dir.path() + QStringLiteral("/photos");
            }());
            // Sets the full folder name directly, since the completion was only queried and not
            // accepted into the box.
            F.Form.PathEdit()->setText(Dir.path() + QStringLiteral("/photos"));
            F.Browse(QString());
            QCOMPARE(F.Dialogs.FolderQuestions.last().StartFolder, Dir.path() + QStringLiteral("/photos"));
        }
        TFormFixture F(ecWindows);
        QVERIFY(F.Form.PathEdit()->isReadOnly());
        QTest::keyClicks(F.Form.PathEdit(), QStringLiteral("/x"));
        QCOMPARE(F.Form.PathEdit()->text(), QString());
        QVERIFY(!F.Form.AddButton()->isEnabled());
    }

    // Replace puts the path box's text in place of the selected entry and keeps its check mark;
    // the entry then moves to its sorted place.
    void replaceKeepsCheckAndDelete()
    {
        TFormFixture F(ecCustom, {QStringLiteral("0,/a"), QStringLiteral("1,/m"), QStringLiteral("1,/z")});
        F.ClickEntry(QStringLiteral("/a"));
        QVERIFY(F.Form.DeleteButton()->isEnabled());
        QVERIFY(!F.Form.ReplaceButton()->isEnabled()); // the path box's text is listed
        // Browsing changes the path box but not the selection, so /a is still the entry that
        // Replace works on.
        F.Browse(QStringLiteral("/Y"));
        F.Click(F.Form.ReplaceButton());
        // The mark 0 of /a passes to /Y, and the entry moves from first place to between /m and
        // /z, again without regard to case.
        QCOMPARE(Shown(F.Form.CheckList()),
                 (QStringList{QStringLiteral("1,/m"), QStringLiteral("0,/Y"), QStringLiteral("1,/z")}));
        QCOMPARE(F.Form.CheckList()->selectedItems().first()->text(), QStringLiteral("/Y"));
        F.ClickEntry(QStringLiteral("/m"));
        F.Click(F.Form.DeleteButton());
        QCOMPARE(Shown(F.Form.CheckList()), (QStringList{QStringLiteral("0,/Y"), QStringLiteral("1,/z")}));
        // Deleting leaves no entry selected, so a second click cannot remove a neighbour.
        QVERIFY(!F.Form.DeleteButton()->isEnabled());
        F.Click(F.Form.CancelButton());
        // Both the replacement and the deletion existed only in the list widget, so Cancel leaves
        // the three original entries.
        QCOMPARE(F.Model.Entries(ecCustom),
                 (QStringList{QStringLiteral("0,/a"), QStringLiteral("1,/m"), QStringLiteral("1,/z")}));
    }

    // Each category is run with a confirmed and a cancelled question. The custom defaults are an
    // empty list, so "custom yes" expects nothing to be left.
    void defaults_data()
    {
        QTest::addColumn<int>("Category");
        QTest::addColumn<int>("Answer");
        QTest::addColumn<QString>("Question");
        QTest::addColumn<QStringList>("Expected");
        const QString Windows = QStringLiteral("Restore 'System Directories' exclusions to installation defaults?");
        const QString Custom = QStringLiteral("Restore 'Custom' exclusions to installation defaults?");
        QTest::newRow("system yes") << int(ecWindows) << int(nrYes) << Windows << SystemDefaults;
        QTest::newRow("system cancel") << int(ecWindows) << int(nrCancel) << Windows << Texts({"0,/usr"});
        QTest::newRow("custom yes") << int(ecCustom) << int(nrYes) << Custom << QStringList();
        QTest::newRow("custom cancel") << int(ecCustom) << int(nrCancel) << Custom << Texts({"1,/c"});
    }
    void defaults()
    {
        QFETCH(int, Category);
        QFETCH(int, Answer);
        QFETCH(QString, Question);
        QFETCH(QStringList, Expected);
        TFormFixture F(Category, {QStringLiteral("1,/c")});
        F.Model.SetEntries(ecWindows, {QStringLiteral("0,/usr")});
        // The fixture filled the list before the system entries were replaced in the model, so the
        // category is set again to show them.
        F.Form.SetCategory(Category);
        // Comes after the last SetEntries, so that the exclusions are current when the button is
        // clicked and the final check can tell yes from cancel.
        F.Model.BuildActiveExclusions(true, true);
        F.Answer(Answer);
        F.Click(F.Form.DefaultsButton());
        QCOMPARE(F.Dialogs.Notices.size(), 1);
        QCOMPARE(F.Dialogs.Notices.first().Instruction, Question);
        QCOMPARE(F.Dialogs.Notices.first().Buttons, TNoticeButtons(nbYes | nbCancel));
        // A confirmed reset reaches the model at once, with no Apply, and the list shows the same
        // entries.
        QCOMPARE(F.Model.Entries(Category), Expected);
        QCOMPARE(Shown(F.Form.CheckList()), Expected);
        QCOMPARE(F.Model.ActiveExclusionsCurrent(), Answer != nrYes);
    }

    // "Applied" tells whether the changed mark reaches the model, "Switched" whether the dialog
    // moves to the other category. Only cancel keeps the dialog where it is.
    void switchCategory_data()
    {
        QTest::addColumn<int>("Answer");
        QTest::addColumn<bool>("Applied");
        QTest::addColumn<bool>("Switched");
        QTest::newRow("yes") << int(nrYes) << true << true;
        QTest::newRow("no") << int(nrNo) << false << true;
        QTest::newRow("cancel") << int(nrCancel) << false << false;
    }
    // Leaving a category with unapplied changes raises a question, and its answer decides about
    // both the changes and the switch.
    void switchCategory()
    {
        QFETCH(int, Answer);
        QFETCH(bool, Applied);
        QFETCH(bool, Switched);
        TFormFixture F(ecCustom, {QStringLiteral("1,/c")});
        F.ClickCheckBox(QStringLiteral("/c"));
        F.Answer(Answer);
        F.Form.ItemSelection()->setFocus();
        // Custom is at index 1, so one key up selects index 0, the system category, as a user
        // would.
        QTest::keyClick(F.Form.ItemSelection(), Qt::Key_Up);
        QCOMPARE(F.Dialogs.Notices.size(), 1);
        QCOMPARE(F.Dialogs.Notices.first().Instruction, QStringLiteral("List has been modified. Apply changes?"));
        QCOMPARE(F.Dialogs.Notices.first().Buttons, TNoticeButtons(nbYes | nbNo | nbCancel));
        QCOMPARE(F.Model.Entries(ecCustom), QStringList{Applied ? QStringLiteral("0,/c") : QStringLiteral("1,/c")});
        QCOMPARE(F.Form.CurrentCategory(), Switched ? int(ecWindows) : int(ecCustom));
        // The combo box has already moved when the question appears, so after cancel its index
        // must go back to match the category still shown.
        QCOMPARE(F.Form.ItemSelection()->currentIndex(), F.Form.CurrentCategory());
        // After cancel the list still shows the unapplied "0,/c", while the model holds "1,/c".
        QCOMPARE(Shown(F.Form.CheckList()), Switched ? SystemDefaults : QStringList{QStringLiteral("0,/c")});
        // After cancel the change is still pending, so Apply stays on; a freshly shown category
        // has nothing to apply.
        QCOMPARE(F.Form.ApplyButton()->isEnabled(), !Switched);
        QCOMPARE(F.Form.BrowseButton()->isEnabled(), !Switched);
    }

    // The dialog repaints on a 500 ms timer, which has to stop once the dialog is closed so that a
    // hidden window causes no work.
    void repaintWhileVisible()
    {
        TFormFixture F(ecWindows);
        QVERIFY(F.Form.RepaintTimer()->isActive());
        QCOMPARE(F.Form.RepaintTimer()->interval(), 500);
        F.Click(F.Form.CancelButton());
        QVERIFY(!F.Form.RepaintTimer()->isActive());
    }

    // Takes part only when the environment variable names a folder. That folder must exist, since
    // saving does not create it and a failed save fails the test.
    void screenshot()
    {
        const QByteArray Path = qgetenv("PAXMERE_SCREENSHOT_DIR");
        if (Path.isEmpty())
            QSKIP("set PAXMERE_SCREENSHOT_DIR to save a picture of the dialog");
        TFormFixture F(ecCustom, {QStringLiteral("1,/home/u/photos"), QStringLiteral("0,/srv/backup")});
        F.ClickEntry(QStringLiteral("/srv/backup"));
        QVERIFY(F.Form.grab().save(QString::fromLocal8Bit(Path) + QStringLiteral("/excludedirs.png")));
    }
};

// The dialog is made of widgets, so a full QApplication is needed. The moc include below is
// required because a class with Q_OBJECT is defined in this source file itself.
PAXMERE_TEST_MAIN_WITH_CONFIG_HOME(QApplication, TestExcludeDirsForm)
#include "tst_excludedirsform.moc"
