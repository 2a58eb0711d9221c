/*
 * Checks the program's small helpers for sizes, durations, paths, text pieces, version, shell
 * targets and file icons by comparing each result with an expected value. Most tests come in
 * pairs: a function ending in _data fills a table, and Qt Test then runs the function of the same
 * name once per row, where QFETCH picks the cells by column name. The default locale is state
 * shared by the whole process, so it is set to C before the first test and put back after every
 * run. The icon tests rest on a small theme installed once at the start, and icon types stay
 * remembered from one test to the next.
 */
#include "IconTheme.h"
#include "plShell.h"
#include "utsCommonFuncs.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <limits>

// Qt Test runs the private slots in the order they are declared. That order matters for the icon
// tests, because what one has looked up by a name's ending is still remembered in the next.
class TestCommonFuncs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Called by Qt Test after every test function and every data row, also when a check failed and
    // returned early.
    void cleanup();

    void fileSizeText_data();
    void fileSizeText();
    void groupDigits_data();
    void groupDigits();
    void durationText_data();
    void durationText();
    void addPathDelimiter_data();
    void addPathDelimiter();
    void pathInFolder_data();
    void pathInFolder();
    void appDirectoryHoldsTheExecutable();
    void ensureDirectory_data();
    void ensureDirectory();
    void nextToken_data();
    void nextToken();
    void splitByChar_data();
    void splitByChar();
    void programVersionText_data();
    void programVersionText();
    void programVersionParts();
    void personalFolderFollowsXdgDocumentsDir();
    void shellTargetUrl_data();
    void shellTargetUrl();
    void showHelpWindowRestoresWindowWithExactTitle();
    void shellIconIndexSharesOneEntryPerFileType();
    void shellIconIndexComesFromTheNameAlone();
    void shellIconIndexFailures();

private:
    // A member rather than a local of initTestCase, because the folder and its icons are deleted
    // with this object and the icon tests still need them much later.
    QTemporaryDir FThemeDir;
};

namespace {

// Typed as qint64 so that the products built on it are computed in 64 bits; 1024 to the fourth
// power is 2^40 and would overflow an int.
constexpr qint64 KB = 1024;
constexpr qint64 TB = KB * KB * KB * KB;

// Creates or overwrites a file. A failed check in here is recorded, but returns from this helper
// only, so the calling test goes on. The file is closed when the local goes out of scope, so
// callers can use it straight away.
void WriteFile(const QString &Path, const QByteArray &Content = {})
{
    QFile file(Path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(Content), Content.size());
}

} // namespace

// Runs once before all tests. The locale is set here as well as in cleanup, since cleanup has not
// run yet when the first test starts.
void TestCommonFuncs::initTestCase()
{
    QLocale::setDefault(QLocale::c());

    // A tiny icon theme, so that icon lookups do not depend on what this machine has.
    QVERIFY(FThemeDir.isValid());
    // The names decide what the icon tests expect: there is no image-png and no text-csv here, so
    // .png and .csv files must fall back on the generic icons of their kind.
    QVERIFY(InstallTestIconTheme(FThemeDir.path(), {QStringLiteral("text-plain"), QStringLiteral("text-x-generic"),
                                                    QStringLiteral("image-x-generic"), QStringLiteral("folder")},
                                 Qt::red));
}

// Without this a German default left by one row would change the numbers in the rows after it, and
// so would the digit grouping set up by groupDigits.
void TestCommonFuncs::cleanup()
{
    QLocale::setDefault(QLocale::c());
}

