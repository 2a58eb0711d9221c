#pragma once

// Where the scan-area tree's places point: the documents folder shown on the Desktop, the
// Trash, the drives under Computer and the shares under the Network. The program takes the
// machine's; tests hand in folders of their own.

#include "plMounts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct TScanAreaPlaces
{
    QString HomePath; // the user's home folder, first on the Desktop; none when empty
    QString DocumentsPath;
    QString TrashPath;
    std::function<QStringList()> Drives;           // read when Computer is first expanded
    std::function<QList<TNetworkShare>()> Shares;  // read when the Network is first expanded
};

// The machine's places: the user's home folder, DocumentsPath as given, the user's trash, the root file system and the
// mounted local volumes as drives, and the mounted network shares.
TScanAreaPlaces SystemScanAreaPlaces(const QString &DocumentsPath);
