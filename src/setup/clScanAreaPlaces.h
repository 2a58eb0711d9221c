#pragma once

// Where the scan-area tree's places point: the documents folder shown on the Desktop, the
// Trash, the drives under Computer and the shares under the Network. The program takes the
// machine's; tests hand in folders of their own.

#include "clScanAreaLister.h"
#include "plMounts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct TScanAreaPlaces
{
    QString HomePath; // the user's home folder, first on the Desktop; none when empty
    QString DocumentsPath;
    QString TrashPath;
    // Read when Computer or the Network is first expanded and whenever the mounts change; no
    // value when the mount table cannot be read (the tree then keeps what it shows).
    std::function<std::optional<QStringList>()> Drives;
    std::function<std::optional<QList<TNetworkShare>>()> Shares;
    QString MountTable;       // watched for mounts coming and going; none when empty
    TFolderLister Lister;     // reads a folder; ListFolder when none
    std::function<bool(const QString &Path)> IsFolder; // whether a place's folder is there; a stat when none
    bool Background = true;   // folders are read on threads of their own, not on the caller's
};

// The machine's places: the user's home folder, DocumentsPath as given, the user's trash, the root file system and the
// mounted local volumes as drives, and the mounted network shares, as MountTable lists them
// (the desktop's network mounts are looked for in RuntimeDir).
TScanAreaPlaces SystemScanAreaPlaces(const QString &DocumentsPath,
                                     const QString &MountTable = QStringLiteral("/proc/self/mountinfo"),
                                     const QString &RuntimeDir = UserRuntimeDir());
