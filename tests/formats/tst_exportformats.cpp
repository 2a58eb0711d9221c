/*
 * Checks how file paths, sizes and times are written as fdupes, JSON and CSV text. One table of
 * awkward names feeds two tests: one compares the exact text of each form, the other passes the
 * JSON through Python and compares the bytes that come back. Further tests read an escaped string
 * back with Qt's JSON parser, check times at the edges of a second, and check grouping and check
 * marks. Output is gathered in a std::string through one order of calls: Begin, AddFile for each
 * file with a group's files in a row, then End.
 */
#include "clExportFormats.h"
#include "plPathBytes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <string>

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row.
class TestExportFormats : public QObject
{
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void jsonBackToBytes();
    void jsonString();
    void isoTime_data();
    void isoTime();
    void writer_data();
    void writer();
};

namespace {

// A name in any bytes and how each form writes it.
struct TNameForms
{
    const char *Tag;
    // Json leaves out the quotes around the string, which the test adds, while Csv is the whole
    // field with any quotes it needs.
    QByteArray Bytes, Fdupes, Json, Csv;
};

const QList<TNameForms> &NameForms()
{
    // Name, fdupes' line, the inside of the JSON string, the CSV field.
    static const QList<TNameForms> Names = {
        {"plain", "/a b/c.txt", "/a b/c.txt", "/a b/c.txt", "/a b/c.txt"},
        {"utf-8", "/Gr\xc3\xbc\xc3\x9f" "e\xe2\x82\xac\xf0\x9f\x98\x80", "/Gr\xc3\xbc\xc3\x9f" "e\xe2\x82\xac\xf0\x9f\x98\x80",
         "/Gr\xc3\xbc\xc3\x9f" "e\xe2\x82\xac\xf0\x9f\x98\x80", "/Gr\xc3\xbc\xc3\x9f" "e\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"latin-1", "/caf\xe9.txt", "/caf\\xE9.txt", "/caf\\udce9.txt", "/caf\xe9.txt"},
        {"cp437 folder", "/\x84rger/\x94l", "/\\x84rger/\\x94l", "/\\udc84rger/\\udc94l", "/\x84rger/\x94l"},
        {"cut utf-8", "/\xe2\x82.txt", "/\\xE2\\x82.txt", "/\\udce2\\udc82.txt", "/\xe2\x82.txt"},
        {"lone continuation", "/\x80x", "/\\x80x", "/\\udc80x", "/\x80x"},
        {"overlong slash", "/\xc0\xaf", "/\\xC0\\xAF", "/\\udcc0\\udcaf", "/\xc0\xaf"},
        {"encoded surrogate", "/\xed\xa0\x80", "/\\xED\\xA0\\x80", "/\\udced\\udca0\\udc80", "/\xed\xa0\x80"},
        {"beyond U+10FFFF", "/\xf4\x90\x80\x80", "/\\xF4\\x90\\x80\\x80", "/\\udcf4\\udc90\\udc80\\udc80",
         "/\xf4\x90\x80\x80"},
        {"line feed", "/new\nline", "/new\\nline", "/new\\nline", "\"/new\nline\""},
        {"carriage return", "/a\rb", "/a\\rb", "/a\\rb", "\"/a\rb\""},
        {"backslash", "/back\\nslash", "/back\\\\nslash", "/back\\\\nslash", "/back\\nslash"},
        {"quote", "/quote\"d\"", "/quote\"d\"", "/quote\\\"d\\\"", "\"/quote\"\"d\"\"\""},
        {"comma", "/same,2", "/same,2", "/same,2", "\"/same,2\""},
        {"latin-1 and a comma", "/\xe9,\xff", "/\\xE9,\\xFF", "/\\udce9,\\udcff", "\"/\xe9,\xff\""},
        {"edge spaces", " a ", " a ", " a ", "\" a \""},
        {"control characters", "/a\x01\x1f\t", "/a\x01\x1f\t", "/a\\u0001\\u001f\\t", "/a\x01\x1f\t"},
    };
    return Names;
}

} // namespace

void TestExportFormats::names_data()
{
    // Each row must stream its values in the order and with the types of these columns; QFETCH
    // later finds them by name.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("fdupes");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("csv");
    for (const TNameForms &Name : NameForms())
        QTest::newRow(Name.Tag) << Name.Bytes << Name.Fdupes << Name.Json << Name.Csv;
}

// Each name goes in as the program carries it (stray bytes as lone surrogates) and comes out
// of each form as its bytes say.
void TestExportFormats::names()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, fdupes);
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, csv);
    const QString Path = PathFromBytes(bytes);
    // Each call uses a new writer, so no group number or count carries over from one format to the
    // next.
    const auto Written = [&Path](TExportFormat Format) {
        TExportWriter Writer(Format);
        std::string Out;
        Writer.Begin(Out);
        // The key is 5, yet the expected text says group 1, because the plain form counts groups
        // itself.
        Writer.AddFile(Out, 5, 3, Path, 0);
        Writer.End(Out);
        return QByteArray::fromStdString(Out);
    };
    // The first line feed ends the path, the second ends the group.
    QCOMPARE(Written(TExportFormat::Fdupes), fdupes + "\n\n");
    QCOMPARE(Written(TExportFormat::Json),
             "[\n{\"group\": 1, \"size\": 3, \"paths\": [\"" + json + "\"], \"modified\": [\"1970-01-01T00:00:00Z\"]}\n]\n");
    QCOMPARE(Written(TExportFormat::Csv), "group,size,path,modified\r\n1,3," + csv + ",1970-01-01T00:00:00Z\r\n");
}

