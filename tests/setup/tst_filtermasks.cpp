/*
 * Checks the file masks of a search: the defaults of each category, their way through the
 * settings, and the merged list that names are matched against. Tests prepare a category either by
 * writing "Count" and "Item" values to the settings or through SetMasks, then read it with Masks
 * or merge the ticked categories with BuildMaskList. The settings file is removed before each
 * test, so a category that a test does not write falls back to its defaults.
 */
#include "ConfigHome.h"
#include "clFilterMasks.h"
#include "clTextLists.h"
#include "plSettingsStore.h"
#include "utsMasks.h"

#include <QtTest>

// A list of texts written as plain literals.
static QStringList Texts(std::initializer_list<const char *> Items)
{
    QStringList List;
    for (const char *Item : Items)
        List.append(QString::fromUtf8(Item));
    return List;
}

// The six categories, their stored lists with the fallback to the defaults, and the mask
// list of a search.
class TestFilterMasks : public QObject
{
    Q_OBJECT
public:
    explicit TestFilterMasks(const QString &ConfigHome) : FConfig(ConfigHome) {}

private:
    TestConfigHome FConfig;

    // The settings key of a category is its StoreName, so tests write to the same place that
    // TFilterMasks reads.
    static QString Key(int Category) { return QLatin1String(FilterCategoryInfo(Category).StoreName); }
    // Works on a copy and sorts with SortTextList, so expected lists follow that function's order
    // and not the default order of QStringList.
    static QStringList Sorted(QStringList List)
    {
        SortTextList(List);
        return List;
    }
    static TFilterChecks Checks(std::initializer_list<int> Categories)
    {
        // The empty braces clear every tick first; the category numbers then serve as indexes.
        TFilterChecks Checked{};
        for (int C : Categories)
            Checked[C] = true;
        return Checked;
    }

private slots:
    void init() { QFile::remove(FConfig.ConfigFile()); }

    // The classic masks of each category, complete and in order, then the current formats.
    void categories_data()
    {
        QTest::addColumn<int>("Category");
        QTest::addColumn<QString>("StoreName");
        QTest::addColumn<QString>("DialogName");
        QTest::addColumn<int>("ClassicCount");
        QTest::addColumn<QString>("ClassicLast");
        QTest::addColumn<QStringList>("Added");
        // The expected total is the classic count plus the added masks, here 24 + 11 = 35, with
        // "*.webp" as the 24th.
        QTest::newRow("images") << int(fcImages) << QStringLiteral("FilterImageExtensions") << QStringLiteral("Images")
                                << 24 << QStringLiteral("*.webp")
                                << Texts({"*.heic", "*.heif", "*.avif", "*.svg", "*.cr2", "*.cr3", "*.nef", "*.arw",
                                          "*.dng", "*.orf", "*.rw2"});
        QTest::newRow("audio") << int(fcAudio) << QStringLiteral("FilterAudioExtensions") << QStringLiteral("Audio")
                               << 20 << QStringLiteral("*.wave") << Texts({"*.opus"});
        QTest::newRow("video") << int(fcVideo) << QStringLiteral("FilterVideoExtensions") << QStringLiteral("Video")
                               << 14 << QStringLiteral("*.wmv") << Texts({"*.webm", "*.m4v"});
        // The store name is part of the settings format and has to match letter for letter, or
        // lists stored under it would not be found.
        QTest::newRow("documents") << int(fcDocuments) << QStringLiteral("FilterDocumentExtenstions")
                                   << QStringLiteral("Documents") << 37 << QStringLiteral("*.xlc")
                                   << Texts({"*.md", "*.epub", "*.odg"});
        QTest::newRow("archives") << int(fcArchives) << QStringLiteral("FilterArchiveExtensions")
                                  << QStringLiteral("Archives") << 19 << QStringLiteral("*.zip")
                                  << Texts({"*.xz", "*.zst", "*.deb", "*.rpm", "*.appimage"});
        QTest::newRow("custom") << int(fcCustom) << QStringLiteral("FilterCustom") << QStringLiteral("Custom") << 1
                                << QStringLiteral("*") << QStringList();
    }
    void categories()
    {
        QFETCH(int, Category);
        QFETCH(QString, StoreName);
        QFETCH(QString, DialogName);
        QFETCH(int, ClassicCount);
        QFETCH(QString, ClassicLast);
        QFETCH(QStringList, Added);
        QCOMPARE(QLatin1String(FilterCategoryInfo(Category).StoreName), StoreName);
        QCOMPARE(QLatin1String(FilterCategoryInfo(Category).DialogName), DialogName);
        QStringList Defaults = FilterDefaults(Category);
        QCOMPARE(Defaults.size(), ClassicCount + Added.size());
        // The classic masks come first, so the last of them sits at ClassicCount - 1: for video
        // that is index 13, and the added masks start at 14.
        QCOMPARE(Defaults.at(ClassicCount - 1), ClassicLast);
        QCOMPARE(Defaults.mid(ClassicCount), Added);
        for (const QString &Mask : Defaults) {
            // The custom category holds a bare "*", so the dot is required only in the other five.
            QVERIFY(Mask.startsWith(QLatin1String(Category == fcCustom ? "*" : "*.")));
            QCOMPARE(Mask, Mask.toLower());
        }
        // The function returns how many entries it removed, so 0 means that no mask occurs twice.
        // It changes the list, hence the local copy that is not const.
        QCOMPARE(Defaults.removeDuplicates(), 0);
    }

