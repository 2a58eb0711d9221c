/*
 * Runs saving, loading and exporting of the results as one command at a time on the calling
 * thread, which stays responsive because PumpMessages processes events between records. Each
 * public command passes through Run, which refuses a second one and resets the stop flags before
 * the matching private method starts. Saves go from ChooseSaveFile through BeginSave and the
 * writing to EndSave; a load fills the results through the hooks of ReadSessionFile and then
 * reports. ScanStatus.CancelProcess is the shared request to stop, while FStopped also silences
 * notices. File access can go unanswered by a disk, which is reported apart from ordinary errors.
 */
#include "clSessionCommands.h"

#include "clDialogs.h"
#include "clExportFormats.h"
#include "clFileWorker.h"
#include "clProgress.h"
#include "clSessionFile.h"
#include "clWorkerFile.h"
#include "plFileIO.h"
#include "plPathBytes.h"
#include "utsCommonFuncs.h"
#include "utsMessages.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

const QString NewLine = QStringLiteral("\n");
const QString SessionFilter = QStringLiteral("Session File|*.session");
const QString ExportFilter = QStringLiteral("CSV file|*.csv|JSON file|*.json");
// Text is handed to the file in pieces of about this size.
constexpr size_t ExportPiece = size_t(1) << 16;

// Handed to the progress window as its cancel action. It leaves FStopped alone, so notices still
// appear after a cancel by the user.
void Cancel() { ScanStatus.CancelProcess = true; }

void ClearCounters()
{
    ScanStatus.Groups = 0;
    std::lock_guard<std::mutex> Lock(ScanStatusLock);
    ScanStatus.FilesFound = 0;
    ScanStatus.DuplicateSize = 0;
}

QString Quoted(const QString &Path) { return QStringLiteral("\"") + PathForDisplay(Path) + QStringLiteral("\""); }

} // namespace

QString TSessionCommands::ProposedSessionName(const QDateTime &Time, int Files)
{
    return Time.toString(QStringLiteral("yyyy-MM-dd.hh.mm")) + QStringLiteral(" - ") + QString::number(Files)
        + QStringLiteral(" Results");
}

// An unset Busy counts as not busy. FRunning is tested here because events processed during a
// command can start another one.
bool TSessionCommands::Ready() const
{
    return !FRunning && FDialogs && FProgressWindow && !(Busy && Busy());
}

void TSessionCommands::SetRunning(bool Running)
{
    FRunning = Running;
    if (RunningChanged)
        RunningChanged();
}

// The commands return early at many points; setting and clearing the running state here, around
// the call, covers each of those returns.
void TSessionCommands::Run(void (TSessionCommands::*Command)())
{
    if (!Ready())
        return;
    SetRunning(true);
    FStopped = false;
    // The flag keeps its value after a cancelled command, so without this reset the next export
    // would end before its first group.
    ScanStatus.CancelProcess = false;
    (this->*Command)();
    SetRunning(false);
}

void TSessionCommands::SaveSession() { Run(&TSessionCommands::SaveSessionNow); }
void TSessionCommands::LoadSession() { Run(&TSessionCommands::LoadSessionNow); }
void TSessionCommands::ExportResults() { Run(&TSessionCommands::ExportResultsNow); }

// Only sets flags: the command notices them at its next check, so it may still be running when
// this returns. Without a running command nothing is set.
void TSessionCommands::Stop()
{
    if (!FRunning)
        return;
    FStopped = true;
    ScanStatus.CancelProcess = true;
}

QString TSessionCommands::StartFolder() const
{
    // A folder whose disk does not answer at once is not offered.
    const QString Folder = LastSessionDir;
    // No answer within the limit gives an empty optional, which value_or turns into "not there",
    // so the dialog gets an empty start folder. Folder is copied into the lambda, which therefore
    // needs neither this object nor the local variable.
    const bool There = Folder.isEmpty() ? false
                                        : RunAnswered([Folder](const std::function<bool()> &) {
                                              return EnsureDirectory(Folder, false);
                                          }, FileWorker::QuickLimitMs()).value_or(false);
    return There ? LastSessionDir : QString();
}

