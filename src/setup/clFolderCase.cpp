/*
 * Replaces all-lower-case folder paths by the spellings found on disk. EntriesInDiskSpelling picks
 * the entries concerned, and SpellingsOnDisk follows each path from the root, one folder level at
 * a time. Neither touches the settings store: the caller checks the mark with FolderListsKeepCase
 * and sets it with MarkFolderListsKeepCase.
 */
#include "clFolderCase.h"

#include "clExcludeDirs.h"
#include "plFileIO.h"
#include "plPathBytes.h"
#include "plSettingsStore.h"


namespace {

const QString CaseKey = QStringLiteral("FolderLists");
const QString CaseName = QStringLiteral("KeepCase");

// The folders in Folder whose name equals Name ignoring case (links to folders included).
QStringList FoldersIgnoringCase(const QString &Folder, const QString &Name)
{
    QStringList Found;
    TDirectoryListing Listing;
    // An empty Folder stands for the root. A folder that cannot be opened yields no names.
    if (!Listing.Open(-1, PathToBytes(Folder.isEmpty() ? QStringLiteral("/") : Folder).constData()))
        return Found;
    TDirEntry Entry;
    while (Listing.Next(Entry)) {
        const QString Candidate = PathFromBytes(QByteArray(Entry.Name, qsizetype(Entry.NameLength)));
        if (Entry.Type == TEntryType::Directory && Candidate.compare(Name, Qt::CaseInsensitive) == 0)
            Found << Candidate;
    }
    // Directories are listed in no fixed order; sorting makes it predictable which names stay when
    // the caller's limit cuts the list.
    Found.sort();
    return Found;
}

} // namespace

QStringList SpellingsOnDisk(const QString &LowerPath, int Max)
{
    const bool Trailing = LowerPath.endsWith(u'/');
    const QStringList Parts = LowerPath.split(u'/', Qt::SkipEmptyParts);
    if (!LowerPath.startsWith(u'/') || Parts.isEmpty())
        return {LowerPath};
    // Starting from one empty path makes the first join "/home" and not "//home".
    QStringList Paths{QString()};
    for (const QString &Part : Parts) {
        QStringList Next;
        for (const QString &Folder : std::as_const(Paths)) {
            // For "/home/ann/music" the levels are "/home", then "/home/ann", then both
            // "/home/ann/Music" and "/home/ann/music" if both exist. Max limits every level, and
            // so the number of folders listed for the next one.
            for (const QString &Name : FoldersIgnoringCase(Folder, Part))
                if (Next.size() < Max)
                    Next << Folder + u'/' + Name;
        }
        // One missing part gives the whole path back unchanged, so the entry of an absent folder
        // is kept.
        if (Next.isEmpty())
            return {LowerPath};
        Paths = Next;
    }
    if (Trailing)
        for (QString &Path : Paths)
            Path += u'/';
    return Paths;
}

QStringList EntriesInDiskSpelling(const QStringList &Entries)
{
    QStringList Result;
    for (const QString &Entry : Entries) {
        const QString Path = EntryPath(Entry);
        // A path with a capital letter is taken as already spelled the way it should be.
        const QStringList Spellings = Path == Path.toLower() ? SpellingsOnDisk(Path) : QStringList{Path};
        for (const QString &Spelling : Spellings) {
            const QString Upgraded = MakeEntry(EntryChecked(Entry), Spelling);
            if (!Result.contains(Upgraded))
                Result << Upgraded;
        }
    }
    return Result;
}

bool FolderListsKeepCase(const SettingsStore &Store)
{
    return Store.ReadInteger(CaseKey, CaseName).value_or(0) == 1;
}

void MarkFolderListsKeepCase(SettingsStore &Store)
{
    Store.WriteInteger(CaseKey, CaseName, 1);
    Store.Sync();
}
