#pragma once

#include "plSetAside.h"

#include <QString>

// Copying and moving single files without ever overwriting or losing one.

enum class TFileTransferStatus {
    Done,
    TargetExists, // something already has the target's name; nothing was changed
    Failed,       // nothing was changed: the source is where it was, no file has the target's name
    Refused,      // the last look at the source refused the move: it is back at its path
};

// Copies a regular file to a new file Target. The bytes go into a hidden temporary file in
// Target's folder, which is flushed to disk, checked for size, given the source's
// modification time and permission bits, and only then takes Target's name (never replacing
// a file there); the folder is flushed after it. A copy cut short (a failure, a full disk, a
// crash) never leaves a partial file under Target's name. On failure Error (when given)
// receives the system's error number.
TFileTransferStatus CopyFileExclusive(const QString &Source, const QString &Target, int *Error = nullptr);

// Moves a file to Target without replacing anything there: a rename when both lie on one
// file system, else MoveByCopy. With Check, the file is looked at once more after it was
// taken from its place (at Target after a rename); when Check refuses, it goes back.
TFileTransferStatus MoveFileSafely(const QString &Source, const QString &Target, int *Error = nullptr,
                                   const TAsideCheck &Check = {});

// The move between file systems: CopyFileExclusive, then the source is taken aside and
// removed only if it is still the file that was copied (and Check approves). If it cannot be
// removed, the copy goes again.
TFileTransferStatus MoveByCopy(const QString &Source, const QString &Target, int *Error = nullptr,
                               const TAsideCheck &Check = {});

// Renames From to To on one file system without replacing a file at To: renameat2 with
// RENAME_NOREPLACE, or where the file system lacks it a second name and the removal of the
// first. 0 on success, else the error number (EEXIST when To is taken).
int RenameNoReplace(const char *From, const char *To);