void TSessionCommands::Notice(const QString &Instruction, const QString &Content)
{
    if (FStopped)
        return;
    TNoticeRequest Request;
    ResetNoticeDialog(Request);
    Request.Instruction = Instruction;
    Request.Content = Content;
    FDialogs->ShowNotice(Request);
}

void TSessionCommands::ReportError(const QString &Instruction, const QString &Content)
{
    if (FStopped)
        return;
    TNoticeRequest Request;
    ResetNoticeDialog(Request);
    Request.Instruction = Instruction;
    Request.Content = Content;
    Request.FooterIcon = niError;
    FDialogs->ShowNotice(Request);
}

// Only an explicit yes allows the overwrite; any other result of the notice counts as no, and so
// does a command already stopped.
bool TSessionCommands::ConfirmOverwrite(const QString &Path)
{
    if (FStopped)
        return false;
    TNoticeRequest Request;
    ResetNoticeDialog(Request);
    Request.Instruction = QStringLiteral("File already exists");
    Request.Content = QStringLiteral("The file ") + PathForDisplay(QFileInfo(Path).fileName()) + QStringLiteral(" already exists.") + NewLine
        + QStringLiteral("Do you wish to overwrite?");
    Request.Buttons = TNoticeButtons(nbYes) | nbNo;
    return FDialogs->ShowNotice(Request) == nrYes;
}

// Each round checks that there are entries, proposes a name from the current time and asks again.
// The loop is left with a usable path, with an empty one when the dialog was dismissed, or on a
// stop. Session saves pass no Extension, so their proposed name has none; exports pass ".csv".
QString TSessionCommands::ChooseSaveFile(const QString &Title, const QString &Filter, const QString &Extension)
{
    QString Path;
    for (;;) {
        if (ScanStatus.FilesFound <= 0) {
            Notice(QStringLiteral("Saving failed"),
                   QStringLiteral("There are no entries to save. Please run a search first."));
            return QString();
        }
        const QString Proposed = ProposedSessionName(Now ? Now() : QDateTime::currentDateTime(), ScanStatus.FilesFound);
        Path = FDialogs->SaveFileName(Title, StartFolder(), Proposed + Extension, Filter);
        if (Path.isEmpty() || FStopped)
            break;
        // Three outcomes: true, false, or no value when the disk gave no answer in time. The last
        // must not be taken for "does not exist", or an existing file could be replaced without
        // the question.
        const std::optional<bool> Exists = RunAnswered(
            [Path](const std::function<bool()> &) { return StatPath(Path).Exists; }, FileWorker::QuickLimitMs());
        if (!Exists) {
            ReportError(QStringLiteral("Saving failed"), QStringLiteral("Whether the file ") + Quoted(Path)
                            + QStringLiteral(" exists could not be found out: ") + TWorkerFile::NoAnswerText()
                            + QStringLiteral(". Nothing was saved."));
            return QString();
        }
        // No to the overwrite question opens the dialog again.
        if (!*Exists || ConfirmOverwrite(Path))
            break;
    }
    // Tested before the empty path, so that a stop is not taken for a missing choice.
    if (FStopped)
        return QString();
    if (Path.isEmpty()) {
        Notice(QStringLiteral("Saving failed - no destination selected"),
               QStringLiteral("In order to save your current session you need to specify a valid destination."));
        return QString();
    }
    // Remembered before anything is written, so the next dialog starts in this folder even if the
    // save fails.
    LastSessionDir = QFileInfo(Path).absolutePath();
    return Path;
}

