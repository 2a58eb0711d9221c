#pragma once

// Reading a folder for the scan-area tree, away from the window (through TBackgroundRelay): a
// folder on a share that does not answer must not stop it.

#include "plBackground.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

struct TFolderEntry
{
    QString Name;
    bool IsFolder = false;
    qint64 Size = -1; // files only
    QDateTime Modified;
    QDateTime Created;
    QDateTime Accessed;
};

struct TFolderListing
{
    bool Ok = false; // false when the folder could not be read
    std::vector<TFolderEntry> Entries; // folders first, then by name without case
};

using TFolderLister = std::function<TFolderListing(const QString &Path)>;

// The folders and files in Path, hidden ones included; no FIFO, socket, device or dangling
// link. Names in any bytes are listed (see plPathBytes.h).
TFolderListing ListFolder(const QString &Path);
