#include <QApplication>
#include <QIcon>

#include "fAbout.h"
#include "fPaxmere.h"
#include "fTaskDialog.h"
#include "plFileIO.h"

int main(int argc, char *argv[])
{
    QApplication App(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationName(QStringLiteral("Paxmere"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("paxmere")));
    RaiseOpenFileLimit();

    // The windows are created once, in this order, and live until the end.
    TPaxmereForm Form;
    TAboutForm About(&Form);
    Form.SetAboutForm(&About);
    TTaskDialog1 Progress(&Form); // not a child: it must stay usable while the main window is disabled

    Form.show();
    return QApplication::exec();
}
