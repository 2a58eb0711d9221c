#include "clScanAreaPlaces.h"

#include <QDir>
#include <QStandardPaths>

TScanAreaPlaces SystemScanAreaPlaces(const QString &DocumentsPath)
{
    TScanAreaPlaces Places;
    Places.HomePath = QDir::homePath();
    Places.DocumentsPath = DocumentsPath;
    Places.TrashPath = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                       + QStringLiteral("/Trash");
    Places.Drives = []() -> QStringList {
        QStringList Drives{QStringLiteral("/")};
        Drives += LocalVolumes(ReadMountTable());
        return Drives;
    };
    Places.Shares = []() -> QList<TNetworkShare> { return NetworkShares(ReadMountTable(), UserRuntimeDir()); };
    return Places;
}
