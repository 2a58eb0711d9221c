#include "plTaskbarProgress.h"

#include <QCoreApplication>
#include <QVariantMap>

#include <algorithm>
#include <optional>

namespace {

const QString AppUri = QStringLiteral("application://paxmere.desktop");

struct TTaskbarProgress
{
    std::optional<QDBusConnection> Bus;
    double Progress = 0.0;
    bool Visible = false;
    bool Urgent = false;
    bool Sent = false; // something has been shown since the connection was made
};

TTaskbarProgress &Taskbar()
{
    static TTaskbarProgress Instance;
    return Instance;
}

// Sends the current look, unless the dock already has it: the progress window asks for the
// same value every 30 ms.
void Send(double Progress, bool Visible, bool Urgent)
{
    TTaskbarProgress &T = Taskbar();
    if (!T.Bus)
        return;
    if (T.Sent && T.Progress == Progress && T.Visible == Visible && T.Urgent == Urgent)
        return;
    T.Progress = Progress;
    T.Visible = Visible;
    T.Urgent = Urgent;
    T.Sent = true;
    T.Bus->send(LauncherEntryUpdate(Progress, Visible, Urgent));
}

} // namespace

QDBusMessage LauncherEntryUpdate(double Progress, bool Visible, bool Urgent)
{
    // Any object path will do; the dock tells programs apart by the application address.
    QDBusMessage Message = QDBusMessage::createSignal(
        QStringLiteral("/com/canonical/unity/launcherentry/") + QString::number(QCoreApplication::applicationPid()),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    QVariantMap Properties;
    Properties.insert(QStringLiteral("progress"), std::clamp(Progress, 0.0, 1.0));
    Properties.insert(QStringLiteral("progress-visible"), Visible);
    Properties.insert(QStringLiteral("urgent"), Urgent);
    Message << AppUri << Properties;
    return Message;
}

bool InitTaskbarProgress()
{
    if (Taskbar().Bus)
        return true;
    return InitTaskbarProgressOn(QDBusConnection::sessionBus());
}

bool InitTaskbarProgressOn(const QDBusConnection &Bus)
{
    Taskbar() = TTaskbarProgress{};
    if (!Bus.isConnected())
        return false;
    Taskbar().Bus = Bus;
    return true;
}

void DoneTaskbarProgress()
{
    if (Taskbar().Sent)
        SetTaskbarProgressState(tpsNoProgress);
    Taskbar() = TTaskbarProgress{};
}

bool TaskbarProgressAvailable()
{
    return Taskbar().Bus.has_value();
}

void SetTaskbarProgressState(int State)
{
    const TTaskbarProgress &T = Taskbar();
    const bool Visible = State >= tpsIndeterminate && State <= tpsPaused;
    // A dock has no indeterminate look: that state shows an empty bar.
    const double Progress = State == tpsIndeterminate ? 0.0 : T.Progress;
    Send(Progress, Visible, State == tpsError);
}

void SetTaskbarProgressValue(qint64 Completed, qint64 Total)
{
    const TTaskbarProgress &T = Taskbar();
    const double Progress = Total > 0 ? std::clamp(double(Completed) / double(Total), 0.0, 1.0) : 0.0;
    // A value brings a hidden bar back, as a taskbar button does.
    Send(Progress, true, T.Urgent);
}
