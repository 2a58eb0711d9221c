/*
 * Holds two lists of check-marked folder entries and merges them into the paths a search skips.
 * LoadCategories fills the lists from the store or from computed defaults. SetEntries and
 * RestoreDefaults change them and only mark the merged result as out of date, so
 * BuildActiveExclusions has to run before ActiveExclusions() and KeptPlaces() are read again. The
 * functions at the end apply such a result to the roots of a search: one splits off the hidden
 * roots, the other also tells the user about them.
 */
#include "clExcludeDirs.h"

#include "clDialogs.h"
#include "clScanArea.h"
#include "clScanAreaPlaces.h"
#include "clScanThread.h"
#include "clTextLists.h"
#include "plFileIO.h"
#include "plMounts.h"
#include "plSettingsStore.h"
#include "utsCommonFuncs.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString ExcludeKey = QStringLiteral("ExcludeDirs");

// How long the search's start waits to hear which roots in excluded folders are files.
constexpr int FileCheckWaitMs = 2000;

// The operating system's own directories; the lib variants stand for "/lib*". "/run" holds
// the drives of /run/media and the network mounts of /run/user/UID/gvfs, which the kept
// places keep searchable.
const char *const SystemDirs[] = {"/proc", "/sys",   "/dev",   "/run",     "/boot",
                                  "/usr",  "/bin",   "/sbin",  "/lib",     "/lib32",
                                  "/lib64", "/libx32", "/etc", "/opt",     "/var/lib",
                                  "/snap"};

// Each category has its own key below ExcludeKey, for example "ExcludeDirs/custom" for ecCustom.
QString CategoryKey(int Category)
{
    return ExcludeKey + QLatin1Char('/') + TExcludeDirs::StoreName(Category);
}

// "/tmp" becomes "/tmp/" while "/tmp/" stays as it is, so the separator is never doubled.
QString WithSeparator(const QString &Path)
{
    return Path.endsWith(QLatin1Char('/')) ? Path : Path + QLatin1Char('/');
}

} // namespace

bool EntryChecked(const QString &Entry)
{
    // An empty entry counts as unchecked.
    return Entry.startsWith(QLatin1Char('1'));
}

QString EntryPath(const QString &Entry)
{
    // Cuts off two characters without looking at them: "1,/usr" gives "/usr". An entry of two
    // characters or fewer gives an empty path, which the callers here have to test for.
    return Entry.mid(2);
}

QString MakeEntry(bool Checked, const QString &Path)
{
    return (Checked ? QStringLiteral("1,") : QStringLiteral("0,")) + Path;
}

TSystemDirSources TSystemDirSources::Current()
{
    TSystemDirSources S;
    S.TempDir = QDir::tempPath();
    S.CacheDir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    S.DataDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    S.ConfigDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // QFileInfo follows links, so a "/bin" that is a link to a directory counts as a directory
    // too.
    S.IsDirectory = [](const QString &Path) { return QFileInfo(Path).isDir(); };
    const TScanAreaPlaces Places = SystemScanAreaPlaces(QString());
    S.KeptPlaces = QStringList{Places.HomePath, Places.TrashPath, QStringLiteral("/media"), QStringLiteral("/mnt"),
                               QStringLiteral("/run/media"), UserRuntimeDir() + QStringLiteral("/gvfs")};
    return S;
}

QStringList BuildSystemDirDefaults(const TSystemDirSources &Sources)
{
    // An empty path or an unset IsDirectory counts as "not there". Calling an empty std::function
    // would throw, so the test for it has to come before the call.
    const auto Exists = [&Sources](const QString &Path) {
        return !Path.isEmpty() && Sources.IsDirectory && Sources.IsDirectory(Path);
    };
    QStringList Paths;
    for (const char *Dir : SystemDirs)
        if (Exists(QLatin1String(Dir)))
            AddUniqueText(Paths, QLatin1String(Dir), Qt::CaseSensitive);
    // The temporary directory keeps its trailing separator, so that it names the directory
    // and everything below it.
    for (const QString &Temp : {Sources.TempDir, QStringLiteral("/tmp"), QStringLiteral("/var/tmp")}) {
        // Only the first candidate that exists is taken. With TempDir "/tmp" the list gets "/tmp/"
        // and the loop ends, so "/var/tmp" is not added.
        if (Exists(Temp)) {
            AddUniqueText(Paths, WithSeparator(Temp), Qt::CaseSensitive);
            break;
        }
    }
    for (const QString &Dir : {Sources.CacheDir, Sources.DataDir, Sources.ConfigDir})
        if (Exists(Dir))
            AddUniqueText(Paths, Dir, Qt::CaseSensitive);
    // The state is put in front only now, so that sorting and the duplicate check above work on
    // bare paths. Every entry gets the same "1,", which leaves the order as it was.
    QStringList Entries;
    for (const QString &Path : Paths)
        Entries.append(MakeEntry(true, Path));
    return Entries;
}

