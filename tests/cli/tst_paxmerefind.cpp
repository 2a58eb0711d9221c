// paxmere-find run as a real program on trees in temporary folders.
#include "CsvReader.h"
#include "TestMount.h"
#include "TestTree.h"
#include "clResultsModel.h"
#include "clSessionFile.h"
#include "plPathBytes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using TGroups = QSet<QSet<QString>>; // each group as the set of its paths

namespace {

// Holds the result of one program run. A run that could not be started or waited for keeps these
// defaults, so a test that compares Code with the status it expects fails by itself.
struct TRun
{
    // Stays outside 0 to 255, the range of real exit statuses. It also stands for an end by a
    // signal, and Crashed tells that case apart.
    int Code = -1;
    bool Crashed = false;
    QByteArray Out;
    QByteArray Err;
};

// Starts the program with raw argument bytes and the given standard output and error.
pid_t Spawn(const QList<QByteArray> &Args, int OutFd, int ErrFd)
{
    // Argv only points into Program and Args, so both must live until posix_spawn returns. The
    // casts are there for its parameter type; the strings are not written to.
    const QByteArray Program = PAXMERE_FIND;
    std::vector<char *> Argv{const_cast<char *>(Program.constData())};
    for (const QByteArray &Arg : Args)
        Argv.push_back(const_cast<char *>(Arg.constData()));
    // The argument list has no count of its own, so a null pointer has to end it.
    Argv.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    // The duplicates made in the child carry no close-on-exec flag. A descriptor opened with
    // O_CLOEXEC, as in closedPipe, therefore still arrives as standard output or standard error,
    // while its original number closes.
    posix_spawn_file_actions_adddup2(&Actions, OutFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&Actions, ErrFd, STDERR_FILENO);
    pid_t Pid = -1;
    // posix_spawn returns an error number and may leave Pid unspecified, so a failure is turned
    // into the -1 that callers test for.
    if (posix_spawn(&Pid, Program.constData(), &Actions, nullptr, Argv.data(), environ) != 0)
        Pid = -1;
    posix_spawn_file_actions_destroy(&Actions);
    return Pid;
}

// Collects the output in files and not in pipes: the child can then write any amount while the
// parent sits in waitpid, where a full pipe would block both for good.
TRun RunRaw(const QList<QByteArray> &Args)
{
    TRun R;
    QTemporaryFile Out, Err;
    if (!Out.open() || !Err.open())
        return R;
    // The test for a negative Pid has to come before waitpid, because waitpid(-1) would wait for
    // any child of the test.
    const pid_t Pid = Spawn(Args, Out.handle(), Err.handle());
    int Status = 0;
    if (Pid < 0 || ::waitpid(Pid, &Status, 0) != Pid)
        return R;
    // WEXITSTATUS has a meaning only if the child ended by exiting, so this test comes first.
    R.Crashed = !WIFEXITED(Status);
    R.Code = R.Crashed ? -1 : WEXITSTATUS(Status);
    // The child wrote through duplicates of these descriptors, which share one file offset with
    // the parent. That offset now stands at the end of the output, so both files are rewound
    // before reading.
    Out.seek(0);
    Err.seek(0);
    R.Out = Out.readAll();
    R.Err = Err.readAll();
    return R;
}

// Takes arguments that can be written as text. A name whose bytes are not valid UTF-8 has to go to
// RunRaw as bytes, as exitCodes does.
TRun Run(const QStringList &Args)
{
    QList<QByteArray> Encoded;
    for (const QString &Arg : Args)
        Encoded << QFile::encodeName(Arg);
    return RunRaw(Encoded);
}

// Undoes the escapes of paxmere-find's fdupes form.
QString Unescape(const QByteArray &Line)
{
    // Bytes are gathered first and decoded once at the end, since one character may be spread over
    // several \x escapes and cannot be decoded byte by byte.
    QByteArray Bytes;
    for (qsizetype I = 0; I < Line.size(); ++I) {
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (Line[I] != '\\' || I + 1 == Line.size()) {
            Bytes += Line[I];
            continue;
        }
        const char C = Line[++I];
        if (C == 'n')
            Bytes += '\n';
        else if (C == 'r')
            Bytes += '\r';
        else if (C == 'x')
            Bytes += char(Line.mid(I + 1, 2).toInt(nullptr, 16)), I += 2;
        else
            Bytes += C;
    }
    return QFile::decodeName(Bytes);
}

// Groups of fdupes' form: paths a line, a blank line after each group.
TGroups FdupesGroups(const QByteArray &Text, bool Escaped)
{
    // The result is a set of sets, so neither the order of the groups nor that of the paths in a
    // group counts in a comparison.
    TGroups Groups;
    QSet<QString> Group;
    // "a\nb\n\n" splits into "a", "b" and two empty parts. The first empty part closes the group
    // {a, b}; the second finds no open group and adds nothing.
    for (const QByteArray &Line : Text.split('\n')) {
        if (!Line.isEmpty()) {
            // fdupes itself prints names raw, so Escaped must be false for its output, or a
            // backslash in a name would be taken for an escape.
            Group << (Escaped ? Unescape(Line) : QFile::decodeName(Line));
        } else if (!Group.isEmpty()) {
            Groups << Group;
            Group.clear();
        }
    }
    // Keeps a last group that no blank line closes.
    if (!Group.isEmpty())
        Groups << Group;
    return Groups;
}

// Groups of a session file, as the window loads them.
TGroups SessionGroups(const QString &Path, int *Missing)
{
    TGroups Groups;
    QFile Session(Path);
    QString Error;
    // On a file that cannot be opened the result is empty and *Missing is left untouched. Callers
    // start it at -1, so their comparison with 0 then fails.
    if (!OpenSessionFile(Path, Session, Error))
        return Groups;
    TResultsModel Model;
    *Missing = ReadSessionFile(Session, Model).Missing;
    for (const auto &Group : Model.Groups()) {
        QSet<QString> Paths;
        for (const auto &File : Group->Children)
            Paths << File->Data->FullPath();
        Groups << Paths;
    }
    return Groups;
}

} // namespace

