#include "ScriptedDialogs.h"
#include "clScanAreaModel.h"
#include "fExcludeDirs.h"
#include "fScanProgress.h"
#include "wAutoSelect.h"
#include "wProgram.h"
#include "wResultsPage.h"
#include "wResultsView.h"
#include "wSearchPage.h"

#include <QAccessible>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

namespace {

QString Home;

QString Documents() { return Home + QStringLiteral("/Documents"); }

void Put(const QString &Relative, const QByteArray &Content, qint64 MTime)
{
    const QString Path = Documents() + u'/' + Relative;
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile F(Path);
    QVERIFY(F.open(QIODevice::WriteOnly));
    F.write(Content);
    QVERIFY(F.flush());
    QVERIFY(F.setFileTime(QDateTime::fromSecsSinceEpoch(MTime), QFileDevice::FileModificationTime));
}

// Presses a key on whatever has the focus, as the user's keyboard does.
void Press(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    QWidget *Focus = QApplication::focusWidget();
    QVERIFY2(Focus, "nothing has the focus");
    QTest::keyClick(Focus, Key, Modifiers);
}

// The results as "size: name name* ..." per group in tree order, '*' on checked files.
QStringList Groups(TResultsModel &Results)
{
    QStringList Out;
    for (const auto &Group : Results.Groups()) {
        QStringList Files;
        for (const auto &File : Group->Children)
            Files << File->Data->FullPath().mid(Documents().size() + 1) + (File->Checked ? QStringLiteral("*") : QString());
        Files.sort();
        Out << QString::number(Group->Size()) + QStringLiteral(": ") + Files.join(u' ');
    }
    return Out;
}

} // namespace

// A whole job done with the keyboard alone on real files: the documents folder ticked in the
// tree, the search started with F3, left with Enter, the results reviewed with the arrow
// keys, marked with Space, auto-selected, deleted with Delete and Ctrl+Del, saved with Ctrl+S.
// Every key goes to the widget that has the focus.
class TestKeyboardJob : public QObject
{
    Q_OBJECT

    // The name in the current row of the focused results list.
    static QString CurrentName(TProgramWindows &W)
    {
        return W.Form.ResultsPage()->ListView()->currentIndex().siblingAtColumn(rcName).data().toString();
    }

    // Arrows down from the top of the list until the current row is the file Name.
    static bool GoTo(TProgramWindows &W, const QString &Name)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        for (int Step = 0; Step < 12; ++Step) {
            if (CurrentName(W) == Name)
                return true;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        }
        return CurrentName(W) == Name;
    }

    static void ReturnFromProgress(TProgramWindows &W)
    {
        if (QApplication::activeWindow() != &W.Form) {
            W.Form.activateWindow();
            QApplication::setActiveWindow(&W.Form);
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&W.Form));
        }
    }

