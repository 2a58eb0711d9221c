/*
 * Turns the outcome of a check into sentences for the user and gathers them for one notice. Add
 * builds each reason text at once from the check and the action, so the stored list no longer
 * depends on either. Headline and List then only format what was stored. LeftReasonText can also
 * be called alone, for a single file.
 */
#include "clLeftFiles.h"

#include "plPathBytes.h"

#include <QStringList>

namespace {

// Keeps the notice short; Headline still gives the full count.
constexpr int ListedMax = 20;

// Error is an errno value, and 0 means that no system error is known, so the text then stays
// without a colon and suffix.
QString WithError(const QString &Text, int Error)
{
    return Error ? Text + QStringLiteral(": ") + qt_error_string(Error) : Text;
}

} // namespace

static QString ReasonText(const TRemovalCheck &Check, TFileAction Action);

// Adds the new name to whichever reason applies when the file came back under another one.
// PutBackAs is empty when there is nothing to tell.
QString LeftReasonText(const TRemovalCheck &Check, TFileAction Action)
{
    QString Text = ReasonText(Check, Action);
    if (!Check.PutBackAs.isEmpty())
        Text += QStringLiteral("; it was put back as ") + Check.PutBackAs
            + QStringLiteral(", since another file took its name meanwhile");
    return Text;
}

// Works in two stages: the first switch answers the reasons that explain themselves, and what
// breaks out of it gets a general sentence chosen by Action. Neither switch has a default, so a
// compiler that checks enum switches can point out a value added later. The sentences start in
// lower case without a full stop, because LeftReasonText may add to them.
static QString ReasonText(const TRemovalCheck &Check, TFileAction Action)
{
    switch (Check.Reason) {
    case TLeftReason::Vanished:
        return QStringLiteral("it is no longer there");
    case TLeftReason::Changed:
        return QStringLiteral("it changed after it was listed (another size, time or file), so it may no longer be "
                              "a copy");
    case TLeftReason::NoSurvivor:
        return QStringLiteral("no other copy of it could be found unchanged and with the same content, so it may be "
                              "the last one");
    case TLeftReason::IsLink:
        // Only Move has its own wording here; the other actions share the sentence below.
        if (Action == TFileAction::Move)
            return QStringLiteral("it is a symbolic link: moving it would move only the link, not the file it "
                                  "points to");
        return QStringLiteral("it is a symbolic link: links are never followed or replaced");
    // Check.Other stands in the middle of this sentence and of several below, so whoever sets such
    // a reason must also fill in Other, or the text has a gap.
    case TLeftReason::SameFile:
        return QStringLiteral("it is already a hard link of ") + Check.Other
            + QStringLiteral(": the paths share one file, there is nothing to free");
    case TLeftReason::OtherFileSystem:
        return QStringLiteral("its copy ") + Check.Other
            + QStringLiteral(" lies on another file system, and links and clones cannot cross file systems");
    case TLeftReason::NoClones:
        return WithError(QStringLiteral("its file system cannot make copy-on-write clones (reflinks)"), Check.Error);
    case TLeftReason::SurvivorChanged:
        return QStringLiteral("its copy ") + Check.Other
            + QStringLiteral(" changed or disappeared before it could be shared");
    case TLeftReason::Protected:
        return QStringLiteral("it lies in a protected folder (reached through a link, a mount or another spelling of "
                              "its path)");
    case TLeftReason::NotSeparate:
        return QStringLiteral("once it was moved aside, its copy ") + Check.Other
            + QStringLiteral(" was gone or turned out to be this same file under another name, so it may be the "
                             "last copy: it was put back");
    case TLeftReason::NoMountTrash:
        return QStringLiteral("its drive has no trash on the file's own file system (a separate volume or "
                              "subvolume), and a trash elsewhere would not free its space or show it");
    case TLeftReason::AccessDiffers:
        return QStringLiteral("its owner, group, permissions or extended attributes differ from those of its copy ")
            + Check.Other + QStringLiteral(", and a hard link would make them one file");
    case TLeftReason::OnlyProtected:
        return QStringLiteral("its only copy ") + Check.Other
            + QStringLiteral(" is in a protected folder, and a protected file is never shared by a hard link");
    case TLeftReason::NoAnswer:
        return QStringLiteral("the disk did not answer (the drive of the file, of its copy or of the destination "
                              "stopped responding), so it stays where it was");
    // For Copy and Move the destination may still receive a file after the stop, so those two warn
    // of it.
    case TLeftReason::StoppedInWork:
        return Action == TFileAction::Copy || Action == TFileAction::Move
                   ? QStringLiteral("the disk did not answer before the command was stopped, so it stays where it was; "
                                    "a copy of it may still appear in the destination folder")
                   : QStringLiteral("the disk did not answer before the command was stopped, so it stays where it "
                                    "was");
    // These say nothing beyond the fact of failure, so the action decides the text. Cancelled gets
    // here only through a direct call of LeftReasonText, since Add drops it before.
    case TLeftReason::None:
    case TLeftReason::Cancelled:
    case TLeftReason::Failed:
        break;
    }
    switch (Action) {
    case TFileAction::Trash:
        return WithError(QStringLiteral("it could not be moved to the trash"), Check.Error);
    case TFileAction::Delete:
        return WithError(QStringLiteral("it could not be deleted"), Check.Error);
    case TFileAction::Move:
        return WithError(QStringLiteral("it could not be moved"), Check.Error);
    case TFileAction::Replace:
        return WithError(QStringLiteral("it could not be replaced"), Check.Error);
    // Copy leaves the switch for the return below, which also gives the function a result for a
    // value outside the enum.
    case TFileAction::Copy:
        break;
    }
    return WithError(QStringLiteral("it could not be copied"), Check.Error);
}

void TLeftFiles::Add(const QString &Path, const TRemovalCheck &Check, TFileAction Action)
{
    // A cancelled file is not stored at all, so it is missing from Count and Headline as well as
    // from List.
    if (Check.Reason == TLeftReason::Cancelled)
        return;
    FFiles.push_back({Path, LeftReasonText(Check, Action)});
}

QString TLeftFiles::Headline() const
{
    return Count() == 1 ? QStringLiteral("1 file was left where it is.")
                        : QString::number(Count()) + QStringLiteral(" files were left where they are.");
}

QString TLeftFiles::List() const
{
    QStringList Lines;
    // The path passes through PathForDisplay only here; FFiles keeps it unchanged for callers of
    // Files.
    for (int i = 0; i < Count() && i < ListedMax; ++i)
        Lines << PathForDisplay(FFiles[size_t(i)].Path) + QStringLiteral("\n    ") + FFiles[size_t(i)].Reason;
    // With 20 files no such line appears, with 21 it reads "and 1 more file.", and with 25 "and 5
    // more files."
    if (Count() > ListedMax)
        Lines << (Count() - ListedMax == 1 ? QStringLiteral("and 1 more file.")
                                           : QStringLiteral("and ") + QString::number(Count() - ListedMax)
                          + QStringLiteral(" more files."));
    return Lines.join(QLatin1Char('\n'));
}
