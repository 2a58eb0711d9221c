#include "clShellCommands.h"

#include "plShell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace {

// A file (or a link to one) is there; an empty path never is.
bool FileExists(const QString &Path)
{
    return !Path.isEmpty() && QFileInfo::exists(Path);
}

} // namespace

bool OpenUrlWithDesktop(const QUrl &Url)
{
    return Url.isValid() && QDesktopServices::openUrl(Url);
}

TShellOutcome OpenFile(const QString &Path, const TShellHooks &Hooks)
{
    if (!FileExists(Path))
        return TShellOutcome::Nothing;
    const QFileInfo Info(Path);
    if (Hooks.OpenUrl && Hooks.OpenUrl(ShellTargetUrl(Info.absoluteFilePath())))
        return TShellOutcome::Opened;
    return ShowInFolder(Info.absolutePath(), Info.fileName(), Hooks);
}

TShellOutcome ShowInFolder(const QString &Dir, const QString &Name, const TShellHooks &Hooks)
{
    if (Dir.isEmpty() || !QFileInfo(Dir).isDir())
        return TShellOutcome::Nothing;
    const QString Path = QDir(Dir).absoluteFilePath(Name);
    if (!Name.isEmpty() && QFileInfo::exists(Path) && Hooks.ShowItems && Hooks.ShowItems({Path}))
        return TShellOutcome::ShownInFileManager;
    if (Hooks.OpenUrl && Hooks.OpenUrl(ShellTargetUrl(QDir(Dir).absolutePath())))
        return TShellOutcome::FolderOpened;
    return TShellOutcome::Nothing;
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
