/*
 * Checks the display strings built for result nodes: date text, group header, list cells and hint.
 * Each test fills a fresh TResultsModel through AddGroup and AddFile, then compares exact strings;
 * the dateText cases need only a packed integer. Expected dates and digit grouping depend on the
 * process-wide default QLocale, so tests that rely on them set it first and cleanup() puts the C
 * locale back.
 */
#include "utsResultTexts.h"

#include "plPathBytes.h"
#include "utsCommonFuncs.h"

#include <QLocale>
#include <QtTest>

// A packed local date and time.
static int32_t Pack(int Year, int Month, int Day, int Hour, int Minute, int Second)
{
    // The year counts from 1980 in the bits above month and day: 2021-03-07 gives 41 << 9 | 3 << 5
    // | 7 = 21095. From 2044 on the top bit is set, so the packed result turns negative.
    const uint32_t date = uint32_t((Year - 1980) << 9 | Month << 5 | Day);
    // Seconds are stored halved, so an odd second comes back one lower; the rows below use even
    // seconds only.
    const uint32_t time = uint32_t(Hour << 11 | Minute << 5 | Second / 2);
    return int32_t(date << 16 | time);
}

static std::unique_ptr<TFileData> File(const QString &Name, const QString &Dir, int64_t Size, int32_t Age)
{
    auto record = std::make_unique<TFileData>();
    record->kind = fkDuplicate;
    record->Name = Name;
    record->Dir = Dir;
    record->Size = Size;
    record->Age = Age;
    return record;
}

class TestResultTexts : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void dateText_data();
    void dateText();
    void groupHeaderLine();
    void cells_data();
    void cells();
    void nodeWithoutRecord();
    void hint_data();
    void hint();
};

void TestResultTexts::cleanup()
{
    // Runs after every data row, also after a failed one, so no locale leaks into the next test.
    QLocale::setDefault(QLocale::c());
}

void TestResultTexts::dateText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("age");
    QTest::addColumn<QString>("expected");
    QTest::newRow("en_US, afternoon") << "en_US" << Pack(2021, 3, 7, 15, 4, 58) << "3/7/21 3:04:58 PM";
    // A time of exactly midnight drops the time part; the next row is the smallest step after it,
    // two seconds, and shows the time again.
    QTest::newRow("en_US, midnight") << "en_US" << Pack(2021, 3, 7, 0, 0, 0) << "3/7/21";
    QTest::newRow("en_US, just after midnight") << "en_US" << Pack(2021, 3, 7, 0, 0, 2) << "3/7/21 12:00:02 AM";
    QTest::newRow("de_DE") << "de_DE" << Pack(1999, 12, 31, 23, 59, 58) << "31.12.99 23:59:58";
    // Zero unpacks to month 0 and day 0, which is no date, so the text is empty.
    QTest::newRow("impossible date") << "en_US" << 0 << "";
}

void TestResultTexts::dateText()
{
    QFETCH(QString, locale);
    QFETCH(int, age);
    QFETCH(QString, expected);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(ResultDateText(age), expected);
}

void TestResultTexts::groupHeaderLine()
{
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    TResultsModel model;
    TResultNode *group = model.AddGroup(2048);
    for (int i = 0; i < 1234; ++i)
        model.AddFile(group, File(QStringLiteral("f"), QStringLiteral("/d/"), 2048, 0), false, false);
    // 1234 * 2048 = 2527232 bytes, which is 2.410 MB.
    QCOMPARE(GroupHeaderText(*group), QStringLiteral("1,234 Files (2 KB each), total group size: 2.41 MB"));
    model.RemoveFile(group->Child(0));
    // Column 0 of a group carries the header text. One file fewer makes 2525184 bytes, 2.408 MB,
    // so the total still rounds to 2.41 and only the count changes.
    QCOMPARE(ResultCellText(*group, 0), QStringLiteral("1,233 Files (2 KB each), total group size: 2.41 MB"));
    // A group left with one file reads as one file.
    while (group->ChildCount() > 1)
        model.RemoveFile(group->Child(0));
    QCOMPARE(ResultCellText(*group, 0), QStringLiteral("1 file (2 KB)"));
}

