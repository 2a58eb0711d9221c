#include "ScriptedDialogs.h"
#include "StalledMount.h"
#include "TestTree.h"
#include "fScanProgress.h"
#include "plPathBytes.h"
#include "wProgram.h"
#include "wSearchPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// A search of a drive that stopped answering (a bindfs mount whose process is stopped): Stop
// lets the user go on within a second, the worker stuck in the kernel is left behind, and
// searching works again once the drive answers.
class StalledSearchTest : public QObject
{
    Q_OBJECT

private slots:
    void stopWhileStuck()
    {
        TestTree Tree;
        TStalledMount Mount(Tree.Folder(QStringLiteral("far")), Tree.Path(QStringLiteral("mnt")));
        if (!Mount.Valid())
            QSKIP(qPrintable(Mount.Reason()));
        for (int i = 0; i < 20; ++i)
            Tree.File(QStringLiteral("far/d%1/f").arg(i), QByteArray(200, 'x'));
        TProgramWindows W;
        TScriptedDialogs Dialogs;
        W.Form.SetDialogs(&Dialogs);
        W.Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&W.Form));
        QTest::qWait(20); // the first activation restores the settings and builds the tree
        // The temporary folder is a system folder: it is let in.
        auto *System = W.Form.SearchPage()->findChild<QCheckBox *>(QStringLiteral("OPT_CheckBox_IgnoreSysDirs"));
        if (System->isChecked())
            System->click();
        W.Form.SelectStartPaths({Mount.Path()});
        // The scan-area tree looks at its rows on this thread (another part of the program):
        // it is put out of sight before the drive stops.
        QTest::qWait(200);
        W.Form.ShowResultsPage();
        QTest::qWait(50);
        Mount.Stop();

        TScanProgressForm *Progress = W.Form.ScanProgress();
        QElapsedTimer Clock;
        Clock.start();
        qint64 ShownAt = -1, StoppedAt = -1, FreeAt = -1;
        QTimer Watch;
        connect(&Watch, &QTimer::timeout, Progress, [&] {
            if (!Progress->isVisible())
                return;
            if (ShownAt < 0)
                ShownAt = Clock.elapsed();
            if (StoppedAt < 0 && Clock.elapsed() - ShownAt >= 500) {
                StoppedAt = Clock.elapsed();
                Progress->ButtonStop->click();
            } else if (StoppedAt >= 0 && Progress->ButtonContinue->isEnabled() && !W.Form.Searching()) {
                FreeAt = Clock.elapsed();
                Progress->ButtonContinue->click();
            }
        });
        Watch.start(5);
        W.Form.SearchPage()->StartSearchButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(FreeAt >= 0, 20000);
        QVERIFY2(FreeAt - StoppedAt < 1000, qPrintable(QString::number(FreeAt - StoppedAt)));
        QVERIFY(!Progress->isVisible());
        QVERIFY(ScanStatus.SearchLeftBehind);
        QVERIFY(W.Form.CommandsFree());

        // A new search is refused, with the reason, while the last one waits for the drive.
        W.Form.SearchPage()->StartSearchButton()->click();
        QVERIFY(!Progress->isVisible());
        QVERIFY(!Dialogs.Notices.isEmpty());
        QVERIFY(Dialogs.Notices.back().Instruction.contains(QStringLiteral("does not answer")));

        // Once the drive answers, the worker left behind ends, and a search runs to its end.
        Mount.Resume();
        QTRY_VERIFY_WITH_TIMEOUT(!ScanStatus.SearchLeftBehind, 10000);
        ShownAt = StoppedAt = FreeAt = -1;
        disconnect(&Watch, nullptr, nullptr, nullptr);
        connect(&Watch, &QTimer::timeout, Progress, [&] {
            if (Progress->isVisible() && Progress->ButtonContinue->isEnabled() && !W.Form.Searching())
                Progress->ButtonContinue->click();
        });
        W.Form.SearchPage()->StartSearchButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!W.Form.Searching() && !Progress->isVisible(), 20000);
        QCOMPARE(W.Form.Results().GroupCount(), 1);
    }
};

int main(int argc, char *argv[])
{
    QTemporaryDir Home;
    if (!Home.isValid())
        return 1;
    qputenv("HOME", PathToBytes(Home.path()));
    qputenv("XDG_CONFIG_HOME", PathToBytes(Home.path() + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", PathToBytes(Home.path() + QStringLiteral("/data")));
    QApplication App(argc, argv);
    StalledSearchTest Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_stalledsearch.moc"
