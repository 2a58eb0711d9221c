/*
 * Lets the user type a network address and hands it to TNetworkMount, which reports back through
 * its Finished signal while the window stays usable. Connect starts the mount and locks the input,
 * Done unlocks it and either emits Mounted or shows the message, and reject serves as Cancel as
 * long as a mount runs.
 */
#include "fMapNetworkDrive.h"

#include "plNetworkMount.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TMapNetworkDriveForm::TMapNetworkDriveForm(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("MapNetworkDriveForm"));
    setWindowTitle(QStringLiteral("Connect to Server"));
    auto *Layout = new QVBoxLayout(this);
    auto *Prompt = new QLabel(QStringLiteral("Address of the network folder:"), this);
    FAddress = new QLineEdit(this);
    FAddress->setObjectName(QStringLiteral("EditAddress"));
    FAddress->setPlaceholderText(QStringLiteral("smb://server/share"));
    FAddress->setMinimumWidth(380);
    FAddress->setAccessibleName(QStringLiteral("Server address"));
    Prompt->setBuddy(FAddress);
    auto *Examples = new QLabel(
        QStringLiteral("For example smb://server/share, sftp://user@host/path or dav://host/path. "
                       "The folder then appears under Network in the folder tree."),
        this);
    Examples->setWordWrap(true);
    FStatus = new QLabel(this);
    FStatus->setObjectName(QStringLiteral("LabelStatus"));
    FStatus->setWordWrap(true);
    FError = new QPlainTextEdit(this);
    FError->setObjectName(QStringLiteral("MemoError"));
    FError->setReadOnly(true);
    FError->setAccessibleName(QStringLiteral("Message of the mount tool"));
    FError->setMaximumHeight(90);
    FError->hide();
    auto *Buttons = new QDialogButtonBox(this);
    FConnect = Buttons->addButton(QStringLiteral("Connect"), QDialogButtonBox::AcceptRole);
    FConnect->setObjectName(QStringLiteral("ButtonConnect"));
    FConnect->setDefault(true);
    FClose = Buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    Layout->addWidget(Prompt);
    Layout->addWidget(FAddress);
    Layout->addWidget(Examples);
    Layout->addWidget(FStatus);
    Layout->addWidget(FError);
    Layout->addWidget(Buttons);

    FMount = new TNetworkMount(this);
    connect(FConnect, &QPushButton::clicked, this, &TMapNetworkDriveForm::Connect);
    // The button goes through the overridden reject, the path Escape takes as well, so both cancel
    // a running mount.
    connect(FClose, &QPushButton::clicked, this, &TMapNetworkDriveForm::reject);
    connect(FMount, &TNetworkMount::Finished, this, &TMapNetworkDriveForm::Done);
}

void TMapNetworkDriveForm::Connect()
{
    FError->hide();
    const QString Address = FAddress->text().trimmed();
    // A start that fails at once leaves the input enabled, because the controls are locked only
    // further down.
    if (!FMount->Start(Address)) {
        ShowError(FMount->Error());
        return;
    }
    // Kept for Done, whose signal brings no address.
    FAddressMounting = Address;
    FAddress->setEnabled(false);
    FConnect->setEnabled(false);
    FClose->setText(QStringLiteral("Cancel"));
    FStatus->setText(QStringLiteral("Connecting to %1...").arg(Address));
}

void TMapNetworkDriveForm::Done(bool Ok, const QString &Message)
{
    // The controls come back for either outcome, and before ShowError, since a disabled field
    // could not take the focus there.
    FAddress->setEnabled(true);
    FConnect->setEnabled(true);
    FClose->setText(QStringLiteral("Close"));
    if (Ok) {
        FStatus->setText(QStringLiteral("Connected to %1. It appears under Network.").arg(FAddressMounting));
        emit Mounted(FAddressMounting);
        return;
    }
    ShowError(Message);
}

void TMapNetworkDriveForm::ShowError(const QString &Text)
{
    FStatus->setText(QStringLiteral("The network folder could not be mounted:"));
    FError->setPlainText(Text);
    FError->show();
    // The focus returns to the address so that it can be corrected and tried again.
    FAddress->setFocus();
}

void TMapNetworkDriveForm::reject()
{
    // Cancel stops a mount under way first; the dialog stays to tell so.
    if (FMount->Running()) {
        // Only asks for the stop; the controls are restored when Finished reaches Done.
        FMount->Cancel();
        return;
    }
    // The form can be shown again, so the old status and message are cleared for the next time;
    // the typed address stays.
    FStatus->clear();
    FError->hide();
    QDialog::reject();
}
