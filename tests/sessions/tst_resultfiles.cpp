// Results in files that other programs read and write: the window's export read back by a
// CSV reader and by Qt's JSON, and a session written by paxmere-find loaded by the window.
#include "CsvReader.h"
#include "SessionFixture.h"
#include "clHideEntries.h"
#include "plPathBytes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QtTest>

namespace {

using TRows = QList<QStringList>; // group, size, path, modified, checked (1 or 0)

// Rows of an export as the CSV reader reads them, or as read from the JSON groups.
TRows ExportRows(const QByteArray &Text, bool Json)
{
    TRows Rows;
    if (!Json) {
        Rows = ReadCsv(QString::fromUtf8(Text));
        // For an empty text, value(0) is an empty row, which fails this test too. Wrong input of
        // either format gives no rows, so the comparison with the expected rows fails.
        if (Rows.value(0) != QStringList({QStringLiteral("group"), QStringLiteral("size"), QStringLiteral("path"),
                                          QStringLiteral("modified"), QStringLiteral("checked")}))
            return {};
        return Rows.mid(1);
    }
    QJsonParseError Error;
    const QJsonDocument Doc = QJsonDocument::fromJson(Text, &Error);
    if (Error.error != QJsonParseError::NoError)
        return {};
    for (const QJsonValue &Group : Doc.array()) {
        const QJsonArray Paths = Group[QLatin1String("paths")].toArray();
        const QJsonArray Modified = Group[QLatin1String("modified")].toArray();
        const QJsonArray Checked = Group[QLatin1String("checked")].toArray();
        if (Modified.size() != Paths.size() || Checked.size() != Paths.size())
            return {};
        // Group and size are repeated for each file, as in the CSV: a group with three paths
        // becomes three rows. Both formats can then be compared with the same expected rows.
        for (qsizetype I = 0; I < Paths.size(); ++I)
            Rows << QStringList{QString::number(Group[QLatin1String("group")].toInteger()),
                                QString::number(Group[QLatin1String("size")].toInteger()), Paths[I].toString(),
                                Modified[I].toString(), Checked[I].toBool() ? QStringLiteral("1") : QStringLiteral("0")};
    }
    return Rows;
}

// Groups as (size, paths) in order.
using TGroupList = QList<QPair<qint64, QStringList>>;

TGroupList ModelGroups(const TResultsModel &Model)
{
    TGroupList Groups;
    // Keeps the order of groups and files, so a comparison of two such lists also checks the
    // order.
    for (const auto &Group : Model.Groups()) {
        QStringList Paths;
        for (const auto &File : Group->Children)
            Paths << File->Data->FullPath();
        Groups << qMakePair(Group->Size(), Paths);
    }
    return Groups;
}

} // namespace

class ResultFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void exportParsedBack_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::newRow("csv") << QStringLiteral("out.csv");
        QTest::newRow("json") << QStringLiteral("out.json");
    }
    // What the list shows, hidden entries left out, groups numbered by their place in the
    // list, with their check marks; odd names come back as they are.
    void exportParsedBack()
    {
        QFETCH(QString, Name);
        TFixture F;
        const struct
        {
            // Counted from 0 and used as an index into Groups. The names below hold what a CSV
            // field must quote or could lose: a comma, quotes, a space at the end, a line feed and
            // letters outside ASCII.
            int Group;
            const char *Rel;
            bool Checked;
        } Files[] = {
            {0, "h/x", false},          {0, "h/y", true},             {1, "e/x", true},
            {2, "g2/plain", false},     {2, "g2/comma, name", true},  {2, "g2/quote \"q\" ", false},
            {3, "g3/line\nfeed", true}, {3, "g3/Grüße €", false},     {3, "g3/hidden", false},
        };
        QList<TResultNode *> Groups;
        // The sizes are 10, 20, 30 and 40, and the files written below are just as long as their
        // group says.
        for (int G = 0; G < 4; ++G)
            Groups << F.Model.AddGroup(10 * (G + 1));
        qint64 Time = 1700000000;
        for (const auto &File : Files) {
            const QString Rel = QString::fromUtf8(File.Rel);
            F.Tree.File(Rel, QByteArray(10 * (File.Group + 1), 'a'));
            // Each file gets its own second, from 1700000001 for h/x to 1700000009 for g3/hidden,
            // so a time in the wrong row is noticed. The expected rows below follow this count.
            F.Tree.SetMTime(Rel, ++Time);
            AddResultFile(F.Model, Groups[File.Group], F.Tree.Path(Rel), File.Checked);
        }
        // The first group leaves the list; the second stays in it with no file.
        HideGroup(F.Model, FindResult(F.Model, F.Tree.Root(), QStringLiteral("h/x")));
        // The group of e/x stays in the list as number 1 though it has nothing to export. The next
        // two are therefore numbered 2 and 3, not 1 and 2.
        HideFile(F.Model, FindResult(F.Model, F.Tree.Root(), QStringLiteral("e/x")));
        HideFile(F.Model, FindResult(F.Model, F.Tree.Root(), QStringLiteral("g3/hidden")));

        F.Export(Name);
        QCOMPARE(F.Dialogs.FileQuestions.size(), 1);
        QCOMPARE(F.Dialogs.FileQuestions[0].Title, QStringLiteral("Export Results"));
        // Of 9 files, 2 leave with the first group and 2 are hidden singly, which leaves 5. The
        // proposal ends in ".csv" for the JSON row as well, because the format follows from the
        // name answered.
        QCOMPARE(F.Dialogs.FileQuestions[0].ProposedName, QStringLiteral("2024-03-07.14.05 - 5 Results.csv"));
        QCOMPARE(F.Dialogs.FileQuestions[0].Filter, QStringLiteral("CSV file|*.csv|JSON file|*.json"));
        QCOMPARE(F.LastInstruction(), QStringLiteral("Saving finished"));
        QCOMPARE(F.LastContent(), QStringLiteral("5 entries saved to file."));
        QCOMPARE(F.Window.Title->text(), QStringLiteral("Exporting Results..."));
        QCOMPARE(F.Window.Content->text(), QStringLiteral("5 of 5 entries saved."));
        // The test files all lie in subfolders, which are not listed, so the export must be the
        // only file here, with no temporary one beside it.
        QCOMPARE(FolderEntries(F.Tree.Root()), QStringList{Name});

        // Files are listed in the second and third rows, the third and fourth groups built.
        auto Row = [&F](int Group, const char *Rel, qint64 MTime, bool Checked) {
            // Group is the number in the list, counted from 1. As the first group built has left
            // the list, it equals the index in Files, and the size formula still fits: group 2 has
            // size 30.
            return QStringList{QString::number(Group), QString::number(10 * (Group + 1)),
                               F.Tree.Path(QString::fromUtf8(Rel)),
                               QDateTime::fromSecsSinceEpoch(MTime, Qt::UTC).toString(Qt::ISODate),
                               Checked ? QStringLiteral("1") : QStringLiteral("0")};
        };
        // Times are expected in UTC, so 1700000004 reads 2023-11-14T22:13:24Z whatever the zone of
        // the machine. The unchecked and checked rows alternate, which shows a mark that slips to
        // a neighbour.
        const TRows Expected{Row(2, "g2/plain", 1700000004, false), Row(2, "g2/comma, name", 1700000005, true),
                             Row(2, "g2/quote \"q\" ", 1700000006, false), Row(3, "g3/line\nfeed", 1700000007, true),
                             Row(3, "g3/Grüße €", 1700000008, false)};
        QCOMPARE(ExportRows(Read(F.Tree.Path(Name)), Name.endsWith(QLatin1String(".json"))), Expected);
    }

    void exportNamesInAnyBytes_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QByteArray>("Written"); // the two paths as the file holds them
        QTest::newRow("csv") << QStringLiteral("out.csv")
                             << QByteArray("1,3,/m/caf\xe9,2023-11-14T22:13:20Z,1\r\n"
                                           "1,3,\"/m/\xe2\x82,\xff\",2023-11-14T22:13:20Z,0\r\n");
        QTest::newRow("json") << QStringLiteral("out.json")
                              << QByteArray("\"paths\": [\"/m/caf\\udce9\", \"/m/\\udce2\\udc82,\\udcff\"]");
    }
    // The window's export writes a name in any bytes as the command line does: its raw bytes
    // in CSV, each stray byte as \udcXX in JSON. Nothing here touches the files.
    void exportNamesInAnyBytes()
    {
        QFETCH(QString, Name);
        QFETCH(QByteArray, Written);
        TFixture F;
        TResultNode *Group = F.Model.AddGroup(3);
        const std::pair<QByteArray, bool> Files[] = {{"caf\xe9", true}, {"\xe2\x82,\xff", false}};
        for (const auto &[Bytes, Checked] : Files) {
            auto Record = std::make_unique<TFileData>();
            Record->Dir = QStringLiteral("/m/");
            Record->Name = PathFromBytes(Bytes);
            Record->Size = 3;
            Record->MTimeNs = 1700000000LL * 1000000000;
            F.Model.AddFile(Group, std::move(Record), Checked, true);
        }
        F.Export(Name);
        QCOMPARE(F.LastInstruction(), QStringLiteral("Saving finished"));
        QCOMPARE(F.LastContent(), QStringLiteral("2 entries saved to file."));
        const QByteArray Text = Read(F.Tree.Path(Name));
        QVERIFY2(Text.contains(Written), Text.constData());
    }

    // A session that paxmere-find writes loads in the window with the groups it printed.
    void sessionFromFind()
    {
        TFixture F;
        const QByteArray One(300, 'x');
        const QByteArray Two(5000, 'y');
        F.Tree.File(QStringLiteral("a/one"), One);
        F.Tree.File(QStringLiteral("b/one, copy"), One);
        F.Tree.File(QStringLiteral("b/Grüße\nzwei"), Two);
        F.Tree.File(QStringLiteral("c/zwei \"2\""), Two);
        F.Tree.File(QStringLiteral("c/one"), One);
        // Has the size of the "one" files but other content, so it must not join their group.
        F.Tree.File(QStringLiteral("c/alone"), QByteArray(300, 'z'));
        const QString Session = F.Tree.Path(QStringLiteral("found.session"));
        QProcess Find;
        // One run gives both results, the JSON on standard output and the session file, so the two
        // describe the same search.
        Find.start(QStringLiteral(PAXMERE_FIND),
                   {QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--session"), Session,
                    F.Tree.Path(QStringLiteral("a")), F.Tree.Path(QStringLiteral("b")), F.Tree.Path(QStringLiteral("c"))});
        // Also false when the program could not be started, not only after the 60 seconds.
        QVERIFY(Find.waitForFinished(60000));
        QCOMPARE(Find.exitCode(), 0);
        QJsonParseError Error;
        const QJsonDocument Doc = QJsonDocument::fromJson(Find.readAllStandardOutput(), &Error);
        QCOMPARE(Error.error, QJsonParseError::NoError);
        TGroupList Printed;
        for (const QJsonValue &Group : Doc.array()) {
            QStringList Paths;
            for (const QJsonValue &Path : Group[QLatin1String("paths")].toArray())
                Paths << Path.toString();
            Printed << qMakePair(Group[QLatin1String("size")].toInteger(), Paths);
        }
        // Checked before loading, since an empty output would otherwise match an empty model
        // below.
        QCOMPARE(Printed.size(), 2);

        F.Load(Session);
        // Sizes, paths and their order must agree, including the path with a line feed and the one
        // with quotes.
        QCOMPARE(ModelGroups(F.Model), Printed);
        QCOMPARE(F.LastInstruction(), QStringLiteral("Session restored"));
        QCOMPARE(F.LastContent(), QStringLiteral("Your saved session contained 5 items.\nAll items have been restored "
                                                 "to current session."));
        // Three files with the content of One and two with that of Two.
        QCOMPARE(ScanStatus.FilesFound, 5);
        QCOMPARE(F.ResultPages, 1);
    }
};

QTEST_MAIN(ResultFilesTest)
#include "tst_resultfiles.moc"
