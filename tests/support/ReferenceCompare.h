#pragma once

#include "clFastList.h"

#include <vector>

// The plain pairwise comparison that the fast engine must agree with: each unmarked file of
// a run is compared block by block (256 KiB) with every later unmarked one; equal files join
// its group. Works on the records of List, like the engine.
struct TReferenceResult
{
    int32_t FilesFound = 0;
    int64_t DuplicateSize = 0;
    int32_t FilesRead = 0;
};
TReferenceResult ReferenceCompare(TIDSortedList &List);
