#include "ConfigHome.h"
#include "ScriptedDialogs.h"
#include "clScanArea.h"
#include "clScanAreaModel.h"
#include "clScanAreaTicks.h"
#include "plSettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

void Write(const QString &Path, const QByteArray &Data)
{
    QFile F(Path);
    QVERIFY(F.open(QIODevice::WriteOnly));
    F.write(Data);
}

// The paths of the ticked items, each the topmost of its branch.
QStringList TickedPaths(const TScanAreaModel &Model)
{
    QStringList Paths;
    for (const TTickedPlace &Tick : Model.TickedPlaces())
        Paths << Tick.Path;
    Paths.sort();
    return Paths;
}

// The node of Path below the Desktop's place Place (listing on the way); null when none.
TScanNode *NodeAt(TScanAreaModel &Model, const QString &Place, const QString &Path)
{
    TScanNode *Desktop = Model.TopNodes().front().get();
    Model.ListChildren(Desktop);
    std::function<TScanNode *(TScanNode *)> Find = [&](TScanNode *N) -> TScanNode * {
        if (N->Path == Path)
            return N;
        if (!N->Path.isEmpty() && !Path.startsWith(N->Path + QLatin1Char('/')))
            return nullptr;
        Model.ListChildren(N);
        for (const auto &C : N->Children)
            if (TScanNode *Hit = Find(C.get()))
                return Hit;
        return nullptr;
    };
    for (const auto &Child : Desktop->Children) {
        if (Child->Kind == skComputer) {
            Model.ListChildren(Child.get());
            for (const auto &Drive : Child->Children)
                if (Drive->Path == Place)
                    return Find(Drive.get());
        } else if (Child->Path == Place) {
            return Find(Child.get());
        }
    }
    return nullptr;
}

// Runs a program; false when it cannot run or fails.
bool Run(const QString &Program, const QStringList &Arguments)
{
    QProcess P;
    P.setProcessChannelMode(QProcess::MergedChannels);
    P.start(Program, Arguments);
    return P.waitForFinished(60000) && P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}

} // namespace

// The ticks of the scan-area tree between runs and across drives that come and go. The
// places point into a temporary folder:
//   root/ (home/ (docs/ (d1/ (f.txt)), music/), c.txt)   vol/ (photos/ (p.jpg), v.txt)
// with root and vol as drives, root/home as the home folder and root/home/docs as the
// documents folder.
class TestScanAreaTicks : public QObject
{
    Q_OBJECT
public:
    explicit TestScanAreaTicks(const QString &ConfigHome) : FConfig(ConfigHome) {}

private:
    TestConfigHome FConfig;
    std::unique_ptr<QTemporaryDir> FDir;
    bool FVolumePlugged = true;

    QString P(const QString &Relative) const { return FDir->filePath(Relative); }

    std::unique_ptr<TScanAreaModel> NewModel()
    {
        TScanAreaPlaces Places;
        Places.HomePath = P(QStringLiteral("root/home"));
        Places.DocumentsPath = P(QStringLiteral("root/home/docs"));
        Places.TrashPath = P(QStringLiteral("trash"));
        Places.Drives = [this]() -> QStringList {
            QStringList Drives{P(QStringLiteral("root"))};
            if (FVolumePlugged)
                Drives << P(QStringLiteral("vol"));
            return Drives;
        };
        Places.Shares = []() -> QList<TNetworkShare> { return {}; };
        Places.Background = false;
        return std::make_unique<TScanAreaModel>(Places);
    }

private slots:
    void init()
    {
        QFile::remove(FConfig.ConfigFile());
        FVolumePlugged = true;
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        for (const char *Dir : {"root/home/docs/d1", "root/home/music", "vol/photos", "trash"})
            QVERIFY(QDir().mkpath(P(QLatin1String(Dir))));
        for (const char *File : {"root/home/docs/d1/f.txt", "root/c.txt", "vol/photos/p.jpg", "vol/v.txt"})
            Write(P(QLatin1String(File)), "data");
    }

