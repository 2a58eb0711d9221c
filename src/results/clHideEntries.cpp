#include "clHideEntries.h"

void HideFile(TResultsModel &Model, TResultNode *Focused)
{
    // Only a file node (one with a parent) goes: a group node, even an emptied one, must not
    // have its header record counted off as a file.
    if (!Focused || !Focused->Parent || !Focused->Children.empty())
        return;
    Model.RemoveFile(Focused);
}

void HideGroup(TResultsModel &Model, TResultNode *Focused)
{
    if (TResultNode *group = FocusedGroup(Focused))
        Model.RemoveGroup(group);
}

void PruneSmallGroups(TResultsModel &Model)
{
    Model.RemoveGroupsIf([](const TResultNode *Group) {
        return Group->NodeKind == nkGroup && Group->ChildCount() < 2;
    });
}

void DeleteEmptyGroups(TResultsModel &Model)
{
    Model.RemoveGroupsIf([](const TResultNode *Group) {
        return Group->NodeKind == nkGroup && Group->Children.empty();
    });
}

void AutoHideSmallGroups(TResultsModel &Model, bool On)
{
    if (On)
        PruneSmallGroups(Model);
}