// The sizes are written as qint64 because the type streamed into a row must match the type of its
// column exactly; a plain int would be refused.
void TestCommonFuncs::fileSizeText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("expected");

    const QString c = QStringLiteral("C");
    const QString de = QStringLiteral("de_DE");
    // A negative size gives an empty text, not a number with a minus sign.
    QTest::newRow("negative") << c << qint64(-1) << QString();
    QTest::newRow("most negative") << c << std::numeric_limits<qint64>::min() << QString();
    QTest::newRow("zero") << c << qint64(0) << QStringLiteral("0 bytes");
    QTest::newRow("one byte") << c << qint64(1) << QStringLiteral("1 byte");
    QTest::newRow("two bytes") << c << qint64(2) << QStringLiteral("2 bytes");
    QTest::newRow("largest byte count") << c << qint64(1023) << QStringLiteral("1023 bytes");
    QTest::newRow("one KB") << c << qint64(1024) << QStringLiteral("1 KB");
    QTest::newRow("one and a half KB") << c << qint64(1536) << QStringLiteral("1.5 KB");
    // 1034 / 1024 is 1.0098, shown with two decimals as 1.01.
    QTest::newRow("two decimals") << c << qint64(1034) << QStringLiteral("1.01 KB");
    // 1029 / 1024 is 1.0049, which rounds to 1.00; zeros at the end of the fraction are dropped,
    // so the text is "1 KB".
    QTest::newRow("rounds to whole") << c << qint64(1029) << QStringLiteral("1 KB");
    QTest::newRow("512 KB") << c << qint64(524288) << QStringLiteral("512 KB");
    // The unit is chosen from the exact size, before rounding: one byte below 1 MB is still
    // counted in KB, and 1023.999 then rounds up to 1024. The row just under a TB shows the same
    // at the next border.
    QTest::newRow("rounds up to 1024 KB") << c << qint64(1048575) << QStringLiteral("1024 KB");
    QTest::newRow("one GB") << c << qint64(1073741824) << QStringLiteral("1 GB");
    QTest::newRow("1.25 GB") << c << qint64(1342177280) << QStringLiteral("1.25 GB");
    QTest::newRow("just under a TB") << c << TB - 1 << QStringLiteral("1024 GB");
    QTest::newRow("one TB") << c << TB << QStringLiteral("1 TB");
    // TB is the largest unit, so from here on the number grows instead of the unit.
    QTest::newRow("1024 TB stays in TB") << c << TB * KB << QStringLiteral("1024 TB");
    QTest::newRow("1536 TB") << c << TB * 1536 << QStringLiteral("1536 TB");
    // 2^63 - 1 bytes divided by 2^40 is just under 2^23, which rounds to 8388608.
    QTest::newRow("largest size") << c << std::numeric_limits<qint64>::max()
                                  << QStringLiteral("8388608 TB");
    QTest::newRow("de: comma") << de << qint64(1536) << QStringLiteral("1,5 KB");
    // 1048064 / 1024 is 1023.5. The comma comes from the German locale, but its thousands point
    // must not appear, which would give "1.023,5 KB".
    QTest::newRow("de: no group separator") << de << qint64(1048064)
                                            << QStringLiteral("1023,5 KB");
    QTest::newRow("de: bytes") << de << qint64(1023) << QStringLiteral("1023 bytes");
    QTest::newRow("de: large TB") << de << TB * 1536 + TB / 4 << QStringLiteral("1536,25 TB");
}

void TestCommonFuncs::fileSizeText()
{
    QFETCH(QString, locale);
    QFETCH(qint64, size);
    QFETCH(QString, expected);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(FileSizeText(size), expected);
}

// The locale name is a column because GroupDigitsInEveryLocale works on whatever default locale is
// set at the time of the call.
void TestCommonFuncs::groupDigits_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    // LANG=C and C.UTF-8 give the C locale, which leaves out the separator by itself.
    QTest::newRow("C") << QStringLiteral("C") << QStringLiteral("1,234,567");
    QTest::newRow("C.UTF-8") << QStringLiteral("C.UTF-8") << QStringLiteral("1,234,567");
    QTest::newRow("en_US") << QStringLiteral("en_US") << QStringLiteral("1,234,567");
    QTest::newRow("de_DE") << QStringLiteral("de_DE") << QStringLiteral("1.234.567");
}

// The locale under test must become the default first, then grouping is switched on, and only then
// is a fresh QLocale() asked, as it copies the default of that moment.
void TestCommonFuncs::groupDigits()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QLocale::setDefault(QLocale(locale));
    GroupDigitsInEveryLocale();
    QCOMPARE(QLocale().toString(1234567), expected);
    // The int and the qlonglong overloads are both checked, so that grouping holds for either
    // width.
    QCOMPARE(QLocale().toString(qlonglong(1234567)), expected);
    // The decimal point stays the locale's own.
    QCOMPARE(QLocale().decimalPoint(), QLocale(locale).decimalPoint());
}

