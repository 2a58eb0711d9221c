#include <QApplication>
#include <QIcon>

#include "plFileIO.h"
#include "plMainThread.h"
#include "plPathBytes.h"
#include "utsCommonFuncs.h"
#include "wProgram.h"
#include "wReadableStyle.h"

int main(int argc, char *argv[])
{
    QApplication App(argc, argv);
    UseReadableStyle();
    QApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationName(QStringLiteral("Paxmere"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("paxmere")));
    RaiseOpenFileLimit();
    GroupDigitsInEveryLocale();

    TProgramWindows Windows;
    // Files and folders named on the command line (the desktop passes those opened with the
    // program) start ticked; "--" may stand before them.
    // Qt has taken its own options out of argv; the rest are names in any bytes.
    QStringList Paths;
    for (int I = 1; I < argc; ++I)
        Paths << PathFromBytes(argv[I]);
    if (!Paths.isEmpty() && Paths.front() == QLatin1String("--"))
        Paths.removeFirst();
    Windows.Form.SelectStartPaths(Paths);
    // From here on this thread paints the window and leaves every file to workers; a debug
    // build stops at a file call made here. What ran before (reading the settings, matching
    // older folder lists to the disk) did so before the window showed.
    MarkWindowThread(TWindowThreadCheck::Abort);
    Windows.Form.show();
    return Windows.Run();
}
