/*
 * Checks that settings written through one store object come back through another, with their kind
 * and value intact, and that damaged files or an impossible folder do no further harm. Most tests
 * write in one store, call Sync() and read with a second store; others put raw bytes into the file
 * first to control exactly what is parsed. All of them share one config file, which init() deletes
 * before each test and each data row, so no test sees the values of another.
 */
#include "ConfigHome.h"
#include "plSettingsStore.h"

#include <QtTest>

// The real settings file, under a temporary XDG_CONFIG_HOME set before Qt reads it.
class TestSettingsStore : public QObject
{
    Q_OBJECT
public:
    explicit TestSettingsStore(const QString &ConfigHome) : FConfig(ConfigHome) {}

private:
    QString ConfigFile() const { return FConfig.ConfigFile(); }
    void WriteConfig(const QByteArray &Content) { FConfig.WriteConfig(Content); }

    TestConfigHome FConfig;
    // Initialised from FConfig, so it must stay declared after it. The copy lets
    // unwritableFolder() point Qt back to this folder.
    const QString FConfigHome = FConfig.Path();

private slots:
    void init() { QFile::remove(ConfigFile()); }

    void fileUnderConfigHome()
    {
        SettingsStore Store;
        QCOMPARE(Store.FileName(), ConfigFile());
    }

    void kindsSurviveTheFile()
    {
        {
            // The writing store is destroyed at the end of this block, so the checks below read
            // through a new object and not through one that still holds the values.
            SettingsStore Store;
            Store.WriteInteger(QStringLiteral("Settings"), QStringLiteral("Int"), 1);
            // The smallest 32-bit integer, written as a subtraction because 2147483648 does not
            // fit an int and its negation would have a wider type.
            Store.WriteInteger(QStringLiteral("Settings"), QStringLiteral("Negative"), -2147483647 - 1);
            Store.WriteString(QStringLiteral("Settings"), QStringLiteral("Str"), QStringLiteral("1"));
            Store.WriteString(QStringLiteral("Settings"), QStringLiteral("Word"), QStringLiteral("clWhite"));
            // Comma and semicolon have a meaning of their own in Qt's INI format: unquoted, the
            // first splits a value into a list and the second starts a comment. The text must come
            // back in one piece, from a group nested below another.
            Store.WriteString(QStringLiteral("ExcludeDirs/custom"), QStringLiteral("0"),
                              QStringLiteral("1,/home/a b/@x;y"));
            Store.WriteString(QStringLiteral("Settings"), QStringLiteral("Empty"), QString());
            QVERIFY(Store.Sync());
        }
        QVERIFY(QFile::exists(ConfigFile()));
        SettingsStore Store;
        QCOMPARE(Store.ReadInteger(QStringLiteral("Settings"), QStringLiteral("Int")), 1);
        QCOMPARE(Store.ReadInteger(QStringLiteral("Settings"), QStringLiteral("Negative")),
                 -2147483647 - 1);
        QCOMPARE(Store.ReadString(QStringLiteral("Settings"), QStringLiteral("Str")), QStringLiteral("1"));
        QCOMPARE(Store.ReadString(QStringLiteral("Settings"), QStringLiteral("Word")),
                 QStringLiteral("clWhite"));
        // Text that is no number gives no value instead of 0, so a caller can tell it from a
        // stored zero.
        QCOMPARE(Store.ReadInteger(QStringLiteral("Settings"), QStringLiteral("Word")), std::nullopt);
        QCOMPARE(Store.ReadString(QStringLiteral("ExcludeDirs/custom"), QStringLiteral("0")),
                 QStringLiteral("1,/home/a b/@x;y"));
        // An empty value is still a value: it reads as an empty string, while the missing name
        // below reads as nullopt. QString treats null and empty as equal, so the check does not
        // tell those two apart.
        QCOMPARE(Store.ReadString(QStringLiteral("Settings"), QStringLiteral("Empty")), QString());
        QVERIFY(Store.ValueExists(QStringLiteral("Settings"), QStringLiteral("Empty")));
        QCOMPARE(Store.ReadInteger(QStringLiteral("Settings"), QStringLiteral("Missing")), std::nullopt);
        QCOMPARE(Store.ReadString(QStringLiteral("Settings"), QStringLiteral("Missing")), std::nullopt);
    }

    void integerReadsOnlyWhenClean_data()
    {
        QTest::addColumn<QByteArray>("Text");
        QTest::addColumn<std::optional<qint32>>("Expected");
        QTest::newRow("plain") << QByteArray("42") << std::optional<qint32>(42);
        QTest::newRow("negative") << QByteArray("-7") << std::optional<qint32>(-7);
        QTest::newRow("largest") << QByteArray("2147483647") << std::optional<qint32>(2147483647);
        // One above the largest 32-bit value: it must be refused, not wrapped to a negative number
        // or clamped to 2147483647.
        QTest::newRow("too large") << QByteArray("2147483648") << std::optional<qint32>();
        QTest::newRow("word") << QByteArray("yes") << std::optional<qint32>();
        QTest::newRow("trailing text") << QByteArray("12abc") << std::optional<qint32>();
        QTest::newRow("fraction") << QByteArray("1.5") << std::optional<qint32>();
        QTest::newRow("hexadecimal") << QByteArray("0x10") << std::optional<qint32>();
        // Qt reads an unquoted comma as a list separator, so this value reaches the store as a
        // list of two and must not be taken as 1.
        QTest::newRow("list") << QByteArray("1, 2") << std::optional<qint32>();
        QTest::newRow("empty") << QByteArray("") << std::optional<qint32>();
    }
    void integerReadsOnlyWhenClean()
    {
        QFETCH(QByteArray, Text);
        QFETCH(std::optional<qint32>, Expected);
        // The second entry shows that a refused value does not disturb the line after it.
        WriteConfig("[Main]\nValue=" + Text + "\nOther=5\n");
        SettingsStore Store;
        QCOMPARE(Store.ReadInteger(QStringLiteral("Main"), QStringLiteral("Value")), Expected);
        QCOMPARE(Store.ReadInteger(QStringLiteral("Main"), QStringLiteral("Other")), 5);
    }

