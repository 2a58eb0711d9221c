#pragma once

#include <QString>

// Moves one file (or link) into the desktop trash, where the user can restore it: the trash in
// the user's data folder when the file lives on that mount, else the trash of the file's own
// mount ($topdir/.Trash/$uid when an administrator made a safe shared one, or
// $topdir/.Trash-$uid). Everything is done here with plain system calls that each return:
// nothing can loop or wait without end. A name too long for its information entry gets a
// shorter unique name in the trash (with its extension); the entry keeps the original path.
// On success TrashPath (when given) receives where it went. Never deletes anything: a file
// that cannot be trashed stays where it was, the call returns false and Error (when given)
// receives the system's error number.
bool MoveToTrash(const QString &Path, QString *TrashPath = nullptr, int *Error = nullptr);

// Whether a path reported for a trashed file really lies in a trash: absolute, and
// ".../Trash/files/NAME", ".../.Trash-UID/files/NAME" or ".../.Trash/UID/files/NAME"
// with this user's UID.
bool IsTrashLocation(const QString &TrashPath);