    // Nothing usable stored: the defaults, sorted; masks a list holds are kept in stored order.
    void storedListOrDefaults_data()
    {
        QTest::addColumn<QVariant>("Count"); // invalid: no "Count"; a string: not a number
        QTest::addColumn<QStringList>("Items");
        QTest::addColumn<QStringList>("Expected"); // empty: the defaults
        QTest::newRow("no key") << QVariant() << QStringList() << QStringList();
        // The count decides, not the items: "*.x" is there, but with a count of 0 it is not read.
        // The same goes for a negative count or one that is not a number.
        QTest::newRow("count 0") << QVariant(0) << Texts({"*.x"}) << QStringList();
        QTest::newRow("count not a number") << QVariant(QStringLiteral("two")) << Texts({"*.x"}) << QStringList();
        QTest::newRow("negative count") << QVariant(-3) << Texts({"*.x"}) << QStringList();
        QTest::newRow("only empty items") << QVariant(2) << Texts({"", ""}) << QStringList();
        QTest::newRow("stored order") << QVariant(3) << Texts({"*.zzz", "*.AAA", "*.mmm"})
                                      << Texts({"*.zzz", "*.AAA", "*.mmm"});
        QTest::newRow("count below items") << QVariant(1) << Texts({"*.b", "*.a"}) << Texts({"*.b"});
        // The count is the largest int, yet only the two items that exist may come back; the count
        // is an upper limit and not a promise.
        QTest::newRow("count above items") << QVariant(2147483647) << Texts({"*.b", "*.a"})
                                           << Texts({"*.b", "*.a"});
        // The empty item takes up a number, so the count has to be 3 for "*.a" in Item2 to be
        // reached. It is left out without ending the list.
        QTest::newRow("empty item skipped") << QVariant(3) << Texts({"*.b", "", "*.a"})
                                            << Texts({"*.b", "*.a"});
    }
    void storedListOrDefaults()
    {
        QFETCH(QVariant, Count);
        QFETCH(QStringList, Items);
        QFETCH(QStringList, Expected);
        {
            SettingsStore Store;
            // The type of the column value selects how "Count" is written: an int as an integer, a
            // string as text, and an invalid QVariant not at all.
            if (Count.typeId() == QMetaType::Int)
                Store.WriteInteger(Key(fcVideo), QStringLiteral("Count"), Count.toInt());
            else if (Count.isValid())
                Store.WriteString(Key(fcVideo), QStringLiteral("Count"), Count.toString());
            for (qsizetype I = 0; I < Items.size(); ++I)
                Store.WriteString(Key(fcVideo), QStringLiteral("Item") + QString::number(I), Items[I]);
            QVERIFY(Store.Sync());
        }
        SettingsStore Store;
        TFilterMasks Masks(Store);
        // Creating the object reads nothing; the lists are there only after LoadFilterMasks.
        QVERIFY(!Masks.IsLoaded(fcVideo));
        Masks.LoadFilterMasks();
        QVERIFY(Masks.IsLoaded(fcVideo));
        // An empty expectation stands for the defaults, which come back sorted, whereas a stored
        // list keeps its stored order.
        QCOMPARE(Masks.Masks(fcVideo), Expected.isEmpty() ? Sorted(FilterDefaults(fcVideo)) : Expected);
        // Only the video list was written, so the images must show their defaults whatever is
        // wrong with the video values.
        QCOMPARE(Masks.Masks(fcImages), Sorted(FilterDefaults(fcImages)));
    }

