#include "clFolderWatch.h"

#include <QFileSystemWatcher>
#include <QMetaObject>
#include <QThread>

TFolderWatch::TFolderWatch(bool OwnThread, QObject *Parent) : QObject(Parent)
{
    if (!OwnThread) {
        FWatcher = new QFileSystemWatcher(this);
        connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, &TFolderWatch::Changed);
        return;
    }
    FThread = new QThread;
    FThread->setObjectName(QStringLiteral("Folder watch"));
    FWatcher = new QFileSystemWatcher;
    FWatcher->moveToThread(FThread);
    // Both go when the thread ends, which may be long after this object: a watch being added
    // on a disk that does not answer ends only when the disk does.
    QFileSystemWatcher *Watcher = FWatcher;
    connect(FThread, &QThread::finished, FThread, [Watcher] { delete Watcher; }, Qt::DirectConnection);
    connect(FThread, &QThread::finished, FThread, &QObject::deleteLater);
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, &TFolderWatch::Changed, Qt::QueuedConnection);
    FThread->start();
}

TFolderWatch::~TFolderWatch()
{
    if (FThread) {
        disconnect(FWatcher, nullptr, this, nullptr);
        FThread->quit(); // never waited for
    }
}

void TFolderWatch::Add(const QString &Path)
{
    OnWatcher(&QFileSystemWatcher::addPath, Path);
}

void TFolderWatch::Remove(const QString &Path)
{
    OnWatcher(&QFileSystemWatcher::removePath, Path);
}

void TFolderWatch::OnWatcher(bool (QFileSystemWatcher::*Call)(const QString &), const QString &Path)
{
    QFileSystemWatcher *Watcher = FWatcher;
    if (!FThread)
        (Watcher->*Call)(Path);
    else
        QMetaObject::invokeMethod(FWatcher, [Watcher, Call, Path] { (Watcher->*Call)(Path); }, Qt::QueuedConnection);
}