// Minutes are padded to two places with a space only when they come first, so 60 gives " 1 min 0
// sec" while 3661 gives "1 hrs 1 min 1 sec".
void TestCommonFuncs::durationText_data()
{
    QTest::addColumn<qint32>("seconds");
    QTest::addColumn<QString>("expected");

    QTest::newRow("negative") << -5 << QString();
    QTest::newRow("zero") << 0 << QStringLiteral("0 sec");
    QTest::newRow("59") << 59 << QStringLiteral("59 sec");
    QTest::newRow("one minute") << 60 << QStringLiteral(" 1 min 0 sec");
    QTest::newRow("61") << 61 << QStringLiteral(" 1 min 1 sec");
    QTest::newRow("600") << 600 << QStringLiteral("10 min 0 sec");
    QTest::newRow("3599") << 3599 << QStringLiteral("59 min 59 sec");
    QTest::newRow("one hour") << 3600 << QStringLiteral("1 hrs 0 min 0 sec");
    QTest::newRow("3661") << 3661 << QStringLiteral("1 hrs 1 min 1 sec");
    // Hours are not turned into days: 90061 is 25 * 3600 + 1 * 60 + 1.
    QTest::newRow("over a day") << 90061 << QStringLiteral("25 hrs 1 min 1 sec");
    // 2147483647 is 596523 * 3600 with 847 left over, and 847 is 14 * 60 + 7.
    QTest::newRow("largest") << std::numeric_limits<qint32>::max()
                             << QStringLiteral("596523 hrs 14 min 7 sec");
}

void TestCommonFuncs::durationText()
{
    QFETCH(qint32, seconds);
    QFETCH(QString, expected);
    QCOMPARE(DurationText(seconds), expected);
    // The same text is expected under a German default, so the hours carry no thousands separator
    // in any of the rows.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    QCOMPARE(DurationText(seconds), expected);
}

void TestCommonFuncs::addPathDelimiter_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // An empty path stays empty; adding the delimiter would turn it into the root folder.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/");
    QTest::newRow("no delimiter") << QStringLiteral("/tmp") << QStringLiteral("/tmp/");
    QTest::newRow("has delimiter") << QStringLiteral("/tmp/") << QStringLiteral("/tmp/");
    QTest::newRow("relative") << QStringLiteral("a/b") << QStringLiteral("a/b/");
    QTest::newRow("backslash is a plain character") << QStringLiteral("a\\")
                                                    << QStringLiteral("a\\/");
}

void TestCommonFuncs::addPathDelimiter()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(AddPathDelimiter(path), expected);
}

// A folder holds itself and whatever continues its path after a delimiter. Comparing only the
// leading characters would wrongly put "/devel" into "/dev". String literals can be streamed here
// because Qt Test stores them as QString.
void TestCommonFuncs::pathInFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("expected");
    QTest::newRow("the folder itself") << "/dev" << "/dev" << true << true;
    QTest::newRow("the folder with a delimiter") << "/dev/" << "/dev" << true << true;
    QTest::newRow("below") << "/dev/null" << "/dev/" << true << true;
    QTest::newRow("deep below") << "/home/u/a b/c.txt" << "/home/u" << true << true;
    QTest::newRow("longer name") << "/devel" << "/dev" << true << false;
    QTest::newRow("longer name, entry with delimiter") << "/devel/x" << "/dev/" << true << false;
    QTest::newRow("parent of the folder") << "/home" << "/home/u" << true << false;
    QTest::newRow("case differs, sensitive") << "/Home/u" << "/home" << true << false;
    QTest::newRow("case differs, insensitive") << "/Home/u" << "/home" << false << true;
    QTest::newRow("non-ASCII") << "/m/Jóga/a" << "/m/Jóga" << true << true;
    // The root already ends in the delimiter, so the character after it belongs to a name; a rule
    // that demands another delimiter at that place would fail this row.
    QTest::newRow("root takes all") << "/usr/bin" << "/" << true << true;
    QTest::newRow("empty folder takes nothing") << "/usr" << "" << true << false;
}

void TestCommonFuncs::pathInFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, expected);
    QCOMPARE(PathInFolder(path, folder, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive), expected);
}

// The closing slash is part of the contract: the executable's name is appended to the result
// without adding one.
void TestCommonFuncs::appDirectoryHoldsTheExecutable()
{
    const QString dir = AppDirectory();
    QVERIFY(dir.endsWith(u'/'));
    QVERIFY(QFileInfo(dir).isAbsolute());
    QVERIFY(QFileInfo(dir + QFileInfo(QCoreApplication::applicationFilePath()).fileName())
                .isExecutable());
}

