/*
 * Drives the program's windows over real files and checks that a file in a protected folder never
 * ends up checked or deleted, whichever way the mark or the deletion is asked for. Most tests fill
 * the results through TFixture from a layout string, act through menus, buttons or the model, wait
 * for the background run to end, then compare the layout text and the files on disk. Settings
 * outlive a single test, so tests that depend on stored values clear those keys before they open a
 * window. The later tests cover the stored rule marks and folder lists that feed the protection.
 */
#include "../actions/ScratchFileSystem.h"
#include "FileResults.h"
#include "ScriptedDialogs.h"
#include "TempHome.h"
#include "TestTree.h"
#include "clCheckMarks.h"
#include "clExcludeDirs.h"
#include "clFileActions.h"
#include "clProtectDirs.h"
#include "clResultsItemModel.h"
#include "clSessionFile.h"
#include "plDriveKind.h"
#include "plFileIO.h"
#include "plSettingsStore.h"
#include "wAutoSelect.h"
#include "wProgram.h"
#include "wResultsMenu.h"
#include "wResultsPage.h"
#include "wResultsView.h"
#include "wSearchPage.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// The program with results over real files, the folder "keep" of the tree protected.
struct TFixture
{
    // Declared first, so the tree exists before the windows and outlives them.
    TestTree Tree;
    TProgramWindows W;
    TScriptedDialogs Dialogs;

    // Layout lists groups separated by "|" and their files by ",", and a star after a file means
    // checked: "keep/a,x/a*|keep/b,keep/c" is two groups with x/a checked. Layout() gives the same
    // notation back, so a test can compare the two directly.
    explicit TFixture(const QString &Layout)
    {
        W.Form.SetDialogs(&Dialogs);
        // An entry is stored as a digit, a comma and the folder's path.
        W.Form.SearchPage()->ProtectDirs()->SetEntries(0, {QStringLiteral("1,") + Tree.Path(QStringLiteral("keep"))});
        // The folders are handed to the results while these are still empty, so files added by the
        // next step are marked protected as they arrive. On a list already filled the same call
        // marks the existing rows, which rootProtected relies on.
        W.Form.SearchPage()->ProtectResults(W.Form.Results());
        FillResultsWithFiles(W.Form.Results(), Tree, Layout);
        // A file row under a collapsed group has no rectangle in the view, and clicks and menu
        // positions are worked out from that rectangle.
        ExpandAll(W.Form.Results());
    }
    // Looks the node up afresh on each call, by its path below the tree's root. A test that
    // reloads the results must call it again instead of keeping the old pointer.
    TResultNode *Node(const char *Relative) { return FindResult(W.Form.Results(), Tree.Root(), QLatin1String(Relative)); }
    QString Layout() { return ResultsLayout(W.Form.Results(), Tree.Root()); }
    TResultsView *View() const { return W.Form.ResultsPage()->ListView(); }
    QModelIndex Index(TResultNode *Node) const
    {
        // The cast is unchecked and holds as long as the view shows the item model directly, with
        // no proxy model between.
        auto *Items = static_cast<TResultsItemModel *>(View()->model());
        return Items->IndexOf(Node);
    }
    // Needed by tests that use row positions or send input: the rows have to be laid out in a
    // window that is really on screen.
    void Show()
    {
        W.Form.show();
        W.Form.ShowResultsPage();
        QVERIFY(QTest::qWaitForWindowExposed(&W.Form));
    }
    // The centre of a file row's check box, where the style puts it.
    QPoint CheckBoxCentre(TResultNode *Node) const
    {
        QStyleOptionViewItem Option;
        Option.initFrom(View()->viewport());
        Option.rect = View()->visualRect(Index(Node));
        // The style places the box by the features named here. Without the check indicator it
        // reserves no room for one, and the click point would not lie on the box.
        Option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay
            | QStyleOptionViewItem::HasDecoration;
        Option.decorationSize = QSize(16, 16);
        return View()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &Option, View()).center();
    }
    // The selection goes on after the call that starts it, so this keeps the event loop turning
    // until it ends, and fails the test if the time limit passes first. Call it after the start:
    // before that nothing is running and it returns at once.
    void WaitForAutoSelect() { QTRY_VERIFY(!W.Form.AutoSelect()->Running()); }
};

} // namespace

