/*
 * Builds a question notice or a named button for the dialogs from the caller's values and keeps
 * nothing between calls.
 */
#include "wSetupDialogParts.h"

#include "utsMessages.h"

#include <QPushButton>

int AskQuestion(TDialogs &Dialogs, const QString &Question, TNoticeButtons Buttons)
{
    TNoticeRequest Request;
    // Reset first, so the fields not set below hold what ResetNoticeDialog gives them.
    ResetNoticeDialog(Request);
    Request.Title = GetMessage(QStringLiteral("CONST_APP_TITLE"));
    Request.Instruction = Question;
    Request.FooterIcon = niNone;
    Request.Buttons = Buttons;
    return Dialogs.ShowNotice(Request);
}

QPushButton *DialogButton(const QString &Caption, const char *Name, QWidget *Parent)
{
    auto *B = new QPushButton(Caption, Parent);
    B->setObjectName(QLatin1String(Name));
    B->setAutoDefault(false);
    return B;
}