    // What was ticked comes back ticked in a new tree after the settings were written and
    // read, the documents folder on the Desktop included.
    void storedAndRestored_data()
    {
        QTest::addColumn<QStringList>("places"); // the place of each tick, below the fixture
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("documents on the Desktop") << QStringList{QStringLiteral("root/home/docs")}
                                                  << QStringList{QStringLiteral("root/home/docs")};
        QTest::newRow("folder in home and a file on a drive")
            << QStringList{QStringLiteral("root/home"), QStringLiteral("root")}
            << QStringList{QStringLiteral("root/home/music"), QStringLiteral("root/c.txt")};
        QTest::newRow("whole drive") << QStringList{QStringLiteral("vol")} << QStringList{QStringLiteral("vol")};
    }
    void storedAndRestored()
    {
        QFETCH(QStringList, places);
        QFETCH(QStringList, paths);
        for (QString &Path : paths)
            Path = P(Path);
        {
            auto Model = NewModel();
            for (qsizetype I = 0; I < paths.size(); ++I) {
                TScanNode *Node = NodeAt(*Model, P(places[I]), paths[I]);
                QVERIFY2(Node, qPrintable(paths[I]));
                QVERIFY(Node->HasCheckBox);
                QVERIFY(Model->SetCheckState(Node, Qt::Checked));
            }
            SettingsStore Store;
            QVERIFY(StoreScanAreaTicks(Store, Model->TickedPlaces()));
        }
        SettingsStore Store;
        const QList<TTickedPlace> Loaded = LoadScanAreaTicks(Store);
        QCOMPARE(Loaded.size(), paths.size());
        auto Model = NewModel();
        QCOMPARE(TickedPaths(*Model), QStringList());
        Model->RestoreTicks(Loaded);
        QStringList Expected = paths;
        Expected.sort();
        QCOMPARE(TickedPaths(*Model), Expected);
        QVERIFY(Model->AwaitedTicks().isEmpty());
        for (qsizetype I = 0; I < paths.size(); ++I) {
            const TScanNode *Node = NodeAt(*Model, P(places[I]), paths[I]);
            QVERIFY(Node);
            QCOMPARE(Node->Check, Qt::Checked);
        }
        // The search takes what was restored.
        QStringList Roots;
        TScriptedDialogs Dialogs;
        QVERIFY(CollectScanRoots(*Model, Roots, Dialogs));
        Roots.sort();
        QCOMPARE(Roots, Expected);
    }

    // A tick on a drive that is unplugged waits for it: it is kept (and stored) meanwhile
    // and set again when the drive comes back. Reset Selection drops it.
    void driveComesBack()
    {
        auto Model = NewModel();
        const QString Photos = P(QStringLiteral("vol/photos"));
        QVERIFY(Model->SetCheckState(NodeAt(*Model, P(QStringLiteral("vol")), Photos), Qt::Checked));
        FVolumePlugged = false;
        Model->RereadMounts();
        QCOMPARE(NodeAt(*Model, P(QStringLiteral("vol")), Photos), nullptr);
        QCOMPARE(Model->AwaitedTicks().size(), 1);
        QCOMPARE(TickedPaths(*Model), QStringList{Photos}); // still stored
        FVolumePlugged = true;
        Model->RereadMounts();
        TScanNode *Back = NodeAt(*Model, P(QStringLiteral("vol")), Photos);
        QVERIFY(Back);
        QCOMPARE(Back->Check, Qt::Checked);
        QVERIFY(Model->AwaitedTicks().isEmpty());
        QCOMPARE(TickedPaths(*Model), QStringList{Photos});

        // Gone again, then the selection is reset: nothing comes back.
        FVolumePlugged = false;
        Model->RereadMounts();
        ResetScanSelection(*Model);
        FVolumePlugged = true;
        Model->RereadMounts();
        QCOMPARE(TickedPaths(*Model), QStringList());
        QCOMPARE(NodeAt(*Model, P(QStringLiteral("vol")), Photos)->Check, Qt::Unchecked);
    }

