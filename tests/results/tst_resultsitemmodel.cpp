/*
 * Checks the Qt item model that shows a results model to a view. Changes made to the results model
 * have to arrive as the right row, data, layout or reset signals, and what a view writes through
 * setData has to reach the nodes. The item model holds no fill of its own here: FillResults and
 * the commands work on the TResultsModel, and the item model built on it is then read or spied on.
 * Two tests also attach Qt's model tester, which checks the indexes and signals as the changes
 * happen.
 */
#include "ResultsFixture.h"
#include "clCheckMarks.h"
#include "clHideEntries.h"
#include "clResultsItemModel.h"
#include "clSortResults.h"

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSignalSpy>
#include <optional>
#include <QtTest>

class TestResultsItemModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void followsEveryChange();
    void cellsAndRoles();
    void userCheckGoesThroughTheGuard_data();
    void userCheckGoesThroughTheGuard();
    void sortKeepsPersistentIndexes_data();
    void sortKeepsPersistentIndexes();
};

void TestResultsItemModel::initTestCase()
{
    // Sizes are compared as display text, so the locale is fixed to keep the machine's settings
    // out of the result.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
}

void TestResultsItemModel::followsEveryChange()
{
    TResultsModel model;
    TResultsItemModel items(model);
    // Attached before the fill, so it watches every later change. Its failures are recorded in its
    // own slots and do not leave this function, hence the check of currentTestFailed at the end.
    QAbstractItemModelTester tester(&items, QAbstractItemModelTester::FailureReportingMode::QtTest);
    FillResults(model, QStringLiteral("100:c,a*,b|300:x|200:|50:p,q"), false);
    QCOMPARE(items.rowCount(), 4);
    SortResults(model, rcSize, sdDescending);
    SortResults(model, rcName, sdAscending);
    // Created after the fill and the sorts, so the counts below cover only the hide commands.
    QSignalSpy removed(&items, &QAbstractItemModel::rowsRemoved);
    // Groups now: 300: x | 200: none | 100: a, b, c | 50: p, q
    HideFile(model, model.Group(2)->Child(1));
    QCOMPARE(removed.count(), 1);
    // The signal's arguments are parent, first and last row: file b was row 1 of the third group,
    // which itself stays at row 2.
    QCOMPARE(removed.at(0).at(0).value<QModelIndex>(), items.index(2, 0));
    QCOMPARE(removed.at(0).at(1).toInt(), 1);
    HideGroup(model, model.Group(0));
    QCOMPARE(removed.count(), 2);
    // The groups are now 200, 100 and 50. Checking c would fill the group of a and c, so the mark
    // of a is cleared: two data changes from one call.
    UserSetCheck(model, model.Group(1)->Child(1), true, true);
    UncheckAll(model);
    ExpandAll(model);
    PruneSmallGroups(model);
    // Only the empty group of size 200 goes; those with a and c and with p and q have two files
    // each.
    QCOMPARE(items.rowCount(), 2);
    model.Clear();
    QCOMPARE(items.rowCount(), 0);
    QVERIFY(!QTest::currentTestFailed());
}