    // Every loaded list is written as "Count" and "Item0"...; items of a longer earlier list
    // go; lists never loaded are not written.
    void storeWritesLoadedLists()
    {
        {
            SettingsStore Store;
            for (int I = 0; I < 4; ++I)
                Store.WriteString(Key(fcCustom), QStringLiteral("Item") + QString::number(I), QStringLiteral("*.old"));
            Store.WriteInteger(Key(fcCustom), QStringLiteral("Count"), 4);
            TFilterMasks Masks(Store);
            // Nothing is loaded yet, so storing succeeds without writing: the image key does not
            // appear.
            QVERIFY(Masks.StoreFilterMasks());
            QVERIFY(!Store.KeyExists(Key(fcImages)));
            Masks.LoadFilterMasks();
            Masks.SetMasks(fcCustom, {QStringLiteral("*.b"), QStringLiteral("*.a")});
            QVERIFY(Masks.StoreFilterMasks());
            // Storing also drops the lists from memory, so they count as not loaded afterwards.
            QVERIFY(!Masks.IsLoaded(fcCustom));
        }
        SettingsStore Store;
        // The list shrank from four items to two, and Item2 and Item3 must be gone, not just left
        // beyond the count.
        QCOMPARE(Store.ValueNames(Key(fcCustom)),
                 (QStringList{QStringLiteral("Count"), QStringLiteral("Item0"), QStringLiteral("Item1")}));
        QCOMPARE(Store.ReadInteger(Key(fcCustom), QStringLiteral("Count")), 2);
        // The masks were set as "*.b", "*.a" and are stored sorted.
        QCOMPARE(Store.ReadString(Key(fcCustom), QStringLiteral("Item0")), QStringLiteral("*.a"));
        QCOMPARE(Store.ReadString(Key(fcCustom), QStringLiteral("Item1")), QStringLiteral("*.b"));
        // The documents were loaded but never changed, and their defaults are written out too: 37
        // classic masks and 3 added ones make 40.
        QCOMPARE(Store.ReadInteger(Key(fcDocuments), QStringLiteral("Count")), 37 + 3);
        QCOMPARE(Store.ReadString(Key(fcDocuments), QStringLiteral("Item0")), QStringLiteral("*.doc"));
        TFilterMasks Masks(Store);
        Masks.LoadFilterMasks();
        QCOMPARE(Masks.Masks(fcCustom), (QStringList{QStringLiteral("*.a"), QStringLiteral("*.b")}));
    }

    // An emptied list is stored empty and comes back with its defaults at the next start.
    void emptiedListReturnsToDefaults()
    {
        {
            SettingsStore Store;
            TFilterMasks Masks(Store);
            Masks.LoadFilterMasks();
            Masks.SetMasks(fcCustom, {});
            // A ticked category without masks adds nothing, so the result is the same empty list
            // as with the filter off.
            QCOMPARE(Masks.BuildMaskList(true, Checks({fcCustom})), QStringList());
            QVERIFY(Masks.StoreFilterMasks());
        }
        SettingsStore Store;
        // The list is stored with a count of 0, which loading treats as nothing usable; that is
        // how the default "*" returns.
        QCOMPARE(Store.ReadInteger(Key(fcCustom), QStringLiteral("Count")), 0);
        TFilterMasks Masks(Store);
        Masks.LoadFilterMasks();
        QCOMPARE(Masks.Masks(fcCustom), QStringList{QStringLiteral("*")});
    }

