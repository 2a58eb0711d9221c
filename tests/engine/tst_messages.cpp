/*
 * Checks the lookup of message texts by name, the filling of their placeholders, and the two
 * combined in FormatMessage. ExpectedEntries is the reference for the plain lookup and for the
 * threaded one, so a text changed in the program has to be changed there too. FillPlaceholders is
 * tried on bare patterns first, which tells a fault in filling apart from one in the lookup.
 * Unknown names must end in EMessageNotFound, both directly and through FormatMessage.
 */
#include "utsMessages.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Both members point to string literals, which live as long as the program, so the threads of
// concurrentLookups can read the entries without copies or locks. Text keeps its placeholders,
// since GetMessage returns it unfilled.
struct TExpected
{
    const char *Name;
    const char *Text;
};

// Every entry the program looks up, with its text.
const TExpected ExpectedEntries[] = {
    {"CONST_APP_TITLE", "Vantrel Paxmere"},
    {"CONST_ConfirmDel", "Are you sure you want to move this file to the Trash?"},
    {"CONST_ConfirmDelPerma", "Are you sure you want to permanently delete this file?"},
    {"CONST_ConfirmDelSelected",
     "Are you sure you want to move the selected items to the Trash?"},
    {"CONST_ConfirmDelSelectedPerma",
     "Are you sure you want to permanently delete all of the selected files?"},
    {"CONST_Copying_Files", "Copying Files"},
    {"CONST_Copying_x_of_y_Files", "Copying Files: %d of %d"},
    {"CONST_Deleted_x_of_y_Files", "Deleted %d out of %d Files"},
    {"CONST_DeleteFile", "Delete File"},
    {"CONST_DeleteSelection", "Delete Multiple Items"},
    {"CONST_FileDateModified", "Date modified"},
    {"CONST_FileName", "File Name"},
    {"CONST_FileSize", "Size"},
    {"CONST_Finished_Copying_i_Files", "Finished copying %d Files"},
    {"CONST_Finished_Moving_i_Files", "Finished Moving %d Files"},
    {"CONST_Folder", "Path"},
    {"CONST_Folder_Does_Not_Exist", "Folder does not exist"},
    {"CONST_ListViewHeaderText", "%s Files (%s each), total group size: %s"},
    {"CONST_Moving_Files", "Moving Files"},
    {"CONST_Moving_x_of_y_Files", "Moving Files: %d of %d"},
    {"CONST_NewBackupDir", "Select default Backup Directory"},
    {"CONST_Prepared_x_of_y_Files", "Prepared %d of %d Files"},
    {"CONST_Sel_Dir", "Select Destination Directory"},
    {"CONST_SelectDirToExclude", "Select directory to exclude"},
};

// Also used on the text of a caught exception, which is therefore expected to be UTF-8.
QString S(const char *Text)
{
    return QString::fromUtf8(Text);
}

} // namespace

// Qt Test pairs the slots by name: it calls the one ending in _data first, then runs its partner
// once for each row added there.
class TestMessages : public QObject
{
    Q_OBJECT

private slots:
    void getMessage_data();
    void getMessage();
    void missingNameThrows_data();
    void missingNameThrows();
    void fillPlaceholders_data();
    void fillPlaceholders();
    void formatMessage_data();
    void formatMessage();
    void formatMessageOfMissingNameThrows();
    void concurrentLookups();
};

void TestMessages::getMessage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    for (const TExpected &entry : ExpectedEntries) {
        const QString name = S(entry.Name);
        const QString text = S(entry.Text);
        // Each entry yields three rows with the same text, because the lookup must ignore the case
        // of ASCII letters. The name goes in as an argument, since addRow treats its first
        // parameter as a printf format.
        QTest::addRow("%s", entry.Name) << name << text;
        QTest::addRow("%s lower", entry.Name) << name.toLower() << text;
        QTest::addRow("%s upper", entry.Name) << name.toUpper() << text;
    }
}

void TestMessages::getMessage()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QCOMPARE(GetMessage(name), text);
}

void TestMessages::missingNameThrows_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("unknown") << QStringLiteral("CONST_NoSuchText");
    QTest::newRow("empty") << QString();
    // This name and the next sort before and after all the entries, where a search in an ordered
    // table could run off its ends.
    QTest::newRow("before the first") << QStringLiteral("A");
    QTest::newRow("after the last") << QStringLiteral("CONST_zzz");
    // A name must match over its whole length: one letter too few, or one space too many in the
    // next row, counts as missing.
    QTest::newRow("prefix of a name") << QStringLiteral("CONST_APP_TITL");
    QTest::newRow("name plus a space") << QStringLiteral("CONST_APP_TITLE ");
    // Only ASCII letters fold: U+017F (long s) must not match "s".
    QTest::newRow("non-ASCII look-alike") << QStringLiteral("CONST_\u017Fel_Dir");
}

