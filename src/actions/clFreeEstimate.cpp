/*
 * Measures the files on disk as they are at the call and changes nothing. Both estimates turn each
 * path into an entry through EntryNow and count the paths that are gone. A removal passes its
 * entries to FreedByRemoval in one go. A replacement first drops what cannot be shared, counting
 * each dropped file under one cause, then adds up hard links and clones in different ways.
 */
#include "clFreeEstimate.h"

#include "plFileIO.h"
#include "plPathBytes.h"
#include "plReplaceFile.h"


#include <map>
#include <set>

namespace {

// The entry of the file at Path as it is now; false when it is gone.
bool EntryNow(const QString &Path, TFreedEntry &Entry)
{
    const QByteArray Bytes = PathToBytes(Path);
    // The link test comes before StatPath, so a link is recorded as a link entry whatever its
    // target is, even when the target is gone.
    if (IsSymbolicLink(Bytes.constData())) {
        Entry = TFreedEntry();
        Entry.Links = LinkEntryNames;
        return true;
    }
    const TPathInfo Info = StatPath(Bytes.constData());
    if (!Info.Exists || !Info.IsFile)
        return false;
    Entry = {Info.Device, Info.Inode, Info.Size, Info.Links};
    return true;
}

} // namespace

TFreeEstimate EstimateRemoval(const std::vector<QString> &Paths)
{
    TFreeEstimate Estimate;
    std::vector<TFreedEntry> Entries;
    Entries.reserve(Paths.size());
    for (const QString &Path : Paths) {
        TFreedEntry Entry;
        if (EntryNow(Path, Entry))
            Entries.push_back(Entry);
        else
            ++Estimate.Gone;
    }
    Estimate.Figure = FreedByRemoval(Entries);
    return Estimate;
}

TFreeEstimate EstimateReplacement(const std::vector<TReplaceTarget> &Plan, TShareKind Kind)
{
    TFreeEstimate Estimate;
    std::vector<TFreedEntry> Linked;
    std::map<uint64_t, bool> Clones; // per device
    // Device and inode of the files already counted: with two names of one 4 MB file in the plan,
    // Bytes grows by 4 MB and Freeing by 1.
    std::set<std::pair<uint64_t, uint64_t>> Cloned;
    for (const TReplaceTarget &Target : Plan) {
        TFreedEntry Entry;
        if (!EntryNow(Target.Removal.Path, Entry)) {
            ++Estimate.Gone;
            continue;
        }
        if (Entry.Links == LinkEntryNames) {
            ++Estimate.Figure.LinkEntries; // left as it is: a link is never replaced
            continue;
        }
        if (!Target.OnlyProtected.isEmpty()) {
            ++Estimate.OnlyProtected;
            continue;
        }
        const std::vector<TSurvivorCandidate> Copies =
            Target.Removal.Survivors ? Target.Removal.Survivors->Files : std::vector<TSurvivorCandidate>();
        if (Kind == TShareKind::HardLink) {
            bool Fits = false, Differs = false;
            for (const TSurvivorCandidate &Copy : Copies) {
                const TReplaceStatus Status = HardLinkFits(Target.Removal.Path, Copy.Path);
                if (Status == TReplaceStatus::Done) {
                    Fits = true;
                    break;
                }
                // One copy that differs only in access outweighs copies that fail for other
                // reasons, so the file counts under AccessDiffers, not OtherDrive.
                Differs = Differs || Status == TReplaceStatus::AccessDiffers;
            }
            if (Fits)
                Linked.push_back(Entry);
            else if (Differs)
                ++Estimate.AccessDiffers;
            else
                ++Estimate.OtherDrive;
            continue;
        }
        // A clone shares the data of every name of the file at once.
        bool SameDrive = false;
        for (const TSurvivorCandidate &Copy : Copies) {
            const TPathInfo Info = StatPath(PathToBytes(Copy.Path).constData());
            // The inode must differ, since another name of the same file already shares its data
            // and a clone of it would free nothing.
            if (Info.IsFile && Info.Device == Entry.Device && Info.Inode != Entry.Inode) {
                SameDrive = true;
                break;
            }
        }
        if (!SameDrive) {
            ++Estimate.OtherDrive;
            continue;
        }
        const auto Known = Clones.find(Entry.Device);
        // FileSystemClones is asked once per device; later files there reuse the stored answer, be
        // it yes or no.
        const bool CanClone =
            Known != Clones.end() ? Known->second : (Clones[Entry.Device] = FileSystemClones(Target.Removal.Path));
        if (!CanClone) {
            ++Estimate.NoClones;
        } else if (Cloned.insert({Entry.Device, Entry.Inode}).second) {
            Estimate.Figure.Bytes += Entry.Size;
            ++Estimate.Figure.Freeing;
        }
    }
    // The linked entries go over together, not one by one, because a file's space is freed only
    // when its last name goes.
    if (Kind == TShareKind::HardLink)
        Estimate.Figure += FreedByRemoval(Linked);
    return Estimate;
}
