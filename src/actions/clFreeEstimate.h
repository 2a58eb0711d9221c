#pragma once

// What a delete, trash or replacement would free, found on a worker right before the user is
// asked: the files' names as they are now (hard links), the drives of the copies that stay,
// and whether their file systems can share data between files.

#include "clFreedSpace.h"
#include "clReplaceFiles.h"

#include <QString>

#include <vector>

struct TFreeEstimate
{
    TFreedFigure Figure;   // what the files that will go (or be shared) free
    int OtherDrive = 0;    // replacements: no copy that stays on the file's own file system
    int AccessDiffers = 0; // hard links: every copy there differs in owner, mode or attributes
    int OnlyProtected = 0; // hard links: every copy that stays lies in a protected folder
    int NoClones = 0;      // clones: the file system cannot share data between files
    int Gone = 0;          // no longer found at its path
};

// Removing the files at Paths (each file's space goes with its last name).
TFreeEstimate EstimateRemoval(const std::vector<QString> &Paths);

// Replacing each planned file by a hard link or clone of a copy that stays.
TFreeEstimate EstimateReplacement(const std::vector<TReplaceTarget> &Plan, TShareKind Kind);
