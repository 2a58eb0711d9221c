/*
 * Loads a local file into a browser window that deletes itself on closing and opens external links
 * outside.
 */
#include "fHelpWindow.h"

#include <QUrl>

THelpWindow::THelpWindow(const QString &FileName, QWidget *Owner)
{
    setParent(Owner, Qt::Window);
    setObjectName(QStringLiteral("HelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Title());
    setOpenExternalLinks(true);
    setSource(QUrl::fromLocalFile(FileName));
    resize(760, 640);
}
