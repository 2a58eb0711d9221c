/*
 * Adds up what a set of removals gives back on disk, counting by file and not by entry. Entries
 * with a known inode are first gathered by device and inode; a second pass decides the totals,
 * once all names in the set are known. Result nodes are turned into entries for the same sum, and
 * the summary passes in the checked ones.
 */
#include "clFreedSpace.h"

#include "clResultsModel.h"

#include <map>
#include <utility>

TFreedFigure &TFreedFigure::operator+=(const TFreedFigure &Other)
{
    Bytes += Other.Bytes;
    Freeing += Other.Freeing;
    OtherNames += Other.OtherNames;
    LinkEntries += Other.LinkEntries;
    return *this;
}

TFreedFigure FreedByRemoval(const std::vector<TFreedEntry> &Entries)
{
    struct TFile
    {
        int64_t Size = 0;
        uint32_t Links = 0;
        uint32_t Entries = 0;
    };
    TFreedFigure Figure;
    std::map<std::pair<uint64_t, uint64_t>, TFile> Files;
    for (const TFreedEntry &E : Entries) {
        if (E.Links == LinkEntryNames) {
            ++Figure.LinkEntries;
            continue;
        }
        // Unknown inodes of one device would share a key and merge into one file, so they are
        // counted here at once.
        if (E.Inode == 0) {
            Figure.Bytes += E.Size;
            ++Figure.Freeing;
            continue;
        }
        TFile &F = Files[{E.Device, E.Inode}];
        F.Size = E.Size;
        F.Links = std::max(F.Links, E.Links);
        ++F.Entries;
    }
    for (const auto &Entry : Files) {
        const TFile &F = Entry.second;
        // A file with 3 names and 2 entries in the set frees nothing; a third entry frees its
        // size, once.
        if (F.Entries >= std::max<uint32_t>(F.Links, 1)) {
            Figure.Bytes += F.Size;
            ++Figure.Freeing;
        } else {
            ++Figure.OtherNames;
        }
    }
    return Figure;
}

TFreedEntry FreedEntryOf(const TFileData &Data) { return {Data.Device, Data.Inode, Data.Size, Data.Links}; }

TFreedFigure FreedByRemoval(const PNodeArray &Nodes)
{
    std::vector<TFreedEntry> Entries;
    Entries.reserve(Nodes.size());
    for (const TResultNode *Node : Nodes)
        if (Node->Data)
            Entries.push_back(FreedEntryOf(*Node->Data));
    return FreedByRemoval(Entries);
}

TResultsSummary SummaryOf(const TResultsModel &Model)
{
    TResultsSummary S;
    PNodeArray Checked;
    for (const auto &Group : Model.Groups()) {
        ++S.Groups;
        for (const auto &File : Group->Children) {
            ++S.Files;
            S.Bytes += File->Size();
            if (File->Checked)
                Checked.push_back(File.get());
        }
    }
    S.Checked = int64_t(Checked.size());
    S.Frees = FreedByRemoval(Checked);
    return S;
}
