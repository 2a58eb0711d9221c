#pragma once

#include <QString>
#include <QStringList>

// The desktop file manager, reached over its org.freedesktop.FileManager1 D-Bus interface on
// the session bus. Each call returns false when there is no session bus, no file manager
// offers the interface, or the call fails or times out; the caller then takes its own way.

// Opens file-manager windows on the folders of Paths with those items selected.
bool ShowItemsInFileManager(const QStringList &Paths);

// Opens the file manager's properties window of Path.
bool ShowItemPropertiesInFileManager(const QString &Path);
