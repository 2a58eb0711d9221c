#pragma once

// The small modeless progress window shown while a file action or a session load or save
// runs. While it is open its owner (the main window) is disabled.

#include "clProgress.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class TTaskDialog1 : public QDialog
{
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TTaskDialog1 *Sender)>;

    // Owner is the window disabled while this one is open. It is not made the Qt parent,
    // since disabling a widget also disables its child windows: whoever creates the progress
    // window keeps and deletes it.
    explicit TTaskDialog1(QWidget *Owner);

    QWidget *Panel1 = nullptr;
    QWidget *Anim = nullptr;
    QLabel *Title = nullptr;
    QLabel *SubTitle = nullptr;
    QProgressBar *Progressbar1 = nullptr;
    QLabel *LabelPercent = nullptr;
    QLabel *Content = nullptr;
    QLabel *Footer = nullptr;
    QPushButton *ButtonCancel = nullptr;

    TNotifyEvent OnCancel;   // by ButtonCancelClick, before the window closes
    TNotifyEvent OnClosed;   // whenever the window is closed (not when merely hidden)

    // Does nothing while the window is visible. Otherwise empties the texts; a negative
    // Maximum stops there. Else disables the owner, starts the bar at 0 of Maximum in normal
    // style, centres the window on the owner and shows it.
    void ShowProgressWindow(int Maximum, TNotifyEvent CancelHandler);
    // Enables the owner and hides the window without calling OnClosed.
    void HideProgressWindow();
    void SetProgressMarquee(bool Marquee);
    void SetProgressText(const QString &Text);
    // Moves the bar to V and shows the percentage, when V lies within 0..maximum.
    void SetProgressPosition(int V);
    // Calls OnCancel, then closes the window (which calls OnClosed).
    void ButtonCancelClick();

    int Maximum() const { return FMaximum; }
    int Position() const { return FPosition; }
    bool Marquee() const { return FMarquee; }

public slots:
    // Escape works as the Cancel button.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *Event) override;

private:
    void BuildPanel();
    void ApplyBar();
    void CenterOnOwner();

    QPointer<QWidget> FOwner;
    int FMaximum = 100;
    int FPosition = 0;
    bool FMarquee = false;
    bool FCancelling = false;
};

// The progress window behind the file actions' TProgressWindow.
class TTaskDialogProgress : public TProgressWindow
{
public:
    explicit TTaskDialogProgress(TTaskDialog1 &Window) : FWindow(Window) {}

    void ShowProgressWindow(int Maximum, std::function<void()> OnCancel) override;
    void HideProgressWindow() override { FWindow.HideProgressWindow(); }
    void SetProgressTitle(const QString &Title, const QString &SubTitle) override;
    void SetProgressMarquee(bool Marquee) override { FWindow.SetProgressMarquee(Marquee); }
    void SetProgressText(const QString &Text) override { FWindow.SetProgressText(Text); }
    void SetProgressPosition(int V) override { FWindow.SetProgressPosition(V); }
    int ProgressPosition() const override { return FWindow.Position(); }
    int ProgressMaximum() const override { return FWindow.Maximum(); }

private:
    TTaskDialog1 &FWindow;
};
