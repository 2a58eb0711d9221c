#include <QApplication>
#include <QIcon>

#include "plFileIO.h"
#include "plMainThread.h"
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
    // From here on this thread paints the window and leaves every file to workers; a debug
    // build stops at a file call made here. What ran before (reading the settings, matching
    // older folder lists to the disk) did so before the window showed.
    MarkWindowThread(TWindowThreadCheck::Abort);
    Windows.Form.show();
    const int Result = QApplication::exec();
    Windows.Finish();
    return Result;
}
