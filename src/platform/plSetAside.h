#pragma once

// Removing a file in two steps: it is first taken out of its place by a rename on its own file
// system, then looked at once more, and only then removed; when the last look fails it is put
// back. Any other name the same file had (a FUSE mount showing the folder again, a
// case-insensitive file system) disappears with the rename, so the last look sees it gone.

#include <QByteArray>
#include <QString>

#include <functional>

// The last look, given where the file is now; true lets the step finish.
using TAsideCheck = std::function<bool(const QByteArray &NowPath)>;

enum class TAsideStatus {
    Done,    // the file is gone (or, for a move, at its new place)
    Refused, // the last look failed: the file is back at its path (or PutBackAs)
    Failed,  // a system call failed (Error); the file is at its path
};

struct TAsideResult
{
    TAsideStatus Status = TAsideStatus::Failed;
    int Error = 0;
    // Where a file refused went back when its own name had been taken meanwhile; else empty.
    QString PutBackAs;
    // Done: the name removed was the file's last one, so its space is free (once no program
    // holds it open).
    bool LastName = false;
};

// Deletes Path for good after Check approves it, renamed to a hidden name in its own folder.
// A file the owner may not delete (a read-only mark of other systems) gets the owner's write
// permission for one more try. The hidden name is journalled while it exists.
TAsideResult RemoveAfterCheck(const QString &Path, const TAsideCheck &Check);

// Puts a file that was moved from Original to Now back under its name, never replacing a
// file: when the name was taken meanwhile, the first free "NAME (n).EXT" beside it. Returns
// the name it got, or empty (with errno) when it could not be moved.
QByteArray PutBack(const QByteArray &Now, const QByteArray &Original);
