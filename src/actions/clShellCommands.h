#pragma once

// The results' "File Options" that hand one file to the desktop: open it, show it selected
// in its folder, show its properties. The desktop is reached through TShellHooks, so that
// tests can watch what would be opened without opening anything.

#include "plFileManager.h"
#include "srTypes.h"

#include <QDateTime>
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// What the commands need to know of a file and its folder. It is looked up on a worker
// (LookUpShellTarget): the commands themselves touch no file, so that a disk that does not
// answer never holds the window.
struct TShellTarget
{
    QString Path;   // absolute
    QString Folder; // absolute, clean
    QString Name;
    bool FolderGiven = false; // a folder was named at all
    bool FileThere = false;
    bool FolderThere = false;
    // For our own properties window, when asked for and the file is there:
    bool HasProperties = false;
    QString Type;
    qint64 Size = 0;
    QDateTime Modified;
    QString Owner;
    QString Group;
    QFileDevice::Permissions Permissions;
};

// Looks at the file Name in the folder Dir (or at Path) and, with Properties, reads what our
// properties window shows. Touches the disk: call it on a worker.
TShellTarget LookUpShellTarget(const QString &Dir, const QString &Name, bool Properties = false);
TShellTarget LookUpShellTarget(const QString &Path, bool Properties = false);

// Told later whether the desktop opened what it was given: empty, or the desktop's reason.
using TDesktopAnswer = std::function<void(const QString &Reason)>;

// Opens a file or folder URL with the desktop's default application; false (with Failure)
// when that could not be started. Answered hears later whether it was opened.
bool OpenUrlWithDesktop(const QUrl &Url, const TDesktopAnswer &Answered, QString *Failure);

// The ways to the desktop; each defaults to the real one. An empty hook counts as failing.
struct TShellHooks
{
    std::function<bool(const QUrl &, const TDesktopAnswer &, QString *)> OpenUrl = OpenUrlWithDesktop;
    std::function<bool(const QStringList &)> ShowItems = ShowItemsInFileManager;
    std::function<bool(const QString &)> ShowItemProperties = ShowItemPropertiesInFileManager;
    // Our own properties window (see ShowPropertiesForm); the window layer sets it.
    std::function<void(const TShellTarget &)> ShowOwnProperties;
    // Told once when a command could not reach the desktop, now or when the desktop answered
    // later: what was not done, and why.
    std::function<void(const QString &Command, const QString &What, const QString &Reason)> Unanswered;
};

// What a command did.
enum class TShellOutcome
{
    Nothing,             // no file (or folder) there, or no way to show it
    Opened,              // the file went to its default application
    ShownInFileManager,  // a file-manager window with the file selected
    FolderOpened,        // the folder went to the desktop's default application
    FileManagerProperties,
    OwnProperties
};

// Opens the file with its default application. When that cannot be started, shows the file
// selected in its folder instead, where the file manager offers its other applications.
TShellOutcome OpenFile(const TShellTarget &Target, const TShellHooks &Hooks = {});
// Shows the file selected in a file-manager window; without one, or when the file is gone
// but its folder is not, opens the folder. Nothing when the folder is gone.
TShellOutcome ShowInFolder(const TShellTarget &Target, const TShellHooks &Hooks = {});
// The file manager's properties of the file; without one, our own properties window (the
// target then needs its properties).
TShellOutcome ShowProperties(const TShellTarget &Target, const TShellHooks &Hooks = {});

// The same, looked up on the caller's thread (a worker's, or a test's).
TShellOutcome OpenFile(const QString &Path, const TShellHooks &Hooks = {});

TShellOutcome ShowInFolder(const QString &Dir, const QString &Name, const TShellHooks &Hooks = {});

TShellOutcome ShowProperties(const QString &Path, const TShellHooks &Hooks = {});

// The same for a listed file (Dir ends in a delimiter).
TShellOutcome OpenFile(const TFileData &File, const TShellHooks &Hooks = {});
TShellOutcome ShowInFolder(const TFileData &File, const TShellHooks &Hooks = {});
TShellOutcome ShowProperties(const TFileData &File, const TShellHooks &Hooks = {});
