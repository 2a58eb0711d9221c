/*
 * Locks a path in the constructor and undoes it in the destructor, by inode flag or by folder mode
 * depending on the effective user; the destructor acts only if the lock took hold.
 */
#include "RemovalLock.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

TRemovalLock::TRemovalLock(const QString &Path)
{
    if (::geteuid() == 0) {
        FPath = Path;
        FImmutable = true;
        FLocked = SetImmutable(true);
        return;
    }
    const QFileInfo Info(Path);
    // Removing a file needs write permission on its folder, not on the file itself.
    FPath = Info.isDir() ? Path : Info.absolutePath();
    FLocked = ::chmod(QFile::encodeName(FPath).constData(), 0555) == 0;
}

TRemovalLock::~TRemovalLock()
{
    if (!FLocked)
        return;
    if (FImmutable)
        SetImmutable(false);
    else
        ::chmod(QFile::encodeName(FPath).constData(), 0755);
}

bool TRemovalLock::SetImmutable(bool On)
{
    // O_NONBLOCK keeps the open from waiting if the path is a FIFO.
    const int Fd = ::open(QFile::encodeName(FPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0)
        return false;
    int Flags = 0;
    // Setting writes the whole flag word, so the current flags are read first and only one bit
    // changes.
    bool Done = ::ioctl(Fd, FS_IOC_GETFLAGS, &Flags) == 0;
    if (Done) {
        Flags = On ? (Flags | FS_IMMUTABLE_FL) : (Flags & ~FS_IMMUTABLE_FL);
        Done = ::ioctl(Fd, FS_IOC_SETFLAGS, &Flags) == 0;
    }
    ::close(Fd);
    return Done;
}
