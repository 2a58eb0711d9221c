/*
 * Tests the sorting of the results tree by column, both among the files of a group and among the
 * groups. Helpers build a model from comma-separated lists and read the order back as names or
 * sizes, so each case is a plain list comparison. Equal entries must keep their order in both
 * directions, so descending is not simply ascending reversed. TResultsSortState adds the header
 * clicks, where the column and direction carry over from one click to the next.
 */
#include "clSortResults.h"

#include <QtTest>

// "a,b,c" as a list; "" as the empty list.
static QStringList L(const QString &Items)
{
    // Skipping empty parts turns "" into no items; a plain split would give one empty item.
    return Items.split(u',', Qt::SkipEmptyParts);
}

// One group of files; Keys sets the sorted column's field of each file (Name for columns 0
// and 2, which then names the file too), other fields stay equal.
static TResultNode *AddGroupOf(TResultsModel &Model, int Column, const QStringList &Names,
                               const QStringList &Keys)
{
    TResultNode *group = Model.AddGroup(1);
    for (qsizetype i = 0; i < Names.size(); ++i) {
        auto record = std::make_unique<TFileData>();
        record->kind = fkDuplicate;
        record->Name = Names[i];
        record->Dir = QStringLiteral("/d/");
        record->Size = 1;
        // Keys is read by index, so unless it is empty it needs one entry for each name.
        const QString key = Keys.isEmpty() ? Names[i] : Keys[i];
        if (Column == rcSize)
            record->Size = key.toLongLong();
        else if (Column == rcDate)
            record->Age = key.toInt();
        else if (Column == rcPath)
            record->Dir = key;
        Model.AddFile(group, std::move(record), false, false);
    }
    return group;
}

// Every file of the group needs a record, as Data is read without a check.
static QStringList FileNames(const TResultNode *Group)
{
    QStringList names;
    for (const auto &file : Group->Children)
        names << file->Data->Name;
    return names;
}

static QList<qint64> GroupSizes(const TResultsModel &Model)
{
    QList<qint64> sizes;
    for (const auto &group : Model.Groups())
        sizes << group->Size();
    return sizes;
}

class TestSortResults : public QObject
{
    Q_OBJECT

private slots:
    void filesOfAGroup_data();
    void filesOfAGroup();
    void groupsByColumn_data();
    void groupsByColumn();
    void headerClicks();
    void emptyTreeAndNodeWithoutRecord();
};

void TestSortResults::filesOfAGroup_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("keys"); // empty: the names are the keys
    QTest::addColumn<QString>("expected");

    // Folding makes b and B equal, so the next character decides: "." comes before "2", which puts
    // B.txt ahead of b2.txt.
    QTest::newRow("name folds a-z only") << 0 << false << "b2.txt,B.txt,a.txt" << "" << "a.txt,B.txt,b2.txt";
    QTest::newRow("name descending") << 0 << true << "B.txt,a.txt,b2.txt" << "" << "b2.txt,B.txt,a.txt";
    QTest::newRow("name equal keep order") << 0 << false << "b.TXT,a,B.txt" << "" << "a,b.TXT,B.txt";
    // b.TXT and B.txt are equal after folding and stay in the order they were added, though the
    // direction is reversed.
    QTest::newRow("name equal keep order descending") << 0 << true << "b.TXT,a,B.txt" << "" << "b.TXT,B.txt,a";
    // "_" lies between the upper and lower case letters, so ax comes first only because a is
    // compared as A.
    QTest::newRow("name letters fold to upper case") << 0 << false << "_x,ax" << "" << "ax,_x";
    QTest::newRow("name prefix first") << 0 << false << "abc,ab" << "" << "ab,abc";
    QTest::newRow("name non-ASCII by code unit") << 0 << false << "\u00e9,\u00c9,z" << "" << "z,\u00c9,\u00e9";
    // The first character is stored as a pair starting with D83D, which is below FF21, so it comes
    // first although its code point is higher.
    QTest::newRow("name surrogate after BMP") << 0 << false << "\U0001F600,\uFF21" << "" << "\U0001F600,\uFF21";
    // No dot means an empty type, which sorts first. The two jpg files tie despite their case and
    // keep their order.
    QTest::newRow("type") << 2 << false << "c.jpg,d.JPG,noext,archive.tar.gz" << "" << "noext,archive.tar.gz,c.jpg,d.JPG";
    QTest::newRow("type descending") << 2 << true << "c.jpg,noext,d.JPG,archive.tar.gz" << "" << "c.jpg,d.JPG,archive.tar.gz,noext";
    QTest::newRow("size") << 1 << false << "a,b,c,d" << "30,10,20,10" << "b,d,c,a";
    QTest::newRow("size descending") << 1 << true << "a,b,c,d" << "30,10,20,10" << "a,c,b,d";
    // Ages compare as signed numbers here, so -5 comes before 0.
    QTest::newRow("date signed") << 3 << false << "a,b,c" << "3,-5,0" << "b,c,a";
    QTest::newRow("date descending") << 3 << true << "a,b,c,d" << "3,-5,3,0" << "a,c,d,b";
    QTest::newRow("path") << 4 << false << "a,b,c" << "/x/b/,/x/A/,/x/a/" << "b,c,a";
    QTest::newRow("path descending") << 4 << true << "a,b,c" << "/x/A/,/y/,/x/a/" << "b,a,c";
    // An unknown column leaves the order alone.
    QTest::newRow("no such column") << 7 << false << "c,a,b" << "" << "c,a,b";
}

