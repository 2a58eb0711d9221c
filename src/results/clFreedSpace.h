#pragma once

// What removing result entries frees. A file's space goes only with its last name: a file
// that keeps a hard link outside the set, or an entry that is a symbolic link, frees nothing.

#include "srTypes.h"

#include <cstdint>
#include <vector>

struct TFreedFigure
{
    int64_t Bytes = 0;   // space that goes
    int Freeing = 0;     // files whose space goes
    int OtherNames = 0;  // files that keep another name (hard link) that stays: they free nothing
    int LinkEntries = 0; // entries that are symbolic links: removing them frees nothing

    TFreedFigure &operator+=(const TFreedFigure &Other);
};

// One entry to remove: its file's identity and how many names the file has.
struct TFreedEntry
{
    uint64_t Device = 0;
    uint64_t Inode = 0; // 0: unknown, counted as a file of its own
    int64_t Size = 0;
    uint32_t Links = 0; // 0: unknown, taken as one; LinkEntryNames: a symbolic link
};

// Entries of one file (device and inode) are counted together: the file frees its size when
// they are at least as many as its names.
TFreedFigure FreedByRemoval(const std::vector<TFreedEntry> &Entries);

// The same for result entries, from what was known when they were listed or loaded.
TFreedFigure FreedByRemoval(const PNodeArray &Nodes);
TFreedEntry FreedEntryOf(const TFileData &Data);

class TResultsModel;

// The figures of the results as they are now: every entry, every group, the bytes they hold,
// and what the checked entries free.
struct TResultsSummary
{
    int64_t Files = 0;
    int64_t Groups = 0;
    int64_t Bytes = 0;
    int64_t Checked = 0;
    TFreedFigure Frees;
};
TResultsSummary SummaryOf(const TResultsModel &Model);