// Python's json.load and os.fsencode give back every name's exact bytes.
void TestExportFormats::jsonBackToBytes()
{
    const QString Python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (Python.isEmpty())
        QSKIP("python3 is not installed");
    TExportWriter Writer(TExportFormat::Json);
    std::string Out;
    Writer.Begin(Out);
    QByteArray Expected;
    for (const TNameForms &Name : NameForms()) {
        // Integer division gives the keys 0, 0, 1, 1, 2 and so on, so names go in pairs and the
        // JSON holds many groups. The number of names is odd, so the last group has one path.
        Writer.AddFile(Out, Writer.Files() / 2, 1, PathFromBytes(Name.Bytes), 0);
        // A path cannot hold a zero byte, so it marks the end of each name without doubt, even for
        // names with line feeds.
        Expected += Name.Bytes + '\0';
    }
    Writer.End(Out);
    QProcess P;
    // Python's own choice of the file system's encoding would follow the locale.
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    // In this mode os.fsencode writes UTF-8 and turns U+DC80 to U+DCFF back into the single bytes
    // 80 to FF.
    Environment.insert(QStringLiteral("PYTHONUTF8"), QStringLiteral("1"));
    P.setProcessEnvironment(Environment);
    P.start(Python, {QStringLiteral("-c"),
                     QStringLiteral("import json, os, sys\n"
                                    "for group in json.load(sys.stdin.buffer):\n"
                                    "    for path in group['paths']:\n"
                                    "        sys.stdout.buffer.write(os.fsencode(path) + b'\\0')\n")});
    QVERIFY(P.waitForStarted());
    P.write(Out.data(), qint64(Out.size()));
    // json.load reads to the end of its input, so without this close Python would wait and the
    // next step would time out.
    P.closeWriteChannel();
    QVERIFY(P.waitForFinished(30000));
    // Compared before the exit code, so that a failure shows Python's own message.
    QCOMPARE(P.readAllStandardError(), QByteArray());
    QCOMPARE(P.exitCode(), 0);
    QCOMPARE(P.readAllStandardOutput(), Expected);
}

void TestExportFormats::jsonString()
{
    // Every character below U+0020, the quote, the backslash and letters beyond ASCII.
    QString Text = QStringLiteral("a\"b\\c/Grüße €😀");
    // Starts at U+0000, so the text holds a zero character that must not cut it short.
    for (char16_t C = 0; C < 0x20; ++C)
        Text += QChar(C);
    // The string is wrapped in an array to make a whole document, and is read back below as
    // element 0.
    std::string Out = "[";
    AppendJsonString(Out, PathToBytes(Text));
    Out += "]";
    QJsonParseError Error;
    const QJsonDocument Doc = QJsonDocument::fromJson(QByteArray::fromStdString(Out), &Error);
    QCOMPARE(Error.error, QJsonParseError::NoError);
    QCOMPARE(Doc.array().at(0).toString(), Text);
}

