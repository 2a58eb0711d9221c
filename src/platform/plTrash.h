#pragma once

#include "plSetAside.h"

#include <QString>

// Moves one file (or link) into the desktop trash, where the user can restore it: the trash in
// the user's data folder when the file lives on that mount, else the trash of the file's own
// mount ($topdir/.Trash/$uid when an administrator made a safe shared one, or
// $topdir/.Trash-$uid). Everything is done here with plain system calls that each return:
// nothing can loop or wait without end. A name too long for its information entry gets a
// shorter unique name in the trash (with its extension); the entry keeps the original path.
// On success TrashPath (when given) receives where it went. Never deletes anything: a file
// that cannot be trashed stays where it was, the call returns false and Error (when given)
// receives the system's error number (EXDEV: the file's drive has no trash on its own file
// system). The trash of a mount is at the mount point that holds the file's real path, as the
// mount table gives it. With Check, the file is looked at once more where it went in the trash;
// when Check refuses it, it goes back to its path (or a free name beside it, in PutBackAs) and
// the call returns false with ECANCELED.
bool MoveToTrash(const QString &Path, QString *TrashPath = nullptr, int *Error = nullptr,
                 const TAsideCheck &Check = {}, QString *PutBackAs = nullptr);

// The mount point that holds the real path Real, from this process's mount table; "/" when
// none is longer.
QByteArray MountPointOf(const QByteArray &Real);

// Whether a path reported for a trashed file really lies in a trash: absolute, and
// ".../Trash/files/NAME", ".../.Trash-UID/files/NAME" or ".../.Trash/UID/files/NAME"
// with this user's UID.
bool IsTrashLocation(const QString &TrashPath);
