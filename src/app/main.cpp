#include <QApplication>
#include <QIcon>

#include "plFileIO.h"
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
    Windows.Form.show();
    return Windows.Run();
}
