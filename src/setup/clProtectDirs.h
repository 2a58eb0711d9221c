#pragma once

// The protected folders: files below a checked entry are found and shown, but never
// checked, so that no command removes them. Entries take the form of the excluded
// directories ("1,/path" checked, "0,/path" not), paths in the case the user gave them, kept
// in the settings store under the key "ProtectDirs" as values "0", "1", ...

#include "clFolderLists.h"

#include <QString>
#include <QStringList>

class SettingsStore;

class TProtectDirs : public TFolderLists
{
public:
    // Store must outlive this object.
    explicit TProtectDirs(SettingsStore &Store);

    // Reads the stored list: entries as stored (older versions stored them lower-cased, and
    // such an entry names the lower-case folder), those without a path skipped; a missing
    // key gives an empty list.
    void Load();
    // Writes the list to a fresh key. False when the store could not be written.
    bool Store();

    // The only category is 0; setting the entries stores them.
    const QStringList &Entries(int Category) const override;
    void SetEntries(int Category, const QStringList &Entries) override;
    // Empties the list.
    void RestoreDefaults(int Category) override;

    // The checked paths, sorted, each once; "Music" and "music" are two folders.
    QStringList ActiveFolders() const;

    static const QString StoreKey;

private:
    SettingsStore &FStore;
    QStringList FEntries;
};