// All tests share the trees that initTestCase builds once. The session files and the link that
// tests add go next to the searched folders and not into them, so that they cannot change the
// groups a later test expects.
class TestPaxmereFind : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs initTestCase first, cleanupTestCase last and the other slots in the order
    // declared here. A slot ending in _data fills the table whose rows the slot of the same name
    // then runs through, once per row.
    void initTestCase();
    void cleanupTestCase();
    void formats_data();
    void formats();
    void sameAsFdupes();
    void filters_data();
    void filters();
    void exitCodes_data();
    void exitCodes();
    void session();
    void sessionFromRelativePaths();
    void followLinks_data();
    void followLinks();
    void trashAndTemporaryFiles();
    void closedPipe();
    void interrupt();

private:
    // Turns paths relative to FTree into full ones, in the form the other helpers return, so that
    // both sides compare directly.
    TGroups Absolute(const QList<QStringList> &Groups) const;

    TestTree FTree;
    QString FOdd;   // odd names: comma, quote, line feed, backslash, non-ASCII, hidden
    QString FPlain; // plain names, for the comparison with fdupes
    // Two files of different content, for a search that finds no group.
    QString FSingles;
    // Full path in bytes. It ends in 0xFF, which occurs nowhere in valid UTF-8.
    QByteArray FBadName;
    // A session file's name that is not UTF-8, outside the searched folders.
    QByteArray BadSession() const { return PathToBytes(FTree.Root()) + "found\xff.session"; }
};

// The odd tree's groups, its "hello" group first: six bytes each.
const QList<QStringList> OddGroups = {
    {QStringLiteral("odd/a/same 1"), QStringLiteral("odd/b/same,2"), QStringLiteral("odd/c/quote\"d"),
     QStringLiteral("odd/d/new\nline"), QStringLiteral("odd/e/Grüße"), QStringLiteral("odd/.hidden"),
     QStringLiteral("odd/back\\slash")},
    {QStringLiteral("odd/big/1"), QStringLiteral("odd/big/2")},
};
constexpr qint64 kOddTime = 1700000000; // 2023-11-14T22:13:20Z

TGroups TestPaxmereFind::Absolute(const QList<QStringList> &Groups) const
{
    TGroups Result;
    for (const QStringList &Group : Groups) {
        QSet<QString> Paths;
        for (const QString &Path : Group)
            Paths << FTree.Path(Path);
        Result << Paths;
    }
    return Result;
}