TExcludeDirs::TExcludeDirs(SettingsStore &Store, TSystemDirSources Sources)
    : FStore(Store), FSources(std::move(Sources))
{
}

QString TExcludeDirs::StoreName(int Category)
{
    // These words are part of the stored keys; with other words, lists that are already stored
    // would no longer be found. Any category but ecWindows maps to "custom".
    return Category == ecWindows ? QStringLiteral("windows") : QStringLiteral("custom");
}

void TExcludeDirs::LoadCategories()
{
    FLists[ecWindows].clear();
    FLists[ecCustom].clear();
    // Whether the key exists decides, not what it holds: a stored key whose entries are all
    // skipped leaves the system list empty and does not bring the defaults back.
    if (!LoadExcludeCategory(ecWindows))
        FLists[ecWindows] = BuildSystemDirDefaults(FSources);
    LoadExcludeCategory(ecCustom);
    FActiveCurrent = false;
}

bool TExcludeDirs::LoadExcludeCategory(int Category)
{
    const QString Key = CategoryKey(Category);
    if (!FStore.KeyExists(Key))
        return false;
    QStringList &List = FLists[Category];
    List.clear();
    const QStringList Names = FStore.ValueNames(Key);
    for (const QString &Name : Names) {
        const QString Entry = FStore.ReadString(Key, Name).value_or(QString());
        // An entry without a path names nothing to exclude. Older versions stored the paths
        // lower-cased; such an entry names the lower-case folder, as it always matched.
        if (EntryPath(Entry).isEmpty())
            continue;
        AddUniqueText(List, Entry, Qt::CaseSensitive);
    }
    return true;
}

bool TExcludeDirs::StoreExcludeCategories()
{
    for (int C = 0; C < ExcludeCategoryCount; ++C) {
        const QString Key = CategoryKey(C);
        // The key is deleted first because the values are numbered. If five entries were stored
        // and three are left, the old "3" and "4" would otherwise come back at the next load.
        FStore.DeleteKey(Key);
        for (qsizetype I = 0; I < FLists[C].size(); ++I)
            FStore.WriteString(Key, QString::number(I), FLists[C][I]);
    }
    return FStore.Sync();
}

void TExcludeDirs::SetEntries(int Category, const QStringList &Entries)
{
    QStringList &List = FLists[Category];
    List.clear();
    for (const QString &Entry : Entries)
        AddUniqueText(List, Entry, Qt::CaseSensitive);
    FActiveCurrent = false;
}

void TExcludeDirs::RestoreDefaults(int Category)
{
    FLists[Category] = Category == ecWindows ? BuildSystemDirDefaults(FSources) : QStringList();
    FActiveCurrent = false;
}

