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
    Windows.Form.show();
    const int Result = QApplication::exec();
    Windows.Finish();
    return Result;
}
