#pragma once

// Keeps the screen saver from starting while a search runs, through the desktop's
// org.freedesktop.ScreenSaver service on the session bus (Inhibit, then UnInhibit with the
// cookie it gave). Without a bus or the service nothing happens and nothing fails. Main
// thread only.

#include <QDBusConnection>
#include <QString>

class TScreenSaverInhibitor
{
public:
    // Bus: the session bus unless another is given (tests use a private one).
    explicit TScreenSaverInhibitor(const QDBusConnection &Bus = QDBusConnection::sessionBus());
    // Lets go of an inhibition still held.
    ~TScreenSaverInhibitor();

    // Asks the service to hold the screen saver off for Application, giving Reason; the
    // answer comes later. Nothing happens while already asked.
    void Inhibit(const QString &Application, const QString &Reason);
    // Ends the inhibition, also one whose answer has not come yet.
    void Release();
    // The service granted the inhibition and it has not been released.
    bool Held() const;

private:
    struct TState;
    QDBusConnection FBus;
    TState *FState; // shared with the answer still to come; freed by whichever ends last
};
