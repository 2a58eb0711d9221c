#pragma once

// Small pieces shared by the filter and exclusion dialogs.

#include "clDialogs.h"

class QPushButton;
class QString;
class QWidget;

// Asks Question in a notice titled with the program's name; returns the button pressed.
int AskQuestion(TDialogs &Dialogs, const QString &Question, TNoticeButtons Buttons);

// A push button named Name that Enter in the dialog's fields does not press.
QPushButton *DialogButton(const QString &Caption, const char *Name, QWidget *Parent);
