#pragma once

#include <QString>

// Copying and moving single files without ever overwriting or losing one.

enum class TFileTransferStatus {
    Done,
    TargetExists, // something already has the target's name; nothing was changed
    Failed,       // nothing was changed: the source is where it was, no partial target is left
};

// Copies a regular file to a new file Target, created exclusively. The copy is flushed to
// disk, its size checked against the source, and it keeps the source's modification time
// and permission bits. On a failure the partial target is removed.
TFileTransferStatus CopyFileExclusive(const QString &Source, const QString &Target);

// Moves a file to Target without replacing anything there: a rename when both lie on one
// file system, else a checked copy followed by the removal of the source.
TFileTransferStatus MoveFileSafely(const QString &Source, const QString &Target);

// The move between file systems: CopyFileExclusive, then the source is removed only if it
// is still the file that was copied. If it cannot be removed, the copy goes again.
TFileTransferStatus MoveByCopy(const QString &Source, const QString &Target);