void TestCommonFuncs::ensureDirectory_data()
{
    QTest::addColumn<QString>("path"); // relative to a fresh temporary folder; "" = empty path
    QTest::addColumn<bool>("create");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<bool>("existsAfter");

    QTest::newRow("existing") << QStringLiteral("existing") << false << true << true;
    QTest::newRow("existing, create") << QStringLiteral("existing") << true << true << true;
    QTest::newRow("trailing delimiter") << QStringLiteral("existing/") << false << true << true;
    QTest::newRow("missing") << QStringLiteral("missing") << false << false << false;
    QTest::newRow("missing, create") << QStringLiteral("missing") << true << true << true;
    // Only the last folder of a path is created; with "missing" absent, "missing/child" fails and
    // leaves nothing behind.
    QTest::newRow("missing parent") << QStringLiteral("missing/child") << true << false << false;
    QTest::newRow("a file") << QStringLiteral("file.txt") << true << false << false;
    QTest::newRow("under a file") << QStringLiteral("file.txt/sub") << true << false << false;
    QTest::newRow("empty path") << QString() << true << false << false;
}

// Each row gets its own temporary folder, so a folder created by one row cannot make the next one
// pass.
void TestCommonFuncs::ensureDirectory()
{
    QFETCH(QString, path);
    QFETCH(bool, create);
    QFETCH(bool, expected);
    QFETCH(bool, existsAfter);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("existing")));
    WriteFile(root.filePath(QStringLiteral("file.txt")));
    // An empty path must be handed on as it is: filePath with an empty name would give the
    // temporary folder itself, which exists.
    const QString target = path.isEmpty() ? QString() : root.filePath(path);
    const QString currentBefore = QDir::currentPath();

    QCOMPARE(EnsureDirectory(target, create), expected);
    // isDir rather than exists, because in the "a file" row the path does exist and yet is no
    // folder.
    if (!path.isEmpty())
        QCOMPARE(QFileInfo(target).isDir(), existsAfter);
    // The check must not work by changing into the folder, as the current folder belongs to the
    // whole process.
    QCOMPARE(QDir::currentPath(), currentBefore);
}

// Delimiters at the position are skipped first, then the piece is taken, then one delimiter after
// it is stepped over. So "abc;def" from 0 gives "abc" and 3 + 1 = 4, while the last piece ends at
// the length, 7.
void TestCommonFuncs::nextToken_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<QString>("piece");
    QTest::addColumn<qsizetype>("positionAfter");

    const QString ab = QStringLiteral("abc;def");
    QTest::newRow("first piece") << ab << qsizetype(0) << QStringLiteral("abc") << qsizetype(4);
    QTest::newRow("last piece") << ab << qsizetype(4) << QStringLiteral("def") << qsizetype(7);
    QTest::newRow("starts on a delimiter") << ab << qsizetype(3) << QStringLiteral("def")
                                           << qsizetype(7);
    // Both leading delimiters are skipped, "x" is taken at 2, and the delimiter at 3 is passed,
    // which leaves 4.
    QTest::newRow("leading run") << QStringLiteral(";;x;y") << qsizetype(0)
                                 << QStringLiteral("x") << qsizetype(4);
    // From 1 both delimiters are skipped up to the end at 3, so the piece is empty though the
    // position moved. An empty piece therefore means that the text is used up.
    QTest::newRow("only delimiters left") << QStringLiteral("a;;") << qsizetype(1) << QString()
                                          << qsizetype(3);
    QTest::newRow("past the end") << ab << qsizetype(7) << QString() << qsizetype(7);
    QTest::newRow("empty text") << QString() << qsizetype(0) << QString() << qsizetype(0);
}

void TestCommonFuncs::nextToken()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, position);
    QFETCH(QString, piece);
    QFETCH(qsizetype, positionAfter);
    // The position is read and changed by the call; QFETCH made a local copy, so the table's own
    // value stays as it was.
    QCOMPARE(NextToken(text, u';', position), piece);
    QCOMPARE(position, positionAfter);
}