// A return of 0 is a valid total, for results without file nodes; only a negative value tells the
// caller to give up. On that path the window is already closed and the failure reported, so the
// caller just returns and does not call EndSave.
int TSessionCommands::BeginSave(TWorkerFile &File, const QString &What, const QString &Title, const QString &SubTitle)
{
    // The text goes into a new file beside the chosen one, which replaces it only once
    // everything is written and synced; an existing file stays as it was until then. The
    // window can cancel from the start: the disk may not answer even the opening.
    const int Total = CountNodesOfKind(FResults, nkFile);
    Progress().ShowProgressWindow(Total, &Cancel);
    Progress().SetProgressTitle(Title, SubTitle);
    if (!File.open(QIODevice::WriteOnly)) {
        Progress().HideProgressWindow();
        // A disk that did not answer may hold a file begun: it is removed once it answers.
        SaveFailed(What, File.Path(), File.NoAnswer(), File.errorString());
        return -1;
    }
    return Total;
}

// The order matters: the file is dropped or committed first, then the window closes, then a
// failure is told. Error is taken by value because a failed commit or an unanswered disk replaces
// it. A plain cancel has no Error, so it returns false without a notice.
bool TSessionCommands::EndSave(TWorkerFile &File, const QString &What, bool Cancelled, QString Error)
{
    // Space that runs out only when the data reaches the disk shows at the sync.
    if (Cancelled || !Error.isEmpty() || File.NoAnswer())
        File.Discard(); // the new file is removed; an existing one is untouched
    else if (!File.Commit())
        Error = File.errorString();
    Progress().HideProgressWindow();
    // A disk that did not answer is told even after a cancel: the user must know why.
    if (File.NoAnswer())
        Error = File.errorString();
    if (!Error.isEmpty())
        SaveFailed(What, File.Path(), true, Error);
    // A cancelled save leaves no file behind, so there is nothing else to report.
    return !Cancelled && Error.isEmpty();
}

// Created selects the wording: "could not be written" along with the assurance about an existing
// file, or just "could not be created".
void TSessionCommands::SaveFailed(const QString &What, const QString &Path, bool Created, const QString &Error)
{
    ReportError(QStringLiteral("Saving failed"),
                QStringLiteral("The ") + What + u' ' + Quoted(Path)
                    + (Created ? QStringLiteral(" could not be written: ") : QStringLiteral(" could not be created: "))
                    + Error
                    + (Created ? QStringLiteral(". An existing file of that name was left as it was.") : QString()));
}

void TSessionCommands::SaveFinished(int Files, const QString &More)
{
    Notice(QStringLiteral("Saving finished"),
           (Files < 1 ? QStringLiteral("There were no entries to save")
                      : FillPlaceholders(QStringLiteral("%d entries saved to file."), {Files}))
               + More);
}

void TSessionCommands::SaveSessionNow()
{
    const QString Path = ChooseSaveFile(QStringLiteral("Save Results"), SessionFilter, QString());
    if (Path.isEmpty())
        return;

    TWorkerFile File(Path);
    const int Total = BeginSave(File, QStringLiteral("session file"), QStringLiteral("Saving Session..."),
                                QStringLiteral("Paxmere is saving the current results."));
    if (Total < 0)
        return;
    int Saved = 0;
    // Total is copied while Saved is taken by reference, so each call shows the count of that
    // moment. The hooks refer to these locals and must not be used after this method returns.
    auto ShowSaved = [this, Total, &Saved] { ShowSavedEntries(Saved, Total); };
    TSessionWriteHooks Hooks;
    // The count is stored for every record, but shown only when PumpMessages finds that its
    // interval has passed.
    Hooks.AfterRecord = [this, &Saved, &ShowSaved](int Files, bool) {
        Saved = Files;
        PumpMessages(ShowSaved);
    };
    const TSessionWriteResult Result = WriteSessionFile(File, FResults, Hooks);
    // The last records may have fallen within the interval, leaving the bar short of the end; this
    // shows the final count.
    ShowSaved();
    // The flag is read again because a cancel can arrive after the writer last looked at it; the
    // file is then dropped even though its text is complete.
    const bool Cancelled = Result.Cancelled || ScanStatus.CancelProcess;
    if (!EndSave(File, QStringLiteral("session file"), Cancelled, Result.Error))
        return;
    QString More;
    // Entries the format cannot hold are not saved, and the notice says so.
    if (Result.TooLong > 0)
        More = NewLine + NewLine
            + (Result.TooLong == 1 ? QStringLiteral("1 entry could not be saved: its path is")
                                   : QString::number(Result.TooLong) + QStringLiteral(" entries could not be saved: their paths are"))
            + QStringLiteral(" longer than the 255 bytes a session file can hold.");
    SaveFinished(Result.Files, More);
}

