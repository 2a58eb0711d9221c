/*
 * Decides which files of each group get a check mark, by running an ordered list of keep rules
 * over them. BuildRuleList turns menu marks into that list, and SelectGroupStates feeds it to
 * ApplyRule one rule at a time until a single file is left to keep. Each rule gives every file
 * still in play a key; the best key stays unchecked and the rest are checked, while a tie goes on
 * to the next rule. TSelectThread does this over its own Groups and passes node states to the main
 * thread, where the callbacks run.
 */
#include "clSelectThread.h"

#include "clCopyNames.h"
#include "plMainThread.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>

// The order of the Append calls is the order of precedence, since SelectGroupStates applies the
// rules from the front. Each call adds at most one rule of a pair, and the first wins if both are
// marked. With only KeepOldest and KeepFirst marked, the list starts with KeepOldest, then
// KeepFirst.
TSelectRuleList BuildRuleList(const TRuleMenuState &Menu)
{
    TSelectRuleList Rules{};
    size_t Count = 0;
    const auto Append = [&Rules, &Count](bool First, TSelectRule FirstCode, bool Second,
                                         TSelectRule SecondCode) {
        if (First)
            Rules[Count++] = FirstCode;
        else if (Second)
            Rules[Count++] = SecondCode;
    };
    Append(Menu.KeepCopyNames, KeepCopyNames, Menu.KeepOriginalNames, KeepOriginalNames);
    Append(Menu.KeepRemovableDrives, KeepRemovableDrives, Menu.KeepLocalDrives, KeepLocalDrives);
    Append(Menu.KeepOldest, KeepOldest, Menu.KeepNewest, KeepNewest);
    Append(Menu.KeepLongestPath, KeepLongestPath, Menu.KeepShortestPath, KeepShortestPath);
    Append(Menu.KeepShortestName, KeepShortestName, Menu.KeepLongestName, KeepLongestName);
    Append(Menu.KeepFirst, KeepFirst, Menu.KeepLast, KeepLast);
    return Rules;
}

// The pairing is arithmetic on the rule codes, so renumbering the rules would break it: 5 gives 6,
// and 6 gives 5.
TSelectRule PairedRule(TSelectRule Rule)
{
    if (Rule == NoRule || Rule > KeepRemovableDrives)
        return NoRule;
    // Pairs are (1,2), (3,4), (5,6), (7,8), (9,10), (11,12).
    return TSelectRule(Rule % 2 == 1 ? Rule + 1 : Rule - 1);
}

bool *RuleMenuItem(TRuleMenuState &Menu, TSelectRule Rule)
{
    switch (Rule) {
    case KeepFirst: return &Menu.KeepFirst;
    case KeepLast: return &Menu.KeepLast;
    case KeepOldest: return &Menu.KeepOldest;
    case KeepNewest: return &Menu.KeepNewest;
    case KeepShortestPath: return &Menu.KeepShortestPath;
    case KeepLongestPath: return &Menu.KeepLongestPath;
    case KeepShortestName: return &Menu.KeepShortestName;
    case KeepLongestName: return &Menu.KeepLongestName;
    case KeepOriginalNames: return &Menu.KeepOriginalNames;
    case KeepCopyNames: return &Menu.KeepCopyNames;
    case KeepLocalDrives: return &Menu.KeepLocalDrives;
    case KeepRemovableDrives: return &Menu.KeepRemovableDrives;
    case NoRule: break;
    }
    return nullptr;
}

// Works on a copy of Menu, in which Item must already carry its new mark. An item that is off, or
// is no rule, gives the copy unchanged and starts no run. Otherwise the opposite rule is switched
// off, so that the two are not both set.
TRuleMenuClick RuleMenuClicked(const TRuleMenuState &Menu, TSelectRule Item)
{
    TRuleMenuClick Click{Menu, false};
    bool *Mark = RuleMenuItem(Click.Menu, Item);
    if (!Mark || !*Mark)
        return Click;
    *RuleMenuItem(Click.Menu, PairedRule(Item)) = false;
    Click.StartRun = true;
    return Click;
}

