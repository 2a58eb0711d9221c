#include "ConfigHome.h"
#include "ScriptedDialogs.h"
#include "clSortResults.h"
#include "fHelpWindow.h"
#include "utsCommonFuncs.h"
#include "utsResultTexts.h"
#include "wAutoSelect.h"
#include "wProgram.h"
#include "wResultsMenu.h"
#include "wResultsPage.h"
#include "wResultsView.h"
#include "wSearchPage.h"

#include "clScanAreaModel.h"
#include "wScanAreaView.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QWheelEvent>
#include <QWindow>

// The main window driven by keys, clicks and wheel turns on the shown window: Ctrl+S, Exit
// with the help window open, help from the About window, the settings panel's wheel, header
// clicks and the Date column's width.
class TestWindowKeys : public QObject
{
    Q_OBJECT

    TestConfigHome FConfig;

    // Two groups of three files; the second file of each is the newest, names in reverse order.
    static void FillResults(TResultsModel &R)
    {
        for (int G = 0; G < 2; ++G) {
            TResultNode *Group = R.AddGroup(100 * (G + 1));
            for (int F = 0; F < 3; ++F) {
                auto Rec = std::make_unique<TFileData>();
                Rec->kind = fkDuplicate;
                Rec->gID = G;
                Rec->Size = 100 * (G + 1);
                Rec->Name = QStringLiteral("f%1.txt").arg(2 - F);
                Rec->Dir = QStringLiteral("/data/g%1/").arg(G);
                Rec->Age = (44 << 25) | (1 << 21) | ((F == 1 ? 20 : 10) << 16);
                R.AddFile(Group, std::move(Rec), false, true);
            }
        }
        R.SetExpanded(R.Group(0), true);
        R.SetExpanded(R.Group(1), true);
    }

    static void ShowAndActivate(TProgramWindows &W)
    {
        W.Form.show();
        QVERIFY(QTest::qWaitForWindowActive(&W.Form));
        QTRY_VERIFY(!W.Form.PageControl()->tabBar()->isVisible()); // first activation done
    }

    static QList<THelpWindow *> HelpWindows()
    {
        QList<THelpWindow *> Found;
        for (QWidget *W : QApplication::allWidgets())
            if (auto *Help = qobject_cast<THelpWindow *>(W); Help && Help->isVisible())
                Found << Help;
        return Found;
    }

    // A user guide in a temporary folder, so that "Open Help File" opens the help window.
    static QString WriteGuide(const QTemporaryDir &Dir)
    {
        const QString File = Dir.filePath(QStringLiteral("instructions.html"));
        QFile Guide(File);
        if (Guide.open(QIODevice::WriteOnly))
            Guide.write("<html><body><h1>Guide</h1><p>Tick the folders to search.</p></body></html>");
        return File;
    }