void TestPaxmereFind::initTestCase()
{
    QVERIFY(FTree.IsValid());
    // Both groups get the same modification time, so formats can compare every CSV row with one
    // fixed text.
    for (const QString &Path : OddGroups[0]) {
        FTree.File(Path, "hello\n");
        FTree.SetMTime(Path, kOddTime);
    }
    for (const QString &Path : OddGroups[1]) {
        // 2000 bytes lie between 1K (1024) and 2k (2048), which the size rows of filters_data rely
        // on.
        FTree.File(Path, QByteArray(2000, 'x'));
        FTree.SetMTime(Path, kOddTime);
    }
    FTree.File(QStringLiteral("odd/single"), "unique content");
    // Six bytes like the "hello" files and different only in the fifth, so size alone cannot keep
    // it out of their group.
    FTree.File(QStringLiteral("odd/near"), "hellp\n");
    // A name that is not UTF-8, of content of its own (the names' text forms are tested apart).
    FBadName = QFile::encodeName(FTree.Path(QStringLiteral("odd/"))) + "bad\xff";
    // Opened by its bytes with the system call, as the name cannot pass through the text-based
    // helper. The content again has six bytes, the size of the "hello" group.
    const int Fd = ::open(FBadName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(Fd >= 0);
    QCOMPARE(::write(Fd, "alone\n", 6), ssize_t(6));
    ::close(Fd);
    FOdd = FTree.Path(QStringLiteral("odd"));

    // Makes exactly two groups, three files of "abc123" and two of 5000 bytes, and one file
    // without a partner. sameAsFdupes counts on the two.
    FTree.File(QStringLiteral("plain/x1"), "abc123");
    FTree.File(QStringLiteral("plain/sub/x2"), "abc123");
    FTree.File(QStringLiteral("plain/Ünï cöde"), "abc123");
    FTree.File(QStringLiteral("plain/y1"), QByteArray(5000, 'y'));
    FTree.File(QStringLiteral("plain/sub/deeper/y2"), QByteArray(5000, 'y'));
    FTree.File(QStringLiteral("plain/u"), "u");
    FPlain = FTree.Path(QStringLiteral("plain"));

    // Both contents are three bytes long, so only reading them shows that they differ.
    FTree.File(QStringLiteral("singles/a"), "one");
    FTree.File(QStringLiteral("singles/b"), "two");
    FSingles = FTree.Path(QStringLiteral("singles"));
}

// The temporary folder cannot remove a name it cannot decode.
void TestPaxmereFind::cleanupTestCase()
{
    // Has to happen before FTree is destroyed. This file must exist, so its removal is checked;
    // the session file exists only if its row of exitCodes has run, so the result of the second
    // unlink is ignored.
    QCOMPARE(::unlink(FBadName.constData()), 0);
    ::unlink(BadSession().constData());
}

void TestPaxmereFind::formats_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("fdupes") << QStringLiteral("fdupes");
    QTest::newRow("json") << QStringLiteral("json");
    QTest::newRow("csv") << QStringLiteral("csv");
}