bool HasSelectRule(const TSelectRuleList &Rules)
{
    for (const uint8_t Code : Rules)
        if (Code >= KeepFirst && Code <= KeepRemovableDrives)
            return true;
    return false;
}

double SelectKey(uint8_t Code, const TSelectMember &Member, int32_t Index, int32_t Count)
{
    switch (Code) {
    // Both position rules look for the smallest key. With three files KeepFirst gives -1, 0, 1 and
    // KeepLast gives 1, 0, -1.
    case KeepFirst: return double(Index) - 1;
    case KeepLast: return double(Count) - 2 - double(Index);
    case KeepOldest:
    case KeepNewest:
        // The packed date and time is unsigned: times from 2044 on set the top bit.
        return double(uint32_t(Member.Age));
    case KeepShortestPath:
    case KeepLongestPath:
        // Counts the separator before the name even where Dir lacks it, so "/a" and "/a/" both
        // give 3.
        return double(Member.Dir.size() + (Member.Dir.endsWith(u'/') ? 0 : 1));
    case KeepShortestName:
    case KeepLongestName:
        return double(Member.Name.size());
    case KeepLocalDrives:
    case KeepRemovableDrives:
        // Own disks first; removable and network drives alike can be gone tomorrow.
        return Member.Drive == TDriveKind::Fixed ? 0 : 1;
    default: break;
    }
    throw std::invalid_argument("not a selection rule");
}

// Narrows the files to keep by one rule and returns whether one is left. After a tie, only the
// files still unchecked compete; otherwise all do, whatever their state was. With ages 5, 5, 9,
// KeepOldest checks the third and leaves a tie; KeepFirst then gets keys -1 and 0, checks the
// second and decides for the first.
TGroupDecision ApplyRule(uint8_t Code, const std::vector<TSelectMember> &Members,
                         std::vector<uint8_t> &States, TGroupDecision Decision)
{
    if (Code == NoRule)
        return Decision;
    const int32_t Count = int32_t(Members.size());
    const bool Maximise = Code == KeepNewest || Code == KeepLongestPath || Code == KeepLongestName
        || Code == KeepCopyNames || Code == KeepRemovableDrives;

    // Keys first, so that a failing rule leaves the states as they were.
    std::vector<double> Keys(Members.size());
    std::vector<bool> InPlay(Members.size());
    std::vector<int> Ranks;
    if (Code == KeepOriginalNames || Code == KeepCopyNames) {
        // Whether a name looks like a copy depends on the other names of the group.
        QStringList Names;
        Names.reserve(qsizetype(Members.size()));
        for (const TSelectMember &Member : Members)
            Names.append(Member.Name);
        Ranks = CopyNameRanks(Names);
    }
    for (int32_t I = 0; I < Count; ++I) {
        // In a tie a checked file has already lost, so it gets no key and keeps its mark.
        InPlay[I] = !(Decision == gdTied && States[I] == SelectChecked);
        if (InPlay[I])
            Keys[I] = Ranks.empty() ? SelectKey(Code, Members[I], I, Count) : double(Ranks[size_t(I)]);
    }

    // Starts at the worst possible value, so the first file in play becomes the candidate.
    double Best = Maximise ? -std::numeric_limits<double>::infinity()
                           : std::numeric_limits<double>::infinity();
    std::vector<int32_t> Candidates;
    for (int32_t I = 0; I < Count; ++I) {
        if (!InPlay[I])
            continue; // lost an earlier rule
        States[I] = SelectChecked;
        if (Keys[I] == Best) {
            Candidates.push_back(I);
        } else if (Maximise ? Keys[I] > Best : Keys[I] < Best) {
            // A strictly better key drops all earlier candidates; they were set to checked when
            // visited and stay so.
            Candidates.assign(1, I);
            Best = Keys[I];
        }
    }
    if (Candidates.size() == 1)
        Decision = gdDecided;
    else if (Candidates.size() > 1)
        Decision = gdTied;
    for (const int32_t I : Candidates)
        States[I] = SelectUnchecked;
    return Decision;
}

