#include "TempHome.h"
#include "TestTree.h"
#include "plTrash.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <unistd.h>

namespace {

QByteArray ReadAll(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("<unreadable>");
}

// The original path recorded in a trash information entry.
QString RecordedPath(const QString &InfoFile)
{
    for (const QByteArray &Line : ReadAll(InfoFile).split('\n'))
        if (Line.startsWith("Path="))
            return QUrl::fromPercentEncoding(Line.mid(5));
    return QString();
}

} // namespace

class TrashTest : public QObject
{
    Q_OBJECT
public:
    explicit TrashTest(const QString &Home) : FHome(Home) {}

private slots:
    void init()
    {
        FData = FHome + QStringLiteral("/data") + QString::number(++FRun);
        QVERIFY(QDir().mkpath(FData));
        qputenv("XDG_DATA_HOME", QFile::encodeName(FData));
    }

    void trashesFile_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::newRow("plain") << QStringLiteral("plain.txt");
        QTest::newRow("spaces") << QStringLiteral("with  some spaces .txt");
        QTest::newRow("non-ASCII") << QStringLiteral("Grüße ✓ 日本.dat");
        QTest::newRow("newline") << QStringLiteral("line\nbreak");
        QTest::newRow("percent") << QStringLiteral("100% #1?.bin");
    }
    void trashesFile()
    {
        QFETCH(QString, Name);
        TestTree Tree;
        const QString Path = Tree.File(QStringLiteral("sub dir/") + Name, Name.toUtf8());
        QString Trashed;
        QVERIFY(MoveToTrash(Path, &Trashed));
        QCOMPARE(Trashed, FData + QStringLiteral("/Trash/files/") + Name);
        QVERIFY(!QFileInfo::exists(Path));
        QCOMPARE(ReadAll(Trashed), Name.toUtf8());
        QCOMPARE(RecordedPath(FData + QStringLiteral("/Trash/info/") + Name + QStringLiteral(".trashinfo")), Path);
    }

    // A fresh account has no data folder yet; the file must still reach the real trash and
    // nothing may appear in the current directory.
    void missingDataFolder()
    {
        const QString Data = FData + QStringLiteral("/not/there/yet");
        qputenv("XDG_DATA_HOME", QFile::encodeName(Data));
        TestTree Tree, WorkDir;
        const QString Path = Tree.File(QStringLiteral("a.txt"), "a");
        const QString OldCwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(WorkDir.Root()));
        QString Trashed;
        const bool Done = MoveToTrash(Path, &Trashed);
        QVERIFY(QDir::setCurrent(OldCwd));
        QVERIFY(Done);
        QCOMPARE(Trashed, Data + QStringLiteral("/Trash/files/a.txt"));
        QVERIFY(!QFileInfo::exists(Path));
        QCOMPARE(QDir(WorkDir.Root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), {});
    }

    void failsWithoutLoss_data()
    {
        QTest::addColumn<QString>("Case");
        QTest::newRow("vanished file") << QStringLiteral("vanished");
        QTest::newRow("data folder cannot be made") << QStringLiteral("blocked");
        QTest::newRow("trash files folder is a file") << QStringLiteral("not a folder");
    }
    void failsWithoutLoss()
    {
        QFETCH(QString, Case);
        TestTree Tree;
        const QString Path = Tree.File(QStringLiteral("keep me.txt"), "precious");
        if (Case == QLatin1String("vanished"))
            QVERIFY(QFile::remove(Path));
        if (Case == QLatin1String("blocked"))
            qputenv("XDG_DATA_HOME", QFile::encodeName(Path + QStringLiteral("/data")));
        if (Case == QLatin1String("not a folder")) {
            QVERIFY(QDir().mkpath(FData + QStringLiteral("/Trash")));
            QFile Blocker(FData + QStringLiteral("/Trash/files"));
            QVERIFY(Blocker.open(QIODevice::WriteOnly));
        }
        QString Trashed = QStringLiteral("stale");
        QVERIFY(!MoveToTrash(Path, &Trashed));
        QVERIFY(Trashed.isEmpty());
        if (Case != QLatin1String("vanished"))
            QCOMPARE(ReadAll(Path), QByteArray("precious"));
        const QDir Info(FData + QStringLiteral("/Trash/info"));
        QCOMPARE(Info.entryList(QDir::Files | QDir::Hidden), {});
    }

    void trashLocation_data()
    {
        const QString Uid = QString::number(geteuid());
        QTest::addColumn<QString>("Path");
        QTest::addColumn<bool>("Expected");
        QTest::newRow("home trash") << QStringLiteral("/h/.local/share/Trash/files/a b") << true;
        QTest::newRow("mount trash") << (QStringLiteral("/media/x/.Trash-") + Uid + QStringLiteral("/files/a")) << true;
        QTest::newRow("shared mount trash") << (QStringLiteral("/media/x/.Trash/") + Uid + QStringLiteral("/files/a")) << true;
        QTest::newRow("relative fallback") << QStringLiteral("./files/a") << false;
        QTest::newRow("relative trash") << QStringLiteral("Trash/files/a") << false;
        QTest::newRow("files without trash") << QStringLiteral("/home/u/files/a") << false;
        QTest::newRow("other user's trash") << (QStringLiteral("/m/.Trash-") + Uid + QStringLiteral("9/files/a")) << false;
        QTest::newRow("info folder") << QStringLiteral("/h/Trash/info/a") << false;
        QTest::newRow("trash itself") << QStringLiteral("/h/Trash/files/") << false;
        QTest::newRow("escape upwards") << QStringLiteral("/h/Trash/files/../../a") << false;
    }
    void trashLocation()
    {
        QFETCH(QString, Path);
        QFETCH(bool, Expected);
        QCOMPARE(IsTrashLocation(Path), Expected);
    }

private:
    QString FHome;
    QString FData;
    int FRun = 0;
};

PAXMERE_TEST_MAIN_WITH_HOME(QCoreApplication, TrashTest)

#include "tst_trash.moc"
