#pragma once

// The notice dialog (a task-dialog style message box) and the real TDialogs built on it and
// on QFileDialog.

#include "clDialogs.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

// Shows one TNoticeRequest modally, centred on its owner; exec() returns the pressed button's
// TNoticeReply value. Enter presses OK, else Yes, else the first button. Escape and the title
// bar's close button answer Cancel, else No, else OK, else the only button; a notice of
// several custom buttons alone ignores them.
class TNoticeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TNoticeDialog(const TNoticeRequest &Request, QWidget *Owner = nullptr);

    bool VerificationChecked() const;
    bool Expanded() const { return FExpanded; }
    // The button that answers Reply, or nullptr when the dialog has none.
    QPushButton *Button(int Reply) const;

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    QWidget *BuildBody();
    QWidget *BuildButtons();
    QWidget *BuildFooter();
    void AddButton(int Reply, const QString &Caption);
    void ToggleExpanded();

    TNoticeRequest FRequest;
    bool FExpanded = false;
    int FEscapeReply = nrNone;
    QList<QPushButton *> FButtons;
    QPushButton *FDefault = nullptr; // OK, else Yes, else the first button
    QLabel *FExpandedLabel = nullptr;
    QToolButton *FToggle = nullptr;
    QCheckBox *FVerification = nullptr;
};

// The dialogs of the running program, owned by (and centred on) the given window.
class TWidgetDialogs : public TDialogs
{
public:
    explicit TWidgetDialogs(QWidget *Owner) : FOwner(Owner) {}

    int ShowNotice(TNoticeRequest &Request) override;
    QString BrowseForFolder(const QString &Title, const QString &StartFolder,
                            bool AllowNewFolder) override;
    std::optional<QString> SelectDirectory(const QString &Title) override;
    QString SaveFileName(const QString &Title, const QString &StartFolder, const QString &ProposedName,
                         const QString &Filter) override;
    QString OpenFileName(const QString &Title, const QString &StartFolder, const QString &ProposedName,
                         const QString &Filter) override;

private:
    QPointer<QWidget> FOwner;
};
