#pragma once

// The six file-type categories of the Search page, their mask lists and the mask list of a
// search. Each list is read from the settings store on first need (or from its installation
// defaults when nothing usable is stored) and written back at program end.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class SettingsStore;

enum TFilterCategory
{
    fcImages,
    fcAudio,
    fcVideo,
    fcDocuments,
    fcArchives,
    fcCustom
};
inline constexpr int FilterCategoryCount = 6;

struct TFilterCategoryInfo
{
    const char *CheckBox;   // the Search page's check box
    const char *Caption;    // its caption
    const char *StoreName;  // key of the stored list below the program's root
    const char *DialogName; // the name in the filter dialog
};

// Index 0 .. FilterCategoryCount - 1.
const TFilterCategoryInfo &FilterCategoryInfo(int Category);
// The installation defaults of a category, in their listed (unsorted) order.
QStringList FilterDefaults(int Category);

// Which categories are ticked on the Search page, by index.
using TFilterChecks = std::array<bool, FilterCategoryCount>;

class TFilterMasks
{
public:
    // Store must outlive the lists.
    explicit TFilterMasks(SettingsStore &Store);

    // Reads every list not loaded yet. A list with no usable stored mask gets its defaults,
    // sorted; a stored list keeps its stored order.
    void LoadFilterMasks();
    // Writes every loaded list to the store and unloads it; lists never loaded are not
    // written. False when the store could not be written.
    bool StoreFilterMasks();

    bool IsLoaded(int Category) const { return FLists[Category].has_value(); }
    // The masks of a loaded category (empty when it is not loaded).
    QStringList Masks(int Category) const;
    // Replaces a category's masks with Masks, sorted (loads the category first if needed).
    void SetMasks(int Category, const QStringList &Masks);

    // The masks of a search: empty for "All file types"; else the masks of every ticked
    // category, sorted, each mask once (ignoring case). Loads the lists first.
    QStringList BuildMaskList(bool UseFilter, const TFilterChecks &Checked);

private:
    QStringList ReadList(const QString &Key) const;
    void WriteList(const QString &Key, const QStringList &Masks);

    SettingsStore &FStore;
    std::array<std::optional<QStringList>, FilterCategoryCount> FLists;
};
