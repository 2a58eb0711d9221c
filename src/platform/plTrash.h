#pragma once

#include <QString>

// Moves one file or folder into the desktop trash, where the user can restore it: the
// trash of the user's data folder, or the trash folder of the mount it lives on. On
// success TrashPath (when given) receives where it went. Never deletes anything: a file
// that cannot be trashed stays where it was, and the call returns false.
bool MoveToTrash(const QString &Path, QString *TrashPath = nullptr);

// Whether a path reported for a trashed file really lies in a trash: absolute, and
// ".../Trash/files/NAME", ".../.Trash-UID/files/NAME" or ".../.Trash/UID/files/NAME"
// with this user's UID.
bool IsTrashLocation(const QString &TrashPath);
