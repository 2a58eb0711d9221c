/*
 * Starts a dbus-daemon as a child process, reads its address from its output and opens two named
 * connections to it. Signals that arrive on the listener go through the Received slot into
 * Messages, so the test needs a running event loop to see them. Start has to succeed before Sender
 * is of use, and the destructor closes the connections before it stops the daemon.
 */
#include "PrivateBus.h"

#include <QDBusConnectionInterface>
#include <QStandardPaths>

namespace {
// QtDBus keeps connections by name for the whole process, so two buses connected at once would
// share these.
const QString ListenerName = QStringLiteral("paxmere-test-listener");
const QString SenderName = QStringLiteral("paxmere-test-sender");
} // namespace

TPrivateBus::~TPrivateBus()
{
    if (FConnected) {
        QDBusConnection::disconnectFromBus(ListenerName);
        QDBusConnection::disconnectFromBus(SenderName);
    }
    if (FDaemon.state() != QProcess::NotRunning) {
        FDaemon.terminate();
        FDaemon.waitForFinished(10000);
    }
}

bool TPrivateBus::Start()
{
    const QString Daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (Daemon.isEmpty()) {
        FError = QStringLiteral("dbus-daemon is not installed");
        FDaemonMissing = true;
        return false;
    }
    FDaemon.start(Daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // The daemon prints its address as its first line, so output to read means there is an address
    // to connect to.
    if (!FDaemon.waitForStarted() || !FDaemon.waitForReadyRead(10000)) {
        FError = QStringLiteral("the bus did not start");
        return false;
    }
    const QString Address = QString::fromUtf8(FDaemon.readLine()).trimmed();
    FAddress = Address;
    QDBusConnection Listener = QDBusConnection::connectToBus(Address, ListenerName);
    QDBusConnection Send = QDBusConnection::connectToBus(Address, SenderName);
    // Set before the check, so that the destructor drops both names even when only one connection
    // came up.
    FConnected = true;
    // Empty service and path match any sender and any object.
    if (!Listener.isConnected() || !Send.isConnected()
        || !Listener.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                             QStringLiteral("Update"), this, SLOT(Received(QDBusMessage)))) {
        FError = QStringLiteral("could not connect to the bus");
        return false;
    }
    // The bus handles a connection's messages in order: once this call returns, the
    // listener's match rule is in place.
    return Listener.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")).value();
}

QDBusConnection TPrivateBus::Sender() const
{
    return QDBusConnection(SenderName);
}
