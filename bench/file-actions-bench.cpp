// Times one file action on many checked files, offscreen, with the results view and the
// progress window on screen: "trash", "delete" (for good), "move", or the replacement of each
// checked file by a "hardlink" or a "reflink" (a clone; FOLDER must then be on a file system
// with clones, such as XFS or Btrfs). Builds COUNT groups of
// two files in a temporary folder (the second file of each checked), runs the command
// without confirmation, and reports the time, the paints of the progress window and the
// longest pause of the event loop. The files are small, or with --mixed of mixed sizes from
// 4 KiB to 4 MiB (most of them small). With --no-proof protect-last is off, so no copy is
// proven to stay before a file goes (the cost of that proof is the difference).
//
//   file-actions-bench trash|delete|move|hardlink|reflink [COUNT] [FOLDER] [--mixed] [--no-proof]

#include "PaintClock.h"
#include "clDialogs.h"
#include "clFileActions.h"
#include "clResultsItemModel.h"
#include "fTaskDialog.h"
#include "plFileIO.h"
#include "wResultsView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// Answers every question as a user in a hurry would: the given folder, then OK.
class TBenchDialogs : public TDialogs
{
public:
    QString Folder;
    int ShowNotice(TNoticeRequest &) override { return nrOK; }
    QString BrowseForFolder(const QString &, const QString &, bool) override { return Folder; }
    std::optional<QString> SelectDirectory(const QString &) override { return Folder; }
};

// The size of group g's files with --mixed: 70 % of 4 to 64 KiB, 25 % up to 512 KiB, 4 % up
// to 2 MiB, 1 % up to 4 MiB.
qsizetype MixedSize(int g)
{
    const int Share = g % 100;
    const qsizetype KiB = 1024, Step = (g * 7919) % 1000;
    if (Share < 70)
        return 4 * KiB + Step * 60 * KiB / 1000;
    if (Share < 95)
        return 64 * KiB + Step * 448 * KiB / 1000;
    if (Share < 99)
        return 512 * KiB + Step * 1536 * KiB / 1000;
    return 2048 * KiB + Step * 2048 * KiB / 1000;
}

