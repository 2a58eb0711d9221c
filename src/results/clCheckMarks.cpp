/*
 * Decides which mark a user's click really gives a file, and clears marks or sets the expanded
 * state across the result tree. A single click passes through the guard first, which may clear a
 * neighbour's mark in the model before its answer is stored. The commands that clear marks skip
 * the guard, since unchecking cannot break the protect-last rule. Changes to many nodes run inside
 * one update scope.
 */
#include "clCheckMarks.h"

bool CheckGuard(TResultsModel &Model, TResultNode *File, bool Requested, bool ProtectLast)
{
    if (Requested && File->Protected)
        return false;
    if (!Requested || !ProtectLast)
        return Requested;
    TResultNode *parent = File->Parent;
    if (!parent || parent->NodeKind != nkGroup)
        return Requested;
    if (parent->ChildCount() == 1)
        return false;
    for (const auto &other : parent->Children)
        if (other.get() != File && other->NodeKind == nkFile && !other->Checked)
            return true;
    // Every other file is checked: the unchecked mark moves on to the next file.
    const int row = Model.RowOf(File);
    // With rows 0 and 1 of three checked, checking row 2 wraps round and clears row 0; with rows 0
    // and 2 checked, checking row 1 clears row 2.
    TResultNode *next = row == parent->ChildCount() - 1 ? parent->Child(0) : parent->Child(row + 1);
    Model.SetChecked(next, false);
    return true;
}

void UserSetCheck(TResultsModel &Model, TResultNode *File, bool Requested, bool ProtectLast)
{
    if (File->NodeKind != nkFile)
        return;
    Model.SetChecked(File, CheckGuard(Model, File, Requested, ProtectLast));
}

namespace {

void UncheckFiles(TResultsModel &Model, TResultNode *Group)
{
    for (const auto &file : Group->Children)
        if (file->NodeKind == nkFile)
            Model.SetChecked(file.get(), false);
}

void ExpandEvery(TResultsModel &Model, bool Expanded)
{
    TResultsUpdate scope(Model);
    for (const auto &group : Model.Groups())
        Model.SetExpanded(group.get(), Expanded);
}

} // namespace

void UncheckAll(TResultsModel &Model)
{
    TResultsUpdate scope(Model);
    for (const auto &group : Model.Groups())
        if (group->NodeKind == nkGroup)
            UncheckFiles(Model, group.get());
}

void UncheckGroup(TResultsModel &Model, TResultNode *Focused)
{
    TResultNode *group = FocusedGroup(Focused);
    if (!group)
        return;
    TResultsUpdate scope(Model);
    UncheckFiles(Model, group);
}

void ExpandAll(TResultsModel &Model)
{
    ExpandEvery(Model, true);
}

void CollapseAll(TResultsModel &Model)
{
    ExpandEvery(Model, false);
}