class TestProtectedFiles : public QObject
{
    Q_OBJECT
public:
    explicit TestProtectedFiles(const QString &Home) : FHome(Home)
    {
        // Set in the constructor, which runs before the first test slot, so the configuration
        // folder already lies in the test home when a test opens the settings.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home + QStringLiteral("/config")));
    }

private slots:
    // Qt Test calls this after each test function and each data row, also after a failure or a
    // skip, so the drive kind set in autoSelectKeepsHomeCopy cannot reach a later test.
    void cleanup() { ClearDriveKindOverrides(); }

    // Every way a mark can be set leaves a protected file unchecked, while the same way
    // checks a free file of its group.
    void waysOfChecking_data()
    {
        QTest::addColumn<QString>("way");
        // These names pick the branch in waysOfChecking. A name with no branch there would check
        // nothing and fail on the free file at the end.
        for (const char *Way : {"click", "space", "delete file command", "auto select", "auto select group",
                                "rule item", "loaded session"})
            QTest::newRow(Way) << QString::fromLatin1(Way);
    }
    void waysOfChecking()
    {
        QFETCH(QString, way);
        TFixture F(QStringLiteral("keep/a,free/a,other/a"));
        F.Show();
        TResultNode *Protected = F.Node("keep/a");
        TResultNode *Free = F.Node("free/a");
        // Without this the closing check on the protected file could pass merely because the
        // fixture had protected nothing.
        QVERIFY(Protected->Protected && !Free->Protected);
        F.W.Settings.SetDeleteMode(dmPermanent);
        if (way == QLatin1String("click")) {
            // Both rows get the same click. The free one shows that the computed point really hits
            // the box, so an unchecked protected row is not just a missed click.
            for (TResultNode *Node : {Protected, Free})
                QTest::mouseClick(F.View()->viewport(), Qt::LeftButton, {}, F.CheckBoxCentre(Node));
        } else if (way == QLatin1String("space")) {
            for (TResultNode *Node : {Protected, Free}) {
                // The space key acts on the current row, so the row has to be made current first.
                F.View()->setCurrentIndex(F.Index(Node));
                QTest::keyClick(F.View(), Qt::Key_Space);
            }
        } else if (way == QLatin1String("delete file command")) {
            F.View()->setCurrentIndex(F.Index(Protected));
            // A yes lies ready, so a confirmation, if one came up, would be agreed to and the
            // deletion would go ahead. The file still existing and no notice being recorded show
            // that the command stops before it asks.
            F.Dialogs.NoticeAnswers.enqueue({nrYes, false});
            F.W.Form.ResultsMenu()->Item("PDelete")->trigger();
            QVERIFY(QFile::exists(F.Tree.Path(QStringLiteral("keep/a"))));
            QVERIFY(F.Dialogs.Notices.isEmpty());
            UserSetCheck(F.W.Form.Results(), Free, true, true); // the free one by hand
        } else if (way == QLatin1String("auto select")) {
            F.W.Form.ResultsMenu()->Item("PAutoSelect")->trigger();
            F.WaitForAutoSelect();
        } else if (way == QLatin1String("auto select group")) {
            // The current row tells the command which group to work on.
            F.View()->setCurrentIndex(F.Index(Free));
            F.W.Form.ResultsMenu()->Item("PAutoSelectGroup")->trigger();
            F.WaitForAutoSelect();
        } else if (way == QLatin1String("rule item")) {
            // Triggering a rule item also starts a selection run, hence the wait that follows.
            F.W.Form.ResultsPage()->RuleMenu()->findChild<QAction *>(
                QStringLiteral("OPT_MenuItem_SmartSelectionOptions_KeepOldest"))->trigger();
            F.WaitForAutoSelect();
        } else if (way == QLatin1String("loaded session")) {
            // Saved while nothing was protected, with every file checked.
            ScanStatus.CancelProcess = false; // left set by the commands of the rows before
            TResultsModel Unprotected;
            // The stars are on keep/a and free/a, while other/a is saved unchecked. On loading,
            // keep/a loses its mark because its folder is protected in F, and free/a keeps its
            // own, which gives "keep/a,free/a*,other/a".
            FillResultsWithFiles(Unprotected, F.Tree, QStringLiteral("keep/a*,free/a*,other/a"));
            QBuffer Out;
            Out.open(QIODevice::WriteOnly);
            WriteSessionFile(Out, Unprotected);
            QBuffer In;
            In.setData(Out.data());
            In.open(QIODevice::ReadOnly);
            const TSessionCounts Counts = ReadSessionFile(In, F.W.Form.Results());
            QVERIFY2(Counts.Rebuilt, qPrintable(Counts.Error));
            QCOMPARE(F.Layout(), QStringLiteral("keep/a,free/a*,other/a"));
            // Loading rebuilt the results, so the nodes found at the start of the test must not be
            // used any more.
            Protected = F.Node("keep/a");
            Free = F.Node("free/a");
            QVERIFY(Protected->Protected);
        }
        QVERIFY(!Protected->Checked);
        QVERIFY(Free->Checked);
        QVERIFY(QFile::exists(F.Tree.Path(QStringLiteral("keep/a"))));
    }

