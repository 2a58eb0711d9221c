#pragma once

#include "clShellCommands.h"

#include <QDialog>
#include <QString>

class QFormLayout;

// Our own small properties window of one file, for desktops whose file manager shows none:
// name, folder, size, modified time, type, owner and permissions, and a Close button. It shows
// what was looked up (LookUpShellTarget with its properties) and touches no file itself.
class TPropertiesForm : public QDialog
{
    Q_OBJECT

public:
    explicit TPropertiesForm(const TShellTarget &Target, QWidget *Parent = nullptr);

private:
    void AddRow(QFormLayout *Form, const QString &Caption, const char *Name, const QString &Text);
};

// Shows a TPropertiesForm of Target that deletes itself when closed; does not wait.
void ShowPropertiesForm(const TShellTarget &Target, QWidget *Parent);
