// paxmere-find: the search engine on the command line. Lists the groups of identical files
// under the paths given, in fdupes' form, JSON or CSV on stdout; can also save them as a
// session file the window loads.
#include "clExportFormats.h"
#include "clResultsModel.h"
#include "clScanThread.h"
#include "clSessionFile.h"
#include "clWorkerFile.h"
#include "plFileIO.h"
#include "plPathBytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#ifndef PAXMERE_VERSION
// Has to be a string literal: main joins it to the text around it when it prints the version.
#define PAXMERE_VERSION "0"
#endif

namespace {

// kExitTrouble does not stop a run. It is recorded while the other paths are still searched, and
// main returns it at the end. 130 follows the shell convention of 128 plus the signal number
// (SIGINT is 2) and is used for SIGTERM as well.
enum : int {
    kExitOk = 0,
    kExitUsage = 1,
    kExitTrouble = 2, // a root that cannot be read, a file that cannot be written
    kExitInterrupted = 130,
};

const char kUsage[] = "usage: paxmere-find [OPTIONS] PATH...\n";

const char kHelp[] =
    "Finds files with identical content under each PATH (folders are searched with\n"
    "everything below them) and prints them in groups on standard output.\n"
    "\n"
    "Options:\n"
    "  --mask PATTERN     search only files whose name matches PATTERN (* and ?);\n"
    "                     repeat for more patterns\n"
    "  --exclude DIR      leave out folder DIR with everything below it; repeatable\n"
    "  --min SIZE         leave out files smaller than SIZE bytes\n"
    "  --max SIZE         leave out files larger than SIZE bytes\n"
    "                     SIZE is a whole number, optionally followed by K, M or G\n"
    "                     (1024, 1024^2 and 1024^3 bytes)\n"
    "  --format FORMAT    fdupes (the default), json or csv\n"
    "  --session FILE     also save the results as a session file the window loads;\n"
    "                     its paths are absolute, whatever the paths given\n"
    "  --follow-links     also follow links to folders outside the paths given\n"
    "  --progress         show progress on standard error when it is a terminal\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Formats (paths are written as given: a relative PATH gives relative paths):\n"
    "  fdupes  one path a line, a blank line after each group. In a path, a backslash\n"
    "          is written \\\\, a line feed \\n, a carriage return \\r, and each byte that\n"
    "          is not part of valid UTF-8 \\xHH (two hex digits).\n"
    "  json    an array of groups, paths and their modification times in one order:\n"
    "          [{\"group\": N, \"size\": BYTES, \"paths\": [PATH, ...],\n"
    "            \"modified\": [TIME, ...]}, ...]\n"
    "          each byte of a path that is not part of valid UTF-8 is written \\udcXX,\n"
    "          the lone surrogate U+DC00 plus the byte (Python's json.load followed by\n"
    "          os.fsencode gives back the exact bytes).\n"
    "  csv     RFC 4180, a header row and one row per file:\n"
    "          group,size,path,modified\n"
    "          a path is written as its bytes, whatever they are.\n"
    "  Groups are numbered from 1; times are in ISO 8601 UTC, to the second.\n"
    "\n"
    "Hidden files are searched like any other, and so is every name, whatever its\n"
    "bytes. A folder or file that cannot be opened or read is named on standard error\n"
    "with the reason, and the exit status is 2.\n"
    "Links to folders are not entered; with --follow-links, a link to a folder outside\n"
    "the paths given is searched like a folder. What a link leads to inside the paths\n"
    "given is listed where it is.\n"
    "Trash folders met below a PATH (.Trash, .Trash-UID and your own trash) and the\n"
    "program's own temporary files (.paxmere-*.part, .swap, .del) are not searched.\n"
    "\n"
    "Exit status: 0 when the search ran (with or without duplicates), 1 on bad usage,\n"
    "2 when a path could not be searched (the others are) or the output could not be\n"
    "written, 130 when interrupted.\n";

struct TOptions
{
    QStringList Roots;
    QStringList Masks;
    QStringList Excluded;
    // -1 stands for no limit. ParseSize never returns a negative number, so an explicit "--min 0"
    // stays distinct from an option that was not given.
    int64_t MinSize = -1;
    int64_t MaxSize = -1;
    TExportFormat Format = TExportFormat::Fdupes;
    QString Session;
    bool Progress = false;
    bool FollowLinks = false;
    bool Help = false;
    bool Version = false;
};

// A whole number of bytes, optionally with K, M or G (powers of 1024).
std::optional<int64_t> ParseSize(const QString &Text)
{
    QString Digits = Text;
    int Shift = 0;
    if (!Digits.isEmpty()) {
        const QChar Unit = Digits.back().toUpper();
        // Either case is accepted. "2k" gives Shift 10 and leaves "2", so the result is 2 << 10 =
        // 2048; "300" has no unit and keeps Shift 0.
        Shift = Unit == QLatin1Char('K') ? 10 : Unit == QLatin1Char('M') ? 20 : Unit == QLatin1Char('G') ? 30 : 0;
        if (Shift)
            Digits.chop(1);
    }
    // A unit alone ("K") leaves nothing and is refused, as are signs, spaces and decimal points.
    // The test against 128 refuses the digits of other scripts, which isDigit accepts.
    if (Digits.isEmpty() || !std::all_of(Digits.begin(), Digits.end(), [](QChar C) { return C.isDigit() && C.unicode() < 128; }))
        return std::nullopt;
    bool Ok = false;
    const qlonglong Value = Digits.toLongLong(&Ok);
    // Compares before shifting, because the shift itself could overflow. With G the largest number
    // accepted is 8589934591 (2^33 - 1); one more would be 2^63 bytes, which int64_t cannot hold.
    if (!Ok || Value > (std::numeric_limits<int64_t>::max() >> Shift))
        return std::nullopt;
    return int64_t(Value) << Shift;
}

// Fills Options from the arguments; an empty result, or Error set. Arguments are taken as
// paths are, in any bytes.
bool ParseArguments(const std::vector<QByteArray> &Args, TOptions &Options, QString &Error)
{
    bool OptionsEnd = false;
    for (size_t I = 0; I < Args.size(); ++I) {
        const QByteArray &Arg = Args[I];
        // A lone "-" is taken as a path, and so is everything after "--": "-- -x" searches a file
        // named "-x".
        if (OptionsEnd || !Arg.startsWith('-') || Arg == "-") {
            Options.Roots << PathFromBytes(Arg);
            continue;
        }
        if (Arg == "--") {
            OptionsEnd = true;
            continue;
        }
        const QString Text = PathFromBytes(Arg);
        const qsizetype Equals = Text.indexOf(QLatin1Char('='));
        const QString Name = Equals < 0 ? Text : Text.left(Equals);
        // Kept optional to tell "--mask=" (an empty value) from "--mask" (the value is the next
        // argument). Only the first "=" splits, so "--mask=a=b" has the value "a=b".
        std::optional<QString> Inline;
        if (Equals >= 0)
            Inline = Text.mid(Equals + 1);
        static const QStringList Switches = {QStringLiteral("--help"), QStringLiteral("--version"),
                                             QStringLiteral("--progress"), QStringLiteral("--follow-links")};
        if (const qsizetype Switch = Switches.indexOf(Name); Switch >= 0) {
            if (Inline) {
                Error = QStringLiteral("option %1 takes no value").arg(Name);
                return false;
            }
            // Must stay in the order of Switches, since the index found there picks the flag here:
            // "--progress" is at index 2 in both.
            bool *Flags[] = {&Options.Help, &Options.Version, &Options.Progress, &Options.FollowLinks};
            *Flags[Switch] = true;
            continue;
        }
        static const QStringList WithValue = {
            QStringLiteral("--mask"),   QStringLiteral("--exclude"), QStringLiteral("--min"),
            QStringLiteral("--max"),    QStringLiteral("--format"),  QStringLiteral("--session"),
        };
        if (!WithValue.contains(Name)) {
            Error = QStringLiteral("unknown option %1").arg(Name);
            return false;
        }
        QString Value;
        if (Inline) {
            Value = *Inline;
        } else if (I + 1 < Args.size()) {
            // Takes the next argument whatever it looks like and steps over it, so in "--mask
            // --min" the pattern is "--min".
            Value = PathFromBytes(Args[++I]);
        } else {
            Error = QStringLiteral("option %1 needs a value").arg(Name);
            return false;
        }
        if (Name == QLatin1String("--mask")) {
            Options.Masks << Value;
        } else if (Name == QLatin1String("--exclude")) {
            Options.Excluded << Value;
        } else if (Name == QLatin1String("--min") || Name == QLatin1String("--max")) {
            const std::optional<int64_t> Size = ParseSize(Value);
            if (!Size) {
                Error = QStringLiteral("%1: not a size: %2").arg(Name, Value);
                return false;
            }
            (Name == QLatin1String("--min") ? Options.MinSize : Options.MaxSize) = *Size;
        } else if (Name == QLatin1String("--format")) {
            const std::optional<TExportFormat> Format = ExportFormatByName(Value);
            if (!Format) {
                Error = QStringLiteral("--format: unknown format %1 (fdupes, json or csv)").arg(Value);
                return false;
            }
            Options.Format = *Format;
        } else {
            // Reached for --session only because the other names in WithValue have a branch above;
            // a new name added there needs its own branch, or its value ends up here. A repeated
            // --session, --format, --min or --max replaces the earlier value, while masks and
            // excluded folders add up.
            Options.Session = Value;
        }
    }
    // Checked after the loop so that the order of the two options does not matter. Equal limits
    // are allowed and select one exact size.
    if (Options.MinSize >= 0 && Options.MaxSize >= 0 && Options.MinSize > Options.MaxSize) {
        Error = QStringLiteral("--min is larger than --max");
        return false;
    }
    return true;
}

// Paths in Text show a byte that is not valid UTF-8 as \xHH.
void PrintError(const QString &Text)
{
    std::fprintf(stderr, "paxmere-find: %s\n", PathForDisplay(Text).toLocal8Bit().constData());
}

// The current folder, whatever its bytes; empty when it has gone.
QString CurrentFolder()
{
    char Buffer[PATH_MAX];
    // getcwd also fails when the path does not fit the buffer; the result is then empty too, and
    // AbsolutePath leaves relative paths alone.
    return ::getcwd(Buffer, sizeof Buffer) ? PathFromBytes(QByteArrayView(Buffer)) : QString();
}

// Path made absolute, from Current when it is relative. The part up to its last ".." is
// resolved on disk (".." after a link climbs from where the link leads, which the text does
// not tell); the rest only loses "." and repeated "/". A trailing "/" stays. Without a
// current folder a relative path stays as it is.
QString AbsolutePath(const QString &Path, const QString &Current)
{
    if (Current.isEmpty() && !Path.startsWith(QLatin1Char('/')))
        return Path;
    QString Full = Path.startsWith(QLatin1Char('/')) ? Path : Current + QLatin1Char('/') + Path;
    const bool Folder = Full.endsWith(QLatin1Char('/'));
    const QStringList Parts = Full.split(QLatin1Char('/'));
    // With Current "/home/u" and Path "a/../b/./c/", the part resolved on disk is "/home/u/a/..".
    // If "a" is a link to "/srv/x", that is "/srv" and the result is "/srv/b/c/". If it cannot be
    // resolved, cleanPath below removes the ".." by text and the result is "/home/u/b/c/".
    const qsizetype Up = Parts.lastIndexOf(QStringLiteral(".."));
    std::string Real;
    if (Up > 0 && RealPath(PathToBytes(Parts.mid(0, Up + 1).join(QLatin1Char('/'))).constData(), Real))
        Full = PathFromBytes(QByteArrayView(Real.data(), qsizetype(Real.size()))) + QLatin1Char('/')
            + Parts.mid(Up + 1).join(QLatin1Char('/'));
    Full = QDir::cleanPath(Full);
    // cleanPath drops a trailing "/" except for the root folder itself, which must not get a
    // second one.
    if (Folder && !Full.endsWith(QLatin1Char('/')))
        Full += QLatin1Char('/');
    return Full;
}

// Why Path cannot be searched, or nothing when it can.
std::optional<QString> RootTrouble(const QString &Path)
{
    const QByteArray Encoded = PathToBytes(Path);
    struct stat Info;
    // stat follows links, so a link to a file or folder is accepted as a root, and a dangling link
    // is reported as missing.
    if (::stat(Encoded.constData(), &Info) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISDIR(Info.st_mode)) {
        // Listing a folder needs read permission, and reaching what is in it needs search
        // permission, so both are asked for.
        if (::access(Encoded.constData(), R_OK | X_OK) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    if (!S_ISREG(Info.st_mode))
        return QStringLiteral("not a file or folder");
    // Readability is tested by really opening the file. O_NONBLOCK keeps the call from waiting if
    // the path has become a FIFO since the stat above.
    const int Fd = ::open(Encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    ::close(Fd);
    return std::nullopt;
}

// Standard output written with write(2), so that a closed pipe shows as EPIPE and ends the
// output quietly.
class TOutput
{
public:
    // False once the output cannot take more; Error says why, or is empty for a closed pipe.
    bool Write(std::string &Text)
    {
        size_t Done = 0;
        // write may take only part of the text: if 65536 of 70000 bytes go out, the next round
        // sends the remaining 4464. An interrupted call is repeated.
        while (FOpen && Done < Text.size()) {
            const ssize_t N = ::write(STDOUT_FILENO, Text.data() + Done, Text.size() - Done);
            if (N >= 0) {
                Done += size_t(N);
            } else if (errno != EINTR) {
                FOpen = false;
                if (errno != EPIPE)
                    Error = QString::fromLocal8Bit(std::strerror(errno));
            }
        }
        // Cleared after a failure too, so the caller's buffer cannot keep growing. Once FOpen is
        // false it stays so, and later calls drop their text and return false.
        Text.clear();
        return FOpen;
    }

    QString Error;

private:
    bool FOpen = true;
};

// Ctrl+C and SIGTERM: the handler only notes the signal and wakes the event loop through a
// pipe; the loop then cancels the search. A second signal ends the program at once.
volatile std::sig_atomic_t Interrupted = 0;
// The handler writes to [1] and the notifier in main reads from [0]. Both ends are non-blocking:
// the handler must not wait on a full pipe, and the loop that empties it must end once nothing is
// left.
int SignalPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int)
{
    // The handler can run between a failed call and the code that reads its errno, so the value is
    // put back before returning.
    const int Saved = errno;
    Interrupted = 1;
    const char Byte = 1;
    if (::write(SignalPipe[1], &Byte, 1) < 0) {
        // The pipe is full: a wake-up is already waiting.
    }
    errno = Saved;
}

bool InstallStopSignals()
{
    // The pipe has to exist before the handlers are installed, as they write to it. On failure
    // errno is left for main to report.
    if (::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction Action {};
    Action.sa_handler = OnStopSignal;
    sigemptyset(&Action.sa_mask);
    // SA_RESETHAND restores the default action of the signal that arrived, so the next Ctrl+C
    // after a first one kills the program even if the search does not react. SA_RESTART lets
    // system calls that support it carry on after the handler.
    Action.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(SIGINT, &Action, nullptr);
    ::sigaction(SIGTERM, &Action, nullptr);
    // Without this a closed pipe would kill the process before TOutput could see EPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

void ShowProgress(uint8_t Step)
{
    int32_t Files, FilesRead, Found;
    {
        // The counters are copied under the lock and printed after it is released, so a slow
        // terminal does not hold up the threads that need the lock.
        std::lock_guard<std::mutex> Lock(ScanStatusLock);
        Files = ScanStatus.Files;
        FilesRead = ScanStatus.FilesRead;
        Found = ScanStatus.FilesFound;
    }
    // "\r" goes back to the start of the line and "\033[K" erases what is left of a longer earlier
    // text. No line feed is written, so Finish can wipe the line.
    if (Step == 3)
        std::fprintf(stderr, "\rComparing: %d of %d files read, %d copies found\033[K", FilesRead, Files, Found);
    else
        std::fprintf(stderr, "\rListing: %d files\033[K", Files);
    std::fflush(stderr);
}

// One search from start to exit status. Start sets up the worker and returns; the callbacks then
// record its step and run Finish, which writes the results and settles ExitCode. The callbacks
// hold this, so the object must outlive the worker. Finish also stops a QTimer, which Qt allows
// only in the thread the timer lives in.
class TFind
{
public:
    // FWriter reads FOptions, not the parameter that was just moved from. This relies on FOptions
    // being declared before FWriter, as members are initialised in the order of declaration.
    explicit TFind(TOptions Options) : FOptions(std::move(Options)), FWriter(FOptions.Format) {}

    int ExitCode = kExitOk;

    // Starts the search; the application quits when it is over.
    void Start(const QStringList &Roots)
    {
        auto *Worker = new TScanThread;
        Worker->KeepOnlyCopies = true;
        Worker->Roots = Roots;
        Worker->Masks = FOptions.Masks;
        Worker->FollowFolderLinks = FOptions.FollowLinks;
        // From "/home/u", "./a/" is passed on as "./a/", "a" and "/home/u/a/". For "/x" all three
        // forms are the same, and removeDuplicates keeps one.
        for (const QString &Dir : std::as_const(FOptions.Excluded)) {
            // As given, and absolute, so that it matches relative and absolute paths alike.
            Worker->ExcludedDirs << Dir << QDir::cleanPath(Dir) << AbsolutePath(Dir, FCurrent);
        }
        Worker->ExcludedDirs.removeDuplicates();
        Worker->MinSize = FOptions.MinSize;
        Worker->MaxSize = FOptions.MaxSize;
        // A signal that came before this reset is not lost: its byte waits in the pipe until the
        // event loop runs, and Interrupted stays set.
        ScanStatus.CancelProcess = false;
        ScanStatus.Status = psScanning;
        if (FOptions.Progress && ::isatty(STDERR_FILENO)) {
            FProgress.setInterval(250);
            QObject::connect(&FProgress, &QTimer::timeout, [this] { ShowProgress(FStep); });
            FProgress.start();
        }
        Worker->SetOnStep([this](TScanThread *W) { FStep = W->Step(); });
        Worker->SetOnFinish([this](TScanThread *W) { Finish(W); });
        // Quitting is tied to the end of the worker rather than to Finish, so the worker is
        // destroyed before exec returns in main. Connected before Start so that the signal cannot
        // be missed.
        QObject::connect(Worker, &QObject::destroyed, qApp, &QCoreApplication::quit);
        Worker->Start();
    }

private:
    void Finish(TScanThread *Worker)
    {
        // Wipes the progress line so that the messages below start on an empty one.
        if (FProgress.isActive()) {
            FProgress.stop();
            std::fputs("\r\033[K", stderr);
        }
        ScanStatus.Status = psIdle;
        // From here the records belong to this method, and every way out has to free them or hand
        // them on.
        std::vector<TFileData *> Copies = std::exchange(Worker->Copies, {});
        // Interrupted is tested as well because the signal may have come when the notifier in main
        // had not yet run to set CancelProcess. Nothing is printed in that case, not even the
        // unreadable places.
        if (Interrupted || ScanStatus.CancelProcess) {
            for (TFileData *Rec : Copies)
                delete Rec;
            ExitCode = kExitInterrupted;
            return;
        }
        ReportUnreadable(Worker->Unreadable);
        TResultsModel Model;
        TResultNode *Group = nullptr;
        int32_t GroupID = -1;
        const bool Keep = !FOptions.Session.isEmpty();
        std::string Out;
        FWriter.Begin(Out);
        bool Writing = true;
        for (size_t I = 0; I < Copies.size(); ++I) {
            // Rec owns the record from here and the slot is emptied, so there is one owner at a
            // time. The record is freed at the end of the round unless the model takes it.
            std::unique_ptr<TFileData> Rec(Copies[I]);
            Copies[I] = nullptr;
            // After a failed write the loop goes on without formatting, since a session may still
            // have to be filled: with the output piped into "head", the session file is saved in
            // full.
            if (Writing) {
                FWriter.AddFile(Out, Rec->gID, Rec->Size, Rec->FullPath(), Rec->MTimeNs);
                // Output is collected and written once it passes 65536 bytes, which keeps both the
                // number of system calls and the buffer small.
                if (Out.size() > (64u << 10))
                    Writing = FOutput.Write(Out);
            }
            // The event loop does not run during this loop, so the flag set by the handler is read
            // directly. Rec frees the current record, and those after it are deleted here. Output
            // already written stays, but no session is saved.
            if (Interrupted) {
                for (size_t K = I + 1; K < Copies.size(); ++K)
                    delete Copies[K];
                ExitCode = kExitInterrupted;
                return;
            }
            // Has to come after FWriter.AddFile, because it changes Rec->Dir, which would
            // otherwise turn the relative paths of the output into absolute ones.
            if (Keep) {
                // The window loads absolute paths only; the outputs keep them as given.
                QString &Dir = FSessionDirs[Rec->Dir];
                // An empty entry is a folder not met before. AbsolutePath may have to resolve
                // links on disk, so it is called once per folder rather than once per file.
                if (Dir.isEmpty())
                    Dir = AbsolutePath(Rec->Dir, FCurrent);
                Rec->Dir = Dir;
                // Relies on the files of a group standing next to each other in Copies: IDs 4, 4,
                // 7 make two groups, while 4, 7, 4 would make three.
                if (!Group || GroupID != Rec->gID) {
                    Group = Model.AddGroup(Rec->Size);
                    GroupID = Rec->gID;
                }
                Model.AddFile(Group, std::move(Rec), false, false);
            }
        }
        FWriter.End(Out);
        if (Writing)
            FOutput.Write(Out);
        // A closed pipe leaves Error empty, so a reader that stops early does not change the exit
        // status. A real write error does, but the session is still saved.
        if (!FOutput.Error.isEmpty()) {
            PrintError(QStringLiteral("cannot write the output: %1").arg(FOutput.Error));
            ExitCode = kExitTrouble;
        }
        if (Keep)
            SaveSession(Model);
    }

    // Each place the search could not open or read, one line with its reason, as for a root.
    void ReportUnreadable(const TUnreadPlaces &Unread)
    {
        const int64_t Count = Unread.Count();
        if (Count == 0)
            return;
        // Kept may hold fewer places than were counted: with 1000 counted and 100 kept, 100 lines
        // are printed and then "and 900 more".
        const std::vector<TUnreadPlace> Places = Unread.Kept();
        for (const TUnreadPlace &Place : Places) {
            const QByteArray Bytes = PathToBytes(Place.Path);
            std::string Shown;
            AppendEscapedPath(Shown, Bytes);
            std::fprintf(stderr, "paxmere-find: %s: %s\n", Shown.c_str(), Place.Reason.toLocal8Bit().constData());
        }
        if (Count > int64_t(Places.size()))
            PrintError(QStringLiteral("and %1 more places could not be read").arg(Count - int64_t(Places.size())));
        ExitCode = kExitTrouble;
    }

    void SaveSession(const TResultsModel &Model)
    {
        // Written beside its name and put in place when complete, a name in any bytes.
        TWorkerFile File(FOptions.Session);
        QString Error;
        if (File.open(QIODevice::WriteOnly)) {
            const TSessionWriteResult Result = WriteSessionFile(File, Model);
            // Files left out for their long paths are reported but are not an error: the session
            // is still put in place and the exit status does not change.
            Error = Result.Error;
            if (Result.TooLong > 0)
                PrintError(QStringLiteral("%1: %2 files left out of the session: their paths are too long")
                               .arg(FOptions.Session)
                               .arg(Result.TooLong));
            if (!Error.isEmpty())
                File.Discard();
            else if (!File.Commit())
                Error = File.errorString();
        } else {
            Error = File.errorString();
        }
        if (!Error.isEmpty()) {
            PrintError(QStringLiteral("cannot save the session %1: %2").arg(FOptions.Session, Error));
            ExitCode = kExitTrouble;
        }
    }

    TOptions FOptions;
    // Read once, so excluded folders and session paths are made absolute from the same folder.
    const QString FCurrent = CurrentFolder();
    QHash<QString, QString> FSessionDirs; // folders as found, made absolute for the session
    TExportWriter FWriter;
    TOutput FOutput;
    QTimer FProgress;
    // Starts at 1 so that the progress line shows the listing text until the worker reports a
    // step.
    uint8_t FStep = 1;
};

} // namespace

int main(int argc, char *argv[])
{
    // Copied before QCoreApplication is built, since it may remove arguments it takes for its own
    // from argv. Keeping bytes leaves names that are not valid text intact.
    std::vector<QByteArray> Args;
    for (int I = 1; I < argc; ++I)
        Args.emplace_back(argv[I]);
    QCoreApplication App(argc, argv);
    TOptions Options;
    QString Error;
    // Bad arguments win over --help: "--help --bogus" prints the error and returns 1. Help and
    // version are handled before the check for paths, so they need none.
    if (!ParseArguments(Args, Options, Error)) {
        PrintError(Error);
        std::fputs(kUsage, stderr);
        std::fputs("Try 'paxmere-find --help' for more.\n", stderr);
        return kExitUsage;
    }
    if (Options.Help) {
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return kExitOk;
    }
    if (Options.Version) {
        std::fputs("paxmere-find " PAXMERE_VERSION "\n", stdout);
        return kExitOk;
    }
    if (Options.Roots.isEmpty()) {
        PrintError(QStringLiteral("no path given"));
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    if (!InstallStopSignals()) {
        PrintError(QStringLiteral("cannot set up signal handling: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return kExitTrouble;
    }
    RaiseOpenFileLimit();
    // Options is copied, not moved, because its Roots are still read below.
    TFind Find(Options);
    QStringList Roots;
    for (const QString &Root : std::as_const(Options.Roots)) {
        if (const std::optional<QString> Trouble = RootTrouble(Root)) {
            // Both values go into one arg call, which fills them in a single pass, so a "%2"
            // inside a path is not taken for a placeholder.
            PrintError(QStringLiteral("%1: %2").arg(Root, *Trouble));
            Find.ExitCode = kExitTrouble;
        } else {
            Roots << Root;
        }
    }
    QSocketNotifier Stop(SignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&Stop, &QSocketNotifier::activated, [] {
        char Bytes[16];
        // Emptied completely, because the notifier would fire again for as long as bytes are
        // waiting.
        while (::read(SignalPipe[0], Bytes, sizeof Bytes) > 0) {
        }
        // Only asks for the stop. The program still ends through Finish and the destruction of the
        // worker.
        ScanStatus.CancelProcess = true;
    });
    // Roots can be empty here when every path was refused. The kExitTrouble set above then stands
    // unless an interruption replaces it.
    Find.Start(Roots);
    QCoreApplication::exec();
    return Find.ExitCode;
}
