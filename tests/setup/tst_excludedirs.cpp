/*
 * Checks how directory exclusions are computed, stored, merged and applied to the roots of a
 * search. Most tests build a TExcludeDirs on a SettingsStore with made-up folder lookups, call
 * LoadCategories, perhaps replace a category through SetEntries, and then call
 * BuildActiveExclusions, since the merged list is only brought up to date there. The result is
 * read directly or through HidingEntry, which tells which entry takes a given root. The tests
 * share one settings file, removed before each test. Several of them fill it in an inner scope
 * that closes its store before the store under test is opened.
 */
#include "ConfigHome.h"
#include "ScriptedDialogs.h"
#include "TestTree.h"
#include "clExcludeDirs.h"
#include "clScanThread.h"
#include "plMounts.h"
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
    // The lambda outlives this call, so it holds its own copy of the list. The match is on exact
    // text: a temp folder given as "/scratch/t/" exists only if the list spells it with the slash.
    S.IsDirectory = [Existing](const QString &Path) { return Existing.contains(Path); };
    // Some of these lie below folders that tests use as system entries: the trash below DataDir,
    // "/run/media" and the gvfs folder below "/run". "/home/u" is the opposite case, a kept place
    // that itself holds such entries.
    S.KeptPlaces = Texts({"/home/u", "/home/u/.local/share/Trash", "/media", "/mnt", "/run/media",
                          "/run/user/1000/gvfs"});
    return S;
}

// Roots are folders here.
bool NoFiles(const QString &) { return false; }

// Entries of ecWindows, the computed system defaults among them, are stored under WindowsKey,
// those of ecCustom under CustomKey. Tests write to these keys directly to imitate an existing
// settings file.
const QString WindowsKey = QStringLiteral("ExcludeDirs/windows");
const QString CustomKey = QStringLiteral("ExcludeDirs/custom");

// The entry that hides Root once Dirs has built its active exclusions, or an empty string.
QString HidingEntry(const TExcludeDirs &Dirs, const QString &Root)
{
    QStringList Roots{Root};
    // TakeExcludedRoots changes Roots: a hidden root is removed and returned together with the
    // entry that hides it. NoFiles makes any path count as a folder, so the roots need not exist
    // on this machine.
    const QList<TExcludedRoot> Taken = TakeExcludedRoots(Roots, Dirs.ActiveExclusions(), Dirs.KeptPlaces(), NoFiles);
    // A root counts as hidden only if it was both reported and removed. One that is reported but
    // left in Roots gives the empty string too.
    if (Taken.size() != 1 || !Roots.isEmpty())
        return QString();
    return Taken.first().Exclusion;
}

