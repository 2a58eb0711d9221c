#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QProcess>

// A session bus of the test's own (a dbus-daemon started for it) with two connections: one
// to send over and one that logs every dock progress signal ("Update" of the LauncherEntry
// interface) sent on the bus.
class TPrivateBus : public QObject
{
    Q_OBJECT
public:
    TPrivateBus() = default;
    ~TPrivateBus() override;

    // False when dbus-daemon is not installed (DaemonMissing) or the bus did not come up
    // (Error says why).
    bool Start();
    bool DaemonMissing() const { return FDaemonMissing; }
    QString Error() const { return FError; }
    QDBusConnection Sender() const;
    // Where the bus listens, for further connections of a test's own.
    QString Address() const { return FAddress; }

    QList<QDBusMessage> Messages; // the dock signals seen, in order

public slots:
    void Received(const QDBusMessage &Message) { Messages.append(Message); }

private:
    QProcess FDaemon;
    QString FError;
    QString FAddress;
    bool FConnected = false;
    bool FDaemonMissing = false;
};
