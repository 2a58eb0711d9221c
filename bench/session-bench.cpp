// Saving and loading a large session with the real commands and progress window (offscreen
// when no display is set): results of ENTRIES file entries in groups of ten, naming FILES real
// files over and over. Prints the time of each step.
//
//   session-bench [ENTRIES (1000000)] [FILES (20000)]

#include "clDialogs.h"
#include "clSessionCommands.h"
#include "clSessionFile.h"
#include "fTaskDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Answers the file dialogs with one path and every notice with OK, and keeps the last notice.
class TBenchDialogs : public TDialogs
{
public:
    // Given to both the save and the open dialog, so LoadSession reads the file that SaveSession
    // wrote.
    QString Path;
    QString LastNotice;

    int ShowNotice(TNoticeRequest &Request) override
    {
        LastNotice = Request.Instruction + QStringLiteral(": ") + Request.Content;
        // Yes wins wherever the notice offers it, so a question such as whether to overwrite is
        // agreed to; other notices get OK.
        return Request.Buttons & nbYes ? nrYes : nrOK;
    }
    QString BrowseForFolder(const QString &, const QString &, bool) override { return QString(); }
    std::optional<QString> SelectDirectory(const QString &) override { return std::nullopt; }
    QString SaveFileName(const QString &, const QString &, const QString &, const QString &) override { return Path; }
    QString OpenFileName(const QString &, const QString &, const QString &, const QString &) override { return Path; }
};

// Does not restart the timer, so main starts it anew before each step. simplified() folds line
// breaks in the notice into spaces, which keeps the report on one line.
void Report(const char *Step, const QElapsedTimer &Timer, const QString &Notice)
{
    std::printf("%-34s %8.2f s   %s\n", Step, double(Timer.nsecsElapsed()) / 1e9,
                Notice.simplified().toLocal8Bit().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    // Offscreen only if neither X11 nor Wayland is available; set before the QApplication, which
    // reads it.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    const int Entries = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int Distinct = argc > 2 ? std::atoi(argv[2]) : 20000;
    // Holds the named files and both session files, and removes them all at the end.
    QTemporaryDir Dir;
    // atoi gives 0 for text that is no number, so such arguments end here too.
    if (!Dir.isValid() || Entries < 1 || Distinct < 1)
        return 1;

    QStringList Names;
    for (int i = 0; i < Distinct; ++i) {
        const QString Name = QStringLiteral("file-with-a-name-of-ordinary-length-%1.jpg").arg(i);
        QFile F(Dir.filePath(Name));
        if (!F.open(QIODevice::WriteOnly))
            return 1;
        Names << Name;
    }
    TResultsModel Model;
    {
        TResultsUpdate Update(Model);
        TResultNode *Group = nullptr;
        for (int i = 0; i < Entries; ++i) {
            // True for i = 0, so Group is set before its first use. The last group may be smaller:
            // 25 entries give groups of 10, 10 and 5.
            if (i % 10 == 0)
                Group = Model.AddGroup(4096);
            auto Record = std::make_unique<TFileData>();
            Record->kind = fkDuplicate;
            Record->Dir = Dir.path() + u'/';
            // Wraps around the names: with the defaults each file is named 1000000 / 20000 = 50
            // times. From ten files on, no group names a file twice.
            Record->Name = Names[i % Distinct];
            Record->Size = 4096;
            // Equals the position of the group: entries 20 to 29 get 2.
            Record->gID = i / 10;
            // Checks every third entry, so group 0 has four checked files (0, 3, 6, 9) and group 1
            // has three (12, 15, 18).
            Model.AddFile(Group, std::move(Record), i % 3 == 0, true);
        }
    }
    std::printf("%d file entries in %d groups over %d files\n", Entries, Model.GroupCount(), Distinct);

    QWidget Owner;
    TTaskDialog1 Window(&Owner);
    TTaskDialogProgress Progress(Window);
    // Declared before Commands, which is given its address, and so destroyed after it.
    TBenchDialogs Dialogs;
    Dialogs.Path = Dir.filePath(QStringLiteral("bench.session"));
    TSessionCommands Commands(Model);
    Commands.SetDialogs(&Dialogs);
    Commands.SetProgressWindow(&Progress);

    QElapsedTimer Timer;
    Timer.start();
    Commands.SaveSession();
    Report("SaveSession (new file)", Timer, Dialogs.LastNotice);
    // start() on a running timer begins again from zero. The path is unchanged, so this save meets
    // the file just written.
    Timer.start();
    Commands.SaveSession();
    Report("SaveSession (overwriting)", Timer, Dialogs.LastNotice);
    std::printf("%-34s %8.1f MB\n", "session file", double(QFileInfo(Dialogs.Path).size()) / 1e6);

    Timer.start();
    // The model still holds the saved entries when the load begins.
    Commands.LoadSession();
    Report("LoadSession", Timer, Dialogs.LastNotice);

    // The format alone, without the window.
    {
        // The block closes the file before the next one opens it for reading. Unbuffered, so the
        // writes go to the system without passing through a buffer of QFile.
        QFile Out(Dir.filePath(QStringLiteral("plain.session")));
        Out.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        Timer.start();
        WriteSessionFile(Out, Model);
        Report("WriteSessionFile (no window)", Timer, QString());
    }
    {
        QFile In(Dir.filePath(QStringLiteral("plain.session")));
        In.open(QIODevice::ReadOnly);
        Timer.start();
        const TSessionCounts Counts = ReadSessionFile(In, Model);
        Report("ReadSessionFile (no window)", Timer,
               QString::number(Counts.Restored) + QStringLiteral(" restored"));
    }
    return 0;
}
