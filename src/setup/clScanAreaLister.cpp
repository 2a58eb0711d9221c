/*
 * Turns one folder on disk into the sorted listing the tree is built from: the names' bytes become
 * Qt strings, the nanosecond times become dates, and a folder that cannot be read gives Ok false
 * with no entries.
 */
#include "clScanAreaLister.h"

#include "plFileIO.h"
#include "plPathBytes.h"

#include <algorithm>

TFolderListing ListFolder(const QString &Path)
{
    TFolderListing Listing;
    std::vector<TFolderItem> Items;
    // Through the names' bytes: a name in any encoding is shown and named exactly.
    Listing.Ok = ListFolderItems(PathToBytes(Path).constData(), Items);
    if (!Listing.Ok)
        return Listing;
    const auto Time = [](int64_t Ns) { return QDateTime::fromMSecsSinceEpoch(Ns / 1000000); };
    for (const TFolderItem &Item : Items) {
        TFolderEntry E;
        E.Name = PathFromBytes(Item.Name);
        E.IsFolder = Item.IsFolder;
        if (!E.IsFolder)
            E.Size = Item.Size;
        E.Modified = Time(Item.MTimeNs);
        E.Accessed = Time(Item.ATimeNs);
        // A negative birth time leaves Created invalid, and the tree shows no date.
        if (Item.BirthNs >= 0)
            E.Created = Time(Item.BirthNs);
        Listing.Entries.push_back(std::move(E));
    }
    // Names that differ only in case keep the order they were read in.
    std::stable_sort(Listing.Entries.begin(), Listing.Entries.end(), [](const TFolderEntry &A, const TFolderEntry &B) {
        if (A.IsFolder != B.IsFolder)
            return A.IsFolder;
        return A.Name.compare(B.Name, Qt::CaseInsensitive) < 0;
    });
    return Listing;
}
