#pragma once

// Check marks set by the user, under the protect-last rule, and the commands that clear
// marks and expand or collapse the groups.

#include "clResultsModel.h"

// The state a user's request to set File's mark to Requested may take. A protected file
// stays unchecked. With ProtectLast
// (the app's protect-last setting) at least one file per group stays unchecked: the only file
// of a group cannot be checked, and checking the last unchecked file clears the mark of the
// file after it (the first one after the last file) in Model.
bool CheckGuard(TResultsModel &Model, TResultNode *File, bool Requested, bool ProtectLast);

// Applies a user's check change to a file node through CheckGuard.
void UserSetCheck(TResultsModel &Model, TResultNode *File, bool Requested, bool ProtectLast);

// Clears the mark of every file node of every group, in one bulk update.
void UncheckAll(TResultsModel &Model);
// Clears the marks of FocusedGroup(Focused), if there is one, in one bulk update.
void UncheckGroup(TResultsModel &Model, TResultNode *Focused);

void ExpandAll(TResultsModel &Model);
void CollapseAll(TResultsModel &Model);
