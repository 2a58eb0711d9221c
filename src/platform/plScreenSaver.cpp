#include "plScreenSaver.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString Service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString ObjectPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString Interface = QStringLiteral("org.freedesktop.ScreenSaver");

} // namespace

struct TScreenSaverInhibitor::TState
{
    bool Asked = false;        // an Inhibit is held or on its way
    bool Waiting = false;      // its answer has not come yet
    bool Held = false;
    bool Orphaned = false;     // the inhibitor is gone: free this once the answer comes
    uint Cookie = 0;
};

namespace {

void SendUnInhibit(QDBusConnection &Bus, uint Cookie)
{
    QDBusMessage Call = QDBusMessage::createMethodCall(Service, ObjectPath, Interface, QStringLiteral("UnInhibit"));
    Call << Cookie;
    Bus.asyncCall(Call);
}

} // namespace

TScreenSaverInhibitor::TScreenSaverInhibitor(const QDBusConnection &Bus) : FBus(Bus), FState(new TState) {}

TScreenSaverInhibitor::~TScreenSaverInhibitor()
{
    Release();
    if (FState->Waiting)
        FState->Orphaned = true; // the answer frees it
    else
        delete FState;
}

void TScreenSaverInhibitor::Inhibit(const QString &Application, const QString &Reason)
{
    if (FState->Asked || !FBus.isConnected())
        return;
    FState->Asked = true;
    if (FState->Waiting)
        return; // the answer still to come holds it
    QDBusMessage Call = QDBusMessage::createMethodCall(Service, ObjectPath, Interface, QStringLiteral("Inhibit"));
    Call << Application << Reason;
    FState->Waiting = true;
    // Never waited for: a desktop that does not answer must not stop the window.
    auto *Watcher = new QDBusPendingCallWatcher(FBus.asyncCall(Call, 5000));
    TState *State = FState;
    QDBusConnection Bus = FBus;
    QObject::connect(Watcher, &QDBusPendingCallWatcher::finished, Watcher,
                     [State, Bus](QDBusPendingCallWatcher *W) mutable {
                         W->deleteLater();
                         State->Waiting = false;
                         const QDBusPendingReply<uint> Reply = *W;
                         // No service (or an error) means no screen saver to hold off.
                         if (!Reply.isError()) {
                             State->Cookie = Reply.value();
                             if (State->Asked && !State->Orphaned)
                                 State->Held = true;
                             else
                                 SendUnInhibit(Bus, State->Cookie); // released meanwhile
                         } else {
                             State->Asked = false;
                         }
                         if (State->Orphaned)
                             delete State;
                     });
}

void TScreenSaverInhibitor::Release()
{
    if (!FState->Asked)
        return;
    FState->Asked = false;
    if (FState->Held) {
        FState->Held = false;
        SendUnInhibit(FBus, FState->Cookie);
    }
}

bool TScreenSaverInhibitor::Held() const
{
    return FState->Held;
}