void TestSortResults::filesOfAGroup()
{
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(QString, names);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    TResultsModel model;
    TResultNode *group = AddGroupOf(model, column, L(names), L(keys));
    SortResults(model, column, descending ? sdDescending : sdAscending);
    // The order is checked first, then that RowOf agrees with it: a stale row number would point
    // at another file.
    QCOMPARE(FileNames(group), L(expected));
    for (int i = 0; i < group->ChildCount(); ++i)
        QCOMPARE(model.RowOf(group->Child(i)), i);
}

void TestSortResults::groupsByColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QList<qint64>>("expected");
    QTest::newRow("size descending, equal sizes keep order")
        << 1 << true << QList<qint64>({300, 200, 100, 100});
    QTest::newRow("size ascending") << 1 << false << QList<qint64>({100, 100, 200, 300});
    // Groups have no value of their own in these columns, so they stay as they were added.
    for (int column : {0, 2, 3, 4})
        QTest::addRow("column %d keeps the groups", column)
            << column << true << QList<qint64>({100, 300, 100, 200});
}

void TestSortResults::groupsByColumn()
{
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(QList<qint64>, expected);
    TResultsModel model;
    TResultNode *first = model.AddGroup(100);
    model.AddGroup(300);
    TResultNode *second = model.AddGroup(100);
    TResultNode *files = AddGroupOf(model, column, L(QStringLiteral("b.b,a.a")), {});
    // The groups now stand at 100, 300, 100 and 1. The last becomes 200 once its record is changed
    // below.
    model.ReorderChildren([](TNodeList &) {}); // no change of order
    files->Data->Size = 200;
    SortResults(model, column, descending ? sdDescending : sdAscending);
    QCOMPARE(GroupSizes(model), expected);
    // Sizes alone can't tell the two groups of 100 apart, so their nodes show that the tie kept
    // its order.
    QVERIFY(model.RowOf(first) < model.RowOf(second));
    // Both name and type put b before a when descending, the direction used for these columns
    // above.
    if (column == rcName || column == rcType)
        QCOMPARE(FileNames(files), L(QStringLiteral("b.b,a.a")));
}

void TestSortResults::headerClicks()
{
    TResultsModel model;
    for (int size : {200, 100, 300})
        model.AddGroup(size);
    TResultsSortState state;
    QCOMPARE(state.Column(), int(rcSize));
    QCOMPARE(state.Direction(), sdAscending);

    // Sort() stores its column and direction, which is where the next header click starts from.
    state.Sort(model, rcSize, sdDescending); // as after a search
    QCOMPARE(GroupSizes(model), QList<qint64>({300, 200, 100}));
    // A click on the current column turns the direction round and sorts again.
    state.HeaderClick(model, rcSize);
    QCOMPARE(state.Direction(), sdAscending);
    QCOMPARE(GroupSizes(model), QList<qint64>({100, 200, 300}));
    state.HeaderClick(model, rcSize);
    QCOMPARE(GroupSizes(model), QList<qint64>({300, 200, 100}));
    // Outside the columns only the direction flips.
    state.HeaderClick(model, -1);
    QCOMPARE(state.Direction(), sdAscending);
    // The tree stays as it was, so for now the stored direction, ascending, no longer matches the
    // order shown.
    QCOMPARE(GroupSizes(model), QList<qint64>({300, 200, 100}));
    // Another column sorts in the flipped direction.
    state.HeaderClick(model, rcPath);
    QCOMPARE(state.Column(), int(rcPath));
    // The new column doesn't start over at ascending: the click flips the direction left by the
    // one before.
    QCOMPARE(state.Direction(), sdDescending);
}

void TestSortResults::emptyTreeAndNodeWithoutRecord()
{
    TResultsModel model;
    // Sorting a tree with no groups must work for every column.
    for (int column = 0; column < rcColumnCount; ++column)
        SortResults(model, column, sdAscending);
    TResultNode *group = AddGroupOf(model, rcName, L(QStringLiteral("b,a")), {});
    // A node without a record has to be sorted like any other, without its record being read.
    model.AddFile(group, nullptr, false, false);
    SortResults(model, rcName, sdAscending);
    // An empty name comes before "a" and "b" when ascending, so the node moves from last to first.
    QCOMPARE(group->Child(0)->Data, nullptr); // no record: an empty name
    SortResults(model, rcSize, sdDescending);
    // Size 0 is below the 1 of the other two files, so descending puts the node last again.
    QCOMPARE(group->Child(2)->Data, nullptr); // no record: size 0
}

QTEST_APPLESS_MAIN(TestSortResults)
#include "tst_sortresults.moc"