private slots:
    void init() { QFile::remove(Home + QStringLiteral("/config/Vantrel/Paxmere.conf")); }

    void initTestCase()
    {
        // Two groups: in each the file "kN" is the newest and has the shortest path and name,
        // so that every rule keeps it.
        Put(QStringLiteral("old.txt"), QByteArray(3000, 'x'), 1600000000);
        Put(QStringLiteral("k3"), QByteArray(3000, 'x'), 1700000000);
        Put(QStringLiteral("a/c1"), QByteArray(2000, 'y'), 1600000000);
        Put(QStringLiteral("b/c2"), QByteArray(2000, 'y'), 1600000100);
        Put(QStringLiteral("k2"), QByteArray(2000, 'y'), 1700000000);
        Put(QStringLiteral("alone"), QByteArray(1000, 'q'), 1600000000);
    }

    void wholeJob()
    {
        TProgramWindows W;
        TScriptedDialogs Dialogs;
        W.Form.SetDialogs(&Dialogs);
        W.Settings.SetDeleteMode(dmRecycle);
        W.Form.show();
        QVERIFY(QTest::qWaitForWindowActive(&W.Form));
        QTRY_VERIFY(!W.Form.PageControl()->tabBar()->isVisible()); // first activation done
        QTreeView *Tree = W.Form.SearchPage()->ScanTree();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(Tree));

        // Tick: Down to "Documents" on the Desktop, Space. The tree starts on its first row,
        // so that the arrow keys work from the start.
        QCOMPARE(Tree->currentIndex().data().toString(), QStringLiteral("Desktop"));
        Press(Qt::Key_Down);
        QCOMPARE(Tree->currentIndex().data().toString(), QStringLiteral("Home"));
        Press(Qt::Key_Down);
        QCOMPARE(Tree->currentIndex().data().toString(), QStringLiteral("Documents"));
        Press(Qt::Key_Space);
        QCOMPARE(Tree->currentIndex().data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        // F3 from another control of the Search page; Enter once the search has ended.
        Press(Qt::Key_Tab);
        QWidget *Away = QApplication::focusWidget();
        QVERIFY(Away != Tree && W.Form.SearchPage()->isAncestorOf(Away));
        TScanProgressForm *Progress = W.Form.ScanProgress();
        QString StatusAtEnd;
        QWidget *EnterTarget = nullptr;
        auto *Timer = new QTimer(Progress);
        connect(Timer, &QTimer::timeout, Progress, [&] {
            if (!Progress->isVisible() || !Progress->ButtonContinue->isEnabled() || EnterTarget)
                return;
            StatusAtEnd = Progress->LabelStatus->text();
            EnterTarget = QApplication::focusWidget();
            if (EnterTarget)
                QTest::keyClick(EnterTarget, Qt::Key_Return);
        });
        Timer->start(20);
        Press(Qt::Key_F3);
        Timer->stop();
        QCOMPARE(StatusAtEnd, QStringLiteral("Scan finished"));
        QVERIFY(EnterTarget && Progress->isAncestorOf(EnterTarget));
        QVERIFY(!Progress->isVisible());

        // The review starts in the list, on the first group, with the focus frame shown.
        TResultsView *List = W.Form.ResultsPage()->ListView();
        QCOMPARE(W.Form.PageControl()->currentWidget(), static_cast<QWidget *>(W.Form.ResultsPage()));
        QCOMPARE(W.Form.focusWidget(), static_cast<QWidget *>(List));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(List)); // once the window is active again
        QCOMPARE(List->currentIndex().row(), 0);
        QVERIFY(!List->currentIndex().parent().isValid());
        QVERIFY(List->selectionModel()->isRowSelected(0, QModelIndex()));
        QVERIFY(W.Form.testAttribute(Qt::WA_KeyboardFocusChange));
        QTRY_VERIFY(!W.Form.AutoSelect()->Running());
        QCOMPARE(Groups(W.Form.Results()), (QStringList{QStringLiteral("3000: k3 old.txt*"),
                                                        QStringLiteral("2000: a/c1* b/c2* k2")}));

        // Arrows move in the list: the first file row is below the first group.
        Press(Qt::Key_Down);
        QVERIFY(List->currentIndex().parent().isValid());

        // Space marks as a click does: while "Prevent deletion of at least one file per group"
        // is on, marking the last unmarked file of a group moves the unmarked state on to the
        // next file, so that one always stays; a marked file is unmarked.
        QVERIFY(GoTo(W, QStringLiteral("k3")));
        Press(Qt::Key_Space);
        QCOMPARE(Groups(W.Form.Results()).first(), QStringLiteral("3000: k3* old.txt"));
        Press(Qt::Key_Space);
        QCOMPARE(Groups(W.Form.Results()).first(), QStringLiteral("3000: k3 old.txt"));
        QVERIFY(GoTo(W, QStringLiteral("old.txt")));
        Press(Qt::Key_Space);
        QCOMPARE(Groups(W.Form.Results()).first(), QStringLiteral("3000: k3 old.txt*"));
        Press(Qt::Key_Space);
        QCOMPARE(Groups(W.Form.Results()).first(), QStringLiteral("3000: k3 old.txt"));
        QCOMPARE(W.Form.PageControl()->currentWidget(), static_cast<QWidget *>(W.Form.ResultsPage()));

        // Ctrl+Shift+S selects again by the rules.
        QSignalSpy Selecting(W.Form.AutoSelect(), &TAutoSelect::RunningChanged);
        Press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!Selecting.isEmpty());
        QTRY_VERIFY(!W.Form.AutoSelect()->Running());
        QCOMPARE(Groups(W.Form.Results()), (QStringList{QStringLiteral("3000: k3 old.txt*"),
                                                        QStringLiteral("2000: a/c1* b/c2* k2")}));

        // Delete asks about the focused file only; the answer Yes moves it to the trash.
        QVERIFY(GoTo(W, QStringLiteral("c1")));
        const qsizetype Asked = Dialogs.Notices.size();
        Dialogs.NoticeAnswers.enqueue({nrYes, false});
        Press(Qt::Key_Delete);
        QTRY_VERIFY(!QFile::exists(Documents() + QStringLiteral("/a/c1")));
        QVERIFY(Dialogs.Notices.size() > Asked);
        QCOMPARE(Dialogs.Notices.at(Asked).Title, QStringLiteral("Delete File"));
        QVERIFY(Dialogs.Notices.at(Asked).Content.startsWith(QStringLiteral("c1\n")));
        QVERIFY(QFile::exists(Documents() + QStringLiteral("/b/c2")));
        QVERIFY(QFile::exists(Documents() + QStringLiteral("/old.txt")));
        QTRY_COMPARE(Groups(W.Form.Results()), (QStringList{QStringLiteral("3000: k3 old.txt*"),
                                                            QStringLiteral("2000: b/c2* k2")}));

        // Ctrl+Del deletes every checked file after its question. The focus stayed in the
        // list; the window is active again once the progress window has gone, as a window
        // manager makes it (the test's platform has none).
        QCOMPARE(W.Form.focusWidget(), static_cast<QWidget *>(List));
        ReturnFromProgress(W);
        Dialogs.NoticeAnswers.enqueue({nrYes, false});
        Press(Qt::Key_Delete, Qt::ControlModifier);
        QTRY_VERIFY(!QFile::exists(Documents() + QStringLiteral("/old.txt")));
        QTRY_VERIFY(!QFile::exists(Documents() + QStringLiteral("/b/c2")));
        for (const char *Kept : {"/k3", "/k2", "/alone"})
            QVERIFY2(QFile::exists(Documents() + QLatin1String(Kept)), Kept);
        QTRY_VERIFY(W.Form.CommandsFree());
        QCOMPARE(W.Form.focusWidget(), static_cast<QWidget *>(List));
        ReturnFromProgress(W);

        // Ctrl+S saves what is left.
        const QString Session = Home + QStringLiteral("/job.session");
        Dialogs.FileAnswers.enqueue(Session);
        Press(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(QFile::exists(Session));
        QFile Saved(Session);
        QVERIFY(Saved.open(QIODevice::ReadOnly));
        const QByteArray Text = Saved.readAll();
        QVERIFY(Text.contains("/Documents/k3"));
        QVERIFY(!Text.contains("old.txt"));
    }

    // F3 right after New Search starts the search, wherever the focus was on the Results page.
    void f3AfterNewSearch()
    {
        TProgramWindows W;
        TScriptedDialogs Dialogs;
        W.Form.SetDialogs(&Dialogs);
        W.Form.show();
        QVERIFY(QTest::qWaitForWindowActive(&W.Form));
        QTRY_VERIFY(!W.Form.PageControl()->tabBar()->isVisible());
        W.Form.ShowResultsPage();
        QPushButton *NewSearch = W.Form.ResultsPage()->NewSearchButton();
        NewSearch->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(NewSearch));
        Press(Qt::Key_Space); // New Search
        QCOMPARE(W.Form.PageControl()->currentWidget(), static_cast<QWidget *>(W.Form.SearchPage()));
        QVERIFY(W.Form.SearchPage()->isAncestorOf(QApplication::focusWidget()));
        // Nothing is ticked: the search says so, which shows F3 reached it.
        Press(Qt::Key_F3);
        QCOMPARE(Dialogs.Notices.size(), 1);
        QCOMPARE(Dialogs.Notices.first().Title, QStringLiteral("Invalid scan area"));
    }

    // Every control that takes the focus has a name that assistive tools read out.
    void accessibleNames()
    {
        TProgramWindows W;
        W.Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&W.Form));
        QTRY_VERIFY(!W.Form.PageControl()->tabBar()->isVisible());
        QList<QWidget *> Windows{&W.Form};
        Windows << W.Form.SearchPage()->ExcludeDirsForm() << W.Form.SearchPage()->ProtectDirsForm();
        QStringList Unnamed;
        for (QWidget *Window : Windows)
            for (QWidget *Control : Window->findChildren<QWidget *>()) {
                if (Control->focusPolicy() == Qt::NoFocus || Control->isWindow() || !Control->isEnabled()
                    || Control->window() != Window || Control->isHidden())
                    continue;
                // Parts of a compound control (a spin box's line edit, a view's viewport).
                if (Control->focusProxy() || (Control->parentWidget() && Control->parentWidget()->focusProxy() == Control))
                    continue;
                QAccessibleInterface *Face = QAccessible::queryAccessibleInterface(Control);
                QVERIFY(Face);
                if (Face->text(QAccessible::Name).trimmed().isEmpty())
                    Unnamed << QString::fromLatin1(Control->metaObject()->className()) + u' ' + Control->objectName();
            }
        QVERIFY2(Unnamed.isEmpty(), qPrintable(Unnamed.join(QStringLiteral(", "))));
    }
};

int main(int argc, char *argv[])
{
    // Below the working folder: the temporary folder is one of the excluded system folders.
    QTemporaryDir Dir(QDir::currentPath() + QStringLiteral("/keyboardjob-XXXXXX"));
    if (!Dir.isValid())
        return 1;
    Home = Dir.path();
    qputenv("HOME", QFile::encodeName(Home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(Home + QStringLiteral("/data")));
    QDir().mkpath(Documents());
    QApplication App(argc, argv);
    TestKeyboardJob Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_keyboardjob.moc"
