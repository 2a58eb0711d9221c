/*
 * Checks which names count as the program's own temporary files and which names and paths belong
 * to a trash folder. Temporary names are tested from both sides: fixed rows pin down the pattern,
 * and freshly made names are fed back to the recogniser. The tests of the user's own trash depend
 * on the home folder given to the constructor being the one whose data folder XDG_DATA_HOME names.
 */
#include "TempHome.h"
#include "plReservedNames.h"

#include <QCoreApplication>
#include <QSet>
#include <QTest>

// The names the search never lists: the program's own temporary files and trash folders.
class ReservedNamesTest : public QObject
{
    Q_OBJECT
public:
    // Expected paths are made by appending "/data/Trash", so Home comes without a slash at its
    // end.
    explicit ReservedNamesTest(const QString &Home) : FHome(Home) {}

private slots:
    // The whole name must fit: ".paxmere-", at least one lower-case letter or digit, then .swap,
    // .part or .del as the very end. In ".paxmere-ab_c.part" the underscore alone breaks it.
    void ownTemporaryNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("own");
        QTest::newRow("swap") << QByteArray(".paxmere-abc123.swap") << true;
        QTest::newRow("part") << QByteArray(".paxmere-0.part") << true;
        QTest::newRow("del") << QByteArray(".paxmere-z9y8.del") << true;
        QTest::newRow("no random part") << QByteArray(".paxmere-.swap") << false;
        QTest::newRow("upper case") << QByteArray(".paxmere-ABC.swap") << false;
        QTest::newRow("other character") << QByteArray(".paxmere-ab_c.part") << false;
        QTest::newRow("other suffix") << QByteArray(".paxmere-abc.tmp") << false;
        QTest::newRow("no suffix") << QByteArray(".paxmere-abc") << false;
        QTest::newRow("more after the suffix") << QByteArray(".paxmere-abc.swap.txt") << false;
        QTest::newRow("not hidden") << QByteArray("paxmere-abc.swap") << false;
        QTest::newRow("prefix inside the name") << QByteArray("x.paxmere-abc.swap") << false;
        // "notes" would pass as the middle part; only the suffix keeps this file visible.
        QTest::newRow("user's file") << QByteArray(".paxmere-notes.txt") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void ownTemporaryNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, own);
        QCOMPARE(IsOwnTemporaryName(name), own);
    }

    // Every name the program makes is one it recognises, and fresh names differ.
    void madeNamesAreRecognised()
    {
        for (const char *Suffix : {"part", "swap", "del"}) {
            QSet<QByteArray> Names;
            // The set drops duplicates, so a size of 50 means that no two names were equal. Each
            // suffix has a set of its own.
            for (int I = 0; I < 50; ++I) {
                const QByteArray Name = OwnTemporaryName(Suffix);
                // The names differ from run to run, so a failure prints the one that was refused.
                QVERIFY2(IsOwnTemporaryName(Name), Name.constData());
                QVERIFY(Name.endsWith(QByteArray(".").append(Suffix)));
                Names.insert(Name);
            }
            QCOMPARE(Names.size(), 50);
        }
    }

    // Either exactly ".Trash", or ".Trash-" with digits up to the end: ".Trash-1000x" fails at the
    // "x".
    void trashFolderNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("trash");
        QTest::newRow("shared trash") << QByteArray(".Trash") << true;
        QTest::newRow("a user's trash") << QByteArray(".Trash-1000") << true;
        QTest::newRow("root's trash") << QByteArray(".Trash-0") << true;
        QTest::newRow("no user") << QByteArray(".Trash-") << false;
        QTest::newRow("letters after the user") << QByteArray(".Trash-1000x") << false;
        QTest::newRow("longer name") << QByteArray(".Trashcan") << false;
        QTest::newRow("other case") << QByteArray(".trash") << false;
        QTest::newRow("not hidden") << QByteArray("Trash") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void trashFolderNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, trash);
        QCOMPARE(IsTrashFolderName(name), trash);
    }

    // main() points XDG_DATA_HOME at Home/data.
    void homeTrashFolder() { QCOMPARE(HomeTrashFolder(), FHome + QStringLiteral("/data/Trash")); }

    // Only folders on the way count, and the piece after the last slash is a file name. So
    // "/media/usb/.Trash-1000/" is inside, while the same path without the last slash is a file
    // beside live ones.
    void inTrashFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("inside");
        QTest::newRow("a mount's trash for one user") << QStringLiteral("/media/usb/.Trash-1000/files/x") << true;
        QTest::newRow("a mount's shared trash") << QStringLiteral("/media/usb/.Trash/1000/files/x") << true;
        QTest::newRow("the trash folder as a folder") << QStringLiteral("/media/usb/.Trash-1000/") << true;
        QTest::newRow("a file named like a trash") << QStringLiteral("/media/usb/.Trash-1000") << false;
        QTest::newRow("a live file") << QStringLiteral("/media/usb/live/x") << false;
        QTest::newRow("a folder with a longer name") << QStringLiteral("/media/usb/.Trash-1000x/files/x") << false;
        QTest::newRow("a trash name inside a name") << QStringLiteral("/media/usb/a.Trash-1000/x") << false;
        QTest::newRow("the user's trash") << QStringLiteral("{home}/data/Trash/files/x") << true;
        QTest::newRow("the user's trash as a folder") << QStringLiteral("{home}/data/Trash/") << true;
        // Begins with the same text as the user's trash folder, so comparing prefixes without the
        // slash would wrongly match.
        QTest::newRow("beside the user's trash") << QStringLiteral("{home}/data/Trashcan/x") << false;
        // Without the dot, the name "Trash" counts only at the place of the user's own trash
        // folder.
        QTest::newRow("another Trash folder") << QStringLiteral("{home}/Trash/x") << false;
    }
    void inTrashFolder()
    {
        QFETCH(QString, path);
        QFETCH(bool, inside);
        // "{home}/data/Trash/" becomes FHome + "/data/Trash/"; rows without the marker pass
        // through unchanged.
        QCOMPARE(InTrashFolder(path.replace(QStringLiteral("{home}"), FHome)), inside);
    }

private:
    QString FHome;
};

// The class has no default constructor, which the plain QTEST_MAIN would need.
PAXMERE_TEST_MAIN_WITH_HOME(QCoreApplication, ReservedNamesTest)
#include "tst_reservednames.moc"