// The pieces are those that repeated NextToken calls give until the position reaches the end. Runs
// of delimiters between pieces therefore yield no empty piece, but a run at the end can.
void TestCommonFuncs::splitByChar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");

    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("one piece") << QStringLiteral("abc") << QStringList{QStringLiteral("abc")};
    QTest::newRow("run of delimiters")
        << QStringLiteral("a;;b") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("leading delimiter")
        << QStringLiteral(";a;b") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("one trailing delimiter")
        << QStringLiteral("a;b;") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    // After "b" the position is 4 of 5, so one more piece is asked for; only a delimiter is left,
    // and it comes out empty. With a single trailing delimiter the position is already at the end
    // after "b".
    QTest::newRow("two trailing delimiters")
        << QStringLiteral("a;b;;")
        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QString()};
    // The last call skips all the delimiters that are left at once, so three of them still add
    // just one empty piece.
    QTest::newRow("three trailing delimiters")
        << QStringLiteral("a;b;;;")
        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QString()};
    QTest::newRow("delimiters only") << QStringLiteral(";;") << QStringList{QString()};
}

void TestCommonFuncs::splitByChar()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);
    // The list starts with an entry to show that pieces are appended and what the caller already
    // had is kept.
    QStringList list{QStringLiteral("kept")};
    SplitByChar(text, u';', list);
    QCOMPARE(list, QStringList{QStringLiteral("kept")} + pieces);
}

// The expected texts are built from the version macros, so the test need not change with a new
// version. The count picks how much is shown: nothing below 1, and from 3 on the full text with
// the build number.
void TestCommonFuncs::programVersionText_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");

    const QString majorMinor = QString::number(PAXMERE_VERSION_MAJOR) + u'.'
                               + QString::number(PAXMERE_VERSION_MINOR);
    const QString release = majorMinor + u'.' + QString::number(PAXMERE_VERSION_PATCH);
    const QString build = release + QStringLiteral(" build ")
                          + QString::number(PAXMERE_VERSION_TWEAK);
    QTest::newRow("negative") << -1 << QString();
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("1") << 1 << majorMinor;
    QTest::newRow("2") << 2 << release;
    QTest::newRow("3") << 3 << build;
    QTest::newRow("more than 3") << 7 << build;
}

void TestCommonFuncs::programVersionText()
{
    QFETCH(int, count);
    QFETCH(QString, expected);
    QCOMPARE(ProgramVersionText(count), expected);
}

void TestCommonFuncs::programVersionParts()
{
    const TProgramVersion version = ProgramVersionParts();
    // QCOMPARE wants both sides of one type, hence the casts to int.
    QCOMPARE(int(version.Major), PAXMERE_VERSION_MAJOR);
    QCOMPARE(int(version.Minor), PAXMERE_VERSION_MINOR);
    QCOMPARE(int(version.Release), PAXMERE_VERSION_PATCH);
    QCOMPARE(int(version.Build), PAXMERE_VERSION_TWEAK);
}

// Points XDG_CONFIG_HOME at a folder with its own user-dirs.dirs, so that the result does not
// depend on the user's real settings. The folder name holds a space, which must survive the
// reading of the quoted value.
void TestCommonFuncs::personalFolderFollowsXdgDocumentsDir()
{
    QTemporaryDir config;
    QVERIFY(config.isValid());
    const QString documents = config.filePath(QStringLiteral("My Documents"));
    WriteFile(config.filePath(QStringLiteral("user-dirs.dirs")),
              "XDG_DOCUMENTS_DIR=\"" + documents.toUtf8() + "\"\n");
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // Asked separately because qgetenv gives an empty array both for an unset variable and for one
    // set to nothing, and the two are restored differently.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const QString folder = PersonalFolder();
    // The environment is restored before the result is compared, since a failing QCOMPARE returns
    // at once and would leave the variable changed for later tests.
    if (wasSet)
        qputenv("XDG_CONFIG_HOME", saved);
    else
        qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(folder, documents);
}

void TestCommonFuncs::shellTargetUrl_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QUrl>("expected");

    QTest::newRow("empty") << QString() << QUrl();
    // The path does not exist, so the answer comes from its form: a leading slash makes a file
    // URL, with the space encoded as %20.
    QTest::newRow("absolute path")
        << QStringLiteral("/no/such dir/help.html")
        << QUrl(QStringLiteral("file:///no/such%20dir/help.html"));
    QTest::newRow("web address") << QStringLiteral("https://example.org/a?b=c")
                                 << QUrl(QStringLiteral("https://example.org/a?b=c"));
    // An address without a scheme is taken as a web host and given http.
    QTest::newRow("bare host") << QStringLiteral("www.example.org")
                               << QUrl(QStringLiteral("http://www.example.org"));
}

void TestCommonFuncs::shellTargetUrl()
{
    QFETCH(QString, target);
    QFETCH(QUrl, expected);
    QCOMPARE(ShellTargetUrl(target), expected);
}

