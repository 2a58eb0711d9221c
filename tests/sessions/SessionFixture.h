/*
 * A test fills the model from a layout, runs a save, export or load, then reads back the state,
 * the last notice and the counters. The helpers queue their answers first, because a command asks
 * for them while it runs. ScanStatus lives outside the fixture, so the constructor clears what an
 * earlier test left in it.
 */
#pragma once

#include "FileResults.h"
#include "ScriptedDialogs.h"
#include "TestTree.h"
#include "clResultsItemModel.h"
#include "clSessionCommands.h"
#include "fTaskDialog.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QtTest>

// The session commands over results of real files (see FileResults.h for the layouts), with
// the real progress window and scripted answers.
struct TFixture
{
    TestTree Tree;
    TResultsModel Model;
    // Items, Tester and Commands are built on Model or Items, so they must stay declared after
    // them.
    TResultsItemModel Items{Model};
    QAbstractItemModelTester Tester{&Items, QAbstractItemModelTester::FailureReportingMode::QtTest};
    QWidget Owner;
    TTaskDialog1 Window{&Owner};
    TTaskDialogProgress Progress{Window};
    TScriptedDialogs Dialogs;
    TSessionCommands Commands{Model};
    int Summaries = 0;
    int ResultPages = 0;
    bool Busy = false;

    TFixture()
    {
        ScanStatus.FilesFound = 0;
        ScanStatus.DuplicateSize = 0;
        ScanStatus.Groups = 0;
        ScanStatus.CancelProcess = false;
        ScanStatus.NextAPM = 0;
        Commands.SetDialogs(&Dialogs);
        Commands.SetProgressWindow(&Progress);
        Commands.Busy = [this] { return Busy; };
        Commands.ShowSummary = [this] { ++Summaries; };
        Commands.ShowResultsPage = [this] { ++ResultPages; };
        // The fixed clock makes proposed names predictable: they begin with "2024-03-07.14.05",
        // without the seconds.
        Commands.Now = [] { return QDateTime(QDate(2024, 3, 7), QTime(14, 5, 33)); };
    }

    void Build(const QString &Layout) { FillResultsWithFiles(Model, Tree, Layout); }
    QString State() const { return ResultsLayout(Model, Tree.Root()); }
    // Saves to Path (relative to the tree), answering Yes to an overwrite question.
    void Save(const QString &Path) { SaveAs(Path, &TSessionCommands::SaveSession); }
    // Exports the same way; the extension of Path chooses the format.
    void Export(const QString &Path) { SaveAs(Path, &TSessionCommands::ExportResults); }
    void SaveAs(const QString &Path, void (TSessionCommands::*Command)())
    {
        Dialogs.FileAnswers.enqueue(Tree.Path(Path));
        Dialogs.NoticeAnswers.enqueue({nrYes, false});
        (Commands.*Command)();
    }
    // Takes Path as it is, while SaveAs resolves its path within the tree.
    void Load(const QString &Path)
    {
        Dialogs.FileAnswers.enqueue(Path);
        Commands.LoadSession();
    }
    QString LastInstruction() const { return Dialogs.Notices.isEmpty() ? QString() : Dialogs.Notices.last().Instruction; }
    QString LastContent() const { return Dialogs.Notices.isEmpty() ? QString() : Dialogs.Notices.last().Content; }
};

inline QByteArray Read(const QString &Path)
{
    QFile F(Path);
    // A file that cannot be opened gives the same empty result as an empty file.
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

inline void Write(const QString &Path, const QByteArray &Content)
{
    QFile F(Path);
    // A failed check returns from this function only; the calling test goes on, already marked as
    // failed.
    QVERIFY(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(F.write(Content), Content.size());
}

inline QStringList FolderEntries(const QString &Folder)
{
    // Hidden names count too, so a leftover dot file shows up; subfolders do not.
    return QDir(Folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

