/*
 * Checks how the text of a number field becomes a size limit, and which keys such a field takes.
 * Two data-driven tests pass their rows straight to SizeFieldValue and SizeLimitBytes. The others
 * install a TSizeKeyFilter on a real QLineEdit, send it key events and compare the text that
 * remains. Each run builds its own field, so nothing carries over from one test to the next.
 */
#include "clSizeLimits.h"

#include <QtTest>

#include <QLineEdit>

// The size rows: reading the number field, the byte counts, and the keys a field takes.
class TestSizeLimits : public QObject
{
    Q_OBJECT
private slots:
    void fieldValue_data()
    {
        QTest::addColumn<QString>("Text");
        QTest::addColumn<int>("Value");
        QTest::newRow("number") << QStringLiteral("512") << 512;
        QTest::newRow("zero") << QStringLiteral("0") << 0;
        QTest::newRow("maximum") << QStringLiteral("1024") << 1024;
        // The first value past the top of the range: it gives the maximum, not 0.
        QTest::newRow("above range") << QStringLiteral("1025") << 1024;
        QTest::newRow("typed 5000") << QStringLiteral("5000") << 1024;
        // Thirteen characters but the value 7, so the length of the text must not decide that a
        // number is too large.
        QTest::newRow("leading zeros") << QStringLiteral("0000000000007") << 7;
        // No int holds this, yet it must give the maximum like 5000, not 0 like unreadable text.
        QTest::newRow("too long for an int") << QStringLiteral("99999999999999999999999") << 1024;
        QTest::newRow("empty") << QStringLiteral("") << 0;
        // One wrong character spoils the whole text: the result is 0, not the leading 12.
        QTest::newRow("letters") << QStringLiteral("12a") << 0;
        QTest::newRow("sign") << QStringLiteral("-5") << 0;
        // QString::toInt() would skip the blank and give 5; here the text counts as unreadable.
        QTest::newRow("blank") << QStringLiteral(" 5") << 0;
    }
    void fieldValue()
    {
        QFETCH(QString, Text);
        QFETCH(int, Value);
        QCOMPARE(SizeFieldValue(Text), Value);
    }

    void limitBytes_data()
    {
        QTest::addColumn<bool>("Checked");
        QTest::addColumn<QString>("Number");
        QTest::addColumn<int>("Unit");
        QTest::addColumn<qint64>("Bytes");
        // An unchecked limit is -1 whatever the number and unit say, which keeps it apart from a
        // checked limit of 0 bytes.
        QTest::newRow("unchecked") << false << QStringLiteral("512") << int(suKB) << qint64(-1);
        QTest::newRow("unchecked zero") << false << QStringLiteral("0") << int(suGB) << qint64(-1);
        QTest::newRow("KB") << true << QStringLiteral("512") << int(suKB) << qint64(524288);
        QTest::newRow("MB") << true << QStringLiteral("1024") << int(suMB) << qint64(1073741824);
        // 3 * 1024 * 1024 * 1024 is more than a 32-bit int holds, so the product has to be formed
        // in 64 bits.
        QTest::newRow("GB") << true << QStringLiteral("3") << int(suGB) << qint64(3221225472);
        QTest::newRow("largest") << true << QStringLiteral("1024") << int(suGB) << qint64(1099511627776);
        QTest::newRow("zero") << true << QStringLiteral("0") << int(suMB) << qint64(0);
        // With unit -1 the number is taken as plain bytes.
        QTest::newRow("no unit") << true << QStringLiteral("7") << -1 << qint64(7);
        QTest::newRow("not a number") << true << QStringLiteral("abc") << int(suMB) << qint64(0);
        QTest::newRow("empty field") << true << QStringLiteral("") << int(suKB) << qint64(0);
        // The number is clamped before the unit applies: 5000 becomes 1024, and 1024 * 1024 is
        // 1048576.
        QTest::newRow("clamped") << true << QStringLiteral("5000") << int(suKB) << qint64(1048576);
    }
    void limitBytes()
    {
        QFETCH(bool, Checked);
        QFETCH(QString, Number);
        QFETCH(int, Unit);
        QFETCH(qint64, Bytes);
        QCOMPARE(SizeLimitBytes({Checked, Number, Unit}), Bytes);
    }

    // Digits and Backspace go through; any other typed character is swallowed; keys that
    // type nothing (arrows, Delete, Tab) still work.
    void keyFilter_data()
    {
        QTest::addColumn<QString>("Typed");
        QTest::addColumn<QString>("Shown");
        QTest::newRow("digits") << QStringLiteral("123") << QStringLiteral("123");
        QTest::newRow("letters swallowed") << QStringLiteral("1a2b") << QStringLiteral("12");
        QTest::newRow("signs and blanks") << QStringLiteral("-1 .,+2") << QStringLiteral("12");
    }
    void keyFilter()
    {
        QFETCH(QString, Typed);
        QFETCH(QString, Shown);
        QLineEdit Field;
        Field.installEventFilter(new TSizeKeyFilter(&Field));
        QTest::keyClicks(&Field, Typed);
        QCOMPARE(Field.text(), Shown);
    }

    // A digit of another script types a character, but not a number.
    void keyFilterOtherDigits()
    {
        QLineEdit Field;
        Field.installEventFilter(new TSizeKeyFilter(&Field));
        // Built by hand with key code 0, so that only the event's text, the Arabic-Indic digit
        // three, says what was typed. QChar::isDigit() is true for it, so a filter relying on that
        // would let it in.
        QKeyEvent Press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0x0663)));
        QCoreApplication::sendEvent(&Field, &Press);
        QCOMPARE(Field.text(), QString());
        // An ordinary 3 sent the same way arrives, so the empty field above is due to the
        // character and not to how the event was sent.
        QKeyEvent Digit(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, QStringLiteral("3"));
        QCoreApplication::sendEvent(&Field, &Digit);
        QCOMPARE(Field.text(), QStringLiteral("3"));
    }

    void keyFilterEditingKeys()
    {
        QLineEdit Field;
        Field.installEventFilter(new TSizeKeyFilter(&Field));
        QTest::keyClicks(&Field, QStringLiteral("123"));
        QTest::keyClick(&Field, Qt::Key_Backspace);
        QCOMPARE(Field.text(), QStringLiteral("12"));
        // Home puts the cursor before "12", so Delete removes the 1. Right then steps past the 2,
        // and the 9 lands behind it.
        QTest::keyClick(&Field, Qt::Key_Home);
        QTest::keyClick(&Field, Qt::Key_Delete);
        QCOMPARE(Field.text(), QStringLiteral("2"));
        QTest::keyClick(&Field, Qt::Key_Right);
        QTest::keyClick(&Field, Qt::Key_9);
        QCOMPARE(Field.text(), QStringLiteral("29"));
    }
};

// QLineEdit needs a QApplication, which this main creates because the widgets module is in use.
QTEST_MAIN(TestSizeLimits)
#include "tst_sizelimits.moc"