void TestResultTexts::cells_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("plain") << "photo.jpg" << QStringList({QStringLiteral("photo.jpg"), QStringLiteral("1.5 KB"), QStringLiteral(".jpg"), QStringLiteral("3/7/21"), QStringLiteral("/home/u/")});
    QTest::newRow("no dot") << "README" << QStringList({QStringLiteral("README"), QStringLiteral("1.5 KB"), QString(), QStringLiteral("3/7/21"), QStringLiteral("/home/u/")});
    QTest::newRow("two dots") << "archive.tar.gz" << QStringList({QStringLiteral("archive.tar.gz"), QStringLiteral("1.5 KB"), QStringLiteral(".gz"), QStringLiteral("3/7/21"), QStringLiteral("/home/u/")});
    // Bytes that are not valid UTF-8 appear as a visible \xNN escape, in the name and in the
    // extension alike.
    QTest::newRow("stray bytes") << PathFromBytes("caf\xE9.b\xFFn") << QStringList({QStringLiteral("caf\\xE9.b\\xFFn"), QStringLiteral("1.5 KB"), QStringLiteral(".b\\xFFn"), QStringLiteral("3/7/21"), QStringLiteral("/home/u/")});
}

void TestResultTexts::cells()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    TResultsModel model;
    TResultNode *group = model.AddGroup(1536);
    TResultNode *file = model.AddFile(group, File(name, QStringLiteral("/home/u/"), 1536, Pack(2021, 3, 7, 0, 0, 0)), false, false);
    for (int column = 0; column < 5; ++column) {
        QCOMPARE(ResultCellText(*file, column), expected[column]);
        // Column 0 is left out because a group shows its header there; its other columns stay
        // empty.
        if (column > 0)
            QCOMPARE(ResultCellText(*group, column), QString());
    }
}

void TestResultTexts::nodeWithoutRecord()
{
    TResultsModel model;
    TResultNode *group = model.AddGroup(1);
    TResultNode *file = model.AddFile(group, nullptr, false, false);
    for (int column = 0; column < 5; ++column)
        QCOMPARE(ResultCellText(*file, column), QStringLiteral("ERROR"));
    QCOMPARE(ResultHintText(*file), QString());
}

void TestResultTexts::hint_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("expected");
    QTest::newRow("full") << "a.txt" << "/d/" << "File Name: a.txt\nPath: /d/\nSize: 10 bytes";
    // An empty part drops its whole line, label and line break included.
    QTest::newRow("no name") << "" << "/d/" << "Path: /d/\nSize: 10 bytes";
    QTest::newRow("no path") << "a.txt" << "" << "File Name: a.txt\nSize: 10 bytes";
    // The pair C3 A9 is valid UTF-8 and shows as one letter, while the lone E9 and FF are escaped.
    QTest::newRow("stray bytes") << PathFromBytes("caf\xE9.bin") << PathFromBytes("/d\xFF/\xC3\xA9/")
                                 << "File Name: caf\\xE9.bin\nPath: /d\\xFF/\u00E9/\nSize: 10 bytes";
}

void TestResultTexts::hint()
{
    QFETCH(QString, name);
    QFETCH(QString, dir);
    QFETCH(QString, expected);
    TResultsModel model;
    TResultNode *group = model.AddGroup(10);
    TResultNode *file = model.AddFile(group, File(name, dir, 10, 0), false, false);
    QCOMPARE(ResultHintText(*file), expected);
    QCOMPARE(ResultHintText(*group), QString());
}

QTEST_APPLESS_MAIN(TestResultTexts)
#include "tst_resulttexts.moc"