// Each format read back by a real reader gives the groups of the odd tree, names exact.
void TestPaxmereFind::formats()
{
    QFETCH(QString, format);
    const TRun R = Run({QStringLiteral("--format"), format, FOdd});
    QCOMPARE(R.Err, QByteArray());
    QCOMPARE(R.Code, 0);
    TGroups Found;
    QSet<qint64> Sizes;
    if (format == QLatin1String("fdupes")) {
        Found = FdupesGroups(R.Out, true);
        // Looks at the raw output, because Unescape would accept other spellings too: "\x0A" would
        // also decode to a line feed.
        QVERIFY(R.Out.contains("odd/d/new\\nline\n"));
        QVERIFY(R.Out.contains("odd/back\\\\slash\n"));
        QVERIFY(R.Out.endsWith("\n\n"));
        // This form carries no sizes. The expected ones are filled in so that the comparison at
        // the end, shared by all formats, holds.
        Sizes = {6, 2000};
    } else if (format == QLatin1String("json")) {
        QJsonParseError Error;
        const QJsonDocument Doc = QJsonDocument::fromJson(R.Out, &Error);
        QCOMPARE(Error.error, QJsonParseError::NoError);
        QVERIFY(Doc.isArray());
        for (const QJsonValue &Group : Doc.array()) {
            // The shape of the window's export, without its check marks.
            QCOMPARE(Group.toObject().keys(), QStringList({QStringLiteral("group"), QStringLiteral("modified"),
                                                           QStringLiteral("paths"), QStringLiteral("size")}));
            // Groups must be numbered 1, 2 and so on in the order they appear: Found is still
            // empty at the first group, which must therefore carry 1. A missing number reads as 0
            // and fails.
            QCOMPARE(Group[QLatin1String("group")].toInteger(), Found.size() + 1);
            // Each path has its own modification time, so both arrays must be equally long.
            QCOMPARE(Group[QLatin1String("modified")].toArray().size(), Group[QLatin1String("paths")].toArray().size());
            Sizes << Group[QLatin1String("size")].toInteger();
            QSet<QString> Paths;
            for (const QJsonValue &Path : Group[QLatin1String("paths")].toArray())
                Paths << Path.toString();
            Found << Paths;
        }
    } else {
        const QList<QStringList> Rows = ReadCsv(QString::fromUtf8(R.Out));
        QVERIFY(!Rows.isEmpty());
        QCOMPARE(Rows[0], QStringList({QStringLiteral("group"), QStringLiteral("size"), QStringLiteral("path"),
                                       QStringLiteral("modified")}));
        QMap<QString, QSet<QString>> ByGroup;
        // Skips the header row. Each file has a row of its own, and the group number in its first
        // column ties the rows together again.
        for (const QStringList &Row : Rows.mid(1)) {
            QCOMPARE(Row.size(), 4);
            ByGroup[Row[0]] << Row[2];
            Sizes << Row[1].toLongLong();
            // The time is written in UTC, so the expected text holds in whatever time zone the
            // test runs.
            QCOMPARE(Row[3], QStringLiteral("2023-11-14T22:13:20Z"));
        }
        QCOMPARE(ByGroup.keys(), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
        for (const QSet<QString> &Paths : ByGroup)
            Found << Paths;
    }
    QCOMPARE(Found, Absolute(OddGroups));
    QCOMPARE(Sizes, QSet<qint64>({6, 2000}));
}

// The same groups as fdupes finds, where it is installed.
void TestPaxmereFind::sameAsFdupes()
{
    const QString Fdupes = QStandardPaths::findExecutable(QStringLiteral("fdupes"));
    if (Fdupes.isEmpty())
        QSKIP("fdupes is not installed");
    QProcess P;
    // -r descends into subfolders and -q leaves out the progress indicator.
    P.start(Fdupes, {QStringLiteral("-rq"), FPlain});
    QVERIFY(P.waitForFinished(60000));
    QCOMPARE(P.exitCode(), 0);
    const TGroups Theirs = FdupesGroups(P.readAllStandardOutput(), false);
    const TRun R = Run({FPlain});
    QCOMPARE(R.Code, 0);
    // Without this count, two empty results would pass as equal.
    QCOMPARE(Theirs.size(), 2);
    QCOMPARE(FdupesGroups(R.Out, true), Theirs);
}

void TestPaxmereFind::filters_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<QStringList>>("groups");
    const QList<QStringList> Hello = {OddGroups[0]};
    const QList<QStringList> Big = {OddGroups[1]};
    // 1K is 1024 bytes: the six-byte group drops out and the one of 2000 stays.
    QTest::newRow("min 1K") << QStringList({QStringLiteral("--min"), QStringLiteral("1K")}) << Big;
    // The lower bound is inclusive, as files of exactly 2000 bytes stay. This row also covers the
    // spelling with an equals sign.
    QTest::newRow("min=2000") << QStringList({QStringLiteral("--min=2000")}) << Big;
    // A lower-case k counts as 1024 too: 2k is 2048, just above 2000, so nothing is left.
    QTest::newRow("min 2k") << QStringList({QStringLiteral("--min"), QStringLiteral("2k")}) << QList<QStringList>();
    QTest::newRow("max 1999") << QStringList({QStringLiteral("--max"), QStringLiteral("1999")}) << Hello;
    // Several masks add up: a file stays if one of them fits its name. Of the seven "hello" paths,
    // two match same* and one matches *.hidden.
    QTest::newRow("masks") << QStringList({QStringLiteral("--mask"), QStringLiteral("same*"), QStringLiteral("--mask"),
                                           QStringLiteral("*.hidden")})
                           << QList<QStringList>({{QStringLiteral("odd/a/same 1"), QStringLiteral("odd/b/same,2"),
                                                   QStringLiteral("odd/.hidden")}});
    // The first exclusion, with its trailing slash, removes the whole second group. The second
    // removes only odd/e/Grüße, the entry at index 4, hence the join of entries 0 to 3 with those
    // from 5 on.
    QTest::newRow("exclude") << QStringList({QStringLiteral("--exclude"), QStringLiteral("odd/big/"),
                                             QStringLiteral("--exclude"), QStringLiteral("odd/e")})
                             << QList<QStringList>({OddGroups[0].mid(0, 4) + OddGroups[0].mid(5)});
}

