#include "ConfigHome.h"
#include "clExcludeDirs.h"
#include "plSettingsStore.h"

#include <QtTest>

#include <set>

// A list of texts written as plain literals.
static QStringList Texts(std::initializer_list<const char *> Items)
{
    QStringList List;
    for (const char *Item : Items)
        List.append(QString::fromUtf8(Item));
    return List;
}

namespace {

// Folder lookups that answer from a fixed set of existing directories.
TSystemDirSources FakeSources(const QStringList &Existing, const QString &Temp = QStringLiteral("/tmp"))
{
    TSystemDirSources S;
    S.TempDir = Temp;
    S.CacheDir = QStringLiteral("/home/u/.cache");
    S.DataDir = QStringLiteral("/home/u/.local/share");
    S.ConfigDir = QStringLiteral("/home/u/.config");
    S.IsDirectory = [Existing](const QString &Path) { return Existing.contains(Path); };
    return S;
}

const QString WindowsKey = QStringLiteral("ExcludeDirs/windows");
const QString CustomKey = QStringLiteral("ExcludeDirs/custom");

// A category's stored values, by value name.
QMap<QString, QString> Stored(const QString &Key)
{
    SettingsStore Store;
    QMap<QString, QString> Values;
    for (const QString &Name : Store.ValueNames(Key))
        Values.insert(Name, Store.ReadString(Key, Name).value_or(QString()));
    return Values;
}

} // namespace

// The two categories of excluded directories: computed defaults, storage under
// "ExcludeDirs", and the merged list a search skips.
class TestExcludeDirs : public QObject
{
    Q_OBJECT
public:
    explicit TestExcludeDirs(const QString &ConfigHome) : FConfig(ConfigHome) {}

private:
    TestConfigHome FConfig;

private slots:
    void init() { QFile::remove(FConfig.ConfigFile()); }

    void entries_data()
    {
        QTest::addColumn<QString>("Entry");
        QTest::addColumn<bool>("Checked");
        QTest::addColumn<QString>("Path");
        QTest::newRow("checked") << QStringLiteral("1,/usr") << true << QStringLiteral("/usr");
        QTest::newRow("unchecked") << QStringLiteral("0,/usr") << false << QStringLiteral("/usr");
        QTest::newRow("other state") << QStringLiteral("x,/usr") << false << QStringLiteral("/usr");
        QTest::newRow("any second character") << QStringLiteral("1;/a,b") << true << QStringLiteral("/a,b");
        QTest::newRow("too short") << QStringLiteral("1") << true << QStringLiteral("");
    }
    void entries()
    {
        QFETCH(QString, Entry);
        QFETCH(bool, Checked);
        QFETCH(QString, Path);
        QCOMPARE(EntryChecked(Entry), Checked);
        QCOMPARE(EntryPath(Entry), Path);
    }

    void systemDirDefaults_data()
    {
        QTest::addColumn<QStringList>("Existing");
        QTest::addColumn<QString>("Temp");
        QTest::addColumn<QStringList>("Expected");
        QTest::newRow("nothing exists") << QStringList() << QStringLiteral("/tmp") << QStringList();
        QTest::newRow("only existing, sorted, temp with separator")
            << Texts({"/usr", "/proc", "/lib64", "/tmp", "/home/u/.cache", "/var/lib"}) << QStringLiteral("/tmp")
            << Texts({"1,/home/u/.cache", "1,/lib64", "1,/proc", "1,/tmp/", "1,/usr", "1,/var/lib"});
        QTest::newRow("temp keeps its own separator") << Texts({"/scratch/t/"}) << QStringLiteral("/scratch/t/")
                                                      << Texts({"1,/scratch/t/"});
        QTest::newRow("temp falls back to /var/tmp") << Texts({"/var/tmp"}) << QStringLiteral("/gone")
                                                     << Texts({"1,/var/tmp/"});
        QTest::newRow("first temp candidate only") << Texts({"/mytmp", "/tmp", "/var/tmp"}) << QStringLiteral("/mytmp")
                                                   << Texts({"1,/mytmp/"});
        QTest::newRow("user folders")
            << Texts({"/home/u/.cache", "/home/u/.local/share", "/home/u/.config"}) << QStringLiteral("/none")
            << Texts({"1,/home/u/.cache", "1,/home/u/.config", "1,/home/u/.local/share"});
    }
    void systemDirDefaults()
    {
        QFETCH(QStringList, Existing);
        QFETCH(QString, Temp);
        QFETCH(QStringList, Expected);
        QCOMPARE(BuildSystemDirDefaults(FakeSources(Existing, Temp)), Expected);
    }

