/*
 * Builds the places from the machine's paths and hands over drives and shares as functions, so
 * each call reads the mount table afresh. An unreadable table is passed on as no value, which is
 * not the same as an empty list.
 */
#include "clScanAreaPlaces.h"

#include <QDir>
#include <QStandardPaths>

TScanAreaPlaces SystemScanAreaPlaces(const QString &DocumentsPath, const QString &MountTable, const QString &RuntimeDir)
{
    TScanAreaPlaces Places;
    Places.HomePath = QDir::homePath();
    Places.DocumentsPath = DocumentsPath;
    Places.TrashPath = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                       + QStringLiteral("/Trash");
    Places.MountTable = MountTable;
    // The path is captured by value because the function is called long after the parameters are
    // gone.
    Places.Drives = [MountTable]() -> std::optional<QStringList> {
        const std::optional<QList<TMountEntry>> Mounts = ReadMountTable(MountTable);
        if (!Mounts)
            return std::nullopt;
        QStringList Drives{QStringLiteral("/")};
        Drives += LocalVolumes(*Mounts);
        return Drives;
    };
    Places.Shares = [MountTable, RuntimeDir]() -> std::optional<QList<TNetworkShare>> {
        const std::optional<QList<TMountEntry>> Mounts = ReadMountTable(MountTable);
        if (!Mounts)
            return std::nullopt;
        return NetworkShares(*Mounts, RuntimeDir);
    };
    return Places;
}
