#include "clShellCommands.h"

#include "plFileIO.h"
#include "plShell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace {

// A file (or a link to one) is there; an empty path never is.
bool FileExists(const QString &Path)
{
    return !Path.isEmpty() && StatPath(Path).Exists;
}

} // namespace

bool OpenUrlWithDesktop(const QUrl &Url, const TDesktopAnswer &Answered, QString *Failure)
{
    return OpenWithDesktopChecked(Url, Answered, Failure);
}

namespace {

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

TShellOutcome ShowInFolderFor(const QString &Command, const QString &Dir, const QString &Name,
                              const TShellHooks &Hooks)
{
    if (Dir.isEmpty() || !StatPath(Dir).IsDirectory) {
        Tell(Hooks, Command, QStringLiteral("The folder %1 is not there.").arg(QDir::cleanPath(Dir)),
             QStringLiteral("No such file or directory"));
        return TShellOutcome::Nothing;
    }
    const QString Path = QDir(Dir).absoluteFilePath(Name);
    if (!Name.isEmpty() && StatPath(Path).Exists && Hooks.ShowItems && Hooks.ShowItems({Path}))
        return TShellOutcome::ShownInFileManager;
    const QString Folder = QDir(Dir).absolutePath();
    const QString What = QStringLiteral("No file manager showed the folder %1.").arg(Folder);
    QString Failure;
    if (Open(Hooks, ShellTargetUrl(Folder), Command, What, Failure))
        return TShellOutcome::FolderOpened;
    Tell(Hooks, Command, What, Failure);
    return TShellOutcome::Nothing;
}

} // namespace

TShellOutcome OpenFile(const QString &Path, const TShellHooks &Hooks)
{
    const QFileInfo Info(Path);
    if (!FileExists(Path)) {
        Tell(Hooks, OpenFileCommand, QStringLiteral("\"%1\" is no longer in %2.").arg(Info.fileName(), Info.absolutePath()),
             QStringLiteral("No such file or directory"));
        return TShellOutcome::Nothing;
    }
    QString Failure;
    if (Open(Hooks, ShellTargetUrl(Info.absoluteFilePath()), OpenFileCommand,
             QStringLiteral("No application opened \"%1\".").arg(Info.fileName()), Failure))
        return TShellOutcome::Opened;
    // Where no application starts, the file manager offers the file's other applications.
    return ShowInFolderFor(OpenFileCommand, Info.absolutePath(), Info.fileName(), Hooks);
}

TShellOutcome ShowInFolder(const QString &Dir, const QString &Name, const TShellHooks &Hooks)
{
    return ShowInFolderFor(ShowFolderCommand, Dir, Name, Hooks);
}

TShellOutcome ShowProperties(const QString &Path, const TShellHooks &Hooks)
{
    if (!FileExists(Path))
        return TShellOutcome::Nothing;
    const QString Absolute = QFileInfo(Path).absoluteFilePath();
    if (Hooks.ShowItemProperties && Hooks.ShowItemProperties(Absolute))
        return TShellOutcome::FileManagerProperties;
    if (!Hooks.ShowOwnProperties)
        return TShellOutcome::Nothing;
    Hooks.ShowOwnProperties(Absolute);
    return TShellOutcome::OwnProperties;
}

TShellOutcome OpenFile(const TFileData &File, const TShellHooks &Hooks)
{
    return OpenFile(File.FullPath(), Hooks);
}

TShellOutcome ShowInFolder(const TFileData &File, const TShellHooks &Hooks)
{
    return ShowInFolder(File.Dir, File.Name, Hooks);
}

TShellOutcome ShowProperties(const TFileData &File, const TShellHooks &Hooks)
{
    return ShowProperties(File.FullPath(), Hooks);
}