void TSessionCommands::ShowSavedEntries(int Saved, int Total)
{
    Progress().SetProgressPosition(Saved);
    // The number is read back from the window, so the text and the bar tell the same count.
    Progress().SetProgressText(QString::number(Progress().ProgressPosition()) + QStringLiteral(" of ")
                               + QString::number(Total) + QStringLiteral(" entries saved."));
}

void TSessionCommands::ExportResultsNow()
{
    const QString Path = ChooseSaveFile(QStringLiteral("Export Results"), ExportFilter, QStringLiteral(".csv"));
    if (Path.isEmpty())
        return;
    // The chosen name decides, not the filter picked in the dialog: "a.JSON" gives JSON, while any
    // other ending, or none, gives CSV.
    const bool Json = QFileInfo(Path).suffix().compare(QLatin1String("json"), Qt::CaseInsensitive) == 0;
    TWorkerFile File(Path);
    const int Total = BeginSave(File, QStringLiteral("file"), QStringLiteral("Exporting Results..."),
                                QStringLiteral("Paxmere is exporting the current results."));
    if (Total < 0)
        return;
    int Saved = 0;
    auto ShowSaved = [this, Total, &Saved] { ShowSavedEntries(Saved, Total); };
    QString Error;
    std::string Text;
    // Overwrites Error, so it may be called only while Error is empty; otherwise a later success
    // would hide an earlier failure. Text is emptied in either case and starts the next piece.
    auto WriteText = [&File, &Text, &Error] {
        Error = WriteFully(File, Text.data(), qint64(Text.size()));
        Text.clear();
    };
    TExportWriter Writer(Json ? TExportFormat::Json : TExportFormat::Csv, TExportColumns::WithChecks);
    Writer.Begin(Text);
    // Groups are numbered by their place in the list, as the user sees them.
    for (int G = 0; G < FResults.GroupCount() && Error.isEmpty() && !ScanStatus.CancelProcess; ++G) {
        for (const auto &Node : FResults.Group(G)->Children) {
            if (ScanStatus.CancelProcess)
                break;
            // A node without a record is left out and not counted, so Saved can end below Total.
            if (const TFileData *Data = Node->Data.get()) {
                Writer.AddFile(Text, G + 1, Data->Size, Data->FullPath(), Data->MTimeNs, Node->Checked);
                ++Saved;
                // Events run here in the middle of a walk over the children, so a handler that
                // adds or removes nodes would invalidate the loop. Others must respect Running()
                // for that reason.
                PumpMessages(ShowSaved);
            }
        }
        // Tested once per group, so a piece can exceed 65536 bytes by as much as the last group
        // adds.
        if (Text.size() >= ExportPiece)
            WriteText();
    }
    // After a cancel the ending is still added and written, but EndSave then discards the file.
    Writer.End(Text);
    if (Error.isEmpty())
        WriteText();
    ShowSaved();
    if (EndSave(File, QStringLiteral("file"), ScanStatus.CancelProcess, Error))
        SaveFinished(Saved);
}