    // The context menu greys "Delete File" on a protected file, and only there.
    void deleteFileGreyedOnProtected()
    {
        TFixture F(QStringLiteral("keep/a,free/a"));
        F.Show();
        QAction *DeleteOne = F.W.Form.ResultsMenu()->Item("PDelete");
        // The protected file comes twice, so the item must go from greyed to enabled and back: its
        // state has to be worked out anew at each opening, not just set once.
        for (const char *Name : {"keep/a", "free/a", "keep/a"}) {
            TResultNode *Node = F.Node(Name);
            // The signal is emitted by hand in place of a right click. Its position is in viewport
            // coordinates, which is what visualRect returns.
            emit F.View()->customContextMenuRequested(F.View()->visualRect(F.Index(Node)).center());
            QCOMPARE(DeleteOne->isEnabled(), !Node->Protected);
            QCOMPARE(DeleteOne->toolTip().contains(QLatin1String("protected")), Node->Protected);
            F.W.Form.ResultsMenu()->hide();
        }
    }

    // Auto selection keeps the protected files and marks every other copy; the Delete button
    // then trashes those, the protected file serving as the proven survivor.
    void deleteKeepsProtected()
    {
        // Three cases in one list: a protected file with two free copies, a group with nothing but
        // protected files, and a protected file listed after its free copy. In the last, z/d is
        // marked although it comes first.
        TFixture F(QStringLiteral("keep/a,x/a,y/a|keep/b,keep/c|z/d,keep/d"));
        F.W.Settings.SetDeleteMode(dmRecycle);
        // With the confirmation off the deletion runs without an answer having to be queued in
        // Dialogs.
        F.W.Settings.SetConfirmDeletion(false);
        // A null group makes the run cover the whole list, as the marks in the first and third
        // group show.
        F.W.Form.StartAutoSelect(nullptr);
        F.WaitForAutoSelect();
        QCOMPARE(F.Layout(), QStringLiteral("keep/a,x/a*,y/a*|keep/b,keep/c|z/d*,keep/d"));
        F.W.Form.ResultsPage()->DeleteButton()->click();
        QTRY_VERIFY(!F.W.Form.FileActions()->Busy());
        // Groups left with a single file stay in the list, and the rows of the trashed files are
        // gone.
        QCOMPARE(F.Layout(), QStringLiteral("keep/a|keep/b,keep/c|keep/d"));
        // x/a and y/a have the same file name, so just one of them can be called "a" in the trash.
        // The checks below therefore look for one "a" and one "d" and leave the second copy's name
        // open.
        const QString Trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files/");
        for (const char *Kept : {"keep/a", "keep/b", "keep/c", "keep/d"})
            QVERIFY2(QFile::exists(F.Tree.Path(QLatin1String(Kept))), Kept);
        for (const char *Gone : {"x/a", "y/a", "z/d"})
            QVERIFY2(!QFile::exists(F.Tree.Path(QLatin1String(Gone))), Gone);
        QVERIFY(QFile::exists(Trash + QStringLiteral("a")));
        QVERIFY(QFile::exists(Trash + QStringLiteral("d")));
    }