    // A damaged file gives what can still be read; the next write keeps it and adds the new.
    void damagedFileKeepsTheRest_data()
    {
        QTest::addColumn<QByteArray>("Content");
        QTest::newRow("empty") << QByteArray();
        // The explicit length is needed because the data holds a zero byte, where a plain C string
        // would end.
        QTest::newRow("garbage lines")
            << QByteArray("\x01\x02\xff][ junk\n=nokey\n[Main]\nKept=3\n\x7f\x00\x05tail\n", 36);
        QTest::newRow("truncated") << QByteArray("[Main]\nKept=3\n[Setti");
        QTest::newRow("unterminated quote") << QByteArray("[Main]\nKept=3\nBroken=\"abc");
        QTest::newRow("binary") << QByteArray(300, '\0');
    }
    void damagedFileKeepsTheRest()
    {
        QFETCH(QByteArray, Content);
        WriteConfig(Content);
        // The expected result follows from the row's own bytes: the garbage, truncated and
        // unterminated rows contain the entry and must give 3, the empty and all-zero rows must
        // give nullopt.
        const bool HadKept = Content.contains("Kept=3");
        {
            SettingsStore Store;
            QCOMPARE(Store.ReadInteger(QStringLiteral("Main"), QStringLiteral("Kept")),
                     HadKept ? std::optional<qint32>(3) : std::nullopt);
            QCOMPARE(Store.ReadString(QStringLiteral("Settings"), QStringLiteral("X")), std::nullopt);
            // Writing makes the store save a file it could parse only in part. The second store
            // then shows that the new value arrived and that Kept was not lost in the rewrite.
            Store.WriteInteger(QStringLiteral("Settings"), QStringLiteral("New"), 9);
            QVERIFY(Store.Sync());
        }
        SettingsStore Store;
        QCOMPARE(Store.ReadInteger(QStringLiteral("Settings"), QStringLiteral("New")), 9);
        QCOMPARE(Store.ReadInteger(QStringLiteral("Main"), QStringLiteral("Kept")),
                 HadKept ? std::optional<qint32>(3) : std::nullopt);
    }

    void listsAndRemoves()
    {
        SettingsStore Store;
        const QString Windows = QStringLiteral("ExcludeDirs/windows");
        Store.WriteString(Windows, QStringLiteral("0"), QStringLiteral("1,/proc/"));
        Store.WriteString(Windows, QStringLiteral("1"), QStringLiteral("0,/sys/"));
        Store.WriteString(QStringLiteral("ExcludeDirs/custom"), QStringLiteral("0"), QStringLiteral("1,/x/"));
        Store.WriteInteger(QStringLiteral("FilterCustom"), QStringLiteral("Count"), 0);
        QVERIFY(Store.Sync());

        SettingsStore Reader;
        QCOMPARE(Reader.ValueNames(Windows), (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
        // Only the last part of each name is returned, without the parent, and custom comes first
        // although windows was written first.
        QCOMPARE(Reader.SubKeys(QStringLiteral("ExcludeDirs")),
                 (QStringList{QStringLiteral("custom"), QStringLiteral("windows")}));
        QVERIFY(Reader.KeyExists(Windows));
        QVERIFY(!Reader.KeyExists(QStringLiteral("Nothing")));

        Reader.DeleteValue(Windows, QStringLiteral("0"));
        Reader.DeleteKey(QStringLiteral("ExcludeDirs/custom"));
        // An empty key must not be taken as "everything": the Count entry read at the end would be
        // gone if it were.
        Reader.DeleteKey(QString()); // the root stays
        QVERIFY(Reader.Sync());

        SettingsStore After;
        QCOMPARE(After.ValueNames(Windows), QStringList{QStringLiteral("1")});
        QVERIFY(!After.KeyExists(QStringLiteral("ExcludeDirs/custom")));
        // The stored 0 must come back as a value, distinct from the nullopt of a missing entry.
        QCOMPARE(After.ReadInteger(QStringLiteral("FilterCustom"), QStringLiteral("Count")), 0);
    }

    // A config folder that cannot be made (its parent is a file) stops nothing.
    void unwritableFolder()
    {
        QTemporaryDir Dir;
        QVERIFY(Dir.isValid());
        QFile Blocker(Dir.filePath(QStringLiteral("file")));
        QVERIFY(Blocker.open(QIODevice::WriteOnly));
        Blocker.close();
        // The path leads through a regular file, so no folder can be created there, whatever
        // rights the user running the test has.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           Dir.filePath(QStringLiteral("file/config")));
        {
            SettingsStore Store;
            Store.WriteInteger(QStringLiteral("Main"), QStringLiteral("A"), 1);
            QVERIFY(!Store.Sync());
            // The failed Sync() is reported, yet the value stays readable from the store for as
            // long as it lives.
            QCOMPARE(Store.ReadInteger(QStringLiteral("Main"), QStringLiteral("A")), 1);
        }
        // setPath() acts on the whole process, so the path is put back for stores opened later.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FConfigHome);
        QVERIFY(!QFile::exists(Dir.filePath(QStringLiteral("file/config/Vantrel/Paxmere.conf"))));
    }
};

PAXMERE_TEST_MAIN_WITH_CONFIG_HOME(QCoreApplication, TestSettingsStore)

#include "tst_settingsstore.moc"