    // A folder named twice (in another letter case too) is listed once.
    void systemDirDefaultsOnce()
    {
        TSystemDirSources S = FakeSources({QStringLiteral("/USR"), QStringLiteral("/usr")});
        S.CacheDir = QStringLiteral("/USR");
        QCOMPARE(BuildSystemDirDefaults(S), QStringList{QStringLiteral("1,/usr")});
    }

    // This machine: every default is an existing directory, checked.
    void systemDirDefaultsHere()
    {
        const QStringList Entries = BuildSystemDirDefaults(TSystemDirSources::Current());
        QVERIFY(Entries.contains(QStringLiteral("1,/usr")));
        for (const QString &Entry : Entries) {
            QVERIFY2(EntryChecked(Entry), qPrintable(Entry));
            QVERIFY2(QFileInfo(EntryPath(Entry)).isDir(), qPrintable(Entry));
        }
    }

    // First start: the defaults, all checked; the first build excludes them and stores them
    // as values "0", "1", ... in sorted order.
    void firstStart()
    {
        SettingsStore Store;
        TExcludeDirs Dirs(Store, FakeSources({QStringLiteral("/usr"), QStringLiteral("/etc"), QStringLiteral("/tmp")}));
        Dirs.LoadCategories();
        const QStringList Expected{QStringLiteral("1,/etc"), QStringLiteral("1,/tmp/"), QStringLiteral("1,/usr")};
        QCOMPARE(Dirs.Entries(ecWindows), Expected);
        QCOMPARE(Dirs.Entries(ecCustom), QStringList());
        QVERIFY(!Store.KeyExists(WindowsKey));
        QVERIFY(!Dirs.ActiveExclusionsCurrent());
        Dirs.BuildActiveExclusions(true, false);
        QVERIFY(Dirs.ActiveExclusionsCurrent());
        QCOMPARE(Dirs.ActiveExclusions(), (QStringList{QStringLiteral("/etc"), QStringLiteral("/tmp/"), QStringLiteral("/usr")}));
        const QMap<QString, QString> Values = Stored(WindowsKey);
        QCOMPARE(Values.keys(), (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(Values.values(), Expected);
    }

    // Stored entries are lower-cased in full, empty and pathless ones skipped; a category that
    // exists is not replaced by the defaults.
    void loadStored()
    {
        {
            SettingsStore Store;
            Store.WriteString(WindowsKey, QStringLiteral("0"), QStringLiteral("1,/Data/X"));
            Store.WriteString(WindowsKey, QStringLiteral("any name"), QStringLiteral("0,/b"));
            Store.WriteString(WindowsKey, QStringLiteral("7"), QString());
            Store.WriteString(WindowsKey, QStringLiteral("8"), QStringLiteral("1"));
            Store.WriteString(WindowsKey, QStringLiteral("9"), QStringLiteral("1,/data/x"));
            Store.WriteString(CustomKey, QStringLiteral("0"), QStringLiteral("1,/Photos"));
            QVERIFY(Store.Sync());
        }
        SettingsStore Store;
        TExcludeDirs Dirs(Store, FakeSources({QStringLiteral("/usr")}));
        Dirs.LoadCategories();
        QCOMPARE(Dirs.Entries(ecWindows), (QStringList{QStringLiteral("0,/b"), QStringLiteral("1,/data/x")}));
        QCOMPARE(Dirs.Entries(ecCustom), QStringList{QStringLiteral("1,/photos")});
        Dirs.BuildActiveExclusions(false, true);
        QCOMPARE(Dirs.ActiveExclusions(), QStringList{QStringLiteral("/photos")});
        QCOMPARE(Stored(CustomKey).value(QStringLiteral("0")), QStringLiteral("1,/photos"));
        QCOMPARE(Stored(WindowsKey).keys(), (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
    }

    // A stored value that is not a single string (a damaged file) is skipped.
    void loadSkipsDamagedValue()
    {
        FConfig.WriteConfig("[ExcludeDirs]\nwindows\\0=1,/usr\nwindows\\1=\"1,/etc\"\n");
        SettingsStore Store;
        TExcludeDirs Dirs(Store, FakeSources({QStringLiteral("/opt")}));
        Dirs.LoadCategories();
        QCOMPARE(Dirs.Entries(ecWindows), QStringList{QStringLiteral("1,/etc")});
    }

    void buildActiveExclusions_data()
    {
        QTest::addColumn<bool>("Sys");
        QTest::addColumn<bool>("Custom");
        QTest::addColumn<QStringList>("Expected");
        QTest::newRow("neither") << false << false << QStringList();
        QTest::newRow("system") << true << false << Texts({"/usr"});
        QTest::newRow("custom") << false << true << Texts({"/a", "/usr", "/USR/x"});
        QTest::newRow("both, each path once") << true << true << Texts({"/a", "/usr", "/USR/x"});
    }
    void buildActiveExclusions()
    {
        QFETCH(bool, Sys);
        QFETCH(bool, Custom);
        QFETCH(QStringList, Expected);
        SettingsStore Store;
        TExcludeDirs Dirs(Store, FakeSources({}));
        Dirs.LoadCategories();
        Dirs.SetEntries(ecWindows, {QStringLiteral("1,/usr"), QStringLiteral("0,/etc")});
        Dirs.SetEntries(ecCustom, {QStringLiteral("1,/USR/x"), QStringLiteral("1,/a"), QStringLiteral("0,/b"),
                                   QStringLiteral("1,/usr")});
        Dirs.BuildActiveExclusions(Sys, Custom);
        QCOMPARE(Dirs.ActiveExclusions(), Expected);
        // Unchecked entries contribute nothing but stay stored with "0,".
        QVERIFY(Stored(CustomKey).values().contains(QStringLiteral("0,/b")));
        QVERIFY(Stored(WindowsKey).values().contains(QStringLiteral("0,/etc")));
    }

    // The list is rebuilt, and the categories stored, only when something changed.
    void rebuildOnlyWhenOutOfDate()
    {
        SettingsStore Store;
        TExcludeDirs Dirs(Store, FakeSources({}));
        Dirs.LoadCategories();
        Dirs.SetEntries(ecCustom, {QStringLiteral("1,/a")});
        Dirs.BuildActiveExclusions(false, true);
        QCOMPARE(Dirs.ActiveExclusions(), QStringList{QStringLiteral("/a")});

        Store.DeleteKey(QStringLiteral("ExcludeDirs"));
        Dirs.BuildActiveExclusions(false, true);
        QVERIFY(!Store.KeyExists(CustomKey)); // up to date: nothing written

        Dirs.Invalidate();
        Dirs.BuildActiveExclusions(false, true);
        QVERIFY(Store.KeyExists(CustomKey));

        Dirs.BuildActiveExclusions(false, false); // other check-box states
        QCOMPARE(Dirs.ActiveExclusions(), QStringList());

        Dirs.SetEntries(ecCustom, {QStringLiteral("1,/b")});
        QVERIFY(!Dirs.ActiveExclusionsCurrent());
        Dirs.BuildActiveExclusions(false, true);
        QCOMPARE(Dirs.ActiveExclusions(), QStringList{QStringLiteral("/b")});
    }

    // Custom defaults empty the category; stored empty, it reads back empty. The system
    // category gets its computed defaults back.
    void restoreDefaults()
    {
        {
            SettingsStore Store;
            TExcludeDirs Dirs(Store, FakeSources({QStringLiteral("/usr")}));
            Dirs.LoadCategories();
            Dirs.SetEntries(ecCustom, {QStringLiteral("1,/a")});
            Dirs.SetEntries(ecWindows, {QStringLiteral("0,/usr"), QStringLiteral("1,/x")});
            Dirs.BuildActiveExclusions(true, true);
            Dirs.RestoreDefaults(ecCustom);
            Dirs.RestoreDefaults(ecWindows);
            QVERIFY(!Dirs.ActiveExclusionsCurrent());
            QCOMPARE(Dirs.Entries(ecCustom), QStringList());
            QCOMPARE(Dirs.Entries(ecWindows), QStringList{QStringLiteral("1,/usr")});
            Dirs.BuildActiveExclusions(true, true);
        }
        SettingsStore Store;
        QCOMPARE(Stored(CustomKey).size(), 0);
        TExcludeDirs Dirs(Store, FakeSources({QStringLiteral("/etc")}));
        Dirs.LoadCategories();
        QCOMPARE(Dirs.Entries(ecCustom), QStringList());
        QCOMPARE(Dirs.Entries(ecWindows), QStringList{QStringLiteral("1,/usr")});
    }
};

PAXMERE_TEST_MAIN_WITH_CONFIG_HOME(QCoreApplication, TestExcludeDirs)
#include "tst_excludedirs.moc"
