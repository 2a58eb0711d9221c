#pragma once

#include <QDialog>
#include <QString>

class QFormLayout;

// Our own small properties window of one file, for desktops whose file manager shows none:
// name, folder, size, modified time, type, owner and permissions, and a Close button.
class TPropertiesForm : public QDialog
{
    Q_OBJECT

public:
    explicit TPropertiesForm(const QString &Path, QWidget *Parent = nullptr);

private:
    void AddRow(QFormLayout *Form, const QString &Caption, const char *Name, const QString &Text);
};

// Shows a TPropertiesForm of Path that deletes itself when closed; does not wait.
void ShowPropertiesForm(const QString &Path, QWidget *Parent);
