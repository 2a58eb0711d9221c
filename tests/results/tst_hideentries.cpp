/*
 * Checks the commands that take files or groups out of the results, and that the global ScanStatus
 * counters follow. Fill builds groups from a list of file counts and lets the model count them,
 * the chosen command runs, and Layout gives the file counts that are left. Each row also states
 * how many files and bytes must go from the counters. Since ScanStatus is shared by all rows, init
 * has to clear it before each one.
 */
#include "clHideEntries.h"

#include <QtTest>

// Groups split by '|', each the number of its files; file i of a group of size S is 100 * S
// bytes. Counted as a load counts.
static void Fill(TResultsModel &Model, const QString &Layout)
{
    TResultsUpdate scope(Model);
    for (const QString &group : Layout.split(u'|')) {
        const int files = group.toInt();
        // Taken before the group is added, so the first group holds files of 100 bytes, the second
        // 200 and so on. The differing sizes let the byte total tell which group lost a file.
        const int64_t size = 100 * (Model.GroupCount() + 1);
        TResultNode *node = Model.AddGroup(size);
        for (int i = 0; i < files; ++i) {
            auto record = std::make_unique<TFileData>();
            record->kind = fkDuplicate;
            record->Size = size;
            // The last argument makes the model add the file to ScanStatus; without it there would
            // be nothing for the commands to lower.
            Model.AddFile(node, std::move(record), false, true);
        }
    }
}

static QString Layout(const TResultsModel &Model)
{
    QStringList groups;
    for (const auto &group : Model.Groups())
        groups << QString::number(group->ChildCount());
    return groups.join(u'|');
}

class TestHideEntries : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void hide_data();
    void hide();
};

// Qt Test calls this before every data row, so the counters start from zero each time.
void TestHideEntries::init()
{
    ScanStatus.FilesFound = 0;
    ScanStatus.DuplicateSize = 0;
    ScanStatus.Groups = 0;
}

// Passed through the data table as int and cast back in hide(), which spares registering the enum
// as a metatype.
enum TCommand { cmHideFile, cmHideGroup, cmPrune, cmDeleteEmpty, cmAutoHideOn, cmAutoHideOff };

void TestHideEntries::hide_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("group"); // -1: nothing focused
    QTest::addColumn<int>("file");  // -1: the group row
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("filesGone");
    QTest::addColumn<qint64>("bytesGone");
    const int none = -1;

    // Groups' files are 100, 200, 300, ... bytes.
    QTest::newRow("file of three") << "2|3" << int(cmHideFile) << 1 << 1 << "2|2" << 1 << qint64(200);
    QTest::newRow("file of two leaves a group of one") << "2|3" << int(cmHideFile) << 0 << 0 << "1|3" << 1 << qint64(100);
    // Hiding a file never takes its group along, even when the group ends up empty; that is left
    // to the prune and delete commands.
    QTest::newRow("last file leaves an empty group") << "1|3" << int(cmHideFile) << 0 << 0 << "0|3" << 1 << qint64(100);
    QTest::newRow("file: group row focused") << "2|3" << int(cmHideFile) << 1 << none << "2|3" << 0 << qint64(0);
    QTest::newRow("file: emptied group focused") << "0|3" << int(cmHideFile) << 0 << none << "0|3" << 0 << qint64(0);
    QTest::newRow("file: nothing focused") << "2|3" << int(cmHideFile) << none << none << "2|3" << 0 << qint64(0);
    // Three files of 200 bytes each leave, so the counters drop by 3 files and 600 bytes.
    QTest::newRow("group by its row") << "2|3" << int(cmHideGroup) << 1 << none << "2" << 3 << qint64(600);
    QTest::newRow("group by a file") << "2|3" << int(cmHideGroup) << 0 << 1 << "3" << 2 << qint64(200);
    QTest::newRow("group: nothing focused") << "2|3" << int(cmHideGroup) << none << none << "2|3" << 0 << qint64(0);
    // The groups' files are 100, 200, 300, 400 and 500 bytes. The first and fourth go with one
    // file each, 100 + 400 = 500 bytes; the second is empty and adds nothing.
    QTest::newRow("prune groups of one or none") << "1|0|2|1|3" << int(cmPrune) << none << none << "2|3" << 2 << qint64(500);
    QTest::newRow("prune: nothing qualifies") << "2|3" << int(cmPrune) << none << none << "2|3" << 0 << qint64(0);
    // Groups of one stay here, unlike with prune, and empty groups have no files to take off the
    // counters.
    QTest::newRow("delete empty groups only") << "0|1|0|2" << int(cmDeleteEmpty) << none << none << "1|2" << 0 << qint64(0);
    QTest::newRow("auto hide on prunes") << "1|2|1" << int(cmAutoHideOn) << none << none << "2" << 2 << qint64(400);
    QTest::newRow("auto hide off removes nothing") << "1|2|0" << int(cmAutoHideOff) << none << none << "1|2|0" << 0 << qint64(0);
}

void TestHideEntries::hide()
{
    QFETCH(QString, before);
    QFETCH(int, command);
    QFETCH(int, group);
    QFETCH(int, file);
    QFETCH(QString, after);
    QFETCH(int, filesGone);
    QFETCH(qint64, bytesGone);

    TResultsModel model;
    Fill(model, before);
    // Read after the fill and before the command, so the checks below measure the command alone.
    const int groups = ScanStatus.Groups;
    const int files = ScanStatus.FilesFound;
    const int64_t bytes = ScanStatus.DuplicateSize;
    TResultNode *focused = group < 0 ? nullptr : model.Group(group);
    if (focused && file >= 0)
        focused = focused->Child(file);

    switch (TCommand(command)) {
    case cmHideFile: HideFile(model, focused); break;
    case cmHideGroup: HideGroup(model, focused); break;
    case cmPrune: PruneSmallGroups(model); break;
    case cmDeleteEmpty: DeleteEmptyGroups(model); break;
    case cmAutoHideOn: AutoHideSmallGroups(model, true); break;
    case cmAutoHideOff: AutoHideSmallGroups(model, false); break;
    }

    QCOMPARE(Layout(model), after);
    QCOMPARE(ScanStatus.FilesFound, files - filesGone);
    QCOMPARE(ScanStatus.DuplicateSize, bytes - bytesGone);
    // The group counter keeps its value even when groups were removed; only files and bytes are
    // lowered.
    QCOMPARE(ScanStatus.Groups, groups);
    // The running counter must agree with a fresh count of the file nodes in the tree.
    QCOMPARE(CountNodesOfKind(model, nkFile), ScanStatus.FilesFound);
}

QTEST_APPLESS_MAIN(TestHideEntries)
#include "tst_hideentries.moc"
