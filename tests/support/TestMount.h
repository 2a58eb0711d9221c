#pragma once

#include "plPathBytes.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>

// A small file system of its own (tmpfs) mounted on a temporary folder for the life of the
// object, as a second drive; Mounted() is false where this cannot be done (it needs root).
// Unmounted at the end, whatever the test did.
class TTestMount
{
public:
    TTestMount() { FMounted = FDir.isValid() && ::mount("none", Path().constData(), "tmpfs", 0, "size=4m") == 0; }
    ~TTestMount()
    {
        if (FMounted)
            ::umount2(Path().constData(), MNT_DETACH);
    }
    TTestMount(const TTestMount &) = delete;
    TTestMount &operator=(const TTestMount &) = delete;
    bool Mounted() const { return FMounted; }
    QString Root() const { return FDir.path(); }
    QByteArray Path() const { return PathToBytes(FDir.path()); }
    bool MakeReadOnly() { return ::mount("none", Path().constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    QTemporaryDir FDir;
    bool FMounted = false;
};
