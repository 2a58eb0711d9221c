#pragma once

#include "plDriveKind.h"
#include "srTypes.h"

#include <QString>
#include <QThread>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// Rule codes of the auto selection; each keeps the member(s) with the smallest or largest key.
enum TSelectRule : uint8_t {
    NoRule = 0,
    KeepFirst = 1,
    KeepLast = 2,
    KeepOldest = 3,
    KeepNewest = 4,
    KeepShortestPath = 5,
    KeepLongestPath = 6,
    KeepShortestName = 7,
    KeepLongestName = 8,
    KeepOriginalNames = 9, // the fewest copy markers in the name ("a (1).txt", "a copy.txt")
    KeepCopyNames = 10,    // the most copy markers
    KeepLocalDrives = 11,  // files on this computer's own disks over removable and network drives
    KeepRemovableDrives = 12, // files on removable or network drives over the own disks
};

// Up to six rule codes, filled from the front; 0 where there is no rule. Later positions
// break the ties of the earlier ones.
using TSelectRuleList = std::array<uint8_t, 6>;

// Check states written by the auto selection.
constexpr uint8_t SelectUnchecked = 0; // kept
constexpr uint8_t SelectChecked = 2;   // marked for removal

// Check marks of the twelve items of the rule menu; the defaults are those of a first start.
struct TRuleMenuState
{
    bool KeepOriginalNames = true;
    bool KeepCopyNames = false;
    bool KeepLocalDrives = true;
    bool KeepRemovableDrives = false;
    bool KeepNewest = true;
    bool KeepOldest = false;
    bool KeepShortestPath = true;
    bool KeepLongestPath = false;
    bool KeepShortestName = true;
    bool KeepLongestName = false;
    bool KeepFirst = true;
    bool KeepLast = false;

    bool operator==(const TRuleMenuState &) const = default;
};

// The rule list of a run: at most one code per criterion, in the order copy names, drive kind,
// date, path, name length, position (copy names before original names, removable drives
// before own disks, oldest before newest, longest path before shortest, shortest name before
// longest, first before last).
TSelectRuleList BuildRuleList(const TRuleMenuState &Menu);

// The other item of a rule's pair (newest/oldest, shortest/longest path, ...); 0 for 0.
TSelectRule PairedRule(TSelectRule Rule);

// The check mark of a rule's menu item; nullptr for a code that has none.
bool *RuleMenuItem(TRuleMenuState &Menu, TSelectRule Rule);

struct TRuleMenuClick
{
    TRuleMenuState Menu;
    bool StartRun = false; // start a run over all groups
};

// A click on a rule item, given the menu after the item toggled its own mark: a now checked
// item unchecks its pair and starts a run; a now unchecked one changes nothing else.
TRuleMenuClick RuleMenuClicked(const TRuleMenuState &Menu, TSelectRule Item);

// One file of a group, copied from the tree on the main thread before a run.
struct TSelectMember
{
    TResultNode *Node = nullptr; // handle only; the worker never dereferences it
    uint8_t State = SelectUnchecked;
    int32_t Age = 0;
    QString Dir;
    QString Name;
    bool Protected = false; // under a protected folder: always kept
    uint64_t Device = 0;    // the file's device number (st_dev), 0 when unknown
    TDriveKind Drive = TDriveKind::Fixed; // found by the worker when a drive rule is in use
};

// One group with its files in the tree's current child order.
struct TSelectGroup
{
    TResultNode *GroupNode = nullptr;
    std::vector<TSelectMember> Members;
};

struct TNodeState
{
    TResultNode *Node = nullptr;
    uint8_t State = SelectUnchecked;

    bool operator==(const TNodeState &) const = default;
};
using TNodeStates = std::vector<TNodeState>;

enum TGroupDecision : uint8_t {
    gdUndecided = 0, // no rule has kept anything yet
    gdTied = 1,      // the last rule kept more than one member
    gdDecided = 2,   // the last rule kept exactly one member; later rules are skipped
};

// Key of member Index of a group of Count members under Code. Throws std::invalid_argument
// for a code that is no rule, and for the copy-name rules, whose keys depend on the whole
// group (CopyNameRanks).
double SelectKey(uint8_t Code, const TSelectMember &Member, int32_t Index, int32_t Count);

// Applies one rule to the group's States (one per member) and returns the new decision.
// When tied, members already checked by an earlier rule are not considered. Throws, leaving
// States untouched, when a key cannot be computed.
TGroupDecision ApplyRule(uint8_t Code, const std::vector<TSelectMember> &Members,
                         std::vector<uint8_t> &States, TGroupDecision Decision);

// The check states the rules give the members of one group, in member order. A rule that
// fails is abandoned for this group and the next one goes on. In a group with protected
// members these are the kept ones and every other member is checked.
std::vector<uint8_t> SelectGroupStates(const std::vector<TSelectMember> &Members,
                                       const TSelectRuleList &Rules);

// True when the list holds at least one of the codes 1 to 12.
bool HasSelectRule(const TSelectRuleList &Rules);

// The auto-selection worker. Created suspended; TargetGroup, Rules, Groups and the callbacks
// are set before Start() and only read afterwards. It works on the snapshot in Groups, never
// on the live tree; its callbacks run on the main thread while it waits, and an unassigned
// one is skipped. With a drive rule it reads the mount table and sysfs itself, once per
// device, and fills the members' Drive. It deletes itself after its body, through the main thread's event loop.
class TSelectThread : public QThread
{
    Q_OBJECT
public:
    TSelectThread();

    TResultNode *TargetGroup = nullptr; // the one group to process, or nullptr for all
    TSelectRuleList Rules{};
    std::vector<TSelectGroup> Groups; // snapshot of the groups, in tree order

    std::function<void()> OnClearChecks;                      // clear every check mark
    std::function<void(const TNodeStates &)> OnApplyStates;   // write these check states
    std::function<void()> OnSelectFinished;                   // always last

    void Start() { start(); }

protected:
    void run() override { Execute(); }

private:
    void Execute();
    void FindDriveKinds();
    void Select();
};
