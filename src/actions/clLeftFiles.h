#pragma once

// The files a command left where they were, with the reason for each, told in one notice
// at its end.

#include "clSurvivor.h"

#include <QString>

#include <vector>

enum class TFileAction { Trash, Delete, Move, Copy, Replace };

struct TLeftFile
{
    QString Path;
    QString Reason;
};

class TLeftFiles
{
public:
    // Cancelled files are not told: the user stopped the command.
    void Add(const QString &Path, const TRemovalCheck &Check, TFileAction Action);
    bool Empty() const { return FFiles.empty(); }
    int Count() const { return int(FFiles.size()); }
    const std::vector<TLeftFile> &Files() const { return FFiles; }

    // "1 file was left where it is." or "N files were left where they are."
    QString Headline() const;
    // The first 20 files, each with its reason on the line below, then how many more.
    QString List() const;

private:
    std::vector<TLeftFile> FFiles;
};

// The reason in plain words ("it could not be moved to the trash: Read-only file system").
QString LeftReasonText(const TRemovalCheck &Check, TFileAction Action);
