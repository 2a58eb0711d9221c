/*
 * Checks how the update address is put together: the system description from its three inputs, the
 * encoding of query values, and the finished address. The first two run on fixed tables, while the
 * last depends on the machine and so is compared only at its start and end.
 */
#include "utsCommonFuncs.h"
#include "utsUpdateAddress.h"

#include <QTest>

// The update page's address: version numbers and the system description in its query.
class TestUpdateAddress : public QObject
{
    Q_OBJECT
private slots:
    void osDescription_data()
    {
        QTest::addColumn<bool>("is64");
        QTest::addColumn<QString>("kernel");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("expected");
        // Reading stops at the hyphen: "6.1.0-13-amd64" gives 6.1.0, and zeros fill up to five
        // numbers. The last letter is A for an administrator, S otherwise.
        QTest::newRow("debian kernel, root") << true << QStringLiteral("6.1.0-13-amd64") << true
                                             << QStringLiteral("osUnknown.x64.6.1.0.0.0.A");
        QTest::newRow("32-bit user") << false << QStringLiteral("5.10.178") << false
                                     << QStringLiteral("osUnknown.x86.5.10.178.0.0.S");
        QTest::newRow("two numbers only") << true << QStringLiteral("6.8") << false
                                          << QStringLiteral("osUnknown.x64.6.8.0.0.0.S");
        // An empty kernel string still yields five numbers, all zero.
        QTest::newRow("unreadable") << true << QString() << false << QStringLiteral("osUnknown.x64.0.0.0.0.0.S");
    }
    void osDescription()
    {
        QFETCH(bool, is64);
        QFETCH(QString, kernel);
        QFETCH(bool, admin);
        QFETCH(QString, expected);
        QCOMPARE(OsDescriptionFrom(is64, kernel, admin), expected);
    }

    void encoding_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("kept") << QStringLiteral("aZ09!$'()*-._@") << QStringLiteral("aZ09!$'()*-._@");
        QTest::newRow("blank") << QStringLiteral("a b") << QStringLiteral("a+b");
        // Escapes use lower-case hex digits, and other characters go byte by byte in UTF-8, so
        // U+00E9 becomes two escapes.
        QTest::newRow("reserved") << QStringLiteral("a&b=c/") << QStringLiteral("a%26b%3dc%2f");
        QTest::newRow("non-ascii") << QStringLiteral("\u00e9") << QStringLiteral("%c3%a9");
    }
    void encoding()
    {
        QFETCH(QString, value);
        QFETCH(QString, encoded);
        QCOMPARE(EncodeQueryValue(value), encoded);
    }

    void address()
    {
        const TProgramVersion V = ProgramVersionParts();
        const QString A = BuildUpdateAddress();
        // Stops after "x" because 64 or 86 depends on the machine.
        const QString Query = QStringLiteral("/update/update/?V1=%1&V2=%2&V3=%3&V4=%4&OS=osUnknown.x")
                                  .arg(V.Major).arg(V.Minor).arg(V.Release).arg(V.Build);
        QVERIFY2(A.startsWith(QStringLiteral("https://www.paxmere.example") + Query), qPrintable(A));
        // The ending depends on the rights of the user running the test.
        QVERIFY(A.endsWith(QLatin1String(".A")) || A.endsWith(QLatin1String(".S")));
    }
};

QTEST_GUILESS_MAIN(TestUpdateAddress)
#include "tst_updateaddress.moc"