    // Restored while its drive is not there, the tick waits; an item that is gone from a
    // place that is there is dropped, not kept for ever.
    void restoreBeforeDriveAndGoneItem()
    {
        FVolumePlugged = false;
        auto Model = NewModel();
        const QString Photos = P(QStringLiteral("vol/photos"));
        const QString Gone = P(QStringLiteral("root/home/gone"));
        Model->RestoreTicks({{P(QStringLiteral("vol")), Photos}, {P(QStringLiteral("root/home")), Gone}});
        QCOMPARE(Model->AwaitedTicks(), (QList<TTickedPlace>{{P(QStringLiteral("vol")), Photos}}));
        QCOMPARE(TickedPaths(*Model), QStringList{Photos});
        FVolumePlugged = true;
        Model->RereadMounts();
        QCOMPARE(NodeAt(*Model, P(QStringLiteral("vol")), Photos)->Check, Qt::Checked);
        QCOMPARE(TickedPaths(*Model), QStringList{Photos});
    }

    // A real volume, loop-mounted below /mnt and followed through the kernel's mount table:
    // unmounted, its drive leaves the tree; mounted again, the folder ticked on it is ticked.
    void realVolumeUnmountedAndMountedAgain()
    {
        const QString Mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4"),
                                                            {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (::geteuid() != 0)
            QSKIP("loop-mounting a file system needs root");
        if (Mkfs.isEmpty())
            QSKIP("mkfs.ext4 is not installed");
        QTemporaryDir Mnt(QStringLiteral("/mnt/paxmere-ticks-XXXXXX"));
        if (!Mnt.isValid())
            QSKIP("no folder can be made below /mnt");
        const QString Image = P(QStringLiteral("image"));
        {
            QFile File(Image);
            QVERIFY(File.open(QIODevice::WriteOnly));
            QVERIFY(File.resize(16LL << 20));
        }
        QVERIFY(Run(Mkfs, {QStringLiteral("-q"), QStringLiteral("-F"), Image}));
        const QString Point = Mnt.path();
        auto Mount = [&] { return Run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), Image, Point}); };
        auto Unmount = [&] { return Run(QStringLiteral("umount"), {Point}); };
        if (!Mount())
            QSKIP("the loop mount failed");
        bool Mounted = true;
        const auto Guard = qScopeGuard([&] {
            if (Mounted)
                Unmount();
        });
        QVERIFY(QDir().mkpath(Point + QStringLiteral("/photos")));

        TScanAreaPlaces Places = SystemScanAreaPlaces(P(QStringLiteral("root/home/docs")));
        Places.HomePath = P(QStringLiteral("root/home"));
        Places.Background = false;
        TScanAreaModel Model(Places);
        QVERIFY(Model.MountWatcher());
        const QString Photos = Point + QStringLiteral("/photos");
        TScanNode *Folder = NodeAt(Model, Point, Photos);
        QVERIFY(Folder);
        QVERIFY(Model.SetCheckState(Folder, Qt::Checked));

        QVERIFY(Unmount());
        Mounted = false;
        QTRY_COMPARE(NodeAt(Model, Point, Photos), nullptr);
        QCOMPARE(TickedPaths(Model), QStringList{Photos});
        QVERIFY(Mount());
        Mounted = true;
        QTRY_VERIFY(NodeAt(Model, Point, Photos));
        QCOMPARE(NodeAt(Model, Point, Photos)->Check, Qt::Checked);
        QVERIFY(Model.AwaitedTicks().isEmpty());
    }
};

PAXMERE_TEST_MAIN_WITH_CONFIG_HOME(QCoreApplication, TestScanAreaTicks)
#include "tst_scanareaticks.moc"
