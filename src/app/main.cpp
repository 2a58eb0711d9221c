#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <unistd.h>

#include "clFileWorker.h"
#include "plFileIO.h"
#include "utsCommonFuncs.h"
#include "wProgram.h"

int main(int argc, char *argv[])
{
    QApplication App(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationName(QStringLiteral("Paxmere"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("paxmere")));
    RaiseOpenFileLimit();
    GroupDigitsInEveryLocale();

    TProgramWindows Windows;
    // Files and folders named on the command line (the desktop passes those opened with the
    // program) start ticked; "--" may stand before them.
    QStringList Paths = QApplication::arguments().mid(1);
    if (!Paths.isEmpty() && Paths.front() == QLatin1String("--"))
        Paths.removeFirst();
    Windows.Form.SelectStartPaths(Paths);
    Windows.Form.show();
    const int Result = QApplication::exec();
    Windows.Finish();
    // A worker stuck in the file system must not hold the end of the program: after a bounded
    // wait, with the settings and the window's state written (the record of temporary names is
    // written as it goes), the process ends without the waits of the windows' destructors.
    if (!Windows.Form.WaitForWorkers(1500) || FileWorker::AbandonedCount() > 0) {
        Windows.Form.SaveState();
        Windows.Store.Sync();
        std::fflush(nullptr);
        ::_exit(Result);
    }
    return Result;
}