void TestExportFormats::isoTime_data()
{
    QTest::addColumn<qint64>("nanoseconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("epoch") << qint64(0) << QStringLiteral("1970-01-01T00:00:00Z");
    // 1700000000 whole seconds and 999999999 ns: rounding up would give 22:13:21.
    QTest::newRow("fraction dropped") << qint64(1700000000999999999) << QStringLiteral("2023-11-14T22:13:20Z");
    // Rounds down, not towards zero: -1 ns lies in second -1, while plain integer division would
    // give 0 and so the epoch.
    QTest::newRow("before the epoch") << qint64(-1) << QStringLiteral("1969-12-31T23:59:59Z");
}

void TestExportFormats::isoTime()
{
    QFETCH(qint64, nanoseconds);
    QFETCH(QString, text);
    QCOMPARE(IsoUtcTime(nanoseconds), text);
}

// Two groups keyed 7 and 9: the plain form numbers groups as written, the form with check
// marks writes the caller's keys; both have one shape but for the check marks.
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
    // The marks add a last column of 0 or 1, and the groups now show 7 and 9 instead of 1 and 2.
    QTest::newRow("csv with checks") << QStringLiteral("csv") << true
                                     << QByteArray("group,size,path,modified,checked\r\n"
                                                   "7,6,/a,1970-01-01T00:00:01Z,0\r\n"
                                                   "7,6,\"/b,c\",1970-01-01T00:00:02Z,1\r\n"
                                                   "9,9,/d,1970-01-01T00:00:03Z,1\r\n"
                                                   "9,9,/e,1970-01-01T00:00:04Z,0\r\n");
    QTest::newRow("json")
        << QStringLiteral("json") << false
        << QByteArray("[\n{\"group\": 1, \"size\": 6, \"paths\": [\"/a\", \"/b,c\"], "
                      "\"modified\": [\"1970-01-01T00:00:01Z\", \"1970-01-01T00:00:02Z\"]},\n"
                      "{\"group\": 2, \"size\": 9, \"paths\": [\"/d\", \"/e\"], "
                      "\"modified\": [\"1970-01-01T00:00:03Z\", \"1970-01-01T00:00:04Z\"]}\n]\n");
    // The "checked" list runs parallel to "paths" and "modified", one entry per file in the same
    // order.
    QTest::newRow("json with checks")
        << QStringLiteral("json") << true
        << QByteArray("[\n{\"group\": 7, \"size\": 6, \"paths\": [\"/a\", \"/b,c\"], "
                      "\"modified\": [\"1970-01-01T00:00:01Z\", \"1970-01-01T00:00:02Z\"], \"checked\": [false, true]},\n"
                      "{\"group\": 9, \"size\": 9, \"paths\": [\"/d\", \"/e\"], "
                      "\"modified\": [\"1970-01-01T00:00:03Z\", \"1970-01-01T00:00:04Z\"], \"checked\": [true, false]}\n]\n");
    // An empty line follows each group, the last one too.
    QTest::newRow("fdupes ignores checks") << QStringLiteral("fdupes") << true << QByteArray("/a\n/b,c\n\n/d\n/e\n\n");
}

void TestExportFormats::writer()
{
    QFETCH(QString, format);
    QFETCH(bool, checks);
    QFETCH(QByteArray, text);
    // The result is dereferenced at once, so each row's format must be a name that
    // ExportFormatByName knows.
    TExportWriter Writer(*ExportFormatByName(format), checks ? TExportColumns::WithChecks : TExportColumns::Plain);
    std::string Out;
    Writer.Begin(Out);
    // Times are in nanoseconds, so 1000000000 is written as 00:00:01Z. The change of key from 7 to
    // 9 further down is what starts the second group.
    Writer.AddFile(Out, 7, 6, QStringLiteral("/a"), 1000000000, false);
    Writer.AddFile(Out, 7, 6, QStringLiteral("/b,c"), 2000000000, true);
    Writer.AddFile(Out, 9, 9, QStringLiteral("/d"), 3000000000, true);
    Writer.AddFile(Out, 9, 9, QStringLiteral("/e"), 4000000000, false);
    Writer.End(Out);
    QCOMPARE(QByteArray::fromStdString(Out), text);
    // Both counts hold for each format, with or without check marks.
    QCOMPARE(Writer.Groups(), 2);
    QCOMPARE(Writer.Files(), 4);
}

// Runs without a GUI application, so no display is needed. The moc include below is there because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestExportFormats)
#include "tst_exportformats.moc"