void TestPaxmereFind::filters()
{
    QFETCH(QStringList, options);
    QFETCH(QList<QStringList>, groups);
    // Exclusions are given relative to the current folder, the root by its full path.
    const QString Before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(FTree.Root()));
    const TRun R = Run(options << FOdd);
    // Restored before the checks below: a failing QCOMPARE leaves the function at once and would
    // leave later tests in the wrong folder.
    QVERIFY(QDir::setCurrent(Before));
    QCOMPARE(R.Err, QByteArray());
    QCOMPARE(R.Code, 0);
    QCOMPARE(FdupesGroups(R.Out, true), Absolute(groups));
}

// Status 1 goes with a wrong command line, 2 with a search in which something failed while the
// rest was done, and 0 with success, even if no duplicates exist. Words in braces are placeholders
// that exitCodes replaces with real paths.
void TestPaxmereFind::exitCodes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("error");   // a part of stderr; empty: stderr stays empty
    QTest::addColumn<int>("groups");          // groups on stdout
    const QString Odd = QStringLiteral("{odd}");
    QTest::newRow("no path") << QStringList() << 1 << QByteArray("usage: paxmere-find") << 0;
    QTest::newRow("options, no path") << QStringList({QStringLiteral("--min"), QStringLiteral("1")}) << 1
                                      << QByteArray("no path given") << 0;
    QTest::newRow("unknown option") << QStringList({QStringLiteral("--fast"), Odd}) << 1
                                    << QByteArray("unknown option --fast") << 0;
    QTest::newRow("short option") << QStringList({QStringLiteral("-r"), Odd}) << 1
                                  << QByteArray("unknown option -r") << 0;
    QTest::newRow("size not a number") << QStringList({QStringLiteral("--min"), QStringLiteral("ten"), Odd}) << 1
                                       << QByteArray("--min: not a size: ten") << 0;
    QTest::newRow("size with a bad unit") << QStringList({QStringLiteral("--max=5T"), Odd}) << 1
                                          << QByteArray("--max: not a size: 5T") << 0;
    // The value begins with a dash, yet the expected message is about the size: it is taken as the
    // value of --max and not as an unknown option.
    QTest::newRow("negative size") << QStringList({QStringLiteral("--max"), QStringLiteral("-5"), Odd}) << 1
                                   << QByteArray("not a size") << 0;
    // The number itself fits into 64 bits; only multiplied by 2^30 for the G does it reach about
    // 1.07e22, past the limit of about 9.2e18.
    QTest::newRow("size too large") << QStringList({QStringLiteral("--max"), QStringLiteral("9999999999999G"), Odd})
                                    << 1 << QByteArray("not a size") << 0;
    // The option stands after the path, so this also shows that options are still recognised
    // there.
    QTest::newRow("missing value") << QStringList({Odd, QStringLiteral("--mask")}) << 1
                                   << QByteArray("option --mask needs a value") << 0;
    QTest::newRow("unknown format") << QStringList({QStringLiteral("--format"), QStringLiteral("xml"), Odd}) << 1
                                    << QByteArray("unknown format xml") << 0;
    QTest::newRow("missing root, others searched")
        << QStringList({QStringLiteral("{tree}nowhere"), Odd}) << 2
        << QByteArray("nowhere: No such file or directory") << 2;
    // This file lies inside the odd tree, so it is reached twice, once by name and once through
    // the folder. The count stays at 2, since a file is no duplicate of itself.
    QTest::newRow("root name not UTF-8") << QStringList({QStringLiteral("{bad}"), Odd}) << 0 << QByteArray() << 2;
    QTest::newRow("session name not UTF-8")
        << QStringList({QStringLiteral("--session"), QStringLiteral("{badsession}"), Odd}) << 0 << QByteArray() << 2;
    QTest::newRow("normal") << QStringList({Odd}) << 0 << QByteArray() << 2;
    QTest::newRow("no duplicates") << QStringList({QStringLiteral("{singles}")}) << 0 << QByteArray() << 0;
    QTest::newRow("path after --") << QStringList({QStringLiteral("--"), Odd}) << 0 << QByteArray() << 2;
    QTest::newRow("help") << QStringList({QStringLiteral("--help")}) << 0 << QByteArray() << 0;
    QTest::newRow("version") << QStringList({QStringLiteral("--version")}) << 0 << QByteArray() << 0;
}

