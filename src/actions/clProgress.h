#pragma once

// The progress window as the file actions see it: the main window hands in the real one,
// which disables the main window while it is open and offers Cancel.

#include <QString>

#include <functional>

class TProgressWindow
{
public:
    virtual ~TProgressWindow() = default;

    // Does nothing while the window is open. Otherwise empties the texts and, unless Maximum
    // is negative, opens it at 0 of Maximum; OnCancel runs when the user cancels.
    virtual void ShowProgressWindow(int Maximum, std::function<void()> OnCancel) = 0;
    virtual void HideProgressWindow() = 0;
    virtual void SetProgressTitle(const QString &Title, const QString &SubTitle) = 0;
    virtual void SetProgressMarquee(bool Marquee) = 0;
    virtual void SetProgressText(const QString &Text) = 0;
    // Moves the bar to V when V lies within 0..maximum.
    virtual void SetProgressPosition(int V) = 0;
    virtual int ProgressPosition() const = 0;
    virtual int ProgressMaximum() const = 0;
};