void TSessionCommands::LoadSessionNow()
{
    const QString Path = FDialogs->OpenFileName(QStringLiteral("Load Results"), StartFolder(), QString(), SessionFilter);
    if (Path.isEmpty()) {
        Notice(QStringLiteral("Loading failed - Nothing selected"),
               QStringLiteral("In order to load a previously saved session you need to specify a valid file (*.session)"));
        return;
    }
    LastSessionDir = QFileInfo(Path).absolutePath();
    const QString ReadFailed = QStringLiteral("The session file ") + Quoted(Path) + QStringLiteral(" could not be read: ");
    const QString Title = QStringLiteral("Loading Results");
    const QString SubTitle = QStringLiteral("Paxmere restores saved session");
    // Shown before the file is opened, so that Cancel answers while its disk does not.
    Progress().ShowProgressWindow(0, &Cancel);
    Progress().SetProgressMarquee(true);
    Progress().SetProgressTitle(Title, SubTitle);
    TWorkerFile File(Path);
    if (!File.open(QIODevice::ReadOnly)) {
        Progress().HideProgressWindow();
        ReportError(QStringLiteral("Loading failed"), ReadFailed + File.errorString());
        return;
    }

    auto RestoredText = [](int Restored, int Items) -> QString {
        return QString::number(Restored) + QStringLiteral(" of ") + QString::number(Items)
            + QStringLiteral(" entries restored...");
    };
    int Restored = 0;
    int Items = -1; // until counted: the bar runs round meanwhile
    // Before the count is known there is nothing to show, yet PumpMessages still processes events
    // after this returns, so Cancel works in that phase too.
    auto ShowRestored = [this, &Restored, &Items, &RestoredText] {
        if (Items < 0)
            return;
        Progress().SetProgressPosition(Restored);
        Progress().SetProgressText(RestoredText(Restored, Items));
    };
    TSessionReadHooks Hooks;
    Hooks.AfterRecord = [this, &ShowRestored] { PumpMessages(ShowRestored); };
    // Called with the number of entries; from here on the bar runs from 0 to Items instead of
    // round. Reopening the window loses nothing that is not set again below.
    Hooks.Counted = [&](int Count) {
        Items = Count;
        // The window takes a new maximum only when it opens.
        Progress().HideProgressWindow();
        Progress().ShowProgressWindow(Items, &Cancel);
        Progress().SetProgressTitle(Title, SubTitle);
        Progress().SetProgressMarquee(false);
        Progress().SetProgressText(RestoredText(0, Items));
    };
    Hooks.AfterRestore = [&Restored](int Count, int) { Restored = Count; };
    // The listed files are looked at on the worker, a batch at a time.
    Hooks.RunProbe = [](const std::function<void(const std::function<bool()> &)> &Work) {
        // The value true only marks that the work came to its end; has_value() is false when no
        // answer came, which tells the reader to treat the disk as silent.
        return RunAnswered([Work](const std::function<bool()> &Between) {
                   Work(Between);
                   return true;
               }).has_value();
    };
    const TSessionCounts Counts = ReadSessionFile(File, FResults, Hooks);
    if (Counts.Rebuilt)
        ShowRestored();
    File.close();
    Progress().HideProgressWindow();
    // The disk of the session file or of a listed file did not answer: told even after a
    // cancel, since the user must know why.
    QString Unanswered;
    // The session file's own disk comes first, so a single message is built even when both
    // conditions hold.
    if (File.NoAnswer())
        Unanswered = ReadFailed + TWorkerFile::NoAnswerText() + u'.';
    else if (!Counts.Unanswered.isEmpty())
        Unanswered = QStringLiteral("The session file ") + Quoted(Path)
            + QStringLiteral(" was not loaded in full: the disk did not answer at the listed file ")
            + Quoted(Counts.Unanswered) + u'.';
    // Says what became of the list, which matters only if the load had begun to rebuild it.
    if (!Unanswered.isEmpty() && Counts.Rebuilt)
        Unanswered += Counts.Cancelled ? QStringLiteral(" The results were cleared.")
                                       : QStringLiteral(" The files restored before it are listed.");

    if (Counts.Cancelled) {
        // A cancelled load leaves no results, whichever pass it stopped in.
        {
            // The inner block ends the update before ShowSummary runs, so the summary is computed
            // from the cleared results and counters.
            TResultsUpdate Update(FResults);
            FResults.Clear();
            ClearCounters();
        }
        if (ShowSummary)
            ShowSummary();
        if (!Unanswered.isEmpty())
            ReportError(QStringLiteral("Loading failed"), Unanswered);
        return;
    }
    // Comes before the error reports: a load that failed midway has still changed the results, and
    // the totals must match them while the notice is open.
    if (Counts.Rebuilt && ShowSummary)
        ShowSummary();
    // Takes precedence over Counts.Error, so one failed load gives one notice.
    if (!Unanswered.isEmpty()) {
        ReportError(QStringLiteral("Loading failed"), Unanswered);
        return;
    }
    if (!Counts.Error.isEmpty()) {
        ReportError(QStringLiteral("Loading failed"), ReadFailed + Counts.Error);
        return;
    }
    LoadSummary(Counts);
    if (Counts.Restored >= 1 && ShowResultsPage)
        ShowResultsPage();
}

