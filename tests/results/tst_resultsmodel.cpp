/*
 * Checks the results model itself: how it is filled, counted, searched and emptied, and what it
 * tells its observers. FillResults builds a tree from a text such as "10:a,b*|7:c", where the
 * number is the group's file size and '*' a checked file. The tests then read nodes back as names,
 * compare the global ScanStatus counters, or compare the notes that a TRecorder took of each call.
 * Changes made within a TResultsUpdate scope reach observers as one summary, those outside it one
 * by one. The counters outlive a model, so init clears them before every test.
 */
#include "ResultsFixture.h"
#include "clResultsModel.h"

#include <QtTest>

// "a,b,c" as a list; "" as the empty list.
static QStringList L(const char *Items)
{
    // Without SkipEmptyParts an empty text would give a list holding one empty string, which never
    // equals an empty result.
    return QString::fromLatin1(Items).split(u',', Qt::SkipEmptyParts);
}

// A group header has no name of its own, so it is shown by its size: "G10" for a group of files of
// 10 bytes.
static QStringList Names(const PNodeArray &Nodes)
{
    QStringList names;
    for (const TResultNode *node : Nodes)
        names << (node->NodeKind == nkGroup ? QStringLiteral("G%1").arg(node->Size()) : node->Data->Name);
    return names;
}

// Writes down what observers are told.
class TRecorder : public TResultsObserver
{
public:
    QStringList Events;
    void ResultsAboutToReset() override { Events << QStringLiteral("aboutToReset"); }
    void ResultsReset() override { Events << QStringLiteral("reset"); }
    void RowsAboutToBeRemoved(TResultNode *Parent, int First, int Last) override
    {
        // Parent is noted as 1 for rows inside a group and 0 for top-level rows, that is, for
        // whole groups.
        Events << QStringLiteral("aboutToRemove %1 %2 %3").arg(Parent ? 1 : 0).arg(First).arg(Last);
    }
    void RowsRemoved(TResultNode *Parent, int First, int Last) override
    {
        Events << QStringLiteral("removed %1 %2 %3").arg(Parent ? 1 : 0).arg(First).arg(Last);
    }
    void DataChanged(TResultNode *Node) override
    {
        // A null node means that any row may have changed, which is how a bulk update reports its
        // changes.
        Events << (Node ? QStringLiteral("data ") + Node->Data->Name : QStringLiteral("data all"));
    }
};

class TestResultsModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void fillCountsAsTold_data();
    void fillCountsAsTold();
    void layoutAndClear();
    void focusedGroup();
    void nodesOfKind();
    void collectCheckedFiles_data();
    void collectCheckedFiles();
    void removingLowersCountersOnly();
    void bulkUpdateTellsObserversOnce();
    void singleChangesOutsideBulkUpdate();
    void rowOfFollowsRemovals();
};

// Also called before each data row, so fillCountsAsTold starts from zero in both cases.
void TestResultsModel::init()
{
    ScanStatus.FilesFound = 0;
    ScanStatus.DuplicateSize = 0;
    ScanStatus.Groups = 0;
}

void TestResultsModel::fillCountsAsTold_data()
{
    QTest::addColumn<bool>("count");
    QTest::addColumn<int>("filesFound");
    QTest::addColumn<qint64>("duplicateSize");
    // Two files of 10 bytes and three of 7 make 41 bytes.
    QTest::newRow("load counts its files") << true << 5 << qint64(2 * 10 + 3 * 7);
    QTest::newRow("search counted already") << false << 0 << qint64(0);
}

void TestResultsModel::fillCountsAsTold()
{
    QFETCH(bool, count);
    TResultsModel model;
    FillResults(model, QStringLiteral("10:a,b|7:c,d,e"), count);
    // Groups are counted in both cases; the flag decides only about files and bytes.
    QCOMPARE(ScanStatus.Groups, 2);
    QFETCH(int, filesFound);
    QFETCH(qint64, duplicateSize);
    QCOMPARE(ScanStatus.FilesFound, filesFound);
    QCOMPARE(ScanStatus.DuplicateSize, int64_t(duplicateSize));
}

