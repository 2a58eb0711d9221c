#pragma once

#include "clSelectThread.h"

#include <QObject>

class QAction;
class QMenu;
class TResultsModel;
struct TResultNode;

// Runs auto selections over the results: reads the rule menu, hands a snapshot of the groups
// to a selection worker and writes its marks back. One run at a time; Running() tells the
// commands that change the results to wait.
class TAutoSelect : public QObject
{
    Q_OBJECT
public:
    TAutoSelect(TResultsModel &Model, QMenu &RuleMenu, QObject *Parent = nullptr);

    // All groups when Group is null. Ignored while a run is active.
    void Start(TResultNode *Group);
    bool Running() const { return FRunning; }
    TRuleMenuState MenuState() const;

signals:
    void RunningChanged(bool Running);

private:
    void RuleClicked(TSelectRule Rule);
    QAction *Item(TSelectRule Rule) const;

    TResultsModel &FModel;
    QMenu &FMenu;
    bool FRunning = false;
};
