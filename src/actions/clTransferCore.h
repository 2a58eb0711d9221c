#pragma once

#include "plFileIdentity.h"
#include "plSetAside.h"

#include <QString>

#include <cstdint>

struct TFileData;

// Putting one listed file into a destination folder, by copy or by move; no windows.

enum class TTransferMode { Copy, Move };

enum class TTransferResult {
    Done,
    Changed, // no longer the file that was listed (identity or size): left alone
    Failed,  // vanished, unreadable, or the target could not be written: left alone
    IsLink,  // a move of a symbolic link: its content lies elsewhere, so it is left alone
    Refused, // the last look after it was taken from its place refused the move: put back
};

struct TTransferOutcome
{
    TTransferResult Result = TTransferResult::Failed;
    QString Target; // full path written, when done
    int Error = 0;  // the system's error number of a failure, when known
};

// The identity a record was listed or loaded with.
TFileIdentity IdentityOf(const TFileData &Record);

// Whether anything (a dangling link included) has this path.
bool PathTaken(const QString &Path);

// Dir (with or without its trailing "/") followed by Name, or, when a file already exists
// there, the first free "NAME (n).EXT" for n = 1, 2, ... The extension starts at the last
// dot of Name and is kept whole; a name without a dot gets " (n)" appended. Only files
// count as taken, not folders.
QString UniqueFileName(const QString &Dir, const QString &Name);

// The folder a file of the folder FileDir goes to, ending in "/": DestRoot itself, or with
// KeepPath every component of FileDir rebuilt beneath it, with each ":" removed
// ("/home/ann/photos/" under "/backup/" gives "/backup/home/ann/photos/"). Components
// "." and ".." are dropped so that nothing lands outside DestRoot.
QString DestinationFor(const QString &DestRoot, const QString &FileDir, bool KeepPath);

// Copies or moves the file Source, listed with the identity Listed, into its destination
// folder under a free name. The folders are created as needed. Never overwrites a file. A
// copy of a symbolic link copies its content; a move leaves a link where it is. With Check, a
// move looks at the file once more after taking it from its place (see MoveFileSafely).
TTransferOutcome TransferOne(const QString &Source, const TFileIdentity &Listed,
                             const QString &DestRoot, bool KeepPath, TTransferMode Mode,
                             const TAsideCheck &Check = {});
// The same for a listed record.
TTransferOutcome TransferOne(const TFileData &Record, const QString &DestRoot, bool KeepPath,
                             TTransferMode Mode, const TAsideCheck &Check = {});
