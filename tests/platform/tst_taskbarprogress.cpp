#include "PrivateBus.h"
#include "plTaskbarProgress.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QtTest>

#include <tuple>

namespace {

using TShown = std::tuple<double, bool, bool>; // progress, visible, urgent

TShown ShownBy(const QDBusMessage &Message)
{
    // A received map comes as a D-Bus argument, one built here as a plain map.
    const QVariantMap Properties = qdbus_cast<QVariantMap>(Message.arguments().value(1));
    return {Properties.value(QStringLiteral("progress")).toDouble(),
            Properties.value(QStringLiteral("progress-visible")).toBool(),
            Properties.value(QStringLiteral("urgent")).toBool()};
}

} // namespace

class TaskbarProgressTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void notAvailableWithoutSessionBus();
    void updateSignal_data();
    void updateSignal();
    void progressReachesListenerOnBus();
};

void TaskbarProgressTest::cleanup()
{
    DoneTaskbarProgress();
}

void TaskbarProgressTest::notAvailableWithoutSessionBus()
{
    // main() points the session bus at an address where nothing listens.
    QVERIFY(!InitTaskbarProgress());
    QVERIFY(!TaskbarProgressAvailable());
    QVERIFY(!InitTaskbarProgressOn(QDBusConnection(QStringLiteral("never connected"))));
    QVERIFY(!TaskbarProgressAvailable());
    // Nothing to send to: the setters return quietly.
    SetTaskbarProgressState(tpsNormal);
    SetTaskbarProgressValue(5, 10);
    QVERIFY(!TaskbarProgressAvailable());
}

void TaskbarProgressTest::updateSignal_data()
{
    QTest::addColumn<double>("Progress");
    QTest::addColumn<bool>("Visible");
    QTest::addColumn<bool>("Urgent");
    QTest::addColumn<double>("Sent");

    QTest::newRow("normal") << 0.37 << true << false << 0.37;
    QTest::newRow("error") << 1.0 << true << true << 1.0;
    QTest::newRow("hidden") << 0.0 << false << false << 0.0;
    QTest::newRow("above one") << 1.5 << true << false << 1.0;
    QTest::newRow("below zero") << -0.2 << true << false << 0.0;
}

void TaskbarProgressTest::updateSignal()
{
    QFETCH(double, Progress);
    QFETCH(bool, Visible);
    QFETCH(bool, Urgent);
    QFETCH(double, Sent);

    const QDBusMessage Message = LauncherEntryUpdate(Progress, Visible, Urgent);
    QCOMPARE(Message.type(), QDBusMessage::SignalMessage);
    QCOMPARE(Message.interface(), QStringLiteral("com.canonical.Unity.LauncherEntry"));
    QCOMPARE(Message.member(), QStringLiteral("Update"));
    QVERIFY(Message.path().startsWith(QStringLiteral("/com/canonical/unity/launcherentry/")));
    QCOMPARE(Message.arguments().size(), 2);
    QCOMPARE(Message.arguments().at(1).metaType(), QMetaType::fromType<QVariantMap>());
    QCOMPARE(Message.arguments().value(0).toString(), QStringLiteral("application://paxmere.desktop"));
    QCOMPARE(ShownBy(Message), TShown(Sent, Visible, Urgent));
}

void TaskbarProgressTest::progressReachesListenerOnBus()
{
    TPrivateBus Bus;
    if (!Bus.Start()) {
        if (Bus.DaemonMissing())
            QSKIP("dbus-daemon is not installed");
        QFAIL(qPrintable(Bus.Error()));
    }
    {
        const QDBusConnection Sender = Bus.Sender();
        QVERIFY(InitTaskbarProgressOn(Sender));
        QVERIFY(TaskbarProgressAvailable());
        SetTaskbarProgressState(tpsNormal);
        SetTaskbarProgressValue(37, 100);
        SetTaskbarProgressValue(37, 100); // the same look again is not sent
        SetTaskbarProgressState(tpsPaused);
        SetTaskbarProgressState(tpsError);
        SetTaskbarProgressValue(100, 0);
        SetTaskbarProgressState(tpsNoProgress);
        SetTaskbarProgressValue(2, 4); // a value shows the bar again
        DoneTaskbarProgress();         // and letting go hides it
        SetTaskbarProgressValue(3, 4); // not sent: no connection any more
        // A last signal over a new start, so that anything sent in between would show before it.
        QVERIFY(InitTaskbarProgressOn(Sender));
        SetTaskbarProgressState(tpsError);

        const QList<TShown> Expected = {
            {0.0, true, false},  {0.37, true, false}, {0.37, true, true}, {0.0, true, true},
            {0.0, false, false}, {0.5, true, false},  {0.5, false, false}, {0.0, true, true},
        };
        QTRY_COMPARE(Bus.Messages.size(), Expected.size());
        for (qsizetype i = 0; i < Expected.size(); ++i) {
            QCOMPARE(Bus.Messages.at(i).arguments().value(0).toString(),
                     QStringLiteral("application://paxmere.desktop"));
            QCOMPARE(ShownBy(Bus.Messages.at(i)), Expected.at(i));
        }
    }
}

int main(int argc, char *argv[])
{
    // Whatever bus the caller has, this process must see none.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/paxmere-test-bus");
    QCoreApplication App(argc, argv);
    TaskbarProgressTest Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_taskbarprogress.moc"