void TestResultsModel::layoutAndClear()
{
    TResultsModel model;
    FillResults(model, QStringLiteral("10:a,b*|7:c"));
    QCOMPARE(model.GroupCount(), 2);
    const TResultNode *group = model.Group(0);
    // QCOMPARE needs the same type on both sides, so the enum values are cast to the types of the
    // fields.
    QCOMPARE(group->NodeKind, uint8_t(nkGroup));
    QCOMPARE(group->Data->kind, int32_t(fkGroupHeader));
    QCOMPARE(group->Data->Size, int64_t(10));
    QVERIFY(group->Data->Name.isEmpty() && group->Data->Dir.isEmpty() && group->Data->Age == 0);
    QCOMPARE(group->ChildCount(), 2);
    QCOMPARE(group->Child(1)->Parent, group);
    QCOMPARE(group->Child(1)->NodeKind, uint8_t(nkFile));
    QVERIFY(!group->Child(0)->Checked);
    QVERIFY(group->Child(1)->Checked);

    model.Clear();
    QCOMPARE(model.GroupCount(), 0);
    // Clearing leaves the counters to the producer, which resets them before a fill.
    QCOMPARE(ScanStatus.FilesFound, 3);
    QCOMPARE(ScanStatus.Groups, 2);
}

void TestResultsModel::focusedGroup()
{
    TResultsModel model;
    FillResults(model, QStringLiteral("10:a,b|7:c"));
    QCOMPARE(FocusedGroup(nullptr), nullptr);
    QCOMPARE(FocusedGroup(model.Group(1)), model.Group(1));
    QCOMPARE(FocusedGroup(model.Group(0)->Child(1)), model.Group(0));
}

void TestResultsModel::nodesOfKind()
{
    TResultsModel model;
    QCOMPARE(CountNodesOfKind(model, nkGroup), 0);
    QVERIFY(CollectNodesOfKind(model, nkFile).empty());
    // The middle group has no files: it counts as a group and adds nothing to the files.
    FillResults(model, QStringLiteral("10:a,b|7:|5:c"));
    QCOMPARE(CountNodesOfKind(model, nkGroup), 3);
    QCOMPARE(CountNodesOfKind(model, nkFile), 3);
    QCOMPARE(Names(CollectNodesOfKind(model, nkFile)), L("a,b,c"));
    QCOMPARE(Names(CollectNodesOfKind(model, nkGroup)), L("G10,G7,G5"));
}

void TestResultsModel::collectCheckedFiles_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("group"); // -1: every group
    QTest::addColumn<bool>("protect");
    QTest::addColumn<QStringList>("expected");
    // One layout covers a full group, a partly checked one, a full group of one and an empty one.
    const QString all = QStringLiteral("1:a*,b*,c*|2:d*,e|3:f*|4:");
    // c and f are held back because every file of their groups is checked. d is returned, as the
    // unchecked e remains in its group.
    QTest::newRow("protect keeps the last checked file of a full group")
        << all << -1 << true << L("a,b,d");
    QTest::newRow("without protect every checked file")
        << all << -1 << false << L("a,b,c,d,f");
    QTest::newRow("one group only") << all << 1 << true << L("d");
    // The last checked file is also the only one, so nothing may be returned.
    QTest::newRow("protected group of one") << all << 2 << true << L("");
    QTest::newRow("empty group") << all << 3 << true << L("");
    // The first group has a unchecked and gives both b and c; the second is full and gives d
    // without e.
    QTest::newRow("order is tree order")
        << QStringLiteral("1:a,b*,c*|2:d*,e*") << -1 << true << L("b,c,d");
    QTest::newRow("nothing checked") << QStringLiteral("1:a,b|2:c,d") << -1 << true << L("");
    QTest::newRow("no groups") << QString() << -1 << true << L("");
}

void TestResultsModel::collectCheckedFiles()
{
    QFETCH(QString, layout);
    QFETCH(int, group);
    QFETCH(bool, protect);
    TResultsModel model;
    FillResults(model, layout);
    // A null target asks for the files of every group.
    TResultNode *target = group < 0 ? nullptr : model.Group(group);
    QFETCH(QStringList, expected);
    QCOMPARE(Names(CollectCheckedFiles(model, nkFile, target, protect)), expected);
}

