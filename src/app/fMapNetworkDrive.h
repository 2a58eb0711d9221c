#pragma once

// "Connect to Server...": asks for the address of a network folder and mounts it; the window
// stays usable meanwhile. A failure shows what the mount tool said.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TNetworkMount;

class TMapNetworkDriveForm : public QDialog
{
    Q_OBJECT

public:
    explicit TMapNetworkDriveForm(QWidget *Parent = nullptr);

    QLineEdit *AddressEdit() const { return FAddress; }
    QPushButton *ConnectButton() const { return FConnect; }
    QLabel *StatusLabel() const { return FStatus; }
    QPlainTextEdit *ErrorText() const { return FError; }
    // Close, or Cancel while a mount is under way (the dialog then stays to tell so).
    void reject() override;

signals:
    // A network folder was mounted.
    void Mounted(const QString &Address);


private:
    void Connect();
    void Done(bool Ok, const QString &Message);
    void ShowError(const QString &Text);

    QLineEdit *FAddress;
    QPushButton *FConnect;
    QPushButton *FClose;
    QLabel *FStatus;
    QPlainTextEdit *FError;
    TNetworkMount *FMount;
    QString FAddressMounting;
};
