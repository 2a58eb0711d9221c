#pragma once

// Replacing a duplicate by a second name of a copy that stays (a hard link) or by a
// copy-on-write clone of it, so that every path stays and the space is shared.

#include "plFileIdentity.h"

#include <QString>

#include <functional>

enum class TShareKind { Clone, HardLink };

enum class TReplaceStatus {
    Done,
    Vanished,        // the checked path is gone
    Changed,         // the checked path holds another file than the one listed
    IsLink,          // the checked path is a symbolic link (never followed)
    SurvivorGone,    // the copy to share is gone
    SurvivorChanged, // the copy to share is no longer the file that was proven
    SameFile,        // the copy to share is already the checked file (a hard link of it)
    OtherFileSystem, // the copy to share lies on another file system
    NoClones,        // the file system cannot clone files
    AccessDiffers,   // a hard link would give the checked path the copy's owner, group, mode or attributes
    Failed,          // a system call failed (Error)
};

struct TReplaceOutcome
{
    TReplaceStatus Status = TReplaceStatus::Failed;
    int Error = 0;
    // The checked file lost its last name: its space is free (or shared, for a clone).
    bool Freed = false;
};

// The moments a test may step in: right before the new file is made, once it exists under
// its temporary name, and right before the last check of the checked file. A hook returning
// an error number fails the step. Dedupe comes right before a clone's in-place dedupe call;
// an error number from it is taken as the kernel's answer (unsupported ones fall back to a clone).
// Swapped comes right after the two names were exchanged; an error number swaps them back.
enum class TReplaceStep { BeforeShare, TemporaryMade, BeforeRename, Dedupe, Swapped };
using TReplaceHook = std::function<int(TReplaceStep Step)>;

// Whether a hard link of the file at Survivor could take the place of the file at Target:
// Done when both are regular files on one file system with the same owner, group, mode and
// extended attributes; else why not (IsLink, SameFile, OtherFileSystem, AccessDiffers,
// Vanished, SurvivorGone, Failed). Nothing is changed.
TReplaceStatus HardLinkFits(const QString &Target, const QString &Survivor);

// Whether the file system holding the file at Path can share the bytes of two files (clones,
// in-place dedupe), found without changing anything; false also when Path cannot be opened.
bool FileSystemClones(const QString &Path);

// Replaces the file at Target (which must still have the identity Listed) by a clone or a
// hard link of the file at Survivor (which must still have the identity Proven).
// A hard link is made only when both files have the same owner, group, permission bits and
// extended attributes (ACLs included), since the two paths become one file.
// A clone is first tried in place: the kernel's dedupe call compares the bytes under the file
// system's lock and shares the extents, and Target keeps its inode and everything about it.
// Otherwise the new file is made under a hidden temporary name in Target's folder (a clone gets
// Target's mode, its owner where permitted, its extended attributes and its times), Target is
// checked once more, the temporary file takes Target's name in one step, and Survivor must
// then still open by its own path as the file proven, else the names are swapped back. Any
// failure removes the temporary file and leaves Target as it was.
TReplaceOutcome ReplaceWithShared(const QString &Target, const TFileIdentity &Listed, const QString &Survivor,
                                  const TFileIdentity &Proven, TShareKind Kind, const TReplaceHook &Hook = {});
