// Runs a search from the real main window, offscreen, over one folder ticked in the scan
// area, and reports how often the progress window painted meanwhile: the number of paints,
// the longest gap between two of them and the longest pause of the event loop.
//
//   search-window-bench FOLDER

#include "clScanAreaModel.h"
#include "fScanProgress.h"
#include "wAutoSelect.h"
#include "wProgram.h"
#include "wSearchPage.h"
#include "PaintClock.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>

namespace {

// The row under Parent whose name is Name, its children listed first. Folders are read in
// the background, so the rows are waited for (at most 10 s).
QModelIndex Child(QTreeView *Tree, const QModelIndex &Parent, const QString &Name)
{
    Tree->expand(Parent);
    QAbstractItemModel *Model = Tree->model();
    if (Model->canFetchMore(Parent))
        Model->fetchMore(Parent);
    QElapsedTimer Waited;
    Waited.start();
    do {
        for (int Row = 0; Row < Model->rowCount(Parent); ++Row)
            if (Model->index(Row, 0, Parent).data().toString() == Name)
                return Model->index(Row, 0, Parent);
        QCoreApplication::processEvents();
        QThread::msleep(5);
    } while (Waited.elapsed() < 10000);
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir Config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Config.path())); // never the user's settings
    QApplication App(argc, argv);
    const QString Folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();

    TProgramWindows W;
    W.Form.show();
    App.processEvents();
    QTreeView *Tree = W.Form.SearchPage()->ScanTree();
    QModelIndex Index = Child(Tree, Tree->model()->index(0, 0), QStringLiteral("Computer"));
    Index = Child(Tree, Index, QStringLiteral("File System"));
    for (const QString &Part : Folder.split(u'/', Qt::SkipEmptyParts))
        if (Index.isValid())
            Index = Child(Tree, Index, Part);
    if (!Index.isValid()) {
        std::fprintf(stderr, "cannot find %s in the scan area\n", qPrintable(Folder));
        return 1;
    }
    Tree->model()->setData(Index, Qt::Checked, Qt::CheckStateRole);
    auto *System = W.Form.SearchPage()->findChild<QCheckBox *>(QStringLiteral("OPT_CheckBox_IgnoreSysDirs"));
    System->setChecked(false); // the temporary folder is a system folder

    TScanProgressForm *Progress = W.Form.ScanProgress();
    QElapsedTimer Clock;
    TPaintClock Paints(Clock);
    Paints.Busy = [] { return ScanStatus.Status == psScanning; };
    Progress->installEventFilter(&Paints);
    for (QWidget *Part : Progress->findChildren<QWidget *>())
        Part->installEventFilter(&Paints);
    qint64 LastTick = -1, LongestLoopGap = 0, LongestLoopGapBusy = 0, SearchTime = -1;
    QTimer Ticker;
    QObject::connect(&Ticker, &QTimer::timeout, [&] {
        const qint64 Now = Clock.elapsed();
        if (LastTick >= 0) {
            LongestLoopGap = std::max(LongestLoopGap, Now - LastTick);
            if (Paints.Busy())
                LongestLoopGapBusy = std::max(LongestLoopGapBusy, Now - LastTick);
        }
        LastTick = Now;
        if (Progress->isVisible() && Progress->ButtonContinue->isEnabled()) {
            SearchTime = Now;
            Progress->ButtonContinue->click();
        }
    });
    Clock.start();
    Ticker.start(10);
    W.Form.SearchPage()->StartSearchButton()->click();
    while (W.Form.AutoSelect()->Running())
        App.processEvents(QEventLoop::WaitForMoreEvents, 50);

    std::printf("search of %s: %.2f s, %d groups, %d duplicates; %d paints of the progress window, longest gap "
                "between paints %lld ms (%lld ms while listing and comparing, ending at %.2f s), longest event-loop pause "
                "%lld ms (%lld ms while listing and comparing)\n",
                qPrintable(Folder), double(SearchTime) / 1000.0, ScanStatus.Groups, ScanStatus.FilesFound,
                Paints.Paints, Paints.LongestGap, Paints.LongestWhileBusy, double(Paints.LongestWhileBusyEnd) / 1000.0,
                LongestLoopGap, LongestLoopGapBusy);
    return 0;
}