    // The protected file is the only unchecked copy: when it no longer matches, the survivor
    // proof fails and the checked copy stays.
    void protectedSurvivorProven()
    {
        TFixture F(QStringLiteral("keep/a,x/a*"));
        F.W.Settings.SetDeleteMode(dmPermanent);
        F.W.Settings.SetConfirmDeletion(false);
        QByteArray Other(110, 'z');
        QFile Changed(F.Tree.Path(QStringLiteral("keep/a")));
        // ReadWrite does not truncate, so the write replaces the first 110 bytes in place. The
        // results still hold what was read before, and the difference has to be noticed when the
        // deletion compares the files.
        QVERIFY(Changed.open(QIODevice::ReadWrite));
        QCOMPARE(Changed.write(Other), Other.size());
        Changed.close();
        F.W.Form.ResultsMenu()->Item("PDeleteSelected")->trigger();
        QTRY_VERIFY(!F.W.Form.FileActions()->Busy());
        QVERIFY(QFile::exists(F.Tree.Path(QStringLiteral("x/a"))));
        // The row keeps its check mark too, so a refused deletion leaves the list as it was.
        QCOMPARE(F.Layout(), QStringLiteral("keep/a,x/a*"));
    }

    // With "/" protected nothing can be checked, and Delete finds nothing to act on.
    void rootProtected()
    {
        // None of these files lies in "keep", so a/1 and d/2 really start out checked and the
        // marks have something to lose.
        TFixture F(QStringLiteral("a/1*,b/1|c/2,d/2*"));
        F.W.Form.SearchPage()->ProtectDirs()->SetEntries(0, {QStringLiteral("1,/")});
        // Changing the entries alone is not relied on to reach the list shown: this call applies
        // them, and drops the marks that a/1 and d/2 already had.
        F.W.Form.SearchPage()->ProtectResults(F.W.Form.Results());
        QCOMPARE(F.Layout(), QStringLiteral("a/1,b/1|c/2,d/2"));
        // With both its files protected, the group itself counts as protected.
        QVERIFY(F.W.Form.Results().Group(0)->Protected);
        F.W.Form.StartAutoSelect(nullptr);
        F.WaitForAutoSelect();
        F.W.Settings.SetDeleteMode(dmPermanent);
        // Permanent deletion is set, so a file wrongly acted on would be gone from the disk and
        // fail the checks below.
        F.W.Form.ResultsPage()->DeleteButton()->click();
        QTRY_VERIFY(!F.W.Form.FileActions()->Busy());
        QCOMPARE(F.Layout(), QStringLiteral("a/1,b/1|c/2,d/2"));
        for (const char *Kept : {"a/1", "b/1", "c/2", "d/2"})
            QVERIFY2(QFile::exists(F.Tree.Path(QLatin1String(Kept))), Kept);
    }

