/*
 * Checks, byte for byte, the text that the export functions produce: escaped paths, JSON strings,
 * CSV fields, UTC times and whole documents. A slot with a _data partner runs once for each row,
 * and QFETCH finds the columns by name, so a column and its variable must keep the same name. The
 * Append functions add to a string the caller owns. The writer test sends one string through
 * Begin, a call for each file, and End, then compares the whole text and the counts.
 */
#include "clExportFormats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestExportFormats : public QObject
{
    Q_OBJECT
private slots:
    void escapedPath_data();
    void escapedPath();
    void jsonString();
    void csvField_data();
    void csvField();
    void isoTime_data();
    void isoTime();
    void writer_data();
    void writer();
};

// Valid UTF-8 passes through unchanged apart from line breaks and backslashes. A byte that belongs
// to no valid sequence is written as \x and two uppercase hex digits.
void TestExportFormats::escapedPath_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << QByteArray("/a b/c,d\"e") << QByteArray("/a b/c,d\"e");
    // The literal is split after \x9f because the following e is a hex digit and would be read as
    // part of the escape.
    QTest::newRow("utf-8") << QByteArray("/Gr\xc3\xbc\xc3\x9f""e/\xe2\x82\xac\xf0\x9f\x98\x80")
                           << QByteArray("/Gr\xc3\xbc\xc3\x9f""e/\xe2\x82\xac\xf0\x9f\x98\x80");
    QTest::newRow("line breaks") << QByteArray("/a\nb\rc") << QByteArray("/a\\nb\\rc");
    // Doubling the backslash keeps a name holding a backslash and an n distinct from one holding a
    // line feed, which the row above writes as \n.
    QTest::newRow("backslash") << QByteArray("/a\\nb") << QByteArray("/a\\\\nb");
    QTest::newRow("latin-1 byte") << QByteArray("/caf\xe9") << QByteArray("/caf\\xE9");
    QTest::newRow("lone continuation") << QByteArray("/\x80x") << QByteArray("/\\x80x");
    // The first two bytes of a three-byte character: both are escaped singly, not replaced by one
    // mark for the pair.
    QTest::newRow("cut sequence") << QByteArray("/\xe2\x82") << QByteArray("/\\xE2\\x82");
    // C0 AF would decode to 2F, the slash, in two bytes. UTF-8 allows just the shortest form, so
    // the bytes count as invalid.
    QTest::newRow("overlong") << QByteArray("/\xc0\xaf") << QByteArray("/\\xC0\\xAF");
    // These three bytes would decode to U+D800, a surrogate, which UTF-8 excludes.
    QTest::newRow("surrogate") << QByteArray("/\xed\xa0\x80") << QByteArray("/\\xED\\xA0\\x80");
    // Would decode to 0x110000, one past the last code point.
    QTest::newRow("beyond U+10FFFF") << QByteArray("/\xf4\x90\x80\x80") << QByteArray("/\\xF4\\x90\\x80\\x80");
}

void TestExportFormats::escapedPath()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, written);
    // The string starts non-empty so that a function that overwrites instead of appending fails
    // the comparison.
    std::string Out = "x";
    AppendEscapedPath(Out, bytes.constData(), size_t(bytes.size()));
    QCOMPARE(QByteArray::fromStdString(Out), "x" + written);
}

void TestExportFormats::jsonString()
{
    // Every character below U+0020, the quote, the backslash and letters beyond ASCII.
    QString Text = QStringLiteral("a\"b\\c/Grüße €😀");
    // Starts at zero: QString stores its length, so an embedded null character does not end the
    // text.
    for (char16_t C = 0; C < 0x20; ++C)
        Text += QChar(C);
    // The brackets turn the lone string into an array, a top level QJsonDocument can parse. The
    // quotes come from AppendJsonString itself.
    std::string Out = "[";
    AppendJsonString(Out, Text);
    Out += "]";
    QJsonParseError Error;
    const QJsonDocument Doc = QJsonDocument::fromJson(QByteArray::fromStdString(Out), &Error);
    QCOMPARE(Error.error, QJsonParseError::NoError);
    QCOMPARE(Doc.array().at(0).toString(), Text);
}

void TestExportFormats::csvField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << QStringLiteral("/a/b.txt") << QStringLiteral("/a/b.txt");
    QTest::newRow("non-ascii") << QStringLiteral("/Grüße") << QStringLiteral("/Grüße");
    QTest::newRow("comma") << QStringLiteral("/a,b") << QStringLiteral("\"/a,b\"");
    // Inner quotes are doubled and the field is wrapped: of the three quotes at the end, two stand
    // for the last character and one closes the field.
    QTest::newRow("quote") << QStringLiteral("/a\"b\"") << QStringLiteral("\"/a\"\"b\"\"\"");
    QTest::newRow("line feed") << QStringLiteral("/a\nb") << QStringLiteral("\"/a\nb\"");
    QTest::newRow("carriage return") << QStringLiteral("/a\rb") << QStringLiteral("\"/a\rb\"");
    QTest::newRow("edge spaces") << QStringLiteral(" /a ") << QStringLiteral("\" /a \"");
    QTest::newRow("inner space") << QStringLiteral("/a b") << QStringLiteral("/a b");
}

