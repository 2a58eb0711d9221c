#pragma once

// Folder lists of older versions hold their paths in lower case, and such an entry matched
// every spelling of its folder ("/home/ann/music" also excluded "/home/ann/Music"). Lists are
// matched by exact spelling now; each such entry is turned, once, into the folders on disk it
// stood for, so that nothing an older version excluded or protected is left out.

#include <QString>
#include <QStringList>

class SettingsStore;

// The existing folders whose path is LowerPath ignoring case, in the spelling of the disk
// (at most Max of them, sorted); LowerPath itself when there are none. A trailing "/" is kept.
QStringList SpellingsOnDisk(const QString &LowerPath, int Max = 16);

// The entries ("1,/path", "0,/path") with each all-lower-case path replaced by its spellings
// on disk, each with the entry's own check mark.
QStringList EntriesInDiskSpelling(const QStringList &Entries);

// Whether the folder lists in Store are of this version (kept as spelled), and marking them so.
bool FolderListsKeepCase(const SettingsStore &Store);
void MarkFolderListsKeepCase(SettingsStore &Store);
