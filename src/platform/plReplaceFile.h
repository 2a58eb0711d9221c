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
// an error number fails the step.
enum class TReplaceStep { BeforeShare, TemporaryMade, BeforeRename };
using TReplaceHook = std::function<int(TReplaceStep Step)>;

// Replaces the file at Target (which must still have the identity Listed) by a clone or a
// hard link of the file at Survivor (which must still have the identity Proven). The new file
// is made under a hidden temporary name in Target's folder (a clone gets Target's mode, its
// owner where permitted, and its times), Target is checked once more, and the temporary
// file then takes Target's name in one step. Any failure removes the temporary file and
// leaves Target as it was.
TReplaceOutcome ReplaceWithShared(const QString &Target, const TFileIdentity &Listed, const QString &Survivor,
                                  const TFileIdentity &Proven, TShareKind Kind, const TReplaceHook &Hook = {});
