/*
 * Checks the screen saver inhibitor with no reachable bus, with a bus that lacks the service, and
 * with a fake service that logs the calls it gets. Those calls travel over D-Bus to an object in
 * this same thread, so the log grows while the event loop runs; the tests therefore wait with
 * qWait or the QTRY macros before they compare. main() makes the session bus unreachable, and the
 * tests that need a bus start a private one and hand its connection to the inhibitor.
 */
#include "PrivateBus.h"
#include "plScreenSaver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QtTest>

// A stand-in for the desktop's screen saver service, on a connection of its own.
class TFakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QStringList Calls; // "Inhibit app reason" and "UnInhibit cookie", in order
    uint NextCookie = 41;

public slots:
    uint Inhibit(const QString &Application, const QString &Reason)
    {
        Calls << QStringLiteral("Inhibit %1 %2").arg(Application, Reason);
        // The increment comes first, so the first cookie is 42, the number the release is expected
        // to bring back.
        return ++NextCookie;
    }
    void UnInhibit(uint Cookie) { Calls << QStringLiteral("UnInhibit %1").arg(Cookie); }
};

class ScreenSaverTest : public QObject
{
    Q_OBJECT

private slots:
    void noBusIsNoError()
    {
        // main() points the session bus at an address where nothing listens.
        TScreenSaverInhibitor Inhibitor;
        Inhibitor.Inhibit(QStringLiteral("Paxmere"), QStringLiteral("Searching"));
        QTest::qWait(20);
        QVERIFY(!Inhibitor.Held());
        Inhibitor.Release();
    }

    void noServiceIsNoError()
    {
        TPrivateBus Bus;
        if (!Bus.Start())
            QSKIP(qPrintable(Bus.Error()));
        TScreenSaverInhibitor Inhibitor(Bus.Sender());
        Inhibitor.Inhibit(QStringLiteral("Paxmere"), QStringLiteral("Searching"));
        // Leaves time for an error reply to arrive, so the check also covers what the inhibitor
        // does with that reply.
        QTest::qWait(200);
        QVERIFY(!Inhibitor.Held());
        Inhibitor.Release();
    }

    // Held while a search runs, released with the cookie the service gave; a release that
    // comes before the service's answer still ends the inhibition.
    void inhibitThenRelease_data()
    {
        QTest::addColumn<bool>("ReleaseBeforeAnswer");
        QTest::newRow("after the answer") << false;
        QTest::newRow("before the answer") << true;
    }
    void inhibitThenRelease()
    {
        QFETCH(bool, ReleaseBeforeAnswer);
        TPrivateBus Bus;
        if (!Bus.Start())
            QSKIP(qPrintable(Bus.Error()));
        const QString Name = QStringLiteral("paxmere-test-screensaver");
        {
            // The service gets a named connection of its own; the block ends this handle before
            // disconnectFromBus() drops the name.
            QDBusConnection Service = QDBusConnection::connectToBus(Bus.Address(), Name);
            TFakeScreenSaver Fake;
            QVERIFY(Service.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &Fake,
                                           QDBusConnection::ExportAllSlots));
            QVERIFY(Service.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

            TScreenSaverInhibitor Inhibitor(Bus.Sender());
            Inhibitor.Inhibit(QStringLiteral("Paxmere"), QStringLiteral("Searching"));
            Inhibitor.Inhibit(QStringLiteral("Paxmere"), QStringLiteral("Searching")); // asked once only
            if (ReleaseBeforeAnswer) {
                Inhibitor.Release();
                // Two calls must arrive although Release() ran before any cookie was known: the
                // UnInhibit has to wait for the answer to be able to carry 42.
                QTRY_COMPARE(Fake.Calls.size(), 2);
                QVERIFY(!Inhibitor.Held());
            } else {
                QTRY_VERIFY(Inhibitor.Held());
                QCOMPARE(Fake.Calls, QStringList({QStringLiteral("Inhibit Paxmere Searching")}));
                Inhibitor.Release();
                // Held() turns false at once, without waiting for the service; the log needs the
                // event loop and is polled afterwards.
                QVERIFY(!Inhibitor.Held());
                QTRY_COMPARE(Fake.Calls.size(), 2);
            }
            QCOMPARE(Fake.Calls, QStringList({QStringLiteral("Inhibit Paxmere Searching"), QStringLiteral("UnInhibit 42")}));
            Service.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
        }
        QDBusConnection::disconnectFromBus(Name);
    }
};

int main(int argc, char *argv[])
{
    // Has to come before the first use of the session bus, because Qt opens that connection once
    // and then keeps it.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/paxmere-test-bus");
    QCoreApplication App(argc, argv);
    ScreenSaverTest Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_screensaver.moc"