void TestResultsItemModel::cellsAndRoles()
{
    TResultsModel model;
    FillResults(model, QStringLiteral("2048:a.txt*,b.txt"), false);
    TResultsItemModel items(model);
    const QModelIndex group = items.index(0, 0);
    const QModelIndex file = items.index(0, 0, group);
    // Two files of 2048 bytes: 2 KB each and 4 KB together. The group row has its text in column 0
    // alone, and column 1 is empty.
    QCOMPARE(items.data(group).toString(), QStringLiteral("2 Files (2 KB each), total group size: 4 KB"));
    QCOMPARE(items.data(items.index(0, 2, group)).toString(), QStringLiteral(".txt"));
    QCOMPARE(items.data(items.index(0, 4, group)).toString(), QStringLiteral("/data/"));
    QCOMPARE(items.data(items.index(0, 1)).toString(), QString());
    QCOMPARE(items.data(file, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Group rows return no check state at all, so a view draws no check box for them; an unchecked
    // value would draw an empty one.
    QVERIFY(!items.data(group, Qt::CheckStateRole).isValid());
    QVERIFY(items.flags(file).testFlag(Qt::ItemIsUserCheckable));
    QVERIFY(!items.flags(group).testFlag(Qt::ItemIsUserCheckable));
    QCOMPARE(items.data(file, TResultsItemModel::NodeRole).value<TResultNode *>(), model.Group(0)->Child(0));
    QCOMPARE(items.parent(file), group);
    QCOMPARE(items.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Date modified"));
    // The expanded state is written through the item model but kept in the node, where ExpandAll
    // and CollapseAll change it as well.
    QVERIFY(items.setData(group, true, TResultsItemModel::ExpandedRole));
    QVERIFY(model.Group(0)->Expanded);
}

// A sort run as a rearrangement is a layout change: every persistent index (a view's current
// row, selection, expanded groups) follows its node; no reset. Inside a bulk update of the
// model the reset at its end stands for it.
void TestResultsItemModel::sortKeepsPersistentIndexes_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("bulk");
    QTest::newRow("name ascending") << int(rcName) << int(sdAscending) << false;
    QTest::newRow("size descending") << int(rcSize) << int(sdDescending) << false;
    // Even when the order stays the same, one layoutChanged is expected.
    QTest::newRow("path, nothing moves") << int(rcPath) << int(sdAscending) << false;
    QTest::newRow("inside a bulk update") << int(rcName) << int(sdAscending) << true;
}

void TestResultsItemModel::sortKeepsPersistentIndexes()
{
    QFETCH(int, column);
    QFETCH(int, direction);
    QFETCH(bool, bulk);
    TResultsModel model;
    TResultsItemModel items(model);
    QAbstractItemModelTester tester(&items, QAbstractItemModelTester::FailureReportingMode::QtTest);
    FillResults(model, QStringLiteral("100:c,a,b|300:z,y|200:q,p"), false);
    QList<QPersistentModelIndex> kept;
    QList<TResultNode *> nodes;
    for (int g = 0; g < items.rowCount(); ++g) {
        const QModelIndex group = items.index(g, 0);
        // Groups are kept at column 0 and files at the path column, so the checks below can also
        // show that a sort leaves the column alone.
        kept << group;
        for (int f = 0; f < items.rowCount(group); ++f)
            kept << items.index(f, rcPath, group);
    }
    // Remembered before the sort, since the node is what each index must still point to once its
    // row has changed.
    for (const QPersistentModelIndex &index : kept)
        nodes << TResultsItemModel::NodeOf(index);
    QSignalSpy resets(&items, &QAbstractItemModel::modelReset);
    QSignalSpy layouts(&items, &QAbstractItemModel::layoutChanged);
    {
        // The optional opens a bulk update only for the bulk row, and the block's end closes it.
        // The reset comes at that point, so the signals are counted after the block.
        std::optional<TResultsUpdate> update;
        if (bulk)
            update.emplace(model);
        items.Rearrange([&] { SortResults(model, column, TSortDirection(direction)); });
    }
    QCOMPARE(resets.count(), bulk ? 1 : 0);
    QCOMPARE(layouts.count(), bulk ? 0 : 1);
    if (bulk)
        return; // a reset lets every persistent index go
    for (qsizetype i = 0; i < kept.size(); ++i) {
        QVERIFY(kept[i].isValid());
        QCOMPARE(TResultsItemModel::NodeOf(kept[i]), nodes[i]);
        // The row is compared with the model's own answer, not with a fixed number, so the same
        // check serves every sort.
        QCOMPARE(kept[i].row(), model.RowOf(nodes[i]));
        QCOMPARE(kept[i].column(), nodes[i]->Parent ? int(rcPath) : 0);
    }
    QVERIFY(!QTest::currentTestFailed());
}

void TestResultsItemModel::userCheckGoesThroughTheGuard_data()
{
    QTest::addColumn<bool>("protect");
    QTest::addColumn<bool>("firstChecked");
    QTest::addColumn<bool>("secondChecked");
    // Checking b beside the checked a would leave no unchecked file, so the mark moves from a to
    // b.
    QTest::newRow("protect moves the mark on") << true << false << true;
    QTest::newRow("protect off checks all") << false << true << true;
}

void TestResultsItemModel::userCheckGoesThroughTheGuard()
{
    QFETCH(bool, protect);
    QFETCH(bool, firstChecked);
    QFETCH(bool, secondChecked);
    TResultsModel model;
    FillResults(model, QStringLiteral("10:a*,b"), false);
    TResultsItemModel items(model);
    // The setting lives in the item model, which hands it on with each check that a view makes.
    items.SetProtectLast(protect);
    QSignalSpy changed(&items, &QAbstractItemModel::dataChanged);
    const QModelIndex second = items.index(1, 0, items.index(0, 0));
    QVERIFY(items.setData(second, int(Qt::Checked), Qt::CheckStateRole));
    QCOMPARE(model.Group(0)->Child(0)->Checked, firstChecked);
    QCOMPARE(model.Group(0)->Child(1)->Checked, secondChecked);
    // One dataChanged per file whose mark changes: with protection both a and b change, without it
    // only b.
    QCOMPARE(changed.count(), protect ? 2 : 1);
}

QTEST_GUILESS_MAIN(TestResultsItemModel)
#include "tst_resultsitemmodel.moc"