void TestPaxmereFind::exitCodes()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QByteArray, error);
    QFETCH(int, groups);
    QList<QByteArray> Encoded;
    // The two names that are not UTF-8 must be the whole argument and are passed on as bytes. The
    // other placeholders may be part of a longer one: "{tree}nowhere" becomes a path to something
    // that does not exist.
    for (const QString &Arg : std::as_const(args))
        Encoded << (Arg == QLatin1String("{bad}")          ? FBadName
                    : Arg == QLatin1String("{badsession}") ? BadSession()
                                                  : QFile::encodeName(QString(Arg)
                                                                          .replace(QLatin1String("{odd}"), FOdd)
                                                                          .replace(QLatin1String("{singles}"), FSingles)
                                                                          .replace(QLatin1String("{tree}"), FTree.Root())));
    const TRun R = RunRaw(Encoded);
    // A run that never started also has Crashed false; its Code of -1 then fails the next
    // comparison.
    QVERIFY(!R.Crashed);
    QCOMPARE(R.Code, code);
    if (error.isEmpty())
        QCOMPARE(R.Err, QByteArray());
    else
        QVERIFY2(R.Err.contains(error), R.Err.constData());
    if (code == 1)
        QVERIFY(R.Err.contains("usage: paxmere-find [OPTIONS] PATH..."));
    // Help and version print text and no groups, so the groups column is not used for them.
    if (args.contains(QStringLiteral("--help")))
        QVERIFY(R.Out.contains("--min SIZE") && R.Out.contains("1024") && R.Out.contains("\\xHH")
                && R.Out.contains("\\udcXX") && R.Out.contains("--follow-links") && R.Out.contains(".Trash-UID")
                && R.Out.contains(".paxmere-"));
    else if (args.contains(QStringLiteral("--version")))
        QVERIFY(R.Out.startsWith("paxmere-find 1."));
    else
        QCOMPARE(FdupesGroups(R.Out, true).size(), groups);
    // The session under a name in any bytes loads as the window loads it.
    if (args.contains(QStringLiteral("{badsession}"))) {
        int Missing = -1;
        QCOMPARE(SessionGroups(PathFromBytes(BadSession()), &Missing).size(), groups);
        QCOMPARE(Missing, 0);
    }
}

// The session file it writes loads back with the same groups.
void TestPaxmereFind::session()
{
    const QString Session = FTree.Path(QStringLiteral("saved.session"));
    const TRun R = Run({QStringLiteral("--session"), Session, QStringLiteral("--format"), QStringLiteral("json"), FOdd});
    QCOMPARE(R.Err, QByteArray());
    QCOMPARE(R.Code, 0);
    int Missing = -1;
    QCOMPARE(SessionGroups(Session, &Missing), Absolute(OddGroups));
    QCOMPARE(Missing, 0);

    // The folder "nowhere" does not exist, so saving must fail. The status becomes 2, but the
    // groups found are still printed in full.
    const TRun Unwritable = Run({QStringLiteral("--session"), FTree.Path(QStringLiteral("nowhere/saved.session")), FOdd});
    QCOMPARE(Unwritable.Code, 2);
    QVERIFY(Unwritable.Err.contains("cannot save the session"));
    QCOMPARE(FdupesGroups(Unwritable.Out, true), Absolute(OddGroups));
}

// Paths given relative to the current folder, with "." and "..", the latter after a link:
// the outputs keep them as given, the session holds absolute paths that the window's loader
// finds, every one. The session's own name may be relative.
void TestPaxmereFind::sessionFromRelativePaths()
{
    const QString Link = FTree.Path(QStringLiteral("deep"));
    QVERIFY(QFile::link(FTree.Path(QStringLiteral("odd/big")), Link));
    // Runs on every way out, including the early return of a failed check, so the link does not
    // stay behind in the shared tree.
    const auto RemoveLink = qScopeGuard([&Link] { QFile::remove(Link); });
    const QString Before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(FTree.Root()));
    // "deep/.." is "odd" on disk, where the text alone would say the tree's root.
    const TRun R = Run({QStringLiteral("--session"), QStringLiteral("relative.session"), QStringLiteral("odd/a"),
                        QStringLiteral("./odd/./b/"), QStringLiteral("deep/../e"), QStringLiteral("odd//big")});
    QVERIFY(QDir::setCurrent(Before));
    QCOMPARE(R.Err, QByteArray());
    QCOMPARE(R.Code, 0);
    const QList<QByteArray> Lines = R.Out.split('\n');
    // The last literal is split before "e" because a hex escape takes in every hex digit that
    // follows: unsplit, it would be read as \x9fe and not as the byte 0x9F and a letter.
    for (const char *Given : {"odd/a/same 1", "./odd/./b/same,2", "deep/../e/Gr\xc3\xbc\xc3\x9f" "e", "odd//big/1"})
        QVERIFY2(Lines.contains(QByteArray(Given)), Given);
    int Missing = -1;
    // Of the seven "hello" files only those in a, b and e are expected, as only these folders were
    // given. The paths must come out resolved, with neither the link nor the dots in them.
    QCOMPARE(SessionGroups(FTree.Path(QStringLiteral("relative.session")), &Missing),
             Absolute({{QStringLiteral("odd/a/same 1"), QStringLiteral("odd/b/same,2"), QStringLiteral("odd/e/Grüße")},
                       OddGroups[1]}));
    QCOMPARE(Missing, 0);
}