void TestExportFormats::csvField()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    std::string Out;
    AppendCsvField(Out, text);
    QCOMPARE(QString::fromStdString(Out), written);
}

void TestExportFormats::isoTime_data()
{
    QTest::addColumn<qint64>("nanoseconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("epoch") << qint64(0) << QStringLiteral("1970-01-01T00:00:00Z");
    // Rounding would give 22:13:21; the expected time cuts off the 999999999 nanoseconds.
    QTest::newRow("fraction dropped") << qint64(1700000000999999999) << QStringLiteral("2023-11-14T22:13:20Z");
    // One nanosecond before the epoch belongs to the second before it, so the division must round
    // down. Rounding toward zero would give 1970.
    QTest::newRow("before the epoch") << qint64(-1) << QStringLiteral("1969-12-31T23:59:59Z");
}

void TestExportFormats::isoTime()
{
    QFETCH(qint64, nanoseconds);
    QFETCH(QString, text);
    QCOMPARE(IsoUtcTime(nanoseconds), text);
}

// Two groups keyed 7 and 9: the plain form numbers groups as written, the form with check
// marks writes the caller's keys.
void TestExportFormats::writer_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("checks");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("csv") << QStringLiteral("csv") << false
                         << QByteArray("group,size,path,modified\r\n"
                                       "1,6,/a,1970-01-01T00:00:01Z\r\n"
                                       "1,6,\"/b,c\",1970-01-01T00:00:02Z\r\n"
                                       "2,9,/d,1970-01-01T00:00:03Z\r\n"
                                       "2,9,/e,1970-01-01T00:00:04Z\r\n");
    QTest::newRow("csv with checks") << QStringLiteral("csv") << true
                                     << QByteArray("group,size,path,modified,checked\r\n"
                                                   "7,6,/a,1970-01-01T00:00:01Z,0\r\n"
                                                   "7,6,\"/b,c\",1970-01-01T00:00:02Z,1\r\n"
                                                   "9,9,/d,1970-01-01T00:00:03Z,1\r\n"
                                                   "9,9,/e,1970-01-01T00:00:04Z,0\r\n");
    QTest::newRow("json") << QStringLiteral("json") << false
                          << QByteArray("[\n{\"size\": 6, \"paths\": [\"/a\", \"/b,c\"]},\n"
                                        "{\"size\": 9, \"paths\": [\"/d\", \"/e\"]}\n]\n");
    // The three arrays run in parallel: index 1 of the first group is /b,c, modified at second 2
    // and checked.
    QTest::newRow("json with checks")
        << QStringLiteral("json") << true
        << QByteArray("[\n{\"group\": 7, \"size\": 6, \"paths\": [\"/a\", \"/b,c\"], "
                      "\"modified\": [\"1970-01-01T00:00:01Z\", \"1970-01-01T00:00:02Z\"], \"checked\": [false, true]},\n"
                      "{\"group\": 9, \"size\": 9, \"paths\": [\"/d\", \"/e\"], "
                      "\"modified\": [\"1970-01-01T00:00:03Z\", \"1970-01-01T00:00:04Z\"], \"checked\": [true, false]}\n]\n");
    QTest::newRow("fdupes ignores checks") << QStringLiteral("fdupes") << true << QByteArray("/a\n/b,c\n\n/d\n/e\n\n");
}

void TestExportFormats::writer()
{
    QFETCH(QString, format);
    QFETCH(bool, checks);
    QFETCH(QByteArray, text);
    // The result is dereferenced unchecked, so a row must use a format name that exists.
    TExportWriter Writer(*ExportFormatByName(format), checks ? TExportColumns::WithChecks : TExportColumns::Plain);
    std::string Out;
    Writer.Begin(Out);
    // The arguments are group key, size, path, modification time in nanoseconds and check mark:
    // 1000000000 becomes 00:00:01Z.
    Writer.AddFile(Out, 7, 6, u"/a", 1000000000, false);
    Writer.AddFile(Out, 7, 6, u"/b,c", 2000000000, true);
    Writer.AddFile(Out, 9, 9, u"/d", 3000000000, true);
    Writer.AddFile(Out, 9, 9, u"/e", 4000000000, false);
    Writer.End(Out);
    QCOMPARE(QByteArray::fromStdString(Out), text);
    // Four files under two keys, whatever the format and the columns.
    QCOMPARE(Writer.Groups(), 2);
    QCOMPARE(Writer.Files(), 4);
}

QTEST_GUILESS_MAIN(TestExportFormats)
#include "tst_exportformats.moc"
