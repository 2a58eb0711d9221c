#pragma once

// The file actions over results of real files, as the commands' tests use them.

#include "FileResults.h"
#include "ScriptedDialogs.h"
#include "TestTree.h"
#include "clFileActions.h"
#include "fTaskDialog.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <fcntl.h>
#include <sys/stat.h>

// The file actions over results of real files (see FileResults.h for the layouts).
struct TFixture
{
    TestTree Tree;
    TResultsModel Model;
    TDestinationDirs Dirs;
    QWidget Owner;
    TTaskDialog1 Window{&Owner};
    TTaskDialogProgress Progress{Window};
    TScriptedDialogs Dialogs;
    TFileActions Actions{Model, Dirs};
    TFileActionOptions Options;
    QList<bool> ConfirmSettings;
    QStringList Stored, Opened;

    TFixture()
    {
        ScanStatus.FilesFound = 0;
        ScanStatus.DuplicateSize = 0;
        ScanStatus.CancelProcess = false;
        ScanStatus.NextAPM = 0;
        Actions.SetDialogs(&Dialogs);
        Actions.SetProgressWindow(&Progress);
        Actions.ReadOptions = [this] { return Options; };
        Actions.SetConfirmDeletion = [this](bool Confirm) { ConfirmSettings << Confirm; };
        Actions.StoreBackupDir = [this](const QString &Folder) { Stored << Folder; };
        Actions.OpenFolder = [this](const QString &Folder) { Opened << Folder; };
    }

    void Build(const QString &Layout) { FillResultsWithFiles(Model, Tree, Layout); }
    // Runs a command by its row name: "copy", "move", or a delete in the mode set.
    void Run(const QString &Command)
    {
        if (Command == QLatin1String("copy"))
            Actions.CopyFilesToFolder();
        else if (Command == QLatin1String("move"))
            Actions.MoveFilesToFolder();
        else
            Actions.DeleteCheckedFiles();
    }
    TResultNode *Node(const QString &Relative) const { return FindResult(Model, Tree.Root(), Relative); }
    QString State() const { return ResultsLayout(Model, Tree.Root()); }
    bool Exists(const QString &Relative) const { return QFileInfo::exists(Tree.Path(Relative)); }
};

inline QByteArray Read(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// Puts other bytes of the same length at Path and gives it back its modification time to
// the nanosecond, as "cp -p" or "touch -r" would: in place, or as a new file renamed over it.
inline bool ReplaceKeepingTime(const QString &Path, bool NewFile)
{
    const QByteArray P = QFile::encodeName(Path);
    struct stat Before {};
    if (::stat(P.constData(), &Before) != 0)
        return false;
    const QByteArray Other(qsizetype(Before.st_size), 'z');
    QFile F(NewFile ? Path + QStringLiteral(".new") : Path);
    if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate) || F.write(Other) != Other.size())
        return false;
    F.close();
    if (NewFile && ::rename(QFile::encodeName(F.fileName()).constData(), P.constData()) != 0)
        return false;
    const struct timespec Times[2] = {Before.st_atim, Before.st_mtim};
    return ::utimensat(AT_FDCWD, P.constData(), Times, 0) == 0;
}

