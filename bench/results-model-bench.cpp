// Times the results model on a large tree: filling, sorting by each column, collecting the
// checked files, hiding files and clearing.

#include "clCheckMarks.h"
#include "clHideEntries.h"
#include "clResultsModel.h"
#include "clSortResults.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>

namespace {

// Together 1,000,000 files, a figure also written out in the label of the fill step. The hiding
// step needs at least 10,000 groups and two files in each.
constexpr int GroupCount = 250000;
constexpr int FilesPerGroup = 4;

// Restarts the timer after printing, so a step is timed from the previous report unless main
// restarts the timer in between.
void Report(const char *What, QElapsedTimer &Timer)
{
    std::printf("%-34s %8.1f ms\n", What, double(Timer.nsecsElapsed()) / 1e6);
    Timer.restart();
}

// The size comes from the caller because all files of a group share it; name, folder and age are
// random.
std::unique_ptr<TFileData> MakeRecord(QRandomGenerator &Random, int64_t Size)
{
    static const QString extensions[] = {QStringLiteral(".jpg"), QStringLiteral(".JPG"),
                                         QStringLiteral(".txt"), QStringLiteral(""),
                                         QStringLiteral(".tar.gz"), QStringLiteral(".mp3")};
    auto record = std::make_unique<TFileData>();
    record->kind = fkDuplicate;
    record->Size = Size;
    // The upper bound is excluded and lies below 2^31, so the cast never gives a negative age.
    record->Age = int32_t(Random.bounded(0x20000000u, 0x60000000u));
    record->Name = QStringLiteral("file_") + QString::number(Random.bounded(1000000u))
                   + extensions[Random.bounded(6u)];
    record->Dir = QStringLiteral("/home/user/data/folder") + QString::number(Random.bounded(5000u))
                  + u'/';
    return record;
}

} // namespace

int main()
{
    // A fixed seed gives the same records on every run, so timings can be compared.
    QRandomGenerator random(42);
    TResultsModel model;
    // The records come from the search; only handing them to the tree is timed.
    std::vector<std::unique_ptr<TFileData>> records;
    records.reserve(size_t(GroupCount) * FilesPerGroup);
    for (int g = 0; g < GroupCount; ++g) {
        const int64_t size = int64_t(random.bounded(1u, 100000000u));
        for (int f = 0; f < FilesPerGroup; ++f)
            records.push_back(MakeRecord(random, size));
    }
    QElapsedTimer timer;
    timer.start();
    {
        // The scope closes before the report, so work done at its end counts as filling.
        TResultsUpdate scope(model);
        size_t next = 0;
        for (int g = 0; g < GroupCount; ++g) {
            // The size is read before the inner loop moves this record away. Group g takes records
            // 4g to 4g + 3.
            TResultNode *group = model.AddGroup(records[next]->Size);
            for (int f = 0; f < FilesPerGroup; ++f)
                model.AddFile(group, std::move(records[next++]), false, true);
        }
    }
    Report("fill 1,000,000 files", timer);

    // Indexed by column number, so it needs a label for each column below rcColumnCount, in that
    // order.
    const char *columns[] = {"sort by name", "sort by size", "sort by type", "sort by date",
                             "sort by path"};
    for (int column = 0; column < rcColumnCount; ++column) {
        SortResults(model, column, column % 2 ? sdDescending : sdAscending);
        Report(columns[column], timer);
    }

    {
        TResultsUpdate scope(model);
        bool check = false;
        for (const auto &group : model.Groups())
            for (const auto &file : group->Children)
                model.SetChecked(file.get(), check = !check);
    }
    timer.restart();
    const PNodeArray checked = CollectCheckedFiles(model, nkFile, nullptr, true);
    Report("collect checked files (protect)", timer);

    PNodeArray victims;
    // Picked before the timer restarts, so the lookups are not timed. The step is 250000 / 10000 =
    // 25, so the victims come from groups 0, 25, 50 and so on, and no group loses more than one
    // file.
    for (int i = 0; i < 10000; ++i)
        victims.push_back(model.Group(i * (GroupCount / 10000))->Child(1));
    timer.restart();
    for (TResultNode *file : victims)
        HideFile(model, file);
    Report("hide 10,000 files", timer);

    PruneSmallGroups(model);
    Report("prune small groups", timer);

    model.Clear();
    Report("clear", timer);
    // The node pointers in checked were collected before Clear; only their number is used here.
    std::printf("checked collected: %zu, files left counted: %d\n", checked.size(),
                int(ScanStatus.FilesFound));
    return 0;
}