void TestCommonFuncs::showHelpWindowRestoresWindowWithExactTitle()
{
    const QString title = QStringLiteral("Paxmere test - Instructions");
    QWindow help;
    help.setTitle(title);
    // The second title begins with the whole first one, so a search by prefix could raise the
    // wrong window.
    QWindow other;
    other.setTitle(title + QStringLiteral(" 2"));

    // Neither a part of the title nor the title in other case may match, and a miss must leave the
    // window hidden.
    QVERIFY(!RaiseWindowByTitle(title.left(10)));
    QVERIFY(!RaiseWindowByTitle(title.toUpper()));
    QVERIFY(!help.isVisible());

    // The help file does not exist; what counts is that the window already holding the title is
    // shown, and maximized.
    ShowHelpWindow(title, QStringLiteral("no-such-file.html"));
    QVERIFY(help.isVisible());
    QCOMPARE(help.windowStates(), Qt::WindowMaximized);
    QVERIFY(!other.isVisible());
}

void TestCommonFuncs::shellIconIndexSharesOneEntryPerFileType()
{
    QTemporaryDir files;
    QVERIFY(files.isValid());
    const QStringList names{QStringLiteral("a.txt"), QStringLiteral("b.TXT"),
                            QStringLiteral("c.png"), QStringLiteral("blob.zzqx"),
                            QStringLiteral("d.csv")};
    for (const QString &name : names)
        WriteFile(files.filePath(name), "content");

    const int text = ShellIconIndex(files.filePath(QStringLiteral("a.txt")), 0);
    const int png = ShellIconIndex(files.filePath(QStringLiteral("c.png")), 0);
    const int unknown = ShellIconIndex(files.filePath(QStringLiteral("blob.zzqx")), 0);
    const int csv = ShellIconIndex(files.filePath(QStringLiteral("d.csv")), 0);

    // Needed before the comparisons below: if both lookups failed, -1 would equal -1 and the
    // shared entry would seem proven.
    QVERIFY(text >= 0);
    // The ending is matched without regard to case, and the second argument does not change the
    // index either.
    QCOMPARE(ShellIconIndex(files.filePath(QStringLiteral("b.TXT")), 0), text);
    QCOMPARE(ShellIconIndex(files.filePath(QStringLiteral("a.txt")), 1), text);
    const QList<int> indexes{text, png, unknown, csv};
    // Four types must give four indexes. The .csv and the unknown file end up with the same icon
    // name below, so entries are kept per type and not per icon.
    QCOMPARE(QSet<int>(indexes.begin(), indexes.end()).size(), indexes.size());

    // Specific icon, generic icon of the type, then the plain file or folder icon.
    QCOMPARE(ShellIcon(text).name(), QStringLiteral("text-plain"));
    QCOMPARE(ShellIcon(png).name(), QStringLiteral("image-x-generic"));
    QCOMPARE(ShellIcon(csv).name(), QStringLiteral("text-x-generic"));
    QCOMPARE(ShellIcon(unknown).name(), QStringLiteral("text-x-generic"));
}

void TestCommonFuncs::shellIconIndexComesFromTheNameAlone()
{
    // The file is never looked at: a name that is not there, or a folder named like an image,
    // takes the type its name gives. (Endings not seen before in this run, as types are
    // remembered by the name's ending.)
    QTemporaryDir files;
    QVERIFY(files.isValid());
    QVERIFY(QDir(files.path()).mkdir(QStringLiteral("folder.gif")));
    QCOMPARE(ShellIcon(ShellIconIndex(files.filePath(QStringLiteral("folder.gif")), 0)).name(),
             QStringLiteral("image-x-generic"));
    QCOMPARE(ShellIcon(ShellIconIndex(QStringLiteral("/no/such/folder/photo.jpeg"), 0)).name(),
             QStringLiteral("image-x-generic"));
}

// The failure value -1 can be passed straight on to ShellIcon, which answers it, like an index far
// beyond those in use, with a null icon.
void TestCommonFuncs::shellIconIndexFailures()
{
    QCOMPARE(ShellIconIndex(QString(), 0), -1);
    QVERIFY(ShellIcon(-1).isNull());
    QVERIFY(ShellIcon(1 << 20).isNull());
}

// Unlike a guiless main, this one creates a GUI application object, which the QWindow and icon
// tests need.
QTEST_MAIN(TestCommonFuncs)
#include "tst_commonfuncs.moc"
