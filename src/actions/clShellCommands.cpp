/*
 * Opens files, shows them in a file manager and shows their properties, reaching the desktop only
 * through the hooks it is given. The work has two steps: LookUpShellTarget reads the disk and
 * fills a TShellTarget, and the commands then decide from that record alone. A caller can
 * therefore do the lookup elsewhere and pass in the result. The overloads that take paths or file
 * data do both steps in one call, on the calling thread.
 */
#include "clShellCommands.h"

#include "plFileIO.h"
#include "plShell.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>

TShellTarget LookUpShellTarget(const QString &Dir, const QString &Name, bool Properties)
{
    TShellTarget T;
    // An empty Dir makes QDir mean the current directory, so this flag is needed to keep that
    // directory from passing as the file's folder.
    T.FolderGiven = !Dir.isEmpty();
    // Folder is made absolute and tidied, for instance "/a/b/../c" becomes "/a/c"; Path below is
    // built from Dir without that tidying.
    T.Folder = QDir::cleanPath(QDir(Dir).absolutePath());
    T.Name = Name;
    T.Path = QDir(Dir).absoluteFilePath(Name);
    T.FolderThere = T.FolderGiven && StatPath(T.Folder).IsDirectory;
    // A file (or a link to one) is there; no name never is.
    T.FileThere = !Name.isEmpty() && StatPath(T.Path).Exists;
    // Finding the type may read the file's content, so these details are gathered only on request
    // and only for a file that is there.
    if (Properties && T.FileThere) {
        const QFileInfo Info(T.Path);
        T.HasProperties = true;
        T.Type = QMimeDatabase().mimeTypeForFile(Info).comment();
        T.Size = Info.size();
        T.Modified = Info.lastModified();
        T.Owner = Info.owner();
        T.Group = Info.group();
        T.Permissions = Info.permissions();
    }
    return T;
}

TShellTarget LookUpShellTarget(const QString &Path, bool Properties)
{
    if (Path.isEmpty())
        return {};
    const QFileInfo Info(Path); // only the name is taken apart
    // "/data/a.txt" is split into "/data" and "a.txt". A path that ends in a slash gives an empty
    // name, so FileThere is then false.
    return LookUpShellTarget(Info.absolutePath(), Info.fileName(), Properties);
}

bool OpenUrlWithDesktop(const QUrl &Url, const TDesktopAnswer &Answered, QString *Failure)
{
    return OpenWithDesktopChecked(Url, Answered, Failure);
}

namespace {

// The hook is optional; without it the failure shows only in the returned outcome.
void Tell(const TShellHooks &Hooks, const QString &Command, const QString &What, const QString &Reason)
{
    if (Hooks.Unanswered)
        Hooks.Unanswered(Command, What, Reason);
}

// Opens Url; a later "no" from the desktop is told as What.
bool Open(const TShellHooks &Hooks, const QUrl &Url, const QString &Command, const QString &What, QString &Failure)
{
    if (!Hooks.OpenUrl) {
        Failure = QStringLiteral("no way to reach the desktop");
        return false;
    }
    // The desktop may answer after this function has returned, so the hook and the texts are
    // captured by value; the Hooks reference might no longer be valid then. A refusal known at
    // once comes back through the result and Failure instead.
    const auto Unanswered = Hooks.Unanswered;
    return Hooks.OpenUrl(
        Url,
        [Unanswered, Command, What](const QString &Reason) {
            if (!Reason.isEmpty() && Unanswered)
                Unanswered(Command, What, Reason);
        },
        &Failure);
}

const QString OpenFileCommand = QStringLiteral("Open File");
const QString ShowFolderCommand = QStringLiteral("Open File Location");

// Command is passed in because OpenFile falls back on this function, and a failure should then
// carry the name of the command the user chose.
TShellOutcome ShowInFolderFor(const QString &Command, const TShellTarget &Target, const TShellHooks &Hooks)
{
    if (!Target.FolderThere) {
        // Without a given folder the name is left blank, since Folder then holds the current
        // directory, which the user never named.
        Tell(Hooks, Command, QStringLiteral("The folder %1 is not there.").arg(Target.FolderGiven ? Target.Folder : QString()),
             QStringLiteral("No such file or directory"));
        return TShellOutcome::Nothing;
    }
    // When the file is gone, or no file manager takes the request, the folder itself is opened
    // below.
    if (Target.FileThere && Hooks.ShowItems && Hooks.ShowItems({Target.Path}))
        return TShellOutcome::ShownInFileManager;
    const QString &Folder = Target.Folder;
    const QString What = QStringLiteral("No file manager showed the folder %1.").arg(Folder);
    QString Failure;
    if (Open(Hooks, ShellTargetUrl(Folder), Command, What, Failure))
        return TShellOutcome::FolderOpened;
    // Reports only an immediate refusal; a later one is told by the callback set up in Open, with
    // the same sentence.
    Tell(Hooks, Command, What, Failure);
    return TShellOutcome::Nothing;
}

} // namespace

