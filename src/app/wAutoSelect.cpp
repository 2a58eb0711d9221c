/*
 * Carries an auto selection from a click in the rule menu to the check marks in the results. A
 * click is turned into a new menu state and, where the rules call for it, a run; Start copies the
 * groups into a snapshot, hands it with the rule list to a worker and takes the answers back
 * through three callbacks. FRunning keeps a second run from starting, and the model stays in one
 * update from the start until OnSelectFinished.
 */
#include "wAutoSelect.h"

#include "clCheckMarks.h"
#include "clResultsModel.h"
#include "srTypes.h"

#include <QAction>
#include <QMenu>

namespace {

struct TRuleItem
{
    TSelectRule Rule;
    const char *Name;
};
// Name is the tail of the menu item's object name, under which its state is also stored, so it
// must not follow a rename of the rule: KeepShortestPath belongs to "KeepwithshortestPath".
constexpr TRuleItem RuleItems[] = {
    {KeepOriginalNames, "KeepOriginalNames"},
    {KeepCopyNames, "KeepCopyNames"},
    {KeepLocalDrives, "KeepLocalDrives"},
    {KeepRemovableDrives, "KeepRemovableDrives"},
    {KeepNewest, "KeepNewest"},
    {KeepOldest, "KeepOldest"},
    {KeepShortestPath, "KeepwithshortestPath"},
    {KeepLongestPath, "KeepwithlongestPath"},
    {KeepShortestName, "KeepwithshortestFilename"},
    {KeepLongestName, "KeepwithlongestFilename"},
    {KeepFirst, "KeepFirst"},
    {KeepLast, "KeepLast"},
};

// A node without data gets age 0, device 0 and empty texts instead of being left out.
TSelectMember Snapshot(TResultNode *File)
{
    const TFileData *R = File->Data.get();
    return TSelectMember{File, uint8_t(File->Checked ? SelectChecked : SelectUnchecked), R ? R->Age : 0,
                         R ? R->Dir : QString(), R ? R->Name : QString(), File->Protected,
                         R ? R->Device : 0};
}

} // namespace

TAutoSelect::TAutoSelect(TResultsModel &Model, QMenu &RuleMenu, QObject *Parent)
    : QObject(Parent), FModel(Model), FMenu(RuleMenu)
{
    for (const TRuleItem &I : RuleItems) {
        QAction *A = Item(I.Rule);
        const TSelectRule Rule = I.Rule;
        connect(A, &QAction::triggered, this, [this, Rule] { RuleClicked(Rule); });
    }
}

QAction *TAutoSelect::Item(TSelectRule Rule) const
{
    for (const TRuleItem &I : RuleItems)
        if (I.Rule == Rule)
            return FMenu.findChild<QAction *>(QStringLiteral("OPT_MenuItem_SmartSelectionOptions_")
                                              + QLatin1String(I.Name));
    return nullptr;
}

TRuleMenuState TAutoSelect::MenuState() const
{
    TRuleMenuState S;
    for (const TRuleItem &I : RuleItems)
        *RuleMenuItem(S, I.Rule) = Item(I.Rule)->isChecked();
    return S;
}

void TAutoSelect::RuleClicked(TSelectRule Rule)
{
    const TRuleMenuClick Click = RuleMenuClicked(MenuState(), Rule);
    TRuleMenuState Menu = Click.Menu;
    // setChecked does not emit triggered, so writing the state back does not lead into RuleClicked
    // again.
    for (const TRuleItem &I : RuleItems)
        Item(I.Rule)->setChecked(*RuleMenuItem(Menu, I.Rule));
    if (Click.StartRun)
        Start(nullptr);
}

void TAutoSelect::Start(TResultNode *Group)
{
    if (FRunning)
        return;
    // The worker sees only this snapshot, never the live tree.
    std::vector<TSelectGroup> Groups;
    for (const auto &Owned : FModel.Groups()) {
        TResultNode *G = Owned.get();
        if (Group && G != Group)
            continue;
        TSelectGroup S{G, {}};
        S.Members.reserve(size_t(G->ChildCount()));
        for (const auto &Child : G->Children)
            S.Members.push_back(Snapshot(Child.get()));
        Groups.push_back(std::move(S));
    }
    auto *Worker = new TSelectThread;
    Worker->TargetGroup = Group;
    Worker->Rules = BuildRuleList(MenuState());
    Worker->Groups = std::move(Groups);
    Worker->OnClearChecks = [this] { UncheckAll(FModel); };
    Worker->OnApplyStates = [this](const TNodeStates &States) {
        for (const TNodeState &S : States)
            FModel.SetChecked(S.Node, S.State == SelectChecked);
    };
    Worker->OnSelectFinished = [this] {
        FModel.EndUpdate();
        ScanStatus.Status = psIdle;
        FRunning = false;
        emit RunningChanged(false);
    };
    // The flag, the open update and the status are set before the worker starts, because
    // OnSelectFinished undoes all three; BeginUpdate needs that one EndUpdate.
    FRunning = true;
    emit RunningChanged(true);
    FModel.BeginUpdate();
    ScanStatus.Status = psSelecting;
    Worker->Start();
}