    // The rule marks as stored: an older version's eight marks get "Keep original names"
    // checked and first; the new pair is stored and read back with the others.
    void storedRuleMarks_data()
    {
        QTest::addColumn<QStringList>("stored"); // "Name=0|1" below OPT_MenuItem_SmartSelectionOptions_
        // The expected rules in order of priority. Each list has six places, and zeros fill those
        // left over at the end.
        QTest::addColumn<QList<int>>("rules");
        const QStringList OldVersion{QStringLiteral("KeepNewest=0"), QStringLiteral("KeepOldest=1"),
                                     QStringLiteral("KeepwithshortestPath=1"), QStringLiteral("KeepwithlongestPath=0"),
                                     QStringLiteral("KeepwithshortestFilename=0"),
                                     QStringLiteral("KeepwithlongestFilename=0"), QStringLiteral("KeepFirst=0"),
                                     QStringLiteral("KeepLast=1")};
        // The version before the drive rules stored ten marks: "own disks" comes checked.
        const QStringList TenItems
            = OldVersion + QStringList{QStringLiteral("KeepOriginalNames=1"), QStringLiteral("KeepCopyNames=0")};
        // Nothing stored, so the defaults alone decide, and they fill all six places.
        QTest::newRow("first start") << QStringList() << QList<int>{9, 11, 4, 5, 7, 1};
        // The three marks stored as 1 give 3, 5 and 2. The names and drive marks are absent and
        // take their defaults, which puts 9 and 11 in front; one place stays 0.
        QTest::newRow("older version") << OldVersion << QList<int>{9, 11, 3, 5, 2, 0};
        QTest::newRow("copy names stored")
            << (OldVersion + QStringList{QStringLiteral("KeepOriginalNames=0"), QStringLiteral("KeepCopyNames=1")})
            << QList<int>{10, 11, 3, 5, 2, 0};
        // A stored 0 is not the same as an absent mark: the names rule stays off instead of
        // falling back to its default, so 9 drops out, the rest moves up and two places stay 0.
        QTest::newRow("names rule stored off")
            << (OldVersion + QStringList{QStringLiteral("KeepOriginalNames=0"), QStringLiteral("KeepCopyNames=0")})
            << QList<int>{11, 3, 5, 2, 0, 0};
        QTest::newRow("ten items of the version before") << TenItems << QList<int>{9, 11, 3, 5, 2, 0};
        // The same for the drive pair: both stored as 0, so 11 drops out although it would be
        // there by default.
        QTest::newRow("own disks stored off")
            << (TenItems + QStringList{QStringLiteral("KeepLocalDrives=0"), QStringLiteral("KeepRemovableDrives=0")})
            << QList<int>{9, 3, 5, 2, 0, 0};
        // 12 takes the place that 11 has by default, still behind the names rule and ahead of the
        // older ones.
        QTest::newRow("removable drives stored")
            << (TenItems + QStringList{QStringLiteral("KeepLocalDrives=0"), QStringLiteral("KeepRemovableDrives=1")})
            << QList<int>{9, 12, 3, 5, 2, 0};
    }
    void storedRuleMarks()
    {
        QFETCH(QStringList, stored);
        QFETCH(QList<int>, rules);
        {
            SettingsStore Store;
            // Clears what an earlier row or window left, since a leftover mark would count as
            // stored and hide the default being tested.
            Store.DeleteKey(QStringLiteral("Main"));
            for (const QString &Mark : stored)
                Store.WriteInteger(QStringLiteral("Main"),
                                   QStringLiteral("OPT_MenuItem_SmartSelectionOptions_") + Mark.section(u'=', 0, 0)
                                       + QStringLiteral("_Checked"),
                                   Mark.section(u'=', 1).toInt());
            // The marks must be written out before the windows below are created and read them.
            QVERIFY(Store.Sync());
        }
        TProgramWindows W;
        W.Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&W.Form));
        const TSelectRuleList Got = BuildRuleList(W.Form.AutoSelect()->MenuState());
        QCOMPARE(QList<int>(Got.begin(), Got.end()), rules);
        QAction *First = nullptr;
        for (QAction *A : W.Form.ResultsPage()->RuleMenu()->actions())
            if (!First && A->isCheckable())
                First = A;
        QCOMPARE(First->text(), QStringLiteral("Keep original names"));
        // The drive pair is a section of its own between the names and the dates.
        QStringList Order;
        for (QAction *A : W.Form.ResultsPage()->RuleMenu()->actions())
            Order << (A->isSeparator() ? QStringLiteral("-") : A->objectName().section(u'_', 3));
        QCOMPARE(Order.mid(Order.indexOf(QStringLiteral("KeepCopyNames")), 6),
                 (QStringList{QStringLiteral("KeepCopyNames"), QStringLiteral("-"), QStringLiteral("KeepLocalDrives"),
                              QStringLiteral("KeepRemovableDrives"), QStringLiteral("-"), QStringLiteral("KeepNewest")}));
        W.Form.close();
    }

    // Auto Select with the settings of a first start, on a copy in the home folder and a newer
    // one on a stick (a loop-mounted image made to count as removable): the home copy is
    // kept, the stick's checked. Without "own disks" the newer stick copy would be kept.
    void autoSelectKeepsHomeCopy()
    {
        TScratchFileSystem Stick(QStringLiteral("xfs"));
        // Where the image cannot be made or mounted, the test is skipped with the reason, not
        // failed.
        if (!Stick.Valid())
            QSKIP(qPrintable(Stick.Reason()));
        {
            // The settings of a first start: nothing protected, the rules' defaults.
            SettingsStore Store;
            Store.DeleteKey(QStringLiteral("Main"));
            Store.DeleteKey(QStringLiteral("ProtectDirs"));
            QVERIFY(Store.Sync());
        }
        const QByteArray Content(120, 'm');
        const QString HomeCopy = FHome + QStringLiteral("/Music/song.mp3");
        const QString StickCopy = Stick.Path() + QStringLiteral("/song.mp3");
        // The home copy gets the older date on purpose, so that the drive rule and the preference
        // for newer files point to different copies.
        const QDateTime Old(QDate(2020, 5, 1), QTime(12, 0)), New(QDate(2024, 5, 1), QTime(12, 0));
        QVERIFY(QDir().mkpath(FHome + QStringLiteral("/Music")));
        for (const auto &[Path, Time] : {std::pair{HomeCopy, Old}, std::pair{StickCopy, New}}) {
            QFile F(Path);
            QVERIFY(F.open(QIODevice::WriteOnly));
            QCOMPARE(F.write(Content), Content.size());
            // The bytes have to leave the buffer before the time is set, as a later write would
            // move the modification time to the present.
            QVERIFY(F.flush());
            QVERIFY(F.setFileTime(Time, QFileDevice::FileModificationTime));
        }
        const TPathInfo OnStick = StatPath(QFile::encodeName(StickCopy).constData());
        // The override below applies to a whole device. If both copies lay on one, the home copy
        // would count as removable as well.
        QVERIFY(OnStick.Device != StatPath(QFile::encodeName(HomeCopy).constData()).Device);
        SetDriveKindOverride(OnStick.Device, TDriveKind::Removable);

        TProgramWindows W;
        TResultsModel &Results = W.Form.Results();
        {
            TResultsUpdate Update(Results);
            TResultNode *Group = Results.AddGroup(Content.size());
            AddResultFile(Results, Group, StickCopy, false);
            AddResultFile(Results, Group, HomeCopy, false);
        }
        W.Form.show();
        W.Form.ShowResultsPage();
        QVERIFY(QTest::qWaitForWindowExposed(&W.Form));
        QAction *OwnDisks = W.Form.ResultsPage()->RuleMenu()->findChild<QAction *>(
            QStringLiteral("OPT_MenuItem_SmartSelectionOptions_KeepLocalDrives"));
        QVERIFY(OwnDisks && OwnDisks->isChecked());
        // With an empty root the search takes full paths, as the two files have no common test
        // tree.
        TResultNode *Home = FindResult(Results, QString(), HomeCopy);
        TResultNode *OnTheStick = FindResult(Results, QString(), StickCopy);
        QVERIFY(Home && OnTheStick);
        // Makes sure the list took over the file times, since the second run below depends on the
        // stick's copy being the newer one.
        QVERIFY(uint32_t(OnTheStick->Data->Age) > uint32_t(Home->Data->Age));

        W.Form.ResultsPage()->AutoSelectButton()->click();
        QTRY_VERIFY(!W.Form.AutoSelect()->Running());
        QVERIFY(!Home->Checked);
        QVERIFY(OnTheStick->Checked);

        // setChecked does not emit triggered, unlike the trigger() used in waysOfChecking, so the
        // second run is started with the button.
        OwnDisks->setChecked(false);
        W.Form.ResultsPage()->AutoSelectButton()->click();
        QTRY_VERIFY(!W.Form.AutoSelect()->Running());
        // Both marks have swapped since the first run, so a new run also takes back marks set by
        // the one before.
        QVERIFY(Home->Checked);
        QVERIFY(!OnTheStick->Checked);
        W.Form.close();
        SettingsStore Store;
        // Deleted after the window has closed, so anything stored on closing goes too and later
        // tests start from the defaults.
        Store.DeleteKey(QStringLiteral("Main"));
        QVERIFY(Store.Sync());
    }

    // "Music" and "music" are two folders: protecting "Music" protects only its files, and an
    // older version's lower-cased entry still protects the lower-case folder.
    void protectedFolderCase_data()
    {
        QTest::addColumn<QString>("entry"); // as stored, below the tree
        QTest::addColumn<QString>("layout");
        QTest::newRow("Music") << QStringLiteral("Music") << QStringLiteral("Music/a,music/a*,other/a*");
        QTest::newRow("older version's music") << QStringLiteral("music") << QStringLiteral("Music/a*,music/a,other/a*");
    }
    void protectedFolderCase()
    {
        QFETCH(QString, entry);
        QFETCH(QString, layout);
        // Needs a file system that tells upper from lower case, as "Music/a" and "music/a" must be
        // two files.
        TFixture F(QStringLiteral("Music/a,music/a,other/a"));
        {
            SettingsStore Store;
            Store.DeleteKey(QStringLiteral("ProtectDirs"));
            // The entry is written straight to the settings and then loaded, so the test covers
            // the stored form and not just SetEntries.
            Store.WriteString(QStringLiteral("ProtectDirs"), QStringLiteral("0"), QStringLiteral("1,") + F.Tree.Path(entry));
            QVERIFY(Store.Sync());
        }
        F.W.Form.SearchPage()->ProtectDirs()->Load();
        QCOMPARE(F.W.Form.SearchPage()->ProtectDirs()->Entries(0), QStringList{QStringLiteral("1,") + F.Tree.Path(entry)});
        // Loading fills the list of folders; this carries it over to the results already shown.
        F.W.Form.SearchPage()->ProtectResults(F.W.Form.Results());
        // Tries to check all three files. The one in the protected folder refuses, so for the
        // entry "Music" the result is "Music/a,music/a*,other/a*".
        for (TResultNode *Node : {F.Node("Music/a"), F.Node("music/a"), F.Node("other/a")})
            UserSetCheck(F.W.Form.Results(), Node, true, false);
        QCOMPARE(F.Layout(), layout);
    }

    // Lists of an older version hold lower-cased paths, which matched every spelling: the
    // first start of this version turns each into the folders it matched, once; later entries
    // are kept as spelled.
    void olderListsKeepTheirFolders()
    {
        TestTree Tree;
        for (const char *Folder : {"Music/", "music/", "Pictures/"})
            QVERIFY(QDir().mkpath(Tree.Path(QLatin1String(Folder))));
        const QString Root = Tree.Path(QString());
        // The whole path is lower-cased, not just the last folder, so the turned entries must get
        // the true spelling of every part back, as the comparisons with Root show.
        const QString Old = Root.toLower();
        const QString Custom = QStringLiteral("ExcludeDirs/") + TExcludeDirs::StoreName(ecCustom);
        {
            SettingsStore Store;
            Store.DeleteKey(QStringLiteral("FolderLists"));
            Store.DeleteKey(QStringLiteral("ProtectDirs"));
            Store.DeleteKey(Custom);
            // One entry for each case: "pictures" matches one folder, "music" matches two, and
            // "gone" matches none.
            Store.WriteString(QStringLiteral("ProtectDirs"), QStringLiteral("0"), QStringLiteral("1,") + Old + QStringLiteral("pictures"));
            Store.WriteString(QStringLiteral("ProtectDirs"), QStringLiteral("1"), QStringLiteral("0,") + Old + QStringLiteral("music"));
            Store.WriteString(QStringLiteral("ProtectDirs"), QStringLiteral("2"), QStringLiteral("1,") + Old + QStringLiteral("gone"));
            Store.WriteString(Custom, QStringLiteral("0"), QStringLiteral("1,") + Old + QStringLiteral("music/"));
            QVERIFY(Store.Sync());
        }
        // Compared sorted, so the test does not depend on the order in which the matching folders
        // are found.
        const auto Sorted = [](QStringList L) {
            L.sort();
            return L;
        };
        {
            TProgramWindows W;
            // Three entries become four: "music" turns into Music and music, both keeping their
            // digit 0, "pictures" gets its capital, and "gone", with no folder to match, stays in
            // its lower-cased form.
            QCOMPARE(Sorted(W.Form.SearchPage()->ProtectDirs()->Entries(0)),
                     Sorted({QStringLiteral("1,") + Root + QStringLiteral("Pictures"),
                             QStringLiteral("0,") + Root + QStringLiteral("Music"),
                             QStringLiteral("0,") + Root + QStringLiteral("music"),
                             QStringLiteral("1,") + Old + QStringLiteral("gone")}));
            // The closing slash of the stored entry is kept on both folders.
            QCOMPARE(Sorted(W.Form.SearchPage()->ExcludeDirs()->Entries(ecCustom)),
                     Sorted({QStringLiteral("1,") + Root + QStringLiteral("Music/"),
                             QStringLiteral("1,") + Root + QStringLiteral("music/")}));
            // Lower case again, with Music still on disk: if the next start turned the list once
            // more, it would come back as two entries.
            W.Form.SearchPage()->ProtectDirs()->SetEntries(0, {QStringLiteral("1,") + Root + QStringLiteral("music")});
        }
        {
            // Once turned, a list is read as written.
            TProgramWindows W;
            QCOMPARE(W.Form.SearchPage()->ProtectDirs()->Entries(0), QStringList{QStringLiteral("1,") + Root + QStringLiteral("music")});
        }
        SettingsStore Store;
        Store.DeleteKey(QStringLiteral("ProtectDirs"));
        Store.DeleteKey(Custom);
        QVERIFY(Store.Sync());
    }

    // "Protect files in these folders" switches the protection of the results shown.
    void checkBoxSwitchesProtection()
    {
        TFixture F(QStringLiteral("keep/a,x/a"));
        QVERIFY(F.Node("keep/a")->Protected);
        // No call to ProtectResults follows: switching the box must reach the results by itself.
        F.W.Form.SearchPage()->findChild<QCheckBox *>(QStringLiteral("OPT_CheckBox_ProtectDirs"))->setChecked(false);
        QVERIFY(!F.Node("keep/a")->Protected);
        UserSetCheck(F.W.Form.Results(), F.Node("keep/a"), true, true);
        QVERIFY(F.Node("keep/a")->Checked);
        // Switching protection back on also clears the mark that was set while it was off.
        F.W.Form.SearchPage()->findChild<QCheckBox *>(QStringLiteral("OPT_CheckBox_ProtectDirs"))->setChecked(true);
        QVERIFY(F.Node("keep/a")->Protected);
        QVERIFY(!F.Node("keep/a")->Checked);
    }

private:
    // The temporary home handed over by the test's main function; autoSelectKeepsHomeCopy puts its
    // older copy below it.
    QString FHome;
};

// Settings and trash in a temporary folder.
PAXMERE_TEST_MAIN_WITH_HOME(QApplication, TestProtectedFiles)

#include "tst_protectedfiles.moc"
