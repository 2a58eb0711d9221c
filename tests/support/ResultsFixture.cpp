/*
 * Turns a compact layout string into groups and files in the model, with one TResultsUpdate alive
 * for the whole fill.
 */
#include "ResultsFixture.h"

#include <QStringList>

void FillResults(TResultsModel &Model, const QString &Layout, bool Count)
{
    TResultsUpdate Scope(Model);
    for (const QString &Group : Layout.split(u'|', Qt::SkipEmptyParts)) {
        // For "100:a,b*", Colon is 3, so Size is 100 and the names are "a" and a checked "b".
        const qsizetype Colon = Group.indexOf(u':');
        const int64_t Size = Group.left(Colon).toLongLong();
        TResultNode *Node = Model.AddGroup(Size);
        for (QString Name : Group.mid(Colon + 1).split(u',', Qt::SkipEmptyParts)) {
            const bool Checked = Name.endsWith(u'*');
            if (Checked)
                Name.chop(1);
            auto Record = std::make_unique<TFileData>();
            Record->kind = fkDuplicate;
            Record->Name = Name;
            Record->Dir = QStringLiteral("/data/");
            Record->Size = Size;
            Model.AddFile(Node, std::move(Record), Checked, Count);
        }
    }
}