    // The custom filter's default takes every name, with a dot or without; a list stored by
    // an older version as "*.*" keeps it, and with it names without a dot stay out.
    void customFilterNames_data()
    {
        QTest::addColumn<QStringList>("Stored"); // empty: nothing stored
        QTest::addColumn<QStringList>("Taken");
        QTest::addColumn<QStringList>("Left");
        const QStringList DotLess = Texts({"README", "Makefile", "x"});
        // Each star in "*.*" may stand for nothing, so ".profile" and "trailing." match it as
        // well; only the dot is required.
        const QStringList Dotted = Texts({"a.txt", ".profile", "archive.tar.gz", "trailing."});
        QTest::newRow("default") << QStringList() << DotLess + Dotted << QStringList();
        QTest::newRow("stored *.*") << Texts({"*.*"}) << Dotted << DotLess;
    }
    void customFilterNames()
    {
        QFETCH(QStringList, Stored);
        QFETCH(QStringList, Taken);
        QFETCH(QStringList, Left);
        if (!Stored.isEmpty()) {
            SettingsStore Store;
            Store.WriteInteger(Key(fcCustom), QStringLiteral("Count"), int(Stored.size()));
            for (qsizetype I = 0; I < Stored.size(); ++I)
                Store.WriteString(Key(fcCustom), QStringLiteral("Item") + QString::number(I), Stored[I]);
            QVERIFY(Store.Sync());
        }
        SettingsStore Store;
        TFilterMasks Masks(Store);
        // There is no LoadFilterMasks call here: BuildMaskList loads the lists itself when they
        // are not loaded yet.
        const QStringList List = Masks.BuildMaskList(true, Checks({fcCustom}));
        QCOMPARE(List, Stored.isEmpty() ? Texts({"*"}) : Stored);
        const TMaskMatcher Matcher(List);
        for (const QString &Name : Taken)
            QVERIFY2(Matcher.Matches(Name), qPrintable(Name));
        for (const QString &Name : Left)
            QVERIFY2(!Matcher.Matches(Name), qPrintable(Name));
    }

    void buildMaskList_data()
    {
        QTest::addColumn<bool>("UseFilter");
        QTest::addColumn<QList<int>>("Checked");
        QTest::addColumn<QStringList>("Expected");
        // With the filter off the ticks are ignored, so the two ticked categories add no masks.
        QTest::newRow("all file types") << false << QList<int>{fcImages, fcCustom} << QStringList();
        QTest::newRow("nothing ticked") << true << QList<int>() << QStringList();
        QTest::newRow("custom") << true << QList<int>{fcCustom} << Texts({"*"});
        // The 14 classic and 2 added video masks appear as one sorted list of 16, with "*.m4v" and
        // "*.webm" in their sorted places.
        QTest::newRow("video") << true << QList<int>{fcVideo}
                               << Texts({"*.3gp", "*.avi", "*.flv", "*.m2ts", "*.m4v", "*.mkv", "*.mov", "*.mp4",
                                              "*.mpeg", "*.mpg", "*.rm", "*.rmvb", "*.swf", "*.vob", "*.webm",
                                              "*.wmv"});
    }
    void buildMaskList()
    {
        QFETCH(bool, UseFilter);
        QFETCH(QList<int>, Checked);
        QFETCH(QStringList, Expected);
        SettingsStore Store;
        TFilterMasks Masks(Store);
        TFilterChecks Ticks{};
        for (int C : Checked)
            Ticks[C] = true;
        QCOMPARE(Masks.BuildMaskList(UseFilter, Ticks), Expected);
        // The archives are not ticked in any row, yet they are loaded, because building the list
        // loads every category and not just those in use.
        QVERIFY(Masks.IsLoaded(fcArchives));
    }

    // *.raw is in both categories and in the merged list once.
    void imagesAndAudioMerged()
    {
        SettingsStore Store;
        TFilterMasks Masks(Store);
        const QStringList List = Masks.BuildMaskList(true, Checks({fcImages, fcAudio}));
        QCOMPARE(List.count(QStringLiteral("*.raw")), 1);
        // Images have 35 masks and audio 21, so the merged list has 55 with the shared "*.raw"
        // counted once.
        QCOMPARE(List.size(), FilterDefaults(fcImages).size() + FilterDefaults(fcAudio).size() - 1);
        QCOMPARE(List, Sorted(List));
    }

    // Masks equal but for case are taken once.
    void buildMaskListIgnoresCase()
    {
        SettingsStore Store;
        TFilterMasks Masks(Store);
        Masks.LoadFilterMasks();
        Masks.SetMasks(fcCustom, {QStringLiteral("*.JPG"), QStringLiteral("*.b")});
        const QStringList List = Masks.BuildMaskList(true, Checks({fcImages, fcCustom}));
        // Either spelling may survive the merge, so the two counts are added and only their sum is
        // fixed.
        QCOMPARE(List.count(QStringLiteral("*.jpg")) + List.count(QStringLiteral("*.JPG")), 1);
        QVERIFY(List.contains(QStringLiteral("*.b")));
    }
};

// As the class is declared in this .cpp file, its moc output has to be included after it for the
// test slots to be found.
PAXMERE_TEST_MAIN_WITH_CONFIG_HOME(QCoreApplication, TestFilterMasks)
#include "tst_filtermasks.moc"
