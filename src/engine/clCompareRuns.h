#pragma once

#include "clFastList.h"
#include "clUnreadPlaces.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct TCompareOptions
{
    TCompareOptions(int ThreadCount = 0, size_t Memory = 1u << 20)
        : Threads(ThreadCount), MemoryPerThread(Memory)
    {
    }
    // Runs of different sizes are compared in parallel, each thread keeping one read in
    // flight; 0 chooses from the disks that hold the files.
    int Threads;
    size_t MemoryPerThread; // bound for the blocks of one step of a run
    // Called on the comparing thread before each block of a file of a list of full records
    // is read; may be empty.
    std::function<void(const TFileData &File, int64_t Offset)> BeforeRead;
    // Where a file that cannot be opened or read is told; may be null.
    TUnreadPlaces *Unread = nullptr;
};

// The folders of a search, numbered by TListedFile::DirIndex, as the comparison opens their
// files: an open folder at or above each (-1 when none) and the folder's encoded path below
// it, ending in "/" (the whole path when none is open).
struct TDirHandles
{
    std::vector<int> Fds;
    std::vector<QByteArray> Paths;
    std::vector<QString> Dirs; // each folder's whole path, for telling which file could not be read
    long Open = 0; // descriptors held, each counted once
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
// a run cut short by a cancel keeps the sets of files already compared to their end and
// drops only what is unproven. FilesRead and FileOneText move file by file; BytesToCompare
// is set as the comparison starts and BytesCompared moves block by block, a file left early
// counting whole, and reaches BytesToCompare when the comparison is not cancelled.
//
// A list of full records opens its files by their full paths; a search's list of listed
// files opens them through Dirs, and Copies, when given, receives the list positions of the
// files that have a copy, group after group in group-number order.
void CompareCandidates(TIDSortedList &List, const TCompareOptions &Options = {});
void CompareCandidates(TListedFiles &List, const TCompareOptions &Options, const TDirHandles *Dirs,
                       std::vector<int32_t> *Copies = nullptr);
