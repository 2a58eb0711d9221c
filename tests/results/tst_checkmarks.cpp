/*
 * Checks how a user's click changes the marks of a group, and how the commands that clear marks or
 * open and close groups act on a results model. Fill builds a model from a short text, the call
 * under test changes it, and Marks writes the result back in the same notation, so a mark case
 * comes down to comparing two strings. Each test function builds its own model, so nothing carries
 * over from one data row to the next.
 */
#include "clCheckMarks.h"

#include <QtTest>

// Groups split by '|', one character per file: 'x' checked, '.' unchecked.
static void Fill(TResultsModel &Model, const QString &Marks)
{
    // split keeps empty parts, so a trailing '|' adds a group without files: "x.x|xx|" gives three
    // groups.
    for (const QString &group : Marks.split(u'|')) {
        TResultNode *node = Model.AddGroup(1);
        for (const QChar mark : group) {
            auto record = std::make_unique<TFileData>();
            record->kind = fkDuplicate;
            record->Size = 1;
            Model.AddFile(node, std::move(record), mark == u'x', false);
        }
    }
}

// Inverse of Fill: an empty group becomes an empty part, so the '|' count still shows how many
// groups there are.
static QString Marks(const TResultsModel &Model)
{
    QStringList groups;
    for (const auto &group : Model.Groups()) {
        QString marks;
        for (const auto &file : group->Children)
            marks += file->Checked ? u'x' : u'.';
        groups << marks;
    }
    return groups.join(u'|');
}

class TestCheckMarks : public QObject
{
    Q_OBJECT

private slots:
    void userCheck_data();
    void userCheck();
    void uncheckCommands_data();
    void uncheckCommands();
    void expandAndCollapseAll();
};

void TestCheckMarks::userCheck_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("file");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<bool>("protect");
    QTest::addColumn<QString>("after");

    // With protection on, a check that would fill the group clears the file after it, wrapping at
    // the end: file 2 of "xx." is last, so file 0 loses its mark.
    QTest::newRow("checking the last unchecked moves the mark to the first") << "xx." << 2 << true << true << ".xx";
    QTest::newRow("checking the middle moves the mark to the next") << "x.x" << 1 << true << true << "xx.";
    QTest::newRow("group of two wraps") << "x." << 1 << true << true << ".x";
    QTest::newRow("others unchecked: allowed") << "x.." << 1 << true << true << "xx.";
    // In a group of one the next file is the file itself, so the check has no effect.
    QTest::newRow("only file of a group cannot be checked") << "." << 0 << true << true << ".";
    // The file is checked already, yet the request still restores one unchecked file: the one
    // after index 1.
    QTest::newRow("re-checking in a fully checked group frees the next") << "xxx" << 1 << true << true << "xx.";
    QTest::newRow("protect off: all may be checked") << "xx." << 2 << true << false << "xxx";
    QTest::newRow("protect off: group of one") << "." << 0 << true << false << "x";
    QTest::newRow("unchecking never refused") << "x.x" << 0 << false << true << "..x";
    QTest::newRow("other groups untouched") << "xx.|x." << 2 << true << true << ".xx|x.";
}

void TestCheckMarks::userCheck()
{
    QFETCH(QString, before);
    QFETCH(int, file);
    QFETCH(bool, requested);
    QFETCH(bool, protect);
    QFETCH(QString, after);
    TResultsModel model;
    Fill(model, before);
    // The rows' file index counts within the first group; a second group is there to show that it
    // stays as it was.
    UserSetCheck(model, model.Group(0)->Child(file), requested, protect);
    QCOMPARE(Marks(model), after);
}

void TestCheckMarks::uncheckCommands_data()
{
    QTest::addColumn<int>("group"); // -1: no focus
    QTest::addColumn<int>("file");  // -1: the group row itself
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("after");
    const int none = -1;
    QTest::newRow("unselect all") << none << none << true << "...|..|";
    // Focus on a file stands for its whole group: both marks of "xx" go, not just that of file 0.
    QTest::newRow("group with a file focused") << 1 << 0 << false << "x.x|..|";
    QTest::newRow("group with its row focused") << 0 << none << false << "...|xx|";
    QTest::newRow("nothing focused") << none << none << false << "x.x|xx|";
}

void TestCheckMarks::uncheckCommands()
{
    QFETCH(int, group);
    QFETCH(int, file);
    QFETCH(bool, all);
    QFETCH(QString, after);
    TResultsModel model;
    Fill(model, QStringLiteral("x.x|xx|"));
    if (all) {
        UncheckAll(model);
    } else {
        TResultNode *focused = group < 0 ? nullptr : model.Group(group);
        if (focused && file >= 0)
            focused = focused->Child(file);
        UncheckGroup(model, focused);
    }
    QCOMPARE(Marks(model), after);

    TResultsModel empty;
    // Neither command may fail on a model without groups.
    UncheckAll(empty);
    UncheckGroup(empty, nullptr);
}

void TestCheckMarks::expandAndCollapseAll()
{
    TResultsModel model;
    Fill(model, QStringLiteral("x.|..|"));
    // One group starts open and the others closed, so ExpandAll has to cope with a mixed state.
    model.SetExpanded(model.Group(1), true);
    ExpandAll(model);
    for (const auto &group : model.Groups())
        QVERIFY(group->Expanded);
    CollapseAll(model);
    for (const auto &group : model.Groups())
        QVERIFY(!group->Expanded);
}

QTEST_APPLESS_MAIN(TestCheckMarks)
#include "tst_checkmarks.moc"
