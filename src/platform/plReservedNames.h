#pragma once

// Names the program gives its own temporary files, and the names of trash folders: neither is
// ever listed by a search, and a file in a trash is never kept as a copy.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// A fresh hidden name ".paxmere-RANDOM.SUFFIX" (SUFFIX without its dot: "part", "swap", "del").
QByteArray OwnTemporaryName(const char *Suffix);

// Whether a folder entry's name is one that OwnTemporaryName makes.
bool IsOwnTemporaryName(QByteArrayView Name);

// Whether a folder's name is that of a mount's trash: ".Trash" (which holds a folder per
// user) or ".Trash-UID" for any user.
bool IsTrashFolderName(QByteArrayView Name);
bool IsTrashFolderName(QStringView Name);

// The user's own trash folder (holding files/ and info/), without a trailing "/".
QString HomeTrashFolder();

// Whether Path lies inside a trash: below a folder IsTrashFolderName names, or below the
// user's own trash folder. Decided on the path as given; callers hand in real paths.
bool InTrashFolder(const QString &Path);