void TestPaxmereFind::followLinks_data()
{
    QTest::addColumn<bool>("follow");
    QTest::newRow("not followed") << false;
    QTest::newRow("--follow-links") << true;
}

// A link to a folder on another drive is searched only with --follow-links.
void TestPaxmereFind::followLinks()
{
    QFETCH(bool, follow);
    TTestMount Stick;
    if (!Stick.Mounted())
        QSKIP("cannot mount a file system here (it needs root)");
    // Each file is closed at the end of its turn, which flushes the content to disk before the
    // program reads it.
    for (const char *Name : {"/one", "/two"}) {
        QFile F(Stick.Root() + QLatin1String(Name));
        QVERIFY(F.open(QIODevice::WriteOnly));
        QCOMPARE(F.write("on the stick"), qint64(12));
    }
    TestTree Home;
    Home.File(QStringLiteral("notes.txt"), "at home");
    QVERIFY(QFile::link(Stick.Root(), Home.Path(QStringLiteral("StickLink"))));
    QStringList Args{Home.Root()};
    if (follow)
        Args.prepend(QStringLiteral("--follow-links"));
    const TRun R = Run(Args);
    QCOMPARE(R.Err, QByteArray());
    QCOMPARE(R.Code, 0);
    // The paths are expected through the link, as met during the search, and not under the place
    // where the drive is mounted. Without the option only notes.txt is left, which has no partner.
    const TGroups Expected = follow ? TGroups{{Home.Path(QStringLiteral("StickLink/one")),
                                               Home.Path(QStringLiteral("StickLink/two"))}}
                                    : TGroups{};
    QCOMPARE(FdupesGroups(R.Out, true), Expected);
}

// Trash folders met below a path (a device's and the user's own) and the program's own
// temporary files are left out: only the live copies are listed. A trash named as a path is
// searched.
void TestPaxmereFind::trashAndTemporaryFiles()
{
    TestTree Tree;
    const QByteArray Same("the same content");
    for (const char *Path : {"usb/live/a.txt", "usb/live/b.txt", "usb/.Trash-1000/files/a.txt",
                             "usb/.Trash/1000/files/a.txt", "usb/live/.paxmere-abc123.swap",
                             "home/.local/share/Trash/files/a.txt", "home/notes/a.txt"})
        Tree.File(QLatin1String(Path), Same);
    // The program finds the user's trash where XDG_DATA_HOME says.
    const QByteArray Before = qgetenv("XDG_DATA_HOME");
    // qgetenv gives an empty result both for an unset variable and for one set to nothing. This
    // flag keeps them apart, so the environment is put back exactly.
    const bool HadBefore = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(Tree.Path(QStringLiteral("home/.local/share"))));
    const TRun All = Run({Tree.Root()});
    // Naming usb/.Trash-1000 brings in only that trash. The program's temporary file in usb/live
    // stays out, although its folder is named as well.
    const TRun Named = Run({Tree.Path(QStringLiteral("usb/live")), Tree.Path(QStringLiteral("usb/.Trash-1000"))});
    if (HadBefore)
        qputenv("XDG_DATA_HOME", Before);
    else
        qunsetenv("XDG_DATA_HOME");
    QCOMPARE(All.Err, QByteArray());
    QCOMPARE(All.Code, 0);
    const auto Paths = [&Tree](const QStringList &Relative) {
        QSet<QString> Result;
        for (const QString &Path : Relative)
            Result << Tree.Path(Path);
        return Result;
    };
    QCOMPARE(FdupesGroups(All.Out, true),
             TGroups({Paths({QStringLiteral("usb/live/a.txt"), QStringLiteral("usb/live/b.txt"),
                             QStringLiteral("home/notes/a.txt")})}));
    QCOMPARE(Named.Code, 0);
    QCOMPARE(FdupesGroups(Named.Out, true),
             TGroups({Paths({QStringLiteral("usb/live/a.txt"), QStringLiteral("usb/live/b.txt"),
                             QStringLiteral("usb/.Trash-1000/files/a.txt")})}));
}

