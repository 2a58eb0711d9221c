#include "clFolderCase.h"

#include "clExcludeDirs.h"
#include "plSettingsStore.h"

#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace {

const QString CaseKey = QStringLiteral("FolderLists");
const QString CaseName = QStringLiteral("KeepCase");

bool IsFolder(const QString &Path)
{
    struct stat Info {};
    return ::stat(QFile::encodeName(Path).constData(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

// The names in Folder equal to Name ignoring case.
QStringList NamesIgnoringCase(const QString &Folder, const QString &Name)
{
    QStringList Found;
    DIR *Dir = ::opendir(QFile::encodeName(Folder.isEmpty() ? QStringLiteral("/") : Folder).constData());
    if (!Dir)
        return Found;
    while (const dirent *Entry = ::readdir(Dir)) {
        const QString Candidate = QFile::decodeName(Entry->d_name);
        if (Candidate.compare(Name, Qt::CaseInsensitive) == 0)
            Found << Candidate;
    }
    ::closedir(Dir);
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
    QStringList Paths{QString()};
    for (const QString &Part : Parts) {
        QStringList Next;
        for (const QString &Folder : std::as_const(Paths)) {
            for (const QString &Name : NamesIgnoringCase(Folder, Part)) {
                const QString Path = Folder + u'/' + Name;
                if (IsFolder(Path) && Next.size() < Max)
                    Next << Path;
            }
        }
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