void TExcludeDirs::BuildActiveExclusions(bool IgnoreSysDirs, bool IgnoreCustomDirs)
{
    // The result depends on the two check boxes as well as on the lists, so it is reused only when
    // both states equal those it was built with.
    if (FActiveCurrent && FBuiltSys == IgnoreSysDirs && FBuiltCustom == IgnoreCustomDirs)
        return;
    FActive.clear();
    FKept.clear();
    // Indexed by TExcludeCategory, so the order must follow that enum.
    const bool Use[ExcludeCategoryCount] = {IgnoreSysDirs, IgnoreCustomDirs};
    for (int C = 0; C < ExcludeCategoryCount; ++C)
        if (Use[C])
            for (const QString &Entry : FLists[C])
                if (EntryChecked(Entry) && !EntryPath(Entry).isEmpty())
                    AddUniqueText(FActive, EntryPath(Entry), Qt::CaseSensitive);
    for (const QString &Place : FSources.KeptPlaces) {
        // Example: the system entry "/run" leaves the kept place "/run/media" searchable, but a
        // checked custom entry "1,/run" holds that place and takes it out of FKept. When the
        // custom category is not in use, its entries have no say here.
        const bool HeldByCustom = IgnoreCustomDirs && std::any_of(FLists[ecCustom].begin(), FLists[ecCustom].end(),
            [&Place](const QString &Entry) {
                return EntryChecked(Entry) && PathInFolder(Place, EntryPath(Entry));
            });
        if (!Place.isEmpty() && !HeldByCustom)
            FKept.append(Place);
    }
    // Set together with the two states below, since the early return at the top relies on all
    // three describing the same build.
    FActiveCurrent = true;
    FBuiltSys = IgnoreSysDirs;
    FBuiltCustom = IgnoreCustomDirs;
    StoreExcludeCategories();
}

QList<TExcludedRoot> TakeExcludedRoots(QStringList &Roots, const QStringList &Excluded, const QStringList &Kept,
                                       const std::function<bool(const QString &Path)> &IsFile)
{
    QList<TExcludedRoot> Taken;
    for (qsizetype I = 0; I < Roots.size();) {
        const QString Exclusion = ExclusionOf(Roots[I], Excluded, Kept);
        if (Exclusion.isEmpty() || IsFile(Roots[I])) {
            ++I;
            continue;
        }
        Taken.append({Roots.takeAt(I), Exclusion});
    }
    return Taken;
}

bool SkipExcludedRoots(QStringList &Roots, const QStringList &Excluded, const QStringList &Kept, TDialogs &Dialogs)
{
    // A file ticked on its own is searched even inside an excluded folder. Which roots are
    // files is asked away from the window; one that does not answer counts as a folder.
    QStringList InExcluded;
    for (const QString &Root : std::as_const(Roots))
        if (!ExclusionOf(Root, Excluded, Kept).isEmpty())
            InExcluded << Root;
    // The answers are in the order of InExcluded, and the lookup below pairs them by index.
    const std::vector<bool> Files =
        AskAboutPaths(InExcluded, [](const QString &Path) { return StatPath(Path).IsFile; }, false, FileCheckWaitMs);
    // The predicate reads the answers gathered above and does not go to the disk again, so this
    // step cannot hold the window.
    const QList<TExcludedRoot> Taken = TakeExcludedRoots(Roots, Excluded, Kept, [&](const QString &Path) {
        const qsizetype At = InExcluded.indexOf(Path);
        return At >= 0 && Files[size_t(At)];
    });
    if (Taken.isEmpty())
        return true;
    TNoticeRequest Request;
    ResetNoticeDialog(Request);
    Request.Title = QStringLiteral("Invalid scan area");
    // Roots has lost the hidden folders by now, so an empty list means that every selected root
    // was hidden.
    Request.Instruction = Roots.isEmpty() ? QStringLiteral("The selected folders lie in excluded directories")
                                          : QStringLiteral("Some selected folders lie in excluded directories");
    constexpr qsizetype Shown = 10;
    QString Content = QStringLiteral("These folders are not searched:");
    // Both texts go in with one arg call, which replaces in a single pass, so a "%2" inside a
    // folder name is not taken for a placeholder.
    for (qsizetype I = 0; I < Taken.size() && I < Shown; ++I)
        Content += QStringLiteral("\n%1 (excluded by %2)").arg(Taken[I].Root, Taken[I].Exclusion);
    // With 13 folders taken out, ten are listed and the last line reads "... and 3 more".
    if (Taken.size() > Shown)
        Content += QStringLiteral("\n... and %1 more").arg(Taken.size() - Shown);
    if (!Roots.isEmpty())
        Content += QStringLiteral("\nThe search goes on with the rest of the scan area.");
    Request.Content = Content;
    Request.ExpandedText = QStringLiteral(
        "To search them, click 'Manage' in the right menu under 'Search Settings' -> 'Exclude directories' and "
        "uncheck the directory that holds them.");
    Dialogs.ShowNotice(Request);
    return !Roots.isEmpty();
}