// Output into a pipe whose reader stops after the first line: the program ends without a word.
void TestPaxmereFind::closedPipe()
{
    // Enough groups to fill the pipe many times over.
    TestTree Many;
    // The 3000 paths take more than 120 bytes each, together over 360000, while a Linux pipe holds
    // 65536 by default. The program must therefore still be writing when the reader stops.
    const QString Long(120, QLatin1Char('d'));
    for (int I = 0; I < 1500; ++I) {
        const QByteArray Content = "pair " + QByteArray::number(I);
        Many.File(QStringLiteral("%1/a%2").arg(Long).arg(I), Content);
        Many.File(QStringLiteral("%1/b%2").arg(Long).arg(I), Content);
    }
    int Pipe[2];
    // Close-on-exec keeps the read end out of the child. If the child held it too, the pipe would
    // still have a reader after the close below, and the child would block on the full pipe
    // instead of getting an error.
    QCOMPARE(::pipe2(Pipe, O_CLOEXEC), 0);
    QTemporaryFile Err;
    QVERIFY(Err.open());
    const QByteArray Root = QFile::encodeName(Many.Root());
    // The parent closes its own copy of the write end right after this; otherwise the read loop
    // would never see the end of the data if the child ended early.
    const pid_t Pid = Spawn({Root}, Pipe[1], Err.handle());
    ::close(Pipe[1]);
    QVERIFY(Pid > 0);
    QByteArray First;
    char C = 0;
    // Reads byte by byte to stop exactly after the first line and leave the rest in the pipe.
    while (::read(Pipe[0], &C, 1) == 1 && C != '\n')
        First += C;
    ::close(Pipe[0]);
    int Status = 0;
    // Waits only after the read end is closed. With it open, the program would hang on the full
    // pipe and this call would never return.
    QCOMPARE(::waitpid(Pid, &Status, 0), Pid);
    QVERIFY(First.startsWith(Root));
    // The default action of SIGPIPE would end the program here, so it must get past that signal
    // and exit by itself with 0.
    QVERIFY2(WIFEXITED(Status), "ended by a signal");
    QCOMPARE(WEXITSTATUS(Status), 0);
    QVERIFY(Err.seek(0));
    QCOMPARE(Err.readAll(), QByteArray());
}

// Ctrl+C while comparing two large files stops the search: status 130, nothing printed.
void TestPaxmereFind::interrupt()
{
    TestTree Big;
    // Sparse: read as zeros for seconds, stored in no space.
    for (const char *Name : {"a", "b"}) {
        QFile F(Big.Path(QLatin1String(Name)));
        QVERIFY(F.open(QIODevice::WriteOnly));
        // The cast is needed: 4 << 30 is 4294967296, more than an int holds. Equal sizes and
        // all-zero content force a comparison to the very end.
        QVERIFY(F.resize(qint64(4) << 30));
    }
    QProcess P;
    P.start(QStringLiteral(PAXMERE_FIND), {Big.Root()});
    QVERIFY(P.waitForStarted());
    // Signalled once it has taken over SIGINT (the caught-signal mask of /proc).
    const auto Catches = [&] {
        QFile Status(QStringLiteral("/proc/%1/status").arg(P.processId()));
        if (!Status.open(QIODevice::ReadOnly))
            return false;
        // The mask is hexadecimal after the seven characters of "SigCgt:", with signal N at bit N
        // - 1. SIGINT is 2, so a mask of 2 shifted right by 1 gives 1: caught.
        for (const QByteArray &Line : Status.readAll().split('\n'))
            if (Line.startsWith("SigCgt:"))
                return ((Line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGINT - 1)) & 1) != 0;
        return false;
    };
    // A signal sent before the handler is in place would simply kill the program, so the test
    // polls until the bit is set.
    QTRY_VERIFY_WITH_TIMEOUT(Catches(), 30000);
    QCOMPARE(::kill(pid_t(P.processId()), SIGINT), 0);
    QVERIFY(P.waitForFinished(60000));
    // The program must catch the signal and exit by itself; a death by the signal would count as
    // CrashExit. 130 is the shell's convention of 128 plus the signal number 2.
    QCOMPARE(P.exitStatus(), QProcess::NormalExit);
    QCOMPARE(P.exitCode(), 130);
    QCOMPARE(P.readAllStandardOutput(), QByteArray());
    QCOMPARE(P.readAllStandardError(), QByteArray());
}

// Supplies a main() with a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPaxmereFind)
#include "tst_paxmerefind.moc"
