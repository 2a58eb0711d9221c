#pragma once

#include "TestTree.h"
#include "clResultsModel.h"

#include <QList>
#include <QSet>
#include <QString>

// Results over real files in a TestTree, written in a layout: groups split by '|', files by
// ',', each a path relative to the tree's root, a '*' marking a checked file. The files of
// group g hold 100 + 10 g bytes of the letter 'a' + g and are counted as found.
void FillResultsWithFiles(TResultsModel &Model, TestTree &Tree, const QString &Layout);
// Adds the file at Path, as it is now on disk, to Group.
TResultNode *AddResultFile(TResultsModel &Model, TResultNode *Group, const QString &Path, bool Checked);
// The same for the file Dir + Name, with Dir (ending in "/") kept exactly as spelled.
TResultNode *AddSpelledResultFile(TResultsModel &Model, TResultNode *Group, const QString &Dir, const QString &Name,
                                  bool Checked);
// Results of the groups of files named by their bytes: each group in path order, every
// file but its first checked. Returns the checked paths.
QList<QByteArray> FillResultsWithByteGroups(TResultsModel &Model, const QSet<QSet<QByteArray>> &Groups);
// The results in the same notation, relative to Root.
QString ResultsLayout(const TResultsModel &Model, const QString &Root);
// The file node of the file Relative to Root, or none.
TResultNode *FindResult(const TResultsModel &Model, const QString &Root, const QString &Relative);