TShellOutcome OpenFile(const TShellTarget &Target, const TShellHooks &Hooks)
{
    if (!Target.FileThere) {
        Tell(Hooks, OpenFileCommand, QStringLiteral("\"%1\" is no longer in %2.").arg(Target.Name, Target.Folder),
             QStringLiteral("No such file or directory"));
        return TShellOutcome::Nothing;
    }
    QString Failure;
    // Only a refusal known at once leads to the fallback. If the desktop says no later, Opened has
    // already been returned and the user gets just the message.
    if (Open(Hooks, ShellTargetUrl(Target.Path), OpenFileCommand,
             QStringLiteral("No application opened \"%1\".").arg(Target.Name), Failure))
        return TShellOutcome::Opened;
    // Where no application starts, the file manager offers the file's other applications.
    return ShowInFolderFor(OpenFileCommand, Target, Hooks);
}

TShellOutcome ShowInFolder(const TShellTarget &Target, const TShellHooks &Hooks)
{
    return ShowInFolderFor(ShowFolderCommand, Target, Hooks);
}

// Tries the file manager's dialog first and the program's own second. Unlike the other commands it
// reports nothing through Unanswered, so a missing file shows only as Nothing.
TShellOutcome ShowProperties(const TShellTarget &Target, const TShellHooks &Hooks)
{
    if (!Target.FileThere)
        return TShellOutcome::Nothing;
    if (Hooks.ShowItemProperties && Hooks.ShowItemProperties(Target.Path))
        return TShellOutcome::FileManagerProperties;
    if (!Hooks.ShowOwnProperties)
        return TShellOutcome::Nothing;
    // This dialog gets the whole record, so the target should have been looked up with Properties
    // set; otherwise type, size, owner and the like were not filled in.
    Hooks.ShowOwnProperties(Target);
    return TShellOutcome::OwnProperties;
}

TShellOutcome OpenFile(const QString &Path, const TShellHooks &Hooks)
{
    return OpenFile(LookUpShellTarget(Path), Hooks);
}

TShellOutcome ShowInFolder(const QString &Dir, const QString &Name, const TShellHooks &Hooks)
{
    return ShowInFolder(LookUpShellTarget(Dir, Name), Hooks);
}

TShellOutcome ShowProperties(const QString &Path, const TShellHooks &Hooks)
{
    // Asks for the details up front, because only the call tells later whether the program's own
    // dialog will need them.
    return ShowProperties(LookUpShellTarget(Path, true), Hooks);
}

TShellOutcome OpenFile(const TFileData &File, const TShellHooks &Hooks)
{
    return OpenFile(File.FullPath(), Hooks);
}

TShellOutcome ShowInFolder(const TFileData &File, const TShellHooks &Hooks)
{
    // Folder and name are passed on separately as stored, so the path need not be joined and split
    // again.
    return ShowInFolder(File.Dir, File.Name, Hooks);
}

TShellOutcome ShowProperties(const TFileData &File, const TShellHooks &Hooks)
{
    return ShowProperties(File.FullPath(), Hooks);
}
