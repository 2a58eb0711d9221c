#pragma once

// Watches folders for entries coming and going. Adding a watch looks the folder up, and a
// folder on a disk that does not answer would hold the thread that adds it: the watches are
// kept on a thread of their own, which is left to end by itself once the disk answers.

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QThread;

class TFolderWatch : public QObject
{
    Q_OBJECT

public:
    // OwnThread false keeps the watches on the caller's thread (tests that want them at once).
    explicit TFolderWatch(bool OwnThread, QObject *Parent = nullptr);
    ~TFolderWatch() override;

    void Add(const QString &Path);
    void Remove(const QString &Path);

signals:
    void Changed(const QString &Path);

private:
    void OnWatcher(bool (QFileSystemWatcher::*Call)(const QString &), const QString &Path);

    QThread *FThread = nullptr;        // null when the watches are on the caller's thread
    QFileSystemWatcher *FWatcher;      // lives on FThread when there is one
};