void TestMessages::missingNameThrows()
{
    QFETCH(QString, name);
    try {
        GetMessage(name);
        // Reached only if GetMessage returned normally. An exception of another type is not caught
        // here and fails the test too.
        QFAIL("no exception");
    } catch (const EMessageNotFound &error) {
        // The message quotes the name as it was asked for, without folding its case: "A" gives
        // Constant "A" not found.
        QCOMPARE(S(error.what()), QStringLiteral("Constant \"") + name
                                      + QStringLiteral("\" not found"));
        QCOMPARE(error.Name(), name);
    }
}

void TestMessages::fillPlaceholders_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("expected");

    QTest::newRow("in order") << S("%s and %d") << QVariantList{S("x"), 7} << S("x and 7");
    // 5000000000 is beyond the range of a 32-bit int, so passing the argument through int would
    // change the number.
    QTest::newRow("64-bit integer") << S("%d") << QVariantList{qint64(5000000000)}
                                    << S("5000000000");
    QTest::newRow("negative integer") << S("%d") << QVariantList{-3} << S("-3");
    QTest::newRow("number as string") << S("%s") << QVariantList{42} << S("42");
    QTest::newRow("percent sign") << S("100%% of %d") << QVariantList{3} << S("100% of 3");
    // The first placeholder becomes "%s" and the second "%d%%". Scanning the result again would
    // use up the inserted "%s" or shorten "%%" to "%", so filling has to be one pass over the
    // pattern.
    QTest::newRow("inserted text is not scanned")
        << S("%s-%s") << QVariantList{S("%s"), S("%d%%")} << S("%s-%d%%");
    // With one argument for two placeholders, the first becomes 4 and the second stays in the text
    // as written.
    QTest::newRow("missing argument kept") << S("%d of %d") << QVariantList{4} << S("4 of %d");
    QTest::newRow("extra argument ignored") << S("%d") << QVariantList{1, 2} << S("1");
    // Neither "%x" nor a lone percent sign at the end takes an argument, so the 1 goes unused.
    QTest::newRow("other percent forms kept") << S("%x %") << QVariantList{1} << S("%x %");
}

void TestMessages::fillPlaceholders()
{
    QFETCH(QString, pattern);
    QFETCH(QVariantList, args);
    QFETCH(QString, expected);
    QCOMPARE(FillPlaceholders(pattern, args), expected);
}

void TestMessages::formatMessage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("expected");

    QTest::newRow("copying") << S("CONST_Copying_x_of_y_Files") << QVariantList{3, 10}
                             << S("Copying Files: 3 of 10");
    // The sizes arrive as finished strings; filling only puts them in place, in the order of the
    // arguments.
    QTest::newRow("header text")
        << S("CONST_ListViewHeaderText") << QVariantList{S("2"), S("1.5 MB"), S("3 MB")}
        << S("2 Files (1.5 MB each), total group size: 3 MB");
    QTest::newRow("name in lower case") << S("const_finished_moving_i_files") << QVariantList{2}
                                        << S("Finished Moving 2 Files");
    QTest::newRow("no placeholders") << S("CONST_APP_TITLE") << QVariantList{1}
                                     << S("Vantrel Paxmere");
}

void TestMessages::formatMessage()
{
    QFETCH(QString, name);
    QFETCH(QVariantList, args);
    QFETCH(QString, expected);
    QCOMPARE(FormatMessage(name, args), expected);
}

void TestMessages::formatMessageOfMissingNameThrows()
{
    // The exception from the lookup has to pass through FormatMessage and not turn into an empty
    // or partly filled text.
    QVERIFY_THROWS_EXCEPTION(EMessageNotFound, FormatMessage(S("CONST_Nope"), {1}));
}

void TestMessages::concurrentLookups()
{
    constexpr int threadCount = 4;
    constexpr int rounds = 500;
    // Threads only count their failures. QCOMPARE inside the lambda would return from the lambda
    // alone, and the test function would carry on.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&wrong, t] {
            for (int round = 0; round < rounds; ++round) {
                for (const TExpected &entry : ExpectedEntries) {
                    // Neighbouring threads use different spellings in the same round: in round 0,
                    // threads 0 and 2 ask for the name as written, 1 and 3 in lower case. Each
                    // thread switches spelling every round.
                    const QString name = (round + t) % 2 ? S(entry.Name).toLower() : S(entry.Name);
                    if (GetMessage(name) != S(entry.Text))
                        ++wrong;
                }
                try {
                    // The failing path runs concurrently as well. Returning normally counts as
                    // wrong, and an exception of another type would leave the thread function and
                    // terminate the program.
                    GetMessage(S("CONST_Missing"));
                    ++wrong;
                } catch (const EMessageNotFound &) {
                }
            }
        });
    }
    // All threads must be joined before the counter is read and before it goes out of scope, as
    // they hold a reference to it. Destroying a thread still joinable would also terminate the
    // program.
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(wrong.load(), 0);
}

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
