#pragma once

// Taking files and groups out of the results without touching the files on disk. Each
// removal frees the records and lowers FilesFound and DuplicateSize; Groups stays. The caller
// refreshes the summary afterwards.

#include "clResultsModel.h"

// Removes the focused file node. Does nothing for no node or a group node.
void HideFile(TResultsModel &Model, TResultNode *Focused);
// Removes FocusedGroup(Focused) with all its files, if there is one.
void HideGroup(TResultsModel &Model, TResultNode *Focused);
// Removes every group left with one file or none, with its file.
void PruneSmallGroups(TResultsModel &Model);
// Removes every group without files; no counter changes.
void DeleteEmptyGroups(TResultsModel &Model);
// The auto-hide toggle: prunes at once when switched on; switching off changes nothing.
void AutoHideSmallGroups(TResultsModel &Model, bool On);
