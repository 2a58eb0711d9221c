#pragma once

#include "plFileIO.h"

#include <QFile>
#include <QTemporaryDir>

// A temporary folder on another file system than the folder Near (the memory file system
// under /dev/shm), for moves between file systems. Valid() is false where there is none.
class TOtherFileSystemDir
{
public:
    explicit TOtherFileSystemDir(const QString &Near) : FDir(QStringLiteral("/dev/shm/paxmere-XXXXXX"))
    {
        FValid = FDir.isValid()
            && StatPath("/dev/shm").Device != StatPath(QFile::encodeName(Near).constData()).Device;
    }
    bool Valid() const { return FValid; }
    QString Path() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
    bool FValid = false;
};