// Missing includes the repeated and the changed entries, so they are subtracted to get those
// really gone. With Missing 4, Repeated 1 and Changed 1, the notice tells of 2 that no longer
// exist and 2 that were not restored. A session without items gets the first line only.
void TSessionCommands::LoadSummary(const TSessionCounts &Counts)
{
    const int Items = Counts.Items;
    const int Gone = Counts.Missing - Counts.Repeated - Counts.Changed;
    const int Skipped = Counts.Repeated + Counts.Changed;
    TNoticeRequest Request;
    ResetNoticeDialog(Request);
    Request.Instruction = QStringLiteral("Session restored");
    Request.Content = FillPlaceholders(QStringLiteral("Your saved session contained %d items."), {Items});
    if (Counts.Missing >= 1) {
        QStringList Notes;
        if (Gone >= 1) {
            Request.Content += NewLine
                + FillPlaceholders(QStringLiteral("%d of those items no longer exist on your system."), {Gone});
            Notes << QStringLiteral("Some items have been omitted as their corresponding files are no longer present "
                                    "(moved, renamed or deleted). Only files that still exist have been listed.");
        }
        if (Skipped >= 1) {
            Request.Content += NewLine + QString::number(Skipped)
                + QStringLiteral(" of those items were not restored: they name a file already listed in their group, "
                                 "or a file whose size has changed.");
            Notes << QStringLiteral("One file is never listed twice in a group, whether it is named by the same path "
                                    "twice, by a hard link or through a linked folder: it is not a copy of itself. A "
                                    "file whose size is not the saved one has changed and is no longer known to be a "
                                    "copy.");
        }
        Request.Content += NewLine + NewLine
            + FillPlaceholders(QStringLiteral("%d items successfully restored to current session."), {Counts.Restored});
        Request.CollapsedControlText = QStringLiteral("Show Additional Info");
        Request.ExpandedControlText = QStringLiteral("Hide Additional Info");
        Request.ExpandedText = Notes.join(NewLine + NewLine);
    } else if (Items >= 1) {
        Request.Content += NewLine + QStringLiteral("All items have been restored to current session.");
    }
    // This notice needs the expandable texts and so does not go through Notice(); it has to test
    // FStopped itself.
    if (!FStopped)
        FDialogs->ShowNotice(Request);
}

// Cancel clicks and Stop() take effect inside processEvents, so callers must look at the flags
// again afterwards. Progress is set first, so that the same round of events can paint it.
void TSessionCommands::PumpMessages(const std::function<void()> &ShowProgress)
{
    const int64_t Tick = GetTickCount64();
    if (Tick <= ScanStatus.NextAPM)
        return;
    ShowProgress();
    QCoreApplication::processEvents();
    // Counted from the Tick taken before the events ran, so time spent in them is part of the
    // wait. After a round at tick 1000, calls up to 1030 return at once and 1031 is the first to
    // go through.
    ScanStatus.NextAPM = Tick + 30;
}
