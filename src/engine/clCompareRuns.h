#pragma once

#include "clFastList.h"

#include <cstddef>
#include <vector>

struct TCompareOptions
{
    int Threads = 2;                      // runs of different sizes are compared in parallel
    size_t MemoryPerThread = 1u << 20;    // bound for the blocks of one step of a run
};

// Compares every run of equal keys of a size-ordered candidate list and marks the files
// that have a copy: kind fkDuplicate and the number of their group. Groups are numbered
// from 0 in list order of their first member, exactly as comparing each unmarked file with
// every later one of its run would number them. A file that cannot be opened becomes
// fkNotOpened; so does every further entry of a file already in the run under another path.
// A file whose size changed since it was listed, or that fails to read, is left alone.
//
// All members of a group are read in lock step and split by exact content at every block,
// so each file is read about once and a file unlike the rest costs one block. Counters of
// ScanStatus are kept up to date; pause and cancel are honoured between block reads, and
// a run cut short by a cancel forms no group.
//
// DirFds, when given, holds open folders indexed by TFileData::DirIndex.
void CompareCandidates(TIDSortedList &List, const TCompareOptions &Options = {},
                       const std::vector<int> *DirFds = nullptr);
