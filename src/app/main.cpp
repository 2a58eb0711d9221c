#include <QApplication>

#include "fPaxmere.h"
#include "plFileIO.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationName(QStringLiteral("Paxmere"));
    RaiseOpenFileLimit();

    TPaxmereForm form;
    form.show();
    return QApplication::exec();
}
