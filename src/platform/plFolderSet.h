#pragma once

// A set of folders known by what they are (device and inode), not by how their paths are
// spelled: a file is inside one of them when one of the folders above it, walked up through
// "..", is one of them, whatever links, bind mounts or odd spellings led to it.

#include <QString>
#include <QStringList>

#include <map>
#include <sys/stat.h>
#include <mutex>
#include <set>
#include <utility>

class TFolderSet
{
public:
    // The folders are resolved when first needed, on the thread that asks.
    explicit TFolderSet(QStringList Folders) : FFolders(std::move(Folders)) {}

    // Whether the folder Dir is one of the set or lies below one. Each folder is looked at
    // once; later questions about it are answered from memory. Safe from any thread.
    bool Covers(const QString &Dir);

private:
    bool Walk(const QString &Dir) const;

    QStringList FFolders;
    std::mutex FMutex;
    bool FResolved = false;
    bool FRootKnown = false;
    struct stat FRoot {}; // where a walk up ends
    std::set<std::pair<uint64_t, uint64_t>> FIds;
    std::map<QString, bool> FAnswers;
};
