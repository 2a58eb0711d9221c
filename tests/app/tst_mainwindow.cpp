#include "fHelpWindow.h"
#include "fPaxmere.h"
#include "utsUpdateAddress.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The main window: pages and navigation, the commands of its menus, help and web pages.
class TestMainWindow : public QObject
{
    Q_OBJECT

    static QAction *Action(QWidget &W, const char *Name) { return W.findChild<QAction *>(QString::fromLatin1(Name)); }

private slots:
    void startsOnSearchPage()
    {
        TPaxmereForm F;
        F.show();
        QVERIFY(QTest::qWaitForWindowExposed(&F));
        QCOMPARE(F.windowTitle(), QStringLiteral("Vantrel Paxmere"));
        QTRY_VERIFY(!F.PageControl()->tabBar()->isVisible());
        QCOMPARE(F.PageControl()->currentWidget()->objectName(), QStringLiteral("tsNewSearch"));
        QCOMPARE(F.minimumWidth(), 590);
    }

    // "New Search" only changes the page; "Results" shows the results again.
    void navigation()
    {
        TPaxmereForm F;
        F.show();
        QVERIFY(QTest::qWaitForWindowExposed(&F));
        F.ShowResultsPage();
        QCOMPARE(F.PageControl()->currentWidget()->objectName(), QStringLiteral("tsResults"));
        F.findChild<QPushButton *>(QStringLiteral("ButtonNewSearch"))->click();
        QCOMPARE(F.PageControl()->currentWidget()->objectName(), QStringLiteral("tsNewSearch"));
        Action(F, "ToolButtonResults")->trigger();
        QCOMPARE(F.PageControl()->currentWidget()->objectName(), QStringLiteral("tsResults"));
        Action(F, "MenuNewSearch")->trigger();
        QCOMPARE(F.PageControl()->currentWidget()->objectName(), QStringLiteral("tsNewSearch"));
    }

    void menuItems_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<bool>("visible");
        QTest::newRow("new search") << "MenuNewSearch" << "New Search" << QKeySequence(Qt::CTRL | Qt::Key_N) << true;
        QTest::newRow("load") << "MenuLoadResults" << "Load Results" << QKeySequence(Qt::CTRL | Qt::Key_O) << true;
        QTest::newRow("save") << "MenuSaveResults" << "Save Results" << QKeySequence(Qt::CTRL | Qt::Key_S) << true;
        QTest::newRow("updates") << "MenuUpdates" << "Updates" << QKeySequence() << true;
        QTest::newRow("exit") << "MenuExit" << "Exit" << QKeySequence(Qt::CTRL | Qt::Key_Escape) << true;
        QTest::newRow("settings") << "MenuProgramSettings" << "Program Settings" << QKeySequence() << true;
        QTest::newRow("map drive") << "MenuMapNetworkDrive" << "Map Network Drive" << QKeySequence() << true;
        QTest::newRow("help") << "MenuOpenHelp" << "Open Help File" << QKeySequence(Qt::Key_F1) << true;
        QTest::newRow("support") << "MenuContactSupport" << "Contact Support" << QKeySequence() << true;
        QTest::newRow("about") << "MenuAbout" << "About" << QKeySequence() << true;
        QTest::newRow("tree start") << "N12" << "Start Search" << QKeySequence(Qt::Key_F3) << true;
        QTest::newRow("tree reset") << "MenuResetSelection" << "Reset Selection"
                                    << QKeySequence(Qt::ALT | Qt::Key_Backspace) << true;
        QTest::newRow("tree settings") << "MenuTreeProgramSettings" << "Program Settings" << QKeySequence(Qt::Key_F1)
                                       << true;
        QTest::newRow("tree update") << "MenuTreeUpdate" << "Update" << QKeySequence(Qt::Key_F5) << false;
        QTest::newRow("tree view results") << "MenuTreeViewResults" << "View Results" << QKeySequence(Qt::Key_F9)
                                           << true;
        QTest::newRow("tree about") << "MenuTreeAbout" << "About" << QKeySequence(Qt::Key_F10) << true;
    }
    void menuItems()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, key);
        QFETCH(bool, visible);
        TPaxmereForm F;
        QAction *A = F.findChild<QAction *>(name);
        QVERIFY2(A, qPrintable(name));
        QCOMPARE(A->text(), caption);
        QCOMPARE(A->shortcut(), key);
        QCOMPARE(A->isVisible(), visible);
    }

    void viewResultsNeverEnabledStartSearchIsDefault()
    {
        TPaxmereForm F;
        QVERIFY(!Action(F, "MenuTreeViewResults")->isEnabled());
        QCOMPARE(F.ScanTreeMenu()->defaultAction(), Action(F, "N12"));
    }

    void webPages()
    {
        TPaxmereForm F;
        QStringList Opened;
        F.OpenTarget = [&Opened](const QString &T) { Opened << T; };
        Action(F, "MenuUpdates")->trigger();
        Action(F, "MenuContactSupport")->trigger();
        QCOMPARE(Opened, (QStringList{BuildUpdateAddress(), QStringLiteral("https://www.paxmere.example/support")}));
    }

    // A second "Open Help File" brings the open help window back instead of another one.
    void helpWindowOnce()
    {
        QTemporaryDir Dir;
        TPaxmereForm F;
        QStringList Opened;
        F.OpenTarget = [&Opened](const QString &T) { Opened << T; };
        F.HelpFile = Dir.filePath(QStringLiteral("instructions.html"));
        Action(F, "MenuOpenHelp")->trigger(); // no guide: the web site instead
        QCOMPARE(Opened, QStringList{QStringLiteral("https://www.paxmere.example")});
        QFile Guide(F.HelpFile);
        QVERIFY(Guide.open(QIODevice::WriteOnly));
        Guide.write("<html><body><h1>Guide</h1></body></html>");
        Guide.close();
        auto HelpWindows = [] {
            int N = 0;
            for (QWidget *W : QApplication::topLevelWidgets())
                N += W->windowTitle() == THelpWindow::Title() && W->isVisible();
            return N;
        };
        Action(F, "MenuOpenHelp")->trigger();
        QCOMPARE(HelpWindows(), 1);
        for (QWidget *W : QApplication::topLevelWidgets())
            if (W->windowTitle() == THelpWindow::Title())
                W->showMinimized();
        Action(F, "MenuOpenHelp")->trigger();
        QCOMPARE(HelpWindows(), 1);
        for (QWidget *W : QApplication::topLevelWidgets())
            if (W->windowTitle() == THelpWindow::Title()) {
                QVERIFY(W->windowState() & Qt::WindowMaximized);
                W->close();
            }
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
