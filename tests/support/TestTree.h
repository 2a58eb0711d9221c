#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary folder in which a test builds the files and folders it needs.
class TestTree
{
public:
    TestTree();
    bool IsValid() const { return FDir.isValid(); }
    // The root, ending in "/".
    QString Root() const;
    QString Path(const QString &Relative) const { return Root() + Relative; }
    // Writes a file (creating its folders); returns its full path.
    QString File(const QString &Relative, const QByteArray &Content);
    QString Folder(const QString &Relative);
    // Sets the last-write time of a file or folder (seconds since the epoch).
    void SetMTime(const QString &Relative, qint64 Seconds);

private:
    QTemporaryDir FDir;
};