void TestResultsModel::removingLowersCountersOnly()
{
    TResultsModel model;
    FillResults(model, QStringLiteral("10:a,b,c|7:d,e"));
    // The fill counted 5 files and 3 * 10 + 2 * 7 = 44 bytes. Removing b leaves 4 files and 34
    // bytes.
    model.RemoveFile(model.Group(0)->Child(1));
    QCOMPARE(Names(CollectNodesOfKind(model, nkFile)), L("a,c,d,e"));
    QCOMPARE(ScanStatus.FilesFound, 4);
    QCOMPARE(ScanStatus.DuplicateSize, int64_t(34));
    // The files of a removed group are taken off as well: 34 - 2 * 7 = 20 bytes.
    model.RemoveGroup(model.Group(1));
    QCOMPARE(model.GroupCount(), 1);
    QCOMPARE(ScanStatus.FilesFound, 2);
    QCOMPARE(ScanStatus.DuplicateSize, int64_t(20));
    // The group counter is not lowered, although one group is left in the tree.
    QCOMPARE(ScanStatus.Groups, 2);
}

void TestResultsModel::bulkUpdateTellsObserversOnce()
{
    TResultsModel model;
    TRecorder recorder;
    model.AddObserver(&recorder);
    {
        TResultsUpdate outer(model);
        FillResults(model, QStringLiteral("10:a,b|7:c"));
        model.RemoveFile(model.Group(0)->Child(0));
        // The fill and the removal happen inside the scope, yet observers have heard only that a
        // reset is coming; the reset itself follows when the scope ends.
        QCOMPARE(recorder.Events, L("aboutToReset"));
    }
    QCOMPARE(recorder.Events, L("aboutToReset,reset"));

    recorder.Events.clear();
    {
        TResultsUpdate scope(model);
        model.SetChecked(model.Group(0)->Child(0), true);
        model.SetChecked(model.Group(1)->Child(0), true);
        model.SetExpanded(model.Group(1), true);
    }
    // Marks and expanded state leave the rows in place, so three changes end in one general data
    // notice and no reset.
    QCOMPARE(recorder.Events, L("data all"));

    recorder.Events.clear();
    {
        TResultsUpdate scope(model);
        // The file is checked already, so the scope ends without a change and must stay silent.
        model.SetChecked(model.Group(0)->Child(0), true); // no change
    }
    QVERIFY(recorder.Events.isEmpty());
    // After this the recorder must hear nothing, not even of a full Clear.
    model.RemoveObserver(&recorder);
    model.Clear();
    QVERIFY(recorder.Events.isEmpty());
}

void TestResultsModel::singleChangesOutsideBulkUpdate()
{
    TResultsModel model;
    FillResults(model, QStringLiteral("10:a,b,c|7:d,e"));
    // Attached after the fill, so the list holds only the three changes below.
    TRecorder recorder;
    model.AddObserver(&recorder);
    model.SetChecked(model.Group(0)->Child(2), true);
    model.RemoveFile(model.Group(0)->Child(1));
    model.RemoveGroup(model.Group(1));
    // Each removal is announced before and after. The first pair is row 1 inside a group, the
    // second is row 1 at the top level.
    QCOMPARE(recorder.Events, L("data c,aboutToRemove 1 1 1,removed 1 1 1,aboutToRemove 0 1 1,removed 0 1 1"));
}

void TestResultsModel::rowOfFollowsRemovals()
{
    TResultsModel model;
    FillResults(model, QStringLiteral("1:a|2:b,c,d|3:e|4:f"));
    // The nodes are held by pointer across the removals; only their rows may change. d starts at
    // row 2 of its group and last at row 3 of the model.
    TResultNode *d = model.Group(1)->Child(2);
    TResultNode *last = model.Group(3);
    model.RemoveFile(model.Group(1)->Child(0));
    model.RemoveGroup(model.Group(0));
    // b stood before d, so d moves from 2 to 1; the first group stood before last, which moves
    // from 3 to 2.
    QCOMPARE(model.RowOf(d), 1);
    QCOMPARE(model.RowOf(last), 2);
    // Size 3 is the group of e, again ahead of last, so rows must be kept right by the removal
    // with a condition too.
    model.RemoveGroupsIf([](const TResultNode *Group) { return Group->Size() == 3; });
    QCOMPARE(model.RowOf(last), 1);
    QCOMPARE(model.Group(1), last);
}

QTEST_APPLESS_MAIN(TestResultsModel)
#include "tst_resultsmodel.moc"
