#pragma once

// The excluded directories: two categories of entries, a computed preset of system
// directories ("windows") and the user's own ("custom"), kept in the settings store under
// "ExcludeDirs", and the merged list of checked paths that a search skips.
//
// An entry is a state character, a comma and a path: "1,/usr" is checked, "0,/usr" is not.
// Only the first character decides ("1" is checked); the path starts at the third.

#include <QString>
#include <QStringList>

#include <functional>

class SettingsStore;
class TDialogs;

enum TExcludeCategory
{
    ecWindows,
    ecCustom
};
inline constexpr int ExcludeCategoryCount = 2;

bool EntryChecked(const QString &Entry);
QString EntryPath(const QString &Entry);
QString MakeEntry(bool Checked, const QString &Path);

// Where the system directories are looked up; tests hand in their own.
struct TSystemDirSources
{
    QString TempDir;   // the temporary-files directory
    QString CacheDir;  // the user's cache folder
    QString DataDir;   // the user's application-data folder
    QString ConfigDir; // the user's configuration folder
    std::function<bool(const QString &Path)> IsDirectory;
    // Places the scan-area tree offers that a system entry holding them never hides: the
    // home folder, the trash, where drives are mounted, the desktop's network mounts.
    QStringList KeptPlaces;

    // This machine's folders.
    static TSystemDirSources Current();
};

// The installation defaults of the system category: the Linux system directories, the
// temporary directory (with a trailing "/") and the user's cache, data and configuration
// folders, each only when it is an existing directory; sorted, each once, all checked.
QStringList BuildSystemDirDefaults(const TSystemDirSources &Sources);

class TExcludeDirs
{
public:
    // Store must outlive this object.
    TExcludeDirs(SettingsStore &Store, TSystemDirSources Sources = TSystemDirSources::Current());

    // Program start: both categories from the store; the system category from its defaults
    // when the store has none.
    void LoadCategories();
    // Replaces a category's list with the stored one (entries as stored, empty ones
    // skipped). False, with the list untouched, when the store has no such key.
    bool LoadExcludeCategory(int Category);
    // Writes both categories, system first, each as values "0", "1", ... of a fresh key.
    bool StoreExcludeCategories();

    // The entries of a category, sorted ignoring case.
    const QStringList &Entries(int Category) const { return FLists[Category]; }
    // Replaces a category's entries (kept sorted, duplicates dropped); the active
    // exclusions are then out of date.
    void SetEntries(int Category, const QStringList &Entries);
    // The system category gets its computed defaults, the custom one is emptied.
    void RestoreDefaults(int Category);

    // Marks the active exclusions out of date (a Search-page check box changed).
    void Invalidate() { FActiveCurrent = false; }
    bool ActiveExclusionsCurrent() const { return FActiveCurrent; }
    // Rebuilds the active exclusions when they are out of date (or were built for other
    // check-box states), then stores both categories.
    void BuildActiveExclusions(bool IgnoreSysDirs, bool IgnoreCustomDirs);
    // The checked paths of the categories in use, sorted, each once. Paths keep their case
    // and match only folders spelled with the same case.
    const QStringList &ActiveExclusions() const { return FActive; }
    // The kept places that stay searchable inside an active exclusion: those that no
    // checked custom entry in use holds (the user's own entry always wins). Built with the
    // active exclusions.
    const QStringList &KeptPlaces() const { return FKept; }

    static QString StoreName(int Category);

private:
    SettingsStore &FStore;
    TSystemDirSources FSources;
    QStringList FLists[ExcludeCategoryCount];
    QStringList FActive;
    QStringList FKept;
    bool FActiveCurrent = false;
    bool FBuiltSys = false;
    bool FBuiltCustom = false;
};

// A root of the search that an active exclusion hides.
struct TExcludedRoot
{
    QString Root;
    QString Exclusion;
};

// Takes out of Roots every folder that Excluded hides (Kept as in the search); single files
// stay, they are listed whatever the exclusions say. IsFile is asked only about those roots.
QList<TExcludedRoot> TakeExcludedRoots(QStringList &Roots, const QStringList &Excluded, const QStringList &Kept,
                                       const std::function<bool(const QString &Path)> &IsFile);

// Takes the hidden roots out of Roots and, when there were any, says which and why in an
// "Invalid scan area" notice. False when no root is left to search.
bool SkipExcludedRoots(QStringList &Roots, const QStringList &Excluded, const QStringList &Kept, TDialogs &Dialogs);