// Returns the bytes written.
qint64 Fill(TResultsModel &Model, const QString &Root, int Count, bool Mixed)
{
    TResultsUpdate Update(Model);
    qint64 Bytes = 0;
    for (int g = 0; g < Count; ++g) {
        const QString Dir = Root + QStringLiteral("/d") + QString::number(g / 1000) + u'/';
        if (g % 1000 == 0)
            QDir().mkpath(Dir);
        QByteArray Content = QByteArray::number(g).rightJustified(64, '0');
        if (Mixed)
            Content = Content.leftJustified(MixedSize(g), char('a' + g % 26));
        TResultNode *Group = Model.AddGroup(Content.size());
        for (int f = 0; f < 2; ++f) {
            const QString Name = QStringLiteral("file ") + QString::number(g) + u'_' + QString::number(f) + QStringLiteral(".dat");
            QFile File(Dir + Name);
            if (!File.open(QIODevice::WriteOnly) || File.write(Content) != Content.size()) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(File.fileName()));
                std::exit(1);
            }
            File.close();
            Bytes += Content.size();
            const TPathInfo Info = StatPath(QFile::encodeName(Dir + Name).constData());
            auto Record = std::make_unique<TFileData>();
            Record->kind = fkDuplicate;
            Record->Name = Name;
            Record->Dir = Dir;
            Record->Size = Info.Size;
            Record->Age = PackDosDateTime(std::time_t(Info.MTime));
            Record->Device = Info.Device;
            Record->Inode = Info.Inode;
            Record->MTimeNs = Info.MTimeNs;
            Model.AddFile(Group, std::move(Record), f == 1, true);
        }
    }
    return Bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    const char *const Modes[] = {"trash", "delete", "move", "hardlink", "reflink"};
    if (argc < 2 || std::none_of(std::begin(Modes), std::end(Modes), [&](const char *M) { return !std::strcmp(argv[1], M); })) {
        std::fprintf(stderr, "usage: %s trash|delete|move|hardlink|reflink [COUNT] [FOLDER]\n", argv[0]);
        return 2;
    }
    const QByteArray Mode = argv[1];
    bool Mixed = false, Proof = true;
    std::vector<char *> Args(argv, argv + argc);
    Args.erase(std::remove_if(Args.begin() + 1, Args.end(),
                              [&](char *Arg) {
                                  Mixed = Mixed || std::strcmp(Arg, "--mixed") == 0;
                                  Proof = Proof && std::strcmp(Arg, "--no-proof") != 0;
                                  return std::strncmp(Arg, "--", 2) == 0;
                              }),
               Args.end());
    argc = int(Args.size());
    argv = Args.data();
    const int Count = argc > 2 ? std::atoi(argv[2]) : 10000;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir Work(argc > 3 ? QString::fromLocal8Bit(argv[3]) + QStringLiteral("/actions-XXXXXX") : QString());
    if (!Work.isValid())
        return 1;
    // The trash on the files' own mount, never the user's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(Work.path() + QStringLiteral("/data")));
    QApplication App(argc, argv);

    TResultsModel Results;
    const qint64 Bytes = Fill(Results, Work.path() + QStringLiteral("/files"), Count, Mixed);
    // A user's files were on disk long before they are deleted: the corpus is written out
    // first, so that its write-back is not timed as the command's.
    ::sync();
    TResultsItemModel Items(Results);
    TResultsView View;
    View.setModel(&Items);
    View.resize(900, 600);
    View.expandAll();
    View.show();
    TTaskDialog1 Window(&View);
    TTaskDialogProgress Progress(Window);
    TBenchDialogs Dialogs;
    Dialogs.Folder = Work.path() + QStringLiteral("/dest");
    QDir().mkpath(Dialogs.Folder);
    TDestinationDirs Dirs;
    TFileActions Actions(Results, Dirs);
    Actions.SetDialogs(&Dialogs);
    Actions.SetProgressWindow(&Progress);
    Actions.ReadOptions = [&Mode, Proof] {
        TFileActionOptions Options;
        Options.ConfirmDeletion = false;
        Options.ProtectLast = Proof;
        Options.DeleteMode = Mode == "delete" ? dmPermanent
            : Mode == "hardlink"              ? dmHardLink
            : Mode == "reflink"               ? dmReflink
                                              : dmRecycle;
        return Options;
    };
    App.processEvents();

    QElapsedTimer Clock;
    TPaintClock Paints(Clock);
    // The window and its parts (the turning activity picture among them).
    Window.installEventFilter(&Paints);
    for (QWidget *Part : Window.findChildren<QWidget *>())
        Part->installEventFilter(&Paints);
    // The event loop's longest pause, seen by a 10 ms timer.
    qint64 LastTick = -1, LongestLoopGap = 0;
    QTimer Ticker;
    QObject::connect(&Ticker, &QTimer::timeout, [&] {
        const qint64 Now = Clock.elapsed();
        if (LastTick >= 0)
            LongestLoopGap = std::max(LongestLoopGap, Now - LastTick);
        LastTick = Now;
    });
    Ticker.start(10);
    Clock.start();
    if (Mode == "move")
        Actions.MoveFilesToFolder();
    else
        Actions.DeleteCheckedFiles();
    if (Actions.Busy()) {
        QEventLoop Wait;
        QObject::connect(&Actions, &TFileActions::BusyChanged, &Wait, &QEventLoop::quit);
        Wait.exec();
    }
    const qint64 Elapsed = Clock.elapsed();

    std::printf("%-8s %6d checked files (%.0f MiB checked), %s: %7.2f s, %d paints of the progress window, longest gap "
                "between paints %lld ms, longest event-loop pause %lld ms, %d entries left\n",
                Mode.constData(), Count, double(Bytes) / 2 / 1048576, Proof ? "survivor proven" : "no proof",
                double(Elapsed) / 1000.0, Paints.Paints, Paints.LongestGap, LongestLoopGap, ScanStatus.FilesFound);
    return ScanStatus.FilesFound == Count ? 0 : 1;
}
