#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

// A temporary tree of files whose names are not valid UTF-8 (Latin-1, CP437, cut and overlong
// sequences, lone continuation bytes, every byte value but "/" and NUL, a 255-byte name, line
// feeds) and a folder "dir\xFF" with copies inside, made and removed through the system's
// calls on the names' bytes (Qt's own file classes cannot name them).
class ByteNamesTree
{
public:
    using TGroups = QSet<QSet<QByteArray>>;

    ByteNamesTree();
    ~ByteNamesTree();
    ByteNamesTree(const ByteNamesTree &) = delete;
    ByteNamesTree &operator=(const ByteNamesTree &) = delete;

    bool IsValid() const { return !FRoot.isEmpty(); }
    // The root's bytes, without a trailing "/".
    QByteArray Root() const { return FRoot; }
    // The bytes of a path below the root.
    QByteArray Under(const QByteArray &Relative) const { return QByteArray(FRoot + '/' + Relative); }
    // The root as the program carries it.
    QString RootPath() const;
    // Every file made, as full paths of bytes.
    const QList<QByteArray> &Files() const { return FFiles; }
    // The groups of identical files the tree holds (every group of two or more).
    const TGroups &Groups() const { return FGroups; }

    // The groups left of Groups when paths longer than MaxPath bytes are dropped.
    static TGroups ShortPathGroups(const TGroups &Groups, qsizetype MaxPath);

    // Writes a file under the root (Relative in bytes, folders made as needed).
    QByteArray Write(const QByteArray &Relative, const QByteArray &Content);
    // Reads the groups from fdupes' plain output (paths one a line, a blank line after each
    // group), telling apart a line feed in a name from one between names by the files known.
    TGroups ParseFdupes(const QByteArray &Output) const;
    // The groups "fdupes -rq" finds in the tree; false when fdupes is not installed.
    bool FdupesGroups(TGroups &Groups) const;

private:
    QByteArray FRoot;
    QList<QByteArray> FFiles;
    TGroups FGroups;
};

// Removes Path and everything below it by its bytes; true when it is gone.
bool RemoveTreeBytes(const QByteArray &Path);
// True when the name exists (a link is not followed).
bool ExistsBytes(const QByteArray &Path);
// The names in folder Path, sorted.
QList<QByteArray> ListBytes(const QByteArray &Path);
