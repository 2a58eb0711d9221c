// Times the results tree's view on a large tree, offscreen: showing it, expanding every
// group through the model, and scrolling page by page, counting the model reads per paint.
// With a file name as argument, it only saves a picture of a small view of real files.

#include "clResultsItemModel.h"
#include "wResultsView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIdentityProxyModel>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int GroupCount = 250000;
constexpr int FilesPerGroup = 4;
// Also the divisor of the average below, and spelled out in the label of the scroll step.
constexpr int Pages = 100;

// Passes everything on and counts the reads.
class TCountingModel : public QIdentityProxyModel
{
public:
    // Mutable because data() is const in Qt's interface. The scroll loop sets it back to zero
    // before each paint.
    mutable long long Reads = 0;
    QVariant data(const QModelIndex &Index, int Role) const override
    {
        // Every role asked for counts as a read, so one painted cell can add several.
        ++Reads;
        return QIdentityProxyModel::data(Index, Role);
    }
};

void Report(const char *What, QElapsedTimer &Timer)
{
    std::printf("%-40s %9.1f ms\n", What, double(Timer.nsecsElapsed()) / 1e6);
    Timer.restart();
}

void Fill(TResultsModel &Model)
{
    TResultsUpdate scope(Model);
    for (int g = 0; g < GroupCount; ++g) {
        // Each group gets a size of its own, from 1000 to 250999 bytes.
        const int64_t size = 1000 + g;
        TResultNode *group = Model.AddGroup(size);
        for (int f = 0; f < FilesPerGroup; ++f) {
            auto record = std::make_unique<TFileData>();
            record->kind = fkDuplicate;
            record->Size = size;
            record->Age = 0x52A66000;
            record->Name = QStringLiteral("file_") + QString::number(g) + u'_' + QString::number(f)
                           + QStringLiteral(".dat");
            // Groups 0, 5000, 10000 and so on share a folder, but the group number in the name
            // keeps every path distinct. These files are not created on disk.
            record->Dir = QStringLiteral("/home/user/data/folder") + QString::number(g % 5000) + u'/';
            Model.AddFile(group, std::move(record), false, false);
        }
    }
}

// A few groups of real files, so that their types' icons show, with one file selected.
int SavePicture(const QString &FileName)
{
    // Removes the files when the function returns, after the picture has been taken.
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    TResultsModel model;
    {
        TResultsUpdate scope(model);
        const char *groups[][3] = {{"report.pdf", "copy of report.pdf", "notes.txt"},
                                   {"photo.jpg", "photo (1).jpg", nullptr},
                                   {"song.mp3", "archive.tar.gz", "script.sh"}};
        int64_t size = 2048;
        for (const auto &names : groups) {
            TResultNode *group = model.AddGroup(size);
            for (const char *name : names) {
                // A null name only pads a group of two files to the width of the array.
                if (!name)
                    continue;
                auto record = std::make_unique<TFileData>();
                record->kind = fkDuplicate;
                record->Name = QString::fromUtf8(name);
                record->Dir = folder;
                record->Size = size;
                record->Age = 0x52A66000;
                // Created empty; the size shown comes from the record. The name is read here,
                // before the record is moved into the model.
                QFile file(folder + record->Name);
                file.open(QIODevice::WriteOnly);
                model.AddFile(group, std::move(record), false, false);
            }
            model.SetExpanded(group, group != model.Group(1));
            // The groups get 2048, 2048000 and 2048000000 bytes, so the picture shows sizes of
            // very different magnitude.
            size *= 1000;
        }
    }
    TResultsItemModel items(model);
    TResultsView view;
    view.setModel(&items);
    view.resize(900, 260);
    view.show();
    // The second file of the last group, which was left expanded, so its row can be seen.
    view.setCurrentIndex(items.IndexOf(model.Group(2)->Child(1)));
    return view.grab().save(FileName) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plugin when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1)
        return SavePicture(QString::fromLocal8Bit(argv[1]));
    TResultsModel model;
    QElapsedTimer timer;
    timer.start();
    Fill(model);
    std::printf("%d groups, %d files\n", GroupCount, GroupCount * FilesPerGroup);
    Report("fill the model", timer);

    TResultsItemModel items(model);
    // Sits between the items and the view, so the view's reads pass through the counter.
    TCountingModel counting;
    counting.setSourceModel(&items);
    TResultsView view;
    // A fixed size keeps the number of rows on a page, and so the reads per paint, comparable
    // between runs.
    view.resize(1000, 700);
    timer.restart();
    view.setModel(&counting);
    view.show();
    // grab() paints at once, without waiting for the event loop, so the paint falls inside the
    // timed step.
    view.grab();
    Report("set model, show, first paint", timer);

    {
        // The update scope ends before the grab, so the picture is painted from the finished
        // change and the cost of ending the scope is timed too.
        TResultsUpdate scope(model);
        for (const auto &group : model.Groups())
            model.SetExpanded(group.get(), true);
    }
    view.grab();
    Report("expand all through the model + paint", timer);

    QScrollBar *bar = view.verticalScrollBar();
    std::printf("scroll range %d rows, page %d rows\n", bar->maximum(), bar->pageStep());
    long long reads = 0;
    long long maxReads = 0;
    QElapsedTimer paint;
    for (int page = 1; page <= Pages; ++page) {
        bar->setValue(bar->value() + bar->pageStep());
        // Reset after the scroll bar has moved: reads caused by the move itself are left out of
        // the count, though their time is in the step.
        counting.Reads = 0;
        // Only the viewport, so header and scroll bars add no reads.
        view.viewport()->grab();
        reads += counting.Reads;
        maxReads = std::max(maxReads, counting.Reads);
    }
    Report("scroll 100 pages (paint each)", timer);
    std::printf("model reads per page paint: %.0f average, %lld most\n", double(reads) / Pages, maxReads);

    {
        // The view is still scrolled 100 pages down when the groups collapse, so the step includes
        // finding a new position.
        TResultsUpdate scope(model);
        for (const auto &group : model.Groups())
            model.SetExpanded(group.get(), false);
    }
    view.grab();
    Report("collapse all through the model + paint", timer);
    {
        // The groups are collapsed by now, so the rows of the checked files are not on screen.
        TResultsUpdate scope(model);
        for (const auto &group : model.Groups())
            model.SetChecked(group->Child(0), true);
    }
    view.grab();
    Report("check one file per group (collapsed)", timer);
    return 0;
}
