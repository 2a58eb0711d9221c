#include "fHelpWindow.h"

#include <QUrl>

THelpWindow::THelpWindow(const QString &FileName)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Title());
    setOpenExternalLinks(true);
    setSource(QUrl::fromLocalFile(FileName));
    resize(760, 640);
}
