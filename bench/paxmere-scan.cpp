// Headless driver of the search engine for benchmarks: fills a search request exactly as the
// program does, runs it, and prints the groups in fdupes' format on stdout (one full path a
// line, escaped as paxmere-find writes it, a blank line after each group) and a summary line
// on stderr.
#include "clExportFormats.h"
#include "clScanThread.h"
#include "plFileIO.h"
#include "plPathBytes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <string>
#include <utility>

namespace {

void Usage()
{
    std::fputs("usage: paxmere-scan [--mask M]... [--exclude DIR]... [--min BYTES] [--max BYTES]"
               " [--threads N] [--follow-links] [--cancel-after MS] ROOT...\n",
               stderr);
}

// Takes the records out of Worker->Copies and frees each one once it is written. The exchange
// leaves Copies empty first, so the worker keeps no pointer to a deleted record.
void PrintGroups(TScanThread *Worker, double Seconds)
{
    TExportWriter Writer(TExportFormat::Fdupes);
    std::string Out;
    for (TFileData *Rec : std::exchange(Worker->Copies, {})) {
        Writer.AddFile(Out, Rec->gID, Rec->Size, Rec->FullPath(), Rec->MTimeNs);
        delete Rec;
        // Written in pieces of a little over 64 KiB, so that memory for the text does not grow
        // with the number of groups.
        if (Out.size() > (64u << 10)) {
            std::fwrite(Out.data(), 1, Out.size(), stdout);
            Out.clear();
        }
    }
    // End may still add text to Out, so it comes before the last write, which also carries the
    // rest that stayed under the limit.
    Writer.End(Out);
    std::fwrite(Out.data(), 1, Out.size(), stdout);
    std::fflush(stdout);
    // One file of each group counts as the original: groups of 3 and 2 files give 5 - 2 = 3
    // duplicates.
    std::fprintf(stderr, "files %d, bytes %lld, groups %lld, duplicates %lld, seconds %.3f\n", Worker->ListedCount,
                 static_cast<long long>(ScanStatus.AllFilesSize), static_cast<long long>(Writer.Groups()),
                 static_cast<long long>(Writer.Files() - Writer.Groups()), Seconds);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication App(argc, argv);
    RaiseOpenFileLimit();
    // Arguments in any bytes, as paths are.
    QStringList Args;
    for (int I = 1; I < argc; ++I)
        Args << PathFromBytes(QByteArrayView(argv[I]));
    auto *Worker = new TScanThread;
    Worker->KeepOnlyCopies = true;
    int CancelAfter = -1;
    for (qsizetype I = 0; I < Args.size(); ++I) {
        const QString &A = Args[I];
        // An option that needs a value but stands last fails its own test and falls through to the
        // "--" branch, so "ROOT --min" ends in the usage text and code 2.
        const bool HasValue = I + 1 < Args.size();
        if (A == QLatin1String("--mask") && HasValue)
            Worker->Masks << Args[++I];
        else if (A == QLatin1String("--exclude") && HasValue)
            Worker->ExcludedDirs << Args[++I];
        else if (A == QLatin1String("--min") && HasValue)
            Worker->MinSize = Args[++I].toLongLong();
        else if (A == QLatin1String("--max") && HasValue)
            Worker->MaxSize = Args[++I].toLongLong();
        else if (A == QLatin1String("--threads") && HasValue)
            Worker->CompareOptions.Threads = Args[++I].toInt();
        else if (A == QLatin1String("--follow-links"))
            Worker->FollowFolderLinks = true;
        else if (A == QLatin1String("--cancel-after") && HasValue)
            CancelAfter = Args[++I].toInt();
        else if (A.startsWith(QLatin1String("--"))) {
            Usage();
            // The worker has not been started, so it is freed by hand here.
            delete Worker;
            return 2;
        } else
            Worker->Roots << A;
    }
    if (Worker->Roots.isEmpty()) {
        Usage();
        delete Worker;
        return 2;
    }
    QElapsedTimer Clock;
    Clock.start();
    ScanStatus.CancelProcess = false;
    ScanStatus.Status = psScanning;
    // With --cancel-after, the search is cancelled after that many milliseconds and the time
    // it took to stop is reported.
    qint64 CancelledAt = -1;
    int CancelledStep = 0;
    // Turns null when the worker is destroyed, so a timer that fires after the end of the search
    // touches nothing.
    QPointer<TScanThread> Running(Worker);
    QTimer Cancel;
    Cancel.setSingleShot(true);
    QObject::connect(&Cancel, &QTimer::timeout, [&] {
        if (!Running)
            return;
        // Step and time are taken before the flag is set, so they describe the moment of the
        // cancel and not the search's reaction to it.
        CancelledStep = Running->Step();
        CancelledAt = Clock.nsecsElapsed();
        ScanStatus.CancelProcess = true;
    });
    // The default of -1 leaves the timer off, while 0 cancels as soon as the event loop runs.
    if (CancelAfter >= 0)
        Cancel.start(CancelAfter);
    double ListedAt = 0;
    Worker->SetOnStep([&](TScanThread *) { ListedAt = double(Clock.nsecsElapsed()) / 1e9; });
    Worker->SetOnFinish([&](TScanThread *W) {
        std::fprintf(stderr, "listing took %.3f s\n", ListedAt);
        if (CancelledAt >= 0)
            std::fprintf(stderr, "cancelled while %s, stopped %.1f ms after the cancel\n",
                         CancelledStep == 3 ? "comparing" : "listing", double(Clock.nsecsElapsed() - CancelledAt) / 1e6);
        // The time is read before the call, so writing out the groups is not part of the reported
        // seconds.
        PrintGroups(W, double(Clock.nsecsElapsed()) / 1e9);
    });
    // After Start nothing here deletes the worker; the loop runs until the worker is destroyed.
    // The callbacks hold references to locals of main, which must therefore live that long.
    // Connected before Start, so that even a very short search ends the loop.
    QObject::connect(Worker, &QObject::destroyed, &App, &QCoreApplication::quit);
    Worker->Start();
    return QCoreApplication::exec();
}
