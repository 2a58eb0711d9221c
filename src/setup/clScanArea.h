#pragma once

// The scan area's commands: turning the ticked items into the search roots, and clearing the
// selection.

#include <QStringList>

#include <functional>
#include <vector>

class TDialogs;
class TScanAreaModel;

// Appends the ticked items of Model's existing nodes to Roots: single files first, then
// folders, each in tree order. Below a ticked folder nothing more is taken; the Trash, and the
// Network while it is collapsed, are left out, and so is a ticked item that no longer exists
// (asked away from the window; one that does not answer within two seconds is taken).
// When nothing was taken, shows the "Invalid scan area" notice through Dialogs and returns
// false.
// Exists answers whether a path exists (QFileInfo::exists when none; tests hand in others).
bool CollectScanRoots(const TScanAreaModel &Model, QStringList &Roots, TDialogs &Dialogs,
                      const std::function<bool(const QString &)> &Exists = {});

// Question asked of each of Paths on a thread of its own while this one goes on painting the
// window (the user's input waits); when the answers have not come within WaitMs, every path
// takes Unanswered. For the few paths a command needs to know about before it goes on.
std::vector<bool> AskAboutPaths(const QStringList &Paths, const std::function<bool(const QString &)> &Question,
                                bool Unanswered, int WaitMs);

// Tells in the "Invalid scan area" notice's style that Places were not ticked: Instruction
// says why, Content what to do, and the places are listed in the expanded text.
void ShowPlacesNotTicked(TDialogs &Dialogs, const QString &Instruction, const QString &Content,
                         const QStringList &Places);

// Asks the views for the start view, then clears every check mark of Model.
void ResetScanSelection(TScanAreaModel &Model);