    static void Wheel(QWidget *Target, int Delta)
    {
        const QPointF Pos = QPointF(Target->rect().center());
        QWheelEvent Event(Pos, Target->mapToGlobal(Pos), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(Target, &Event);
    }

    static TScanNode *FindNode(const TScanNode &Node, const QString &Path)
    {
        for (const auto &Child : Node.Children) {
            if (Child->Path == Path)
                return Child.get();
            if (TScanNode *Hit = FindNode(*Child, Path))
                return Hit;
        }
        return nullptr;
    }
    static TScanNode *FindNode(TPaxmereForm &Form, const QString &Path)
    {
        return FindNode(*Form.ScanArea()->TopNodes().front(), Path);
    }

public:
    explicit TestWindowKeys(const QString &ConfigHome) : FConfig(ConfigHome) {}

private slots:
    void init()
    {
        QFile::remove(FConfig.ConfigFile());
        // Qt names the clash of two enabled shortcuts and then runs neither.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Ambiguous shortcut")));
    }

    // Ctrl+S saves the results wherever the focus is, as the File menu says; Auto Select
    // has Ctrl+Shift+S on the results page. While a command runs neither does anything.
    void ctrlS_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("busy"); // an auto selection runs
        QTest::addColumn<bool>("autoSelect");
        QTest::addColumn<bool>("save");
        for (const char *Focus : {"list", "Auto Select button", "Delete button", "New Search button", "tree",
                                  "Start Search button"}) {
            const bool OnResults = QByteArray(Focus) != "tree" && QByteArray(Focus) != "Start Search button";
            QTest::addRow("Ctrl+S, %s", Focus) << QString::fromLatin1(Focus) << false << false << false << true;
            QTest::addRow("Ctrl+Shift+S, %s", Focus) << QString::fromLatin1(Focus) << true << false << OnResults
                                                     << false;
        }
        QTest::newRow("Ctrl+S, list, selection running") << "list" << false << true << false << false;
        QTest::newRow("Ctrl+S, tree, selection running") << "tree" << false << true << false << false;
        QTest::newRow("Ctrl+Shift+S, list, selection running") << "list" << true << true << false << false;
    }
    void ctrlS()
    {
        QFETCH(QString, focus);
        QFETCH(bool, shift);
        QFETCH(bool, busy);
        QFETCH(bool, autoSelect);
        QFETCH(bool, save);
        TProgramWindows W;
        TScriptedDialogs Dialogs; // the save dialog is cancelled
        W.Form.SetDialogs(&Dialogs);
        FillResults(W.Form.Results());
        ScanStatus.FilesFound = 6;
        ShowAndActivate(W);
        TResultsPage *Page = W.Form.ResultsPage();
        QMap<QString, QWidget *> Targets;
        Targets.insert(QStringLiteral("list"), Page->ListView());
        Targets.insert(QStringLiteral("Auto Select button"), Page->AutoSelectButton());
        Targets.insert(QStringLiteral("Delete button"), Page->DeleteButton());
        Targets.insert(QStringLiteral("New Search button"), Page->NewSearchButton());
        Targets.insert(QStringLiteral("tree"), W.Form.SearchPage()->ScanTree());
        Targets.insert(QStringLiteral("Start Search button"), W.Form.SearchPage()->StartSearchButton());
        QWidget *Target = Targets.value(focus);
        QVERIFY(Target);
        if (Page->isAncestorOf(Target))
            W.Form.ShowResultsPage();
        Target->setFocusPolicy(Qt::StrongFocus);
        Target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), Target);
        const auto CheckedCount = [&W] {
            int N = 0;
            for (const auto &Group : W.Form.Results().Groups())
                for (const auto &File : Group->Children)
                    N += File->Checked;
            return N;
        };
        if (busy)
            W.Form.StartAutoSelect(nullptr); // done when the window's events run next
        QSignalSpy Started(W.Form.AutoSelect(), &TAutoSelect::RunningChanged);
        QTest::keyClick(Target, Qt::Key_S, shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        QCOMPARE(!Started.isEmpty() && Started.first().first().toBool(), autoSelect);
        QCOMPARE(Dialogs.FileQuestions.size(), save ? 1 : 0);
        if (save)
            QCOMPARE(Dialogs.FileQuestions.first().Title, QStringLiteral("Save Results"));
        QTRY_VERIFY(!W.Form.AutoSelect()->Running());
        // Only Auto Select changes marks: two of three copies in each group.
        if (!busy)
            QCOMPARE(CheckedCount(), autoSelect ? 4 : 0);
        ScanStatus.FilesFound = 0;
    }

    // The results menu names Auto Select's own key.
    void autoSelectKeyShown()
    {
        TProgramWindows W;
        QAction *Item = W.Form.ResultsMenu()->Item("PAutoSelect");
        QVERIFY(Item);
        QCOMPARE(Item->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    }

    // Exit (Ctrl+Esc) with the help window open ends the program: the help window closes
    // with the main window, the last window is gone (so the event loop ends), and both
    // settings sections are written.
    void exitWithHelpOpen_data()
    {
        QTest::addColumn<bool>("fromAbout");
        QTest::addColumn<bool>("selecting");
        QTest::addColumn<int>("quitKey");
        QTest::newRow("help from the menu") << false << false << int(Qt::Key_Escape);
        QTest::newRow("help from About") << true << false << int(Qt::Key_Escape);
        QTest::newRow("while a selection runs") << false << true << int(Qt::Key_Escape);
        QTest::newRow("Ctrl+Q") << false << false << int(Qt::Key_Q);
        QTest::newRow("Ctrl+Q, help from About") << true << false << int(Qt::Key_Q);
    }
    void exitWithHelpOpen()
    {
        QFETCH(bool, fromAbout);
        QFETCH(bool, selecting);
        QFETCH(int, quitKey); // with Ctrl
        QTemporaryDir Dir;
        {
            TProgramWindows W;
            W.Form.HelpFile = WriteGuide(Dir);
            ShowAndActivate(W);
            if (fromAbout) {
                QTimer::singleShot(0, &W.About, [&W] {
                    QTest::mouseClick(W.About.findChild<QLabel *>(QStringLiteral("LinkHelp")), Qt::LeftButton);
                    W.About.close();
                });
                W.Form.findChild<QAction *>(QStringLiteral("MenuAbout"))->trigger();
            } else {
                QTest::keyClick(W.Form.SearchPage()->ScanTree(), Qt::Key_F1, Qt::ShiftModifier); // nothing
                W.Form.findChild<QAction *>(QStringLiteral("MenuOpenHelp"))->trigger();
            }
            QCOMPARE(HelpWindows().size(), 1);
            W.Form.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&W.Form));
            if (selecting) {
                FillResults(W.Form.Results());
                W.Form.StartAutoSelect(nullptr);
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(quitKey), Qt::ControlModifier);
            QVERIFY(!W.Form.isVisible());
            QVERIFY(HelpWindows().isEmpty());
            // No window is left open, so the event loop ends.
            for (QWindow *Window : QGuiApplication::topLevelWindows())
                QVERIFY2(!Window->isVisible(), qPrintable(Window->title()));
            W.Finish(); // as the program does once its event loop has ended
        }
        QSettings File(FConfig.ConfigFile(), QSettings::IniFormat);
        for (const char *Key : {"Main/NormPos", "Settings/FormVersion"})
            QVERIFY2(File.contains(QLatin1String(Key)), Key);
    }

    // Help opened from the modal About window takes clicks and keys while About is open.
    // Paths from the command line start ticked and shown; a missing one is named in the
    // "Invalid scan area" notice. F5 over the tree reads it again and keeps the ticks; a
    // dropped address that is not a local file is refused with a notice.
    void startPathsUpdateAndDrop()
    {
        QTemporaryDir Dir;
        for (const char *Sub : {"a b/inner", "c"})
            QVERIFY(QDir(Dir.path()).mkpath(QLatin1String(Sub)));
        const QString Ticked = Dir.filePath(QStringLiteral("a b"));
        const QString Missing = Dir.filePath(QStringLiteral("gone"));
        TProgramWindows W;
        TScriptedDialogs Dialogs;
        W.Form.SetDialogs(&Dialogs);
        W.Form.SelectStartPaths({Ticked, Missing});
        ShowAndActivate(W);
        QTRY_VERIFY(FindNode(W.Form, Ticked));
        TScanNode *Node = FindNode(W.Form, Ticked);
        QCOMPARE(Node->Check, Qt::Checked);
        QTreeView *Tree = W.Form.SearchPage()->ScanTree();
        QTRY_COMPARE(TScanAreaModel::NodeOf(Tree->currentIndex()), Node);
        QVERIFY(Tree->isExpanded(Tree->currentIndex().parent()));
        QTRY_COMPARE(Dialogs.Notices.size(), 1);
        QCOMPARE(Dialogs.Notices.at(0).Title, QStringLiteral("Invalid scan area"));
        QCOMPARE(Dialogs.Notices.at(0).ExpandedText, Missing);

        // F5 with the tree focused: a new folder shows up, the tick stays.
        QVERIFY(QDir(Dir.path()).mkdir(QStringLiteral("new")));
        Tree->setFocus();
        QTest::keyClick(Tree, Qt::Key_F5);
        QTRY_VERIFY(FindNode(W.Form, Dir.filePath(QStringLiteral("new"))));
        QCOMPARE(FindNode(W.Form, Ticked), Node);
        QCOMPARE(Node->Check, Qt::Checked);
        QCOMPARE(FindNode(W.Form, Dir.filePath(QStringLiteral("new")))->Check, Qt::Unchecked);

        QMimeData Data;
        Data.setUrls({QUrl(QStringLiteral("smb://nas/photos"))});
        const QPoint At = Tree->viewport()->rect().center();
        QDragEnterEvent Enter(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree->viewport(), &Enter);
        QDropEvent Drop(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree->viewport(), &Drop);
        QCOMPARE(Dialogs.Notices.size(), 2);
        QCOMPARE(Dialogs.Notices.at(1).Title, QStringLiteral("Invalid scan area"));
        QCOMPARE(Dialogs.Notices.at(1).ExpandedText, QStringLiteral("smb://nas/photos"));
    }

    void helpFromAboutIsUsable()
    {
        QTemporaryDir Dir;
        TProgramWindows W;
        W.Form.HelpFile = WriteGuide(Dir);
        ShowAndActivate(W);
        bool HelpActive = false, HelpTookKey = false, AboutStillOpen = false;
        QTimer::singleShot(0, &W.About, [&] {
            QTest::mouseClick(W.About.findChild<QLabel *>(QStringLiteral("LinkHelp")), Qt::LeftButton);
            const QList<THelpWindow *> Help = HelpWindows();
            if (Help.size() == 1) {
                THelpWindow *H = Help.first();
                (void)QTest::qWaitForWindowExposed(H);
                // Sent to the platform window, a click and a key pass the modality check as
                // the user's would.
                QWindow *Window = H->windowHandle();
                QTest::mouseClick(Window, Qt::LeftButton, {}, H->viewport()->mapTo(H, QPoint(20, 20)));
                HelpActive = H->viewport()->hasFocus() || H->hasFocus();
                QTest::keyClick(Window, Qt::Key_A, Qt::ControlModifier);
                HelpTookKey = H->textCursor().hasSelection();
                AboutStillOpen = W.About.isVisible();
                H->close();
            }
            W.About.close();
        });
        W.Form.findChild<QAction *>(QStringLiteral("MenuAbout"))->trigger();
        QVERIFY(AboutStillOpen);
        QVERIFY(HelpActive);
        QVERIFY(HelpTookKey);
    }

    // The settings panel scrolls one line per 120 units of wheel angle, keeping what is left
    // over from event to event, as touchpads and smooth wheels send small steps.
    void settingsPanelWheel_data()
    {
        QTest::addColumn<QList<int>>("deltas"); // positive: away from the user, up
        QTest::addColumn<int>("lines");         // lines scrolled down
        QTest::newRow("one notch down") << QList<int>{-120} << 1;
        QTest::newRow("one notch up") << QList<int>{120} << -1;
        QTest::newRow("three thirds of a notch") << QList<int>{-40, -40, -40} << 1;
        QTest::newRow("eight quarters") << QList<int>{-30, -30, -30, -30, -30, -30, -30, -30} << 2;
        QTest::newRow("half a notch") << QList<int>{-60} << 0;
        QTest::newRow("back and forth") << QList<int>{-90, 60, -90} << 1;
        QTest::newRow("one and a half notches up") << QList<int>{180} << -1;
    }
    void settingsPanelWheel()
    {
        QFETCH(QList<int>, deltas);
        QFETCH(int, lines);
        TProgramWindows W;
        W.Form.resize(700, 420);
        ShowAndActivate(W);
        auto *Scroller = W.Form.SearchPage()->findChild<QScrollArea *>();
        QVERIFY(Scroller);
        QScrollBar *Bar = Scroller->verticalScrollBar();
        QVERIFY(Bar->maximum() >= 8 * Bar->singleStep());
        Bar->setValue(4 * Bar->singleStep());
        const int Start = Bar->value();
        for (int Delta : deltas)
            Wheel(Scroller->viewport(), Delta);
        QCOMPARE(Bar->value(), Start + lines * Bar->singleStep());
    }

    // A header click sorts without losing the current row or the selection; a click while
    // an auto selection runs is ignored and leaves the arrow and the order as they were.
    void headerClick_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QStringList>("firstGroup"); // names in the first group afterwards
        // Every click flips the direction: after Path (descending) comes ascending.
        const QStringList Ascending{QStringLiteral("f0.txt"), QStringLiteral("f1.txt"), QStringLiteral("f2.txt")};
        const QStringList AsFilled{QStringLiteral("f2.txt"), QStringLiteral("f1.txt"), QStringLiteral("f0.txt")};
        QTest::newRow("name") << int(rcName) << false << Ascending;
        QTest::newRow("size") << int(rcSize) << false << AsFilled; // the group of 100 bytes first
        QTest::newRow("name while a selection runs") << int(rcName) << true << AsFilled;
    }
    void headerClick()
    {
        QFETCH(int, column);
        QFETCH(bool, busy);
        QFETCH(QStringList, firstGroup);
        TProgramWindows W;
        TResultsModel &R = W.Form.Results();
        FillResults(R);
        ShowAndActivate(W);
        W.Form.ShowResultsPage();
        TResultsView *View = W.Form.ResultsPage()->ListView();
        QAbstractItemModel *Model = View->model();
        // The current row: the last file of the first group; selected: it and a second file.
        TResultNode *Current = R.Group(0)->Child(2);
        TResultNode *Other = R.Group(1)->Child(0);
        const QModelIndex CurrentIndex = Model->index(2, 0, Model->index(0, 0));
        View->setCurrentIndex(CurrentIndex);
        View->selectionModel()->select(Model->index(0, 0, Model->index(1, 0)),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QHeaderView *Header = View->header();
        QSignalSpy Resets(Model, &QAbstractItemModel::modelReset);
        auto Click = [Header](int Column) {
            const int X = Header->sectionViewportPosition(Column) + Header->sectionSize(Column) / 2;
            QTest::mouseClick(Header->viewport(), Qt::LeftButton, {}, QPoint(X, Header->height() / 2));
        };
        // Path first: every group and file keeps its place, the arrow shows Path descending.
        Click(rcPath);
        QVERIFY(Header->isSortIndicatorShown());
        QCOMPARE(Header->sortIndicatorSection(), int(rcPath));
        QCOMPARE(Header->sortIndicatorOrder(), Qt::DescendingOrder);
        if (busy)
            W.Form.StartAutoSelect(nullptr);
        Click(column);
        QTRY_VERIFY(!W.Form.AutoSelect()->Running());

        QStringList Names;
        for (const auto &File : R.Group(0)->Children)
            Names << File->Data->Name;
        QCOMPARE(Names, firstGroup);
        QCOMPARE(Resets.size(), 0);
        auto NodeAt = [](const QModelIndex &I) { return I.data(Qt::UserRole).value<TResultNode *>(); };
        QCOMPARE(NodeAt(View->currentIndex()), Current);
        QList<TResultNode *> Selected;
        for (const QModelIndex &I : View->selectionModel()->selectedRows())
            Selected << NodeAt(I);
        std::sort(Selected.begin(), Selected.end());
        QList<TResultNode *> Expected{Current, Other};
        std::sort(Expected.begin(), Expected.end());
        QCOMPARE(Selected, Expected);
        QVERIFY(Header->isSortIndicatorShown());
        QCOMPARE(Header->sortIndicatorSection(), busy ? int(rcPath) : column);
        QCOMPARE(Header->sortIndicatorOrder(), busy ? Qt::DescendingOrder : Qt::AscendingOrder);
    }

    // The Date and Size columns are wide enough for their widest texts in the view's font, and
    // never narrower than their default widths. With PAXMERE_GRAB_DIR set, keeps a picture of the page.
    void fittedColumnWidths_data()
    {
        QTest::addColumn<int>("points"); // 0: the application's font
        QTest::newRow("default font") << 0;
        QTest::newRow("12 points") << 12;
        QTest::newRow("16 points") << 16;
    }
    void fittedColumnWidths()
    {
        QFETCH(int, points);
        const QFont Before = QApplication::font();
        if (points > 0) {
            QFont Big = Before;
            Big.setPointSize(points);
            QApplication::setFont(Big);
        }
        {
            TProgramWindows W;
            FillResults(W.Form.Results());
            // Dates whose texts are the widest of a year: a two-digit day, the afternoon.
            for (const auto &Group : W.Form.Results().Groups())
                for (const auto &File : Group->Children)
                    File->Data->Age = (46 << 25) | (12 << 21) | (28 << 16) | (22 << 11) | (58 << 5) | 29;
            W.Form.resize(1100, 560);
            ShowAndActivate(W);
            W.Form.ShowResultsPage();
            TResultsView *View = W.Form.ResultsPage()->ListView();
            const QString Text = ResultDateText(W.Form.Results().Group(0)->Child(0)->Data->Age);
            const int Needed = View->fontMetrics().horizontalAdvance(Text);
            QVERIFY(View->columnWidth(rcDate) >= 150);
            QVERIFY2(View->columnWidth(rcDate) > Needed + 6,
                     qPrintable(QStringLiteral("%1 px for \"%2\" (%3 px)").arg(View->columnWidth(rcDate)).arg(Text).arg(Needed)));
            QVERIFY(View->columnWidth(rcSize) >= 75);
            for (const QString &Size : {FileSizeText(1023), FileSizeText((qint64(1023) << 20) - 1)}) {
                const int SizeNeeded = View->fontMetrics().horizontalAdvance(Size);
                QVERIFY2(View->columnWidth(rcSize) > SizeNeeded + 6,
                         qPrintable(QStringLiteral("%1 px for \"%2\" (%3 px)").arg(View->columnWidth(rcSize)).arg(Size).arg(SizeNeeded)));
            }
            const QString Dir = qEnvironmentVariable("PAXMERE_GRAB_DIR");
            if (!Dir.isEmpty())
                QVERIFY(W.Form.grab().save(QDir(Dir).filePath(QStringLiteral("results-%1pt.png").arg(points))));
        }
        QApplication::setFont(Before);
    }
};

PAXMERE_TEST_MAIN_WITH_CONFIG_HOME(QApplication, TestWindowKeys)
#include "tst_windowkeys.moc"
