#pragma once

// Lists of folder entries ("1,/path" checked, "0,/path" not) in one or more categories, as
// the folder-list dialog edits them.

#include <QStringList>

class TFolderLists
{
public:
    virtual ~TFolderLists() = default;
    // The entries of a category, sorted ignoring case.
    virtual const QStringList &Entries(int Category) const = 0;
    // Replaces a category's entries (kept sorted, duplicates dropped).
    virtual void SetEntries(int Category, const QStringList &Entries) = 0;
    // Gives a category its installation defaults.
    virtual void RestoreDefaults(int Category) = 0;
};
