/*
 * Turns a short layout text, or sets of byte paths, into real result records, and turns a model
 * back into the same text so that tests can compare states as strings. Both ways of filling end in
 * AddSpelledResultFile, which reads each file's details from disk, so a file must exist with its
 * final content before it is added.
 */
#include "FileResults.h"

#include "plFileIO.h"
#include "plPathBytes.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

// The slash is added because Dir and Name are later joined with nothing between them.
TResultNode *AddResultFile(TResultsModel &Model, TResultNode *Group, const QString &Path, bool Checked)
{
    return AddSpelledResultFile(Model, Group, QFileInfo(Path).absolutePath() + u'/', QFileInfo(Path).fileName(), Checked);
}

TResultNode *AddSpelledResultFile(TResultsModel &Model, TResultNode *Group, const QString &Dir, const QString &Name,
                                  bool Checked)
{
    const TPathInfo Info = StatPath(Dir + Name);
    auto Record = std::make_unique<TFileData>();
    Record->kind = fkDuplicate;
    Record->Name = Name;
    Record->Dir = Dir;
    Record->Size = Info.Size;
    Record->Age = PackDosDateTime(std::time_t(Info.MTime));
    Record->Device = Info.Device;
    Record->Inode = Info.Inode;
    Record->MTimeNs = Info.MTimeNs;
    Record->Links = Info.Links;
    // The model takes over the record here, so later changes go through the returned node, as
    // FillResultsWithFiles does for gID.
    return Model.AddFile(Group, std::move(Record), Checked, true);
}

void FillResultsWithFiles(TResultsModel &Model, TestTree &Tree, const QString &Layout)
{
    TResultsUpdate Update(Model);
    int G = 0;
    // "a/x*,b|c" gives group 0 with a/x checked and b unchecked, then group 1 with c. Empty parts
    // are not skipped, and names cannot contain '|' or ',' or end in '*'.
    for (const QString &Group : Layout.split(u'|')) {
        const QByteArray Content(100 + 10 * G, char('a' + G));
        TResultNode *Node = Model.AddGroup(Content.size());
        for (QString Rel : Group.split(u',')) {
            const bool Checked = Rel.endsWith(u'*');
            if (Checked)
                Rel.chop(1);
            AddResultFile(Model, Node, Tree.File(Rel, Content), Checked)->Data->gID = G;
        }
        ++G;
    }
}

QList<QByteArray> FillResultsWithByteGroups(TResultsModel &Model, const QSet<QSet<QByteArray>> &Groups)
{
    QList<QByteArray> Checked;
    TResultsUpdate Update(Model);
    for (const QSet<QByteArray> &G : Groups) {
        QList<QByteArray> Paths(G.begin(), G.end());
        // A set has no fixed order, so sorting decides which file comes first and stays unchecked.
        // Each group must hold at least one path.
        std::sort(Paths.begin(), Paths.end());
        TResultNode *Group = Model.AddGroup(StatPath(Paths.first().constData()).Size);
        for (const QByteArray &Path : Paths) {
            const QString Text = PathFromBytes(Path);
            const qsizetype Slash = Text.lastIndexOf(u'/');
            const bool Check = Path != Paths.first();
            AddSpelledResultFile(Model, Group, Text.left(Slash + 1), Text.mid(Slash + 1), Check);
            if (Check)
                Checked << Path;
        }
    }
    return Checked;
}

// Root is cut off by length without comparing it, so every path must start with it, and it needs
// its trailing slash to give back the layout's relative names.
QString ResultsLayout(const TResultsModel &Model, const QString &Root)
{
    QStringList Groups;
    for (const auto &Group : Model.Groups()) {
        QStringList Files;
        for (const auto &File : Group->Children)
            Files << File->Data->FullPath().mid(Root.size()) + (File->Checked ? QStringLiteral("*") : QString());
        Groups << Files.join(u',');
    }
    return Groups.join(u'|');
}

// Root and Relative are joined as they stand and must match the full path exactly. The node still
// belongs to the model.
TResultNode *FindResult(const TResultsModel &Model, const QString &Root, const QString &Relative)
{
    for (const auto &Group : Model.Groups())
        for (const auto &File : Group->Children)
            if (File->Data && File->Data->FullPath() == Root + Relative)
                return File.get();
    return nullptr;
}
