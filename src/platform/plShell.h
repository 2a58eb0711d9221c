#pragma once

#include <QIcon>
#include <QString>
#include <QUrl>

#include <functional>

// Thin layer over the desktop shell: the documents folder, opening things with the desktop's
// default application, raising one of our windows by title, and file-type icons.

// The user's documents folder (XDG_DOCUMENTS_DIR), or empty when the system names none.
QString DocumentsFolder();

// What a shell target stands for: a path (absolute, or naming something that exists) as a
// file URL, anything else as a web address the way a user would type it. Empty when Target is.
QUrl ShellTargetUrl(const QString &Target);
// A file:// address of an absolute path that keeps every byte of it (percent-encoded).
QUrl LocalFileUrl(const QString &Path);
// The path of a file:// address with each percent-encoded byte as it was (a name dropped
// from a file manager in any bytes); empty for another kind of address.
QString LocalFilePath(const QUrl &Url);

// Opens a file, folder or web address with the desktop's default application.
// Failures are ignored without a message.
void OpenWithDesktop(const QString &Target);

// Hands Url to the desktop's opener (xdg-open, else "gio open"), started as a program with
// an argument list; false when none could be started (Failure then says why). Answered is
// called later with an empty text when the opener reported success, or with its own reason
// when it did not (no application for the type, no file manager); an opener that runs on for
// 15 s is taken to run the application itself and is never told. Nothing waits for it.
bool OpenWithDesktopChecked(const QUrl &Url, const std::function<void(const QString &Reason)> &Answered,
                            QString *Failure = nullptr);

// Restores, maximizes and activates the first top-level window of this process whose title
// is exactly Title; false when there is none.
bool RaiseWindowByTitle(const QString &Title);

// Index into the process-wide icon cache, one entry per file type; -1 for an empty path or a
// type the icon theme has no icon for. The type comes from the name alone: the file is not
// looked at, so that painting never waits for a disk. Main thread only: the cache is not locked.
int FileTypeIconIndex(const QString &Path);

// The icon of a cache index; a null icon for an index the cache does not hold.
// Main thread only.
QIcon FileTypeIcon(int Index);
