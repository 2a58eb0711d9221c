#include "fPaxmere.h"

#include "utsMessages.h"

TPaxmereForm::TPaxmereForm(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("PaxmereForm"));
    setWindowTitle(GetMessage(QStringLiteral("CONST_APP_TITLE")));
    resize(900, 600);
}