// A category's stored values, by value name.
QMap<QString, QString> Stored(const QString &Key)
{
    // A store of its own shows what another reader of the settings gets, rather than the entries a
    // TExcludeDirs holds in memory.
    SettingsStore Store;
    // The map sorts value names as text, so "0", "1", "2" come out in stored order, but "10" would
    // come before "2". Comparing values() with an ordered list therefore works for up to ten
    // entries.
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
    // QtTest runs this before each test function and each data row, so no row finds entries stored
    // by the one before it. Without it, tests that expect computed defaults would load an earlier
    // list instead.
    void init() { QFile::remove(FConfig.ConfigFile()); }

    void entries_data()
    {
        QTest::addColumn<QString>("Entry");
        QTest::addColumn<bool>("Checked");
        QTest::addColumn<QString>("Path");
        QTest::newRow("checked") << QStringLiteral("1,/usr") << true << QStringLiteral("/usr");
        QTest::newRow("unchecked") << QStringLiteral("0,/usr") << false << QStringLiteral("/usr");
        // Only "1" as the first character means checked; any other character reads as unchecked
        // instead of being rejected.
        QTest::newRow("other state") << QStringLiteral("x,/usr") << false << QStringLiteral("/usr");
        // The path begins at the third character whatever the second one is, so a comma inside the
        // path survives: "1;/a,b" gives "/a,b".
        QTest::newRow("any second character") << QStringLiteral("1;/a,b") << true << QStringLiteral("/a,b");
        // A lone "1" still reads as checked but has an empty path, which is why loading has to
        // skip such entries.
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
        // The order of the lookups does not show in the result, which is sorted by path. The temp
        // folder is looked up as "/tmp" but listed as "/tmp/".
        QTest::newRow("only existing, sorted, temp with separator")
            << Texts({"/usr", "/proc", "/lib64", "/tmp", "/home/u/.cache", "/var/lib"}) << QStringLiteral("/tmp")
            << Texts({"1,/home/u/.cache", "1,/lib64", "1,/proc", "1,/tmp/", "1,/usr", "1,/var/lib"});
        // A temp folder that already ends in "/" must not get a second one.
        QTest::newRow("temp keeps its own separator") << Texts({"/scratch/t/"}) << QStringLiteral("/scratch/t/")
                                                      << Texts({"1,/scratch/t/"});
        // "/gone" is not in the list of existing folders, so the next existing candidate is used,
        // again with a separator added.
        QTest::newRow("temp falls back to /var/tmp") << Texts({"/var/tmp"}) << QStringLiteral("/gone")
                                                     << Texts({"1,/var/tmp/"});
        // All three temp folders exist here, but the search for one stops at the first hit, so
        // "/tmp" and "/var/tmp" give no entries.
        QTest::newRow("first temp candidate only") << Texts({"/mytmp", "/tmp", "/var/tmp"}) << QStringLiteral("/mytmp")
                                                   << Texts({"1,/mytmp/"});
        // Neither "/none" nor a fallback exists, so there is no temp entry at all and only the
        // three user folders remain.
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

    // A folder named twice is listed once; one spelled in another letter case is another folder.
    void systemDirDefaultsOnce()
    {
        TSystemDirSources S = FakeSources({QStringLiteral("/usr"), QStringLiteral("/Cache")});
        // The cache folder now has the same path as the system folder "/usr", and the two must
        // give one entry. "/Cache" exists as well but stays out, because no lookup names it yet.
        S.CacheDir = QStringLiteral("/usr");
        QCOMPARE(BuildSystemDirDefaults(S), QStringList{QStringLiteral("1,/usr")});
        S.DataDir = QStringLiteral("/Cache");
        S.ConfigDir = QStringLiteral("/cache");
        // The lambda from FakeSources knows only "/usr" and "/Cache". This one adds "/cache", so
        // that both spellings exist and neither is dropped for being absent.
        S.IsDirectory = [](const QString &Path) {
            return Path == QLatin1String("/usr") || Path == QLatin1String("/Cache") || Path == QLatin1String("/cache");
        };
        QCOMPARE(BuildSystemDirDefaults(S), Texts({"1,/Cache", "1,/cache", "1,/usr"}));
    }

    // This machine: every default is an existing directory, checked.
    void systemDirDefaultsHere()
    {
        const QStringList Entries = BuildSystemDirDefaults(TSystemDirSources::Current());
        // "/usr" is the one default expected by name. The others depend on the machine, so the
        // loop checks only that each is ticked and is a directory.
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
        // Loading computes the defaults in memory and writes nothing; the key appears with the
        // first build.
        QVERIFY(!Store.KeyExists(WindowsKey));
        QVERIFY(!Dirs.ActiveExclusionsCurrent());
        Dirs.BuildActiveExclusions(true, false);
        QVERIFY(Dirs.ActiveExclusionsCurrent());
        QCOMPARE(Dirs.ActiveExclusions(), (QStringList{QStringLiteral("/etc"), QStringLiteral("/tmp/"), QStringLiteral("/usr")}));
        // Values() follows the order of the keys, so comparing it with Expected also proves that
        // "0" holds "/etc", "1" holds "/tmp/" and "2" holds "/usr".
        const QMap<QString, QString> Values = Stored(WindowsKey);
        QCOMPARE(Values.keys(), (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(Values.values(), Expected);
    }

    // Stored entries keep their case (older versions stored them lower-cased: those load as
    // they are), empty and pathless ones skipped; a category that exists is not replaced by
    // the defaults.
    void loadStored()
    {
        {
            SettingsStore Store;
            Store.WriteString(WindowsKey, QStringLiteral("0"), QStringLiteral("1,/Data/X"));
            // The names of the values carry no meaning when loading, so an entry under "any name"
            // is taken like a numbered one.
            Store.WriteString(WindowsKey, QStringLiteral("any name"), QStringLiteral("0,/b"));
            // This empty value and the "1" without a path below are the two entries that loading
            // must drop.
            Store.WriteString(WindowsKey, QStringLiteral("7"), QString());
            Store.WriteString(WindowsKey, QStringLiteral("8"), QStringLiteral("1"));
            // Differs from value "0" only in letter case and must stay a separate entry.
            Store.WriteString(WindowsKey, QStringLiteral("9"), QStringLiteral("1,/data/x"));
            Store.WriteString(CustomKey, QStringLiteral("0"), QStringLiteral("1,/Photos"));
            // The values have to reach the file before the next store reads them, so a failed
            // write stops the test here.
            QVERIFY(Store.Sync());
        }
        SettingsStore Store;
        TExcludeDirs Dirs(Store, FakeSources({QStringLiteral("/usr")}));
        Dirs.LoadCategories();
        // "/usr" exists for the lookups but is missing here, because a stored category is used as
        // it stands and gets no defaults mixed in.
        QCOMPARE(Dirs.Entries(ecWindows), Texts({"0,/b", "1,/Data/X", "1,/data/x"}));
        QCOMPARE(Dirs.Entries(ecCustom), QStringList{QStringLiteral("1,/Photos")});
        Dirs.BuildActiveExclusions(true, true);
        // The merged list is sorted without regard to case: "/Photos" follows "/data/x", where a
        // plain character sort would put it second. Case still matters for duplicates, so both
        // spellings of the data folder remain.
        QCOMPARE(Dirs.ActiveExclusions(), Texts({"/Data/X", "/data/x", "/Photos"}));
        QCOMPARE(Stored(CustomKey).value(QStringLiteral("0")), QStringLiteral("1,/Photos"));
        // The build rewrites the whole category: the five values written above become three,
        // numbered from "0", and "any name", "7", "8" and "9" are gone.
        QCOMPARE(Stored(WindowsKey).keys(), (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
    }

    // A stored value that is not a single string (a damaged file) is skipped.
    void loadSkipsDamagedValue()
    {
        // In Qt's INI format an unquoted comma separates list items, so the first value reads as
        // the list "1" and "/usr". The quotes make the second one a single string. The backslash
        // in the file stands for the "/" in a key.
        FConfig.WriteConfig("[ExcludeDirs]\nwindows\\0=1,/usr\nwindows\\1=\"1,/etc\"\n");
        SettingsStore Store;
        TExcludeDirs Dirs(Store, FakeSources({QStringLiteral("/opt")}));
        Dirs.LoadCategories();
        // One usable value is enough for the category to count as stored; otherwise the default
        // "/opt" would be listed.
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
        // The system list gives "/usr", the custom list "/USR/x", "/a" and "/usr". Merging leaves
        // three paths, as "/usr" appears in both lists while "/USR/x" belongs to a different
        // folder.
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
        // The two flags choose what goes into the merged list, not what is stored: even the row
        // "neither" expects both categories in the settings afterwards.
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

        // The keys are deleted behind the back of Dirs, which still considers its list current.
        // Whether CustomKey comes back shows if a build wrote anything.
        Store.DeleteKey(QStringLiteral("ExcludeDirs"));
        Dirs.BuildActiveExclusions(false, true);
        QVERIFY(!Store.KeyExists(CustomKey)); // up to date: nothing written

        // Marks the list as out of date without touching the entries, so the next build with the
        // same flags stores the categories again.
        Dirs.Invalidate();
        Dirs.BuildActiveExclusions(false, true);
        QVERIFY(Store.KeyExists(CustomKey));

        // The list was built for other flags, so a change of flags alone has to cause a rebuild.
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
            // Restoring changes the entries only in memory and puts the merged list out of date;
            // the build below stores the result for the second half of the test.
            QVERIFY(!Dirs.ActiveExclusionsCurrent());
            QCOMPARE(Dirs.Entries(ecCustom), QStringList());
            QCOMPARE(Dirs.Entries(ecWindows), QStringList{QStringLiteral("1,/usr")});
            Dirs.BuildActiveExclusions(true, true);
        }
        SettingsStore Store;
        QCOMPARE(Stored(CustomKey).size(), 0);
        // The lookups now offer "/etc" instead of "/usr". Getting "/usr" back proves that the list
        // came from the settings and was not computed anew.
        TExcludeDirs Dirs(Store, FakeSources({QStringLiteral("/etc")}));
        Dirs.LoadCategories();
        QCOMPARE(Dirs.Entries(ecCustom), QStringList());
        QCOMPARE(Dirs.Entries(ecWindows), QStringList{QStringLiteral("1,/usr")});
    }

    // An entry hides the folder it names and everything below it, never a longer name nor
    // one spelled in another case, whether it ends in "/" or not.
    void wholeFolderNames_data()
    {
        QTest::addColumn<QString>("Entry");
        QTest::addColumn<QString>("Root");
        QTest::addColumn<bool>("Hidden");
        // Each row gives an entry, a root and whether the entry hides it. "/dev" takes "/dev/shm",
        // where a "/" follows the name, but not "/devel". An entry does not reach upwards either:
        // "/var/lib" leaves "/var" alone.
        const struct
        {
            const char *Entry, *Root;
            bool Hidden;
        } Rows[] = {{"/dev", "/dev", true},          {"/dev", "/dev/shm", true},       {"/dev", "/devel", false},
                    {"/dev/", "/devel/x", false},    {"/dev/", "/dev", true},          {"/sys", "/system", false},
                    {"/opt", "/options/x", false},   {"/lib", "/library", false},      {"/lib", "/lib/x86_64", true},
                    {"/var/lib", "/var/library", false}, {"/var/lib", "/var", false},  {"/Data", "/data/X", false},
                    {"/Data", "/Data/X", true},      {"/data", "/Data", false},        {"/data/", "/data/x", true},
                    {"/tmp/", "/tmp", true},         {"/tmp/", "/tmpfiles", false},    {"/", "/home/u", true}};
        for (const auto &Row : Rows)
            QTest::addRow("%s takes %s: %d", Row.Entry, Row.Root, Row.Hidden)
                << QString::fromUtf8(Row.Entry) << QString::fromUtf8(Row.Root) << Row.Hidden;
    }
    void wholeFolderNames()
    {
        QFETCH(QString, Entry);
        QFETCH(QString, Root);
        QFETCH(bool, Hidden);
        SettingsStore Store;
        TExcludeDirs Dirs(Store, FakeSources({}));
        Dirs.LoadCategories();
        // The entry goes into the custom category because system entries give way to kept places.
        // The row with "/" needs this, as its root "/home/u" is a kept place.
        Dirs.SetEntries(ecCustom, {MakeEntry(true, Entry)});
        Dirs.BuildActiveExclusions(false, true);
        // The entry is reported as it was written: "/dev/" hiding "/dev" comes back as "/dev/",
        // with its slash.
        QCOMPARE(HidingEntry(Dirs, Root), Hidden ? Entry : QString());
    }

    // "Music" and "music" are two folders: an entry hides the one it names, as spelled, with
    // everything in it, and the list shows it as given; an older version's lower-cased entry
    // loads as it is and still hides the lower-case folder.
    void folderCase_data()
    {
        QTest::addColumn<QString>("Folder");  // the entry's folder in the tree
        QTest::addColumn<bool>("FromStore");  // stored as an older version stored it, then loaded
        QTest::addColumn<QStringList>("Hidden");
        QTest::newRow("Music") << QStringLiteral("Music") << false << Texts({"Music/a.mp3", "Music/sub/b.mp3"});
        QTest::newRow("music") << QStringLiteral("music") << false << Texts({"music/a.mp3"});
        QTest::newRow("older version's lower-cased list")
            << QStringLiteral("music") << true << Texts({"music/a.mp3"});
        QTest::newRow("name of no folder") << QStringLiteral("MUSIC") << false << QStringList();
    }
    void folderCase()
    {
        QFETCH(QString, Folder);
        QFETCH(bool, FromStore);
        QFETCH(QStringList, Hidden);
        TestTree T;
        // "Music" and "music" must exist side by side, which takes a file system that tells letter
        // case apart. "Music2" checks that an entry does not take a folder whose name merely
        // starts the same way.
        for (const char *File : {"Music/a.mp3", "Music/sub/b.mp3", "music/a.mp3", "Music2/c.mp3"})
            T.File(QLatin1String(File), "x");
        const QString Entry = MakeEntry(true, T.Path(Folder));
        if (FromStore) {
            SettingsStore Store;
            Store.WriteString(CustomKey, QStringLiteral("0"), Entry);
            QVERIFY(Store.Sync());
        }
        SettingsStore Store;
        TExcludeDirs Dirs(Store, FakeSources({}));
        Dirs.LoadCategories();
        if (!FromStore)
            Dirs.SetEntries(ecCustom, {Entry});
        // Holds for both ways in: neither loading nor SetEntries may change the spelling of the
        // entry.
        QCOMPARE(Dirs.Entries(ecCustom), QStringList{Entry});
        Dirs.BuildActiveExclusions(false, true);
        QCOMPARE(Stored(CustomKey).value(QStringLiteral("0")), Entry);
        QStringList Got;
        QDirIterator It(T.Root(), QDir::Files, QDirIterator::Subdirectories);
        while (It.hasNext()) {
            const QString Path = It.next();
            // Here single files are checked instead of roots. Cutting off the length of T.Root()
            // leaves paths such as "Music/a.mp3", which relies on the root ending in "/".
            if (!ExclusionOf(Path, Dirs.ActiveExclusions(), Dirs.KeptPlaces()).isEmpty())
                Got << Path.mid(T.Root().size());
        }
        // QDirIterator promises no order, so the result is sorted before it is compared.
        Got.sort();
        QCOMPARE(Got, Hidden);
    }

    // The system entries never hide what the scan-area tree offers (the drives in
    // /run/media, the network mounts in /run/user/UID/gvfs, the trash), neither from the
    // defaults nor from a list stored by an older version; the rest of /run stays hidden.
    // A checked custom entry holding such a place wins.
    void keptPlaces_data()
    {
        QTest::addColumn<QStringList>("Stored");
        QTest::addColumn<QStringList>("Custom");
        QTest::addColumn<QString>("Root");
        QTest::addColumn<QString>("HiddenBy");
        const QStringList Defaults; // none stored: the computed defaults, "/run" among them
        const QStringList Old = Texts({"1,/run", "1,/usr", "1,/home/u/.local/share"});
        const QStringList None;
        const QString Drive = QStringLiteral("/run/media/u/USB Stick");
        const QString Share = QStringLiteral("/run/user/1000/gvfs/smb-share:server=nas,share=photos");
        const QString Run = QStringLiteral("/run");
        QTest::newRow("defaults, drive") << Defaults << None << Drive << QString();
        QTest::newRow("defaults, share") << Defaults << None << Share << QString();
        QTest::newRow("defaults, trash") << Defaults << None << QStringLiteral("/home/u/.local/share/Trash") << QString();
        QTest::newRow("defaults, runtime folder") << Defaults << None << QStringLiteral("/run/user/1000/doc") << Run;
        QTest::newRow("defaults, /run itself") << Defaults << None << Run << Run;
        // The kept place "/home/u" lies above this entry and does not weaken it. A kept place
        // holds back only system entries that contain it, as "/home/u/.local/share" contains the
        // trash.
        QTest::newRow("defaults, data folder")
            << Defaults << None << QStringLiteral("/home/u/.local/share/app") << QStringLiteral("/home/u/.local/share");
        QTest::newRow("old list, drive") << Old << None << Drive << QString();
        QTest::newRow("old list, share") << Old << None << Share << QString();
        QTest::newRow("old list, lock folder") << Old << None << QStringLiteral("/run/lock") << Run;
        QTest::newRow("custom /run wins") << Defaults << Texts({"1,/run"}) << Drive << Run;
        QTest::newRow("unchecked custom /run does not") << Defaults << Texts({"0,/run"}) << Drive << QString();
        QTest::newRow("custom entry for the drive itself")
            << Defaults << Texts({"1,/run/media/u/USB Stick"}) << Drive << QStringLiteral("/run/media/u/USB Stick");
        QTest::newRow("custom entry in another case is another folder")
            << Defaults << Texts({"1,/run/media/u/usb stick"}) << Drive << QString();
    }
    void keptPlaces()
    {
        // This local name hides the helper function Stored, which can't be called by its plain
        // name in this method.
        QFETCH(QStringList, Stored);
        QFETCH(QStringList, Custom);
        QFETCH(QString, Root);
        QFETCH(QString, HiddenBy);
        {
            SettingsStore Store;
            // With an empty column nothing is written, the category does not exist, and
            // LoadCategories falls back to the computed defaults.
            for (qsizetype I = 0; I < Stored.size(); ++I)
                Store.WriteString(WindowsKey, QString::number(I), Stored[I]);
            QVERIFY(Store.Sync());
        }
        SettingsStore Store;
        TExcludeDirs Dirs(Store, FakeSources({QStringLiteral("/run"), QStringLiteral("/usr"),
                                              QStringLiteral("/home/u/.local/share")}));
        Dirs.LoadCategories();
        // Makes sure "/run" is among the system entries in every row. Without it the rows that
        // expect a drive to stay visible would pass for lack of any entry to hide it.
        QVERIFY(Dirs.Entries(ecWindows).contains(QStringLiteral("1,/run")));
        Dirs.SetEntries(ecCustom, Custom);
        Dirs.BuildActiveExclusions(true, true);
        QCOMPARE(HidingEntry(Dirs, Root), HiddenBy);
    }

    // This machine's kept places: where drives and the desktop's network mounts go.
    void keptPlacesHere()
    {
        SettingsStore Store;
        Store.WriteString(WindowsKey, QStringLiteral("0"), QStringLiteral("1,/run"));
        QVERIFY(Store.Sync());
        // No lookups are passed, so the constructor's own default applies and the kept places are
        // those of the running system.
        TExcludeDirs Dirs(Store);
        Dirs.LoadCategories();
        Dirs.BuildActiveExclusions(true, false);
        QCOMPARE(HidingEntry(Dirs, QStringLiteral("/run/media/someone/disk")), QString());
        QCOMPARE(HidingEntry(Dirs, UserRuntimeDir() + QStringLiteral("/gvfs/sftp:host=example.org")), QString());
        // The counterpart to the two checks above: "/run" is active and does hide its other
        // folders.
        QCOMPARE(HidingEntry(Dirs, QStringLiteral("/run/systemd")), QStringLiteral("/run"));
    }

    // A ticked folder inside an exclusion is skipped with an "Invalid scan area" notice that
    // names it and the exclusion; the others are searched. A single file stays.
    void skippedRoots()
    {
        TestTree T;
        const QString Kept = T.Folder(QStringLiteral("kept"));
        const QString Inside = T.Folder(QStringLiteral("excluded/inside"));
        const QString File = T.File(QStringLiteral("excluded/file.txt"), "x");
        const QString Excluded = T.Path(QStringLiteral("excluded"));
        TScriptedDialogs Dialogs;

        QStringList Roots{Kept};
        // The return value tells whether anything is left to search. With no root inside an
        // exclusion, the list stays as it is and no notice appears.
        QVERIFY(SkipExcludedRoots(Roots, {Excluded}, {}, Dialogs));
        QCOMPARE(Roots, QStringList{Kept});
        QVERIFY(Dialogs.Notices.isEmpty());

        // The file lies in the excluded folder just as Inside does, but only folders are taken
        // out. The remaining roots keep their order.
        Roots = QStringList{File, Inside, Kept};
        QVERIFY(SkipExcludedRoots(Roots, {Excluded}, {}, Dialogs));
        QCOMPARE(Roots, (QStringList{File, Kept}));
        QCOMPARE(Dialogs.Notices.size(), 1);
        // Taking the notice out of the list lets the last part of the test count from zero again.
        const TNoticeRequest Some = Dialogs.Notices.takeFirst();
        QCOMPARE(Some.Title, QStringLiteral("Invalid scan area"));
        QCOMPARE(Some.Instruction, QStringLiteral("Some selected folders lie in excluded directories"));
        QCOMPARE(Some.Content, QStringLiteral("These folders are not searched:\n%1 (excluded by %2)\n"
                                              "The search goes on with the rest of the scan area.")
                                   .arg(Inside, Excluded));

        // The second root is the excluded folder itself, written with a trailing slash. It is
        // taken as well, and the notice must show it as given, slash included.
        Roots = QStringList{Inside, Excluded + QLatin1Char('/')};
        // Nothing is left to search, so the result is false and the notice speaks of "The selected
        // folders" instead of "Some selected folders".
        QVERIFY(!SkipExcludedRoots(Roots, {Excluded}, {}, Dialogs));
        QVERIFY(Roots.isEmpty());
        QCOMPARE(Dialogs.Notices.size(), 1);
        QCOMPARE(Dialogs.Notices.first().Instruction, QStringLiteral("The selected folders lie in excluded directories"));
        QVERIFY(Dialogs.Notices.first().Content.contains(Excluded + QStringLiteral("/ (excluded by ")));
    }
};

PAXMERE_TEST_MAIN_WITH_CONFIG_HOME(QCoreApplication, TestExcludeDirs)
#include "tst_excludedirs.moc"
