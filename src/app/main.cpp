#include <QApplication>
#include <QIcon>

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
    return Windows.Run();
}
