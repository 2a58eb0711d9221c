/*
 * Tests the connection to network servers at three levels: the address check alone, the dialog
 * that runs gio, and the menu item that opens the dialog. Which gio is found depends on PATH, a
 * setting of the whole process, so init puts the script's folder in front before each test and
 * cleanupTestCase restores the old value. The script reports back through a log file, which is
 * removed before each test; that the log exists at all shows that gio was started.
 */
#include "ConfigHome.h"
#include "fMapNetworkDrive.h"
#include "plNetworkMount.h"
#include "wProgram.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// "Connect to Server..." runs the real gio program found on PATH; here a script in its place
// (first on PATH) logs its arguments, and fails for addresses with "reject" in them as gio
// does, with a message on its error output.
class TestMapNetworkDrive : public QObject
{
    Q_OBJECT

    TestConfigHome FConfig;
    // Holds both the script and its log, and is deleted with its contents when the test object
    // goes.
    QTemporaryDir FBin;
    QByteArray FOldPath;

    QString LogFile() const { return FBin.filePath(QStringLiteral("gio.log")); }

    // Changes the environment of this process, which the programs it starts inherit.
    void UsePath(const QByteArray &Path) { qputenv("PATH", Path); }

public:
    explicit TestMapNetworkDrive(const QString &ConfigHome) : FConfig(ConfigHome) {}

private slots:
    void initTestCase()
    {
        QVERIFY(FBin.isValid());
        QFile Script(FBin.filePath(QStringLiteral("gio")));
        QVERIFY(Script.open(QIODevice::WriteOnly));
        // Each argument goes on a line of its own, so an address split at a space would show as an
        // extra line. $2 is the address, as $1 is the word "mount". In the slow case exec turns
        // the shell itself into sleep, so ending the started process leaves no child behind.
        Script.write("#!/bin/sh\n"
                     "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$FAKE_GIO_LOG\"\n"
                     "case \"$2\" in\n"
                     "  *reject*) echo \"gio: $2: Location is not mountable\" >&2; exit 2 ;;\n"
                     "  *slow*) exec sleep 30 ;;\n"
                     "esac\n"
                     "exit 0\n");
        Script.close();
        // A newly written file is not executable, and without this bit a search of PATH passes
        // over it.
        QVERIFY(Script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Saved before init changes PATH for the first time.
        FOldPath = qgetenv("PATH");
        qputenv("FAKE_GIO_LOG", QFile::encodeName(LogFile()));
    }

    void init()
    {
        // The old folders stay behind the script's own, since the script needs sleep from there.
        // Setting the whole value each time also undoes the empty PATH of the "gio missing" row.
        UsePath(QFile::encodeName(FBin.path()) + ':' + FOldPath);
        QFile::remove(LogFile());
    }

    void cleanupTestCase() { UsePath(FOldPath); }

    void address_data()
    {
        QTest::addColumn<QString>("Address");
        QTest::addColumn<bool>("Ok");
        QTest::newRow("smb") << "smb://server/share" << true;
        QTest::newRow("sftp with user") << "sftp://ann@host/home/ann" << true;
        QTest::newRow("dav") << "dav://host/remote.php/webdav" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no scheme") << "server/share" << false;
        // Has no scheme, and as an argument gio would take it for an option and not for an
        // address.
        QTest::newRow("option-like") << "--unmount" << false;
        QTest::newRow("local file") << "file:///home" << false;
        // The scheme is accepted in other rows; here the part between the second and third slash,
        // the server, is empty.
        QTest::newRow("no server") << "smb:///share" << false;
    }
    void address()
    {
        QFETCH(QString, Address);
        QString Why;
        QTEST(IsNetworkAddress(Address, &Why), "Ok");
        // A reason is given exactly when the address is refused; the second call also covers use
        // without the Why argument.
        QCOMPARE(Why.isEmpty(), IsNetworkAddress(Address));
    }

    // The dialog mounts through gio with the address as one argument, tells a failure with
    // gio's message, and reports a success so that the Network is read again.
    void mount_data()
    {
        QTest::addColumn<QString>("Address");
        QTest::addColumn<bool>("Ok");
        QTest::addColumn<QString>("Shown"); // in the error box
        // The space in the address is deliberate: the log check in mount() shows whether it
        // arrived as one argument.
        QTest::newRow("mounted") << "smb://nas/my photos" << true << "";
        QTest::newRow("rejected by gio") << "smb://reject/share" << false
                                         << "gio: smb://reject/share: Location is not mountable";
        QTest::newRow("not an address") << "nas/share" << false << "\"nas/share\" is not an address";
    }
    void mount()
    {
        QFETCH(QString, Address);
        QFETCH(bool, Ok);
        QFETCH(QString, Shown);
        TMapNetworkDriveForm Form;
        QCOMPARE(Form.windowTitle(), QStringLiteral("Connect to Server"));
        QSignalSpy Mounted(&Form, &TMapNetworkDriveForm::Mounted);
        Form.show();
        QTest::keyClicks(Form.AddressEdit(), Address);
        Form.ConnectButton()->click();
        // The button is disabled while gio runs, so its return marks the end of the attempt. For
        // an address refused at once it is already enabled.
        QTRY_VERIFY(Form.ConnectButton()->isEnabled());
        QCOMPARE(Mounted.size(), Ok ? 1 : 0);
        // A child widget counts as visible only while its window is shown, so this check depends
        // on Form.show() above.
        QCOMPARE(Form.ErrorText()->isVisible(), !Ok);
        QVERIFY(Form.ErrorText()->toPlainText().startsWith(Shown));
        QFile Log(LogFile());
        // Only the dialog's own refusal begins with a quotation mark, so this picks the row in
        // which gio must not have been started.
        if (Shown.startsWith(QLatin1Char('"'))) {
            QVERIFY(!Log.exists()); // refused before gio
        } else {
            QVERIFY(Log.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(Log.readAll()), QStringLiteral("mount\n") + Address + QLatin1Char('\n'));
        }
    }

    // A mount that takes its time leaves the window working; Cancel stops it.
    void slowMountCanBeCancelled()
    {
        TMapNetworkDriveForm Form;
        QSignalSpy Mounted(&Form, &TMapNetworkDriveForm::Mounted);
        Form.show();
        Form.AddressEdit()->setText(QStringLiteral("sftp://slow/path"));
        Form.ConnectButton()->click();
        QVERIFY(!Form.ConnectButton()->isEnabled());
        int Ticks = 0;
        QTimer Timer;
        // Counts turns of the event loop: five ticks of 10 ms can arrive only if the dialog does
        // not block while gio runs.
        connect(&Timer, &QTimer::timeout, [&Ticks] { ++Ticks; });
        Timer.start(10);
        QTRY_VERIFY(Ticks >= 5);
        QVERIFY(!Form.ConnectButton()->isEnabled());
        // During a mount this ends the attempt and leaves the dialog open, as the visibility check
        // below confirms.
        Form.reject(); // Cancel
        // The wait gives up after 5 seconds by default, well before the script's 30, so the button
        // can only have come back through the cancel.
        QTRY_VERIFY(Form.ConnectButton()->isEnabled());
        QVERIFY(Form.isVisible());
        QCOMPARE(Form.ErrorText()->toPlainText(), QStringLiteral("Cancelled."));
        QCOMPARE(Mounted.size(), 0);
    }

    // Without gio the menu item is off and its tip (shown by the menu) says why.
    void menuItemFollowsGio_data()
    {
        QTest::addColumn<bool>("Installed");
        QTest::newRow("gio installed") << true;
        QTest::newRow("gio missing") << false;
    }
    void menuItemFollowsGio()
    {
        QFETCH(bool, Installed);
        // An empty folder as the whole PATH hides a gio installed on the machine as well as the
        // script.
        QTemporaryDir Empty;
        if (!Installed)
            UsePath(QFile::encodeName(Empty.path()));
        TProgramWindows W;
        auto *Tools = W.Form.findChild<QMenu *>(QStringLiteral("MenuTools"));
        QVERIFY(Tools->toolTipsVisible());
        // The item's state is brought up to date when the menu is about to open; sending the
        // signal by hand does this without showing the menu.
        emit Tools->aboutToShow();
        QAction *Map = W.Form.findChild<QAction *>(QStringLiteral("MenuMapNetworkDrive"));
        QCOMPARE(Map->isEnabled(), Installed);
        QCOMPARE(Map->toolTip().contains(QLatin1String("gio program")), !Installed);
        if (Installed) {
            // Queued before the trigger, which waits for the dialog to be closed. With no mount
            // running, reject() closes it, unlike in slowMountCanBeCancelled.
            QTimer::singleShot(0, &W.Form, [&W] {
                QVERIFY(W.Form.MapNetworkDriveForm());
                QVERIFY(W.Form.MapNetworkDriveForm()->isVisible());
                W.Form.MapNetworkDriveForm()->reject();
            });
            Map->trigger();
            QVERIFY(W.Form.MapNetworkDriveForm());
        } else {
            // Triggering a disabled action has no effect in Qt, and as the form is made only on
            // first use, the pointer stays null.
            Map->trigger(); // does nothing
            QVERIFY(!W.Form.MapNetworkDriveForm());
        }
    }
};

// The moc output follows for the same reason as in any .cpp file that declares a Q_OBJECT class.
PAXMERE_TEST_MAIN_WITH_CONFIG_HOME(QApplication, TestMapNetworkDrive)
#include "tst_mapnetworkdrive.moc"
