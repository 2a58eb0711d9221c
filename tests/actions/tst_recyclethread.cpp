/*
 * Sends real files to the trash through TRecycleThread and RecycleFiles and then looks at the
 * trash folder on disk. Before each row init points XDG_DATA_HOME at a new folder, so the counts
 * of trashed files start from zero. The batch test gives a worker its list, starts it and waits
 * until the worker object is destroyed; the notice records what it sees in local variables, which
 * are checked after that wait. The other test calls RecycleFiles directly and also checks its
 * return value.
 */
#include "TempHome.h"
#include "TestTree.h"
#include "clRecycleThread.h"
#include "srTypes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class RecycleThreadTest : public QObject
{
    Q_OBJECT
public:
    explicit RecycleThreadTest(const QString &Home) : FHome(Home) {}

private slots:
    void init()
    {
        // FRun rises before the name is built, so the first row gets data1 and the next data2. A
        // folder used twice would spoil the exact counts taken in the trash.
        FData = FHome + QStringLiteral("/data") + QString::number(++FRun);
        qputenv("XDG_DATA_HOME", QFile::encodeName(FData)); // made by the first trashing
    }

    void recyclesBatch_data()
    {
        QTest::addColumn<bool>("WithNotice");
        QTest::newRow("with done notice") << true;
        QTest::newRow("without notice") << false;
    }
    // Files that went are gone from their paths and in the trash with their entries; a
    // vanished one changes nothing; the notice runs once on the main thread while the
    // worker is busy, and the worker releases itself.
    void recyclesBatch()
    {
        QFETCH(bool, WithNotice);
        TestTree Tree;
        const QStringList Files = {
            Tree.File(QStringLiteral("a b.txt"), "1"),
            Tree.File(QStringLiteral("sub/a b.txt"), "2"),
            Tree.File(QStringLiteral("Ünïcödé ✓.dat"), "3"),
            Tree.File(QStringLiteral("line\nbreak"), "4"),
        };
        const QString Kept = Tree.File(QStringLiteral("not listed.txt"), "5");
        auto *Worker = new TRecycleThread;
        Worker->FileList = Files;
        Worker->FileList.insert(1, Tree.Path(QStringLiteral("vanished.txt")));
        Worker->FileList.last().append(QChar(0)); // an entry may carry its end mark
        int Notices = 0;
        bool OnMainThread = false, WorkingMeanwhile = false, GoneBeforeNotice = true;
        if (WithNotice)
            Worker->SetOnDone([&](TRecycleThread *Sender) {
                // The callback just records: a failing QVERIFY in here would return from the
                // lambda and let the test run on.
                ++Notices;
                OnMainThread = Sender == Worker && QThread::currentThread() == QCoreApplication::instance()->thread();
                WorkingMeanwhile = ScanStatus.Working && ScanStatus.ThreadWorking && Sender->isRunning();
                for (const QString &File : Files)
                    GoneBeforeNotice = GoneBeforeNotice && !QFileInfo::exists(File);
            });
        // The spy has to exist before Start, or the signal could be missed. Once it has fired,
        // Worker points to a deleted object.
        QSignalSpy Released(Worker, &QObject::destroyed);
        Worker->Start();
        QVERIFY(Released.wait());
        QVERIFY(!ScanStatus.Working && !ScanStatus.ThreadWorking);
        if (WithNotice) {
            QCOMPARE(Notices, 1);
            QVERIFY(OnMainThread);
            QVERIFY(WorkingMeanwhile);
            QVERIFY(GoneBeforeNotice);
        }
        for (const QString &File : Files)
            QVERIFY2(!QFileInfo::exists(File), qPrintable(File));
        QVERIFY(QFileInfo::exists(Kept));
        const QDir Trash(FData + QStringLiteral("/Trash"));
        // Two of the four files are named "a b.txt", so a count of 4 also shows that the second
        // did not overwrite the first.
        QCOMPARE(QDir(Trash.filePath(QStringLiteral("files"))).entryList(QDir::Files).size(), Files.size());
        QCOMPARE(QDir(Trash.filePath(QStringLiteral("info"))).entryList({QStringLiteral("*.trashinfo")}, QDir::Files).size(),
                 Files.size());
    }

    void recycleFilesResult_data()
    {
        QTest::addColumn<bool>("OneMissing");
        QTest::newRow("all there") << false;
        QTest::newRow("one missing") << true;
    }
    void recycleFilesResult()
    {
        QFETCH(bool, OneMissing);
        TestTree Tree;
        QStringList Files = {Tree.File(QStringLiteral("x"), "x"), Tree.File(QStringLiteral("y"), "y")};
        if (OneMissing)
            Files.prepend(Tree.Path(QStringLiteral("gone")));
        // The missing path stands first, so the two files counted below show that a failure makes
        // the result false but does not end the batch.
        QCOMPARE(RecycleFiles(Files), !OneMissing);
        QVERIFY(!QFileInfo::exists(Files.last()));
        QCOMPARE(QDir(FData + QStringLiteral("/Trash/files")).entryList(QDir::Files).size(), 2);
    }

private:
    QString FHome;
    QString FData;
    int FRun = 0;
};

PAXMERE_TEST_MAIN_WITH_HOME(QCoreApplication, RecycleThreadTest)

#include "tst_recyclethread.moc"