std::vector<uint8_t> SelectGroupStates(const std::vector<TSelectMember> &Members,
                                       const TSelectRuleList &Rules)
{
    std::vector<uint8_t> States;
    States.reserve(Members.size());
    const bool AnyProtected = std::any_of(Members.begin(), Members.end(),
                                          [](const TSelectMember &Member) { return Member.Protected; });
    // Protected files are the ones kept, so every other file of the group is checked and the rules
    // are not consulted.
    if (AnyProtected) {
        for (const TSelectMember &Member : Members)
            States.push_back(Member.Protected ? SelectUnchecked : SelectChecked);
        return States;
    }
    // The present marks are the starting point, and they are what is returned if no rule can be
    // applied.
    for (const TSelectMember &Member : Members)
        States.push_back(Member.State);
    TGroupDecision Decision = gdUndecided;
    for (const uint8_t Code : Rules) {
        if (Decision == gdDecided)
            break;
        try {
            Decision = ApplyRule(Code, Members, States, Decision);
        } catch (const std::exception &) {
            // The rule is abandoned for this group; the next one goes on.
        }
    }
    // If the rules end in a tie, several files stay unchecked: nothing is picked at random.
    return States;
}

TSelectThread::TSelectThread()
{
    // The object deletes itself after the run, so it must be created with new, and its creator
    // must not delete it or use it afterwards.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TSelectThread::Execute()
{
    ScanStatus.Working = true;
    ScanStatus.ThreadWorking = true;
    try {
        Select();
    } catch (const std::exception &) {
        // Nothing is reported; the finish notice below still runs.
    }
    // Runs after a failed selection too, and while both working flags are still set; they are
    // cleared only once the callback has returned.
    if (OnSelectFinished)
        RunOnMainThreadAndWait(OnSelectFinished);
    ScanStatus.ThreadWorking = false;
    ScanStatus.Working = false;
}

void TSelectThread::FindDriveKinds()
{
    // The drives are looked up only when a drive rule is in the list; the other rules never read
    // Member.Drive.
    if (std::none_of(Rules.begin(), Rules.end(),
                     [](uint8_t Code) { return Code == KeepLocalDrives || Code == KeepRemovableDrives; }))
        return;
    TDriveKinds Kinds = TDriveKinds::Current();
    for (TSelectGroup &Group : Groups) {
        if (TargetGroup && Group.GroupNode != TargetGroup)
            continue;
        for (TSelectMember &Member : Group.Members)
            Member.Drive = Kinds.Kind(Member.Device, Member.Dir);
    }
}

// Without rules and without a target group, the whole job is left to OnClearChecks and no states
// are sent. In the other cases the states are gathered first and handed over in one call, so the
// main thread is interrupted once.
void TSelectThread::Select()
{
    TNodeStates NodeStates;
    if (!HasSelectRule(Rules)) {
        if (!TargetGroup) {
            if (OnClearChecks)
                RunOnMainThreadAndWait(OnClearChecks);
            return;
        }
        // One group without rules: clear only that group's marks, not every group's.
        for (const TSelectGroup &Group : Groups)
            if (Group.GroupNode == TargetGroup)
                for (const TSelectMember &Member : Group.Members)
                    NodeStates.push_back({Member.Node, SelectUnchecked});
    } else {
        FindDriveKinds();
        for (const TSelectGroup &Group : Groups) {
            if (TargetGroup && Group.GroupNode != TargetGroup)
                continue;
            const std::vector<uint8_t> States = SelectGroupStates(Group.Members, Rules);
            // SelectGroupStates returns one state per member in the same order, so the index links
            // a state to its node.
            for (size_t I = 0; I < States.size(); ++I)
                NodeStates.push_back({Group.Members[I].Node, States[I]});
        }
    }
    if (OnApplyStates)
        RunOnMainThreadAndWait([this, &NodeStates] { OnApplyStates(NodeStates); });
}
