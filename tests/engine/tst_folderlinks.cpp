// Links to folders on another drive: entered only when the search is asked to follow them.
#include "TestMount.h"
#include "TestTree.h"
#include "clScanThread.h"
#include "plFileIO.h"
#include "plPathBytes.h"
#include "srTypes.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

#include <utility>

namespace {

struct TListed
{
    QString Path;
    uint64_t Device;
    uint64_t Inode;
};

// The files a search of Roots lists, in list order, and whether the worker ended.
QList<TListed> Listed(const QStringList &Roots, bool Follow, bool *Ended)
{
    QList<TListed> Files;
    auto *W = new TScanThread;
    W->Roots = Roots;
    W->FollowFolderLinks = Follow;
    W->SetOnFinish([&Files](TScanThread *T) {
        for (int32_t I = 0; I < T->FoundFiles.Count(); ++I) {
            TFileData *R = T->FoundFiles.GetItem(I);
            Files << TListed{R->FullPath(), R->Device, R->Inode};
            delete R;
        }
        T->FoundFiles.Clear();
    });
    QSignalSpy Gone(W, &QObject::destroyed);
    ScanStatus.CancelProcess = false;
    W->Start();
    *Ended = Gone.wait(20000);
    return Files;
}

void Link(const QString &Target, const QString &Link)
{
    QVERIFY2(::symlink(PathToBytes(Target).constData(), PathToBytes(Link).constData()) == 0, qPrintable(Link));
}

} // namespace

class TestFolderLinks : public QObject
{
    Q_OBJECT
private slots:
    void otherDrive_data();
    void otherDrive();
};

void TestFolderLinks::otherDrive_data()
{
    QTest::addColumn<bool>("follow");
    QTest::addColumn<QStringList>("expected"); // below the home folder
    const QStringList Home{QStringLiteral("notes/a.txt"), QStringLiteral("notes/b.txt"),
                           QStringLiteral("stick-photo.jpg")};
    QTest::newRow("not followed") << false << Home;
    QTest::newRow("followed")
        << true
        << Home + QStringList{QStringLiteral("StickLink/photo.jpg"), QStringLiteral("StickLink/sub/copy.jpg")};
}

// A home folder with a link to a folder on a stick (another mount), a link to a file on it,
// and on the stick a loop onto itself and a link back into the home folder. Not followed,
// the stick's folder is never entered and its linked file is listed; followed, the stick is
// walked under the link's name, the loop and the way back are not entered, no file twice.
void TestFolderLinks::otherDrive()
{
    QFETCH(bool, follow);
    QFETCH(QStringList, expected);
    TTestMount Stick;
    if (!Stick.Mounted())
        QSKIP("cannot mount a file system here (it needs root)");
    TestTree Home;
    Home.File(QStringLiteral("notes/a.txt"), "same content");
    Home.File(QStringLiteral("notes/b.txt"), "other content");
    const QString S = Stick.Root() + QLatin1Char('/');
    QVERIFY(QDir().mkpath(S + QStringLiteral("sub")));
    for (const QString &Name : {QStringLiteral("photo.jpg"), QStringLiteral("sub/copy.jpg")}) {
        QFile F(S + Name);
        QVERIFY(F.open(QIODevice::WriteOnly));
        QCOMPARE(F.write("same content"), qint64(12));
    }
    Link(Stick.Root(), S + QStringLiteral("loop"));
    Link(Home.Root(), S + QStringLiteral("sub/home"));
    Link(Stick.Root(), Home.Path(QStringLiteral("StickLink")));
    Link(S + QStringLiteral("photo.jpg"), Home.Path(QStringLiteral("stick-photo.jpg")));

    bool Ended = false;
    const QList<TListed> Files = Listed({Home.Root()}, follow, &Ended);
    QVERIFY(Ended);
    QStringList Paths;
    for (const TListed &F : Files)
        Paths << F.Path.mid(Home.Root().size());
    Paths.sort();
    expected.sort();
    QCOMPARE(Paths, expected);
    // What lies on the stick carries the stick's device.
    const uint64_t StickDevice = StatPath(Stick.Path().constData()).Device;
    for (const TListed &F : Files)
        QCOMPARE(F.Device == StickDevice, !F.Path.contains(QLatin1String("/notes/")));
}

QTEST_GUILESS_MAIN(TestFolderLinks)
#include "tst_folderlinks.moc"
