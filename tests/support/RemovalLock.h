#pragma once

#include <QString>

// Makes a file or folder impossible to remove, rename or (for a folder) add to, for the life
// of the object: the immutable flag when running as root (permissions do not stop root),
// else a folder without write permission (for a file: its own folder, so keep such a file
// alone in a folder). Locked() is false when neither works here; the test then skips.
class TRemovalLock
{
public:
    explicit TRemovalLock(const QString &Path);
    ~TRemovalLock();
    TRemovalLock(const TRemovalLock &) = delete;
    TRemovalLock &operator=(const TRemovalLock &) = delete;

    bool Locked() const { return FLocked; }

private:
    bool SetImmutable(bool On);

    QString FPath;   // what carries the lock
    bool FImmutable = false;
    bool FLocked = false;
};
