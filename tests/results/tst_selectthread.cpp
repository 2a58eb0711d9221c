/*
 * Tests how duplicates are picked for keeping: menu marks become a list of rule codes, the rules
 * narrow each group to the members to keep, and the others get checked. The list building, menu
 * clicks and rules are called directly, while the drive rules and the notices run through a real
 * TSelectThread. With a worker the order matters: fill its fields, watch its destroyed signal,
 * call Start(), then wait in the event loop until it is gone. Drive kinds set by a test outlive
 * it, so cleanup() clears them after each row.
 */
#include "clSelectThread.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <initializer_list>

using TMembers = std::vector<TSelectMember>;
// QtTest stores column values by meta type, so these types must be declared before addColumn and
// QFETCH can use them.
Q_DECLARE_METATYPE(TRuleMenuState)
Q_DECLARE_METATYPE(TSelectRuleList)
Q_DECLARE_METATYPE(TMembers)

namespace {

// Distinct addresses that stand for tree nodes; never dereferenced.
char NodePool[32];
TResultNode *Node(int I) { return reinterpret_cast<TResultNode *>(&NodePool[I]); }
// Reverses Node(), and is meaningful only for pointers that came from it.
int NodeIndex(TResultNode *N) { return int(reinterpret_cast<char *>(N) - NodePool); }

// Tried from left to right: each rule sees only the members that the rules before it left tied.
const TSelectRuleList DefaultRules{KeepNewest, KeepShortestPath, KeepShortestName, KeepFirst};

// Node stays null here because SelectGroupStates answers by position. Tests that go through a
// worker fill it in later, since the worker reports states by node.
TSelectMember M(int32_t Age, const char *Dir, const char *Name, uint8_t State = SelectUnchecked)
{
    return {nullptr, State, Age, QString::fromUtf8(Dir), QString::fromUtf8(Name)};
}

// Packed date of January 1st of a year (time 00:00).
int32_t DosAge(int Year) { return int32_t(uint32_t(Year - 1980) << 25 | 1u << 21 | 1u << 16); }

// Clears all twelve marks first, because a default TRuleMenuState already has some set, then sets
// just the listed ones.
TRuleMenuState Only(std::initializer_list<bool TRuleMenuState::*> Items)
{
    TRuleMenuState Menu{false, false, false, false, false, false, false, false, false, false, false, false};
    for (bool TRuleMenuState::*Item : Items)
        Menu.*Item = true;
    return Menu;
}

// Menu is taken by value, so the argument stays unchanged and calls can be nested to change
// several marks.
TRuleMenuState With(TRuleMenuState Menu, bool TRuleMenuState::*Item, bool Value)
{
    Menu.*Item = Value;
    return Menu;
}

// The states of a group of Count where only member Kept stays unchecked.
QList<int> KeepOnly(int Count, int Kept)
{
    // Everyone starts checked, so Kept must be a valid index, 0 to Count - 1.
    QList<int> States(Count, SelectChecked);
    States[Kept] = SelectUnchecked;
    return States;
}

// Snapshot of two groups: A (group node 20) over nodes 0..2, B (node 21) over nodes 3..4.
std::vector<TSelectGroup> TwoGroups()
{
    // Under DefaultRules group A keeps node 1, whose age 3 is the highest. In group B both ages
    // are 5, so the shorter folder /x/ keeps node 3. Group A's marks at the start differ from that
    // result, so a worker that changes nothing is noticed.
    std::vector<TSelectGroup> Groups{
        {Node(20), {M(1, "/a/", "x", SelectChecked), M(3, "/a/", "x", SelectChecked), M(2, "/a/", "x")}},
        {Node(21), {M(5, "/x/", "f"), M(5, "/long/", "f", SelectChecked)}},
    };
    // Runs on across both groups, so a node's index alone tells which member it is.
    int Next = 0;
    for (TSelectGroup &G : Groups)
        for (TSelectMember &Member : G.Members)
            Member.Node = Node(Next++);
    return Groups;
}

// Device numbers no mount has, made to count as a kind by the test hook.
constexpr uint64_t FixedDisk = 0xFFFF0001, OtherFixedDisk = 0xFFFF0002, Stick = 0xFFFF0003, OtherStick = 0xFFFF0004,
                   Share = 0xFFFF0005;

TSelectMember OnDevice(uint64_t Device, int32_t Age, const char *Dir, const char *Name)
{
    // Starts checked, so the member to keep passes only if the worker really clears its mark.
    TSelectMember Member = M(Age, Dir, Name, SelectChecked);
    Member.Device = Device;
    return Member;
}

// The states a selection worker gives one group under Rules.
QList<int> WorkerStates(const TMembers &Members, const TSelectRuleList &Rules)
{
    // Nothing here deletes the worker: it goes away by itself once it has finished, so W must not
    // be used after the wait.
    auto *W = new TSelectThread;
    W->Groups = {TSelectGroup{Node(20), Members}};
    // Members is constant, so the nodes are set in the worker's own copy. The node index equals
    // the position, which lets the callback below write each state to its place.
    for (size_t I = 0; I < Members.size(); ++I)
        W->Groups[0].Members[I].Node = Node(int(I));
    W->Rules = Rules;
    // -1 is no valid state, so a member the worker never reports shows up in the comparison.
    QList<int> States(int(Members.size()), -1);
    W->OnApplyStates = [&States](const TNodeStates &List) {
        for (const TNodeState &S : List)
            States[NodeIndex(S.Node)] = S.State;
    };
    // Must exist before Start(), or the signal could be missed.
    QSignalSpy Gone(W, &QObject::destroyed);
    W->Start();
    // Waiting also runs the event loop, through which the worker's notices arrive. On a timeout
    // the empty list fails against any expected states.
    if (!Gone.wait())
        return {};
    return States;
}

} // namespace

class TestSelectThread : public QObject
{
    Q_OBJECT

private slots:
    void ruleList_data()
    {
        QTest::addColumn<TRuleMenuState>("menu");
        QTest::addColumn<QList<int>>("expected");
        using S = TRuleMenuState;
        // The six places run in a fixed order: copy or original name, drive, date, path length,
        // name length, position in the group. Here that is 9, 11, 4, 5, 7, 1.
        QTest::newRow("first start: original names, then own disks")
            << S{} << QList<int>{9, 11, 4, 5, 7, 1};
        QTest::newRow("copy names win over original names")
            << With(S{}, &S::KeepCopyNames, true) << QList<int>{10, 11, 4, 5, 7, 1};
        QTest::newRow("removable drives win over own disks")
            << With(S{}, &S::KeepRemovableDrives, true) << QList<int>{9, 12, 4, 5, 7, 1};
        QTest::newRow("oldest wins over newest") << With(S{}, &S::KeepOldest, true) << QList<int>{9, 11, 3, 5, 7, 1};
        QTest::newRow("longest path wins over shortest")
            << With(S{}, &S::KeepLongestPath, true) << QList<int>{9, 11, 4, 6, 7, 1};
        // With both marks of a pair set, the winner differs by pair: copy names, removable drives,
        // oldest and longest path beat their partners, but shortest name and first beat longest
        // name and last.
        QTest::newRow("shortest name wins over longest")
            << With(S{}, &S::KeepLongestName, true) << QList<int>{9, 11, 4, 5, 7, 1};
        QTest::newRow("first wins over last") << With(S{}, &S::KeepLast, true) << QList<int>{9, 11, 4, 5, 7, 1};
        QTest::newRow("other item of every pair")
            << Only({&S::KeepCopyNames, &S::KeepRemovableDrives, &S::KeepOldest, &S::KeepLongestPath,
                     &S::KeepLongestName, &S::KeepLast})
            << QList<int>{10, 12, 3, 6, 8, 2};
        // A pair with no mark leaves no gap: later rules move up and 0 fills the end.
        QTest::newRow("names rule off") << With(S{}, &S::KeepOriginalNames, false) << QList<int>{11, 4, 5, 7, 1, 0};
        QTest::newRow("drive rule off: the rules of before")
            << With(S{}, &S::KeepLocalDrives, false) << QList<int>{9, 4, 5, 7, 1, 0};
        QTest::newRow("filled from the front")
            << Only({&S::KeepLongestName, &S::KeepLast}) << QList<int>{8, 2, 0, 0, 0, 0};
        QTest::newRow("nothing checked") << Only({}) << QList<int>{0, 0, 0, 0, 0, 0};
    }
    void ruleList()
    {
        QFETCH(TRuleMenuState, menu);
        QFETCH(QList<int>, expected);
        const TSelectRuleList Rules = BuildRuleList(menu);
        QCOMPARE(QList<int>(Rules.begin(), Rules.end()), expected);
    }

    void menuClick_data()
    {
        QTest::addColumn<TRuleMenuState>("toggled"); // menu after the item toggled its mark
        QTest::addColumn<int>("item");
        QTest::addColumn<TRuleMenuState>("expected");
        QTest::addColumn<bool>("startRun");
        using S = TRuleMenuState;
        // The clicked item is on in the toggled menu, so it was just checked: its partner goes off
        // and a selection run starts.
        QTest::newRow("checking oldest unchecks newest")
            << With(S{}, &S::KeepOldest, true) << int(KeepOldest)
            << With(With(S{}, &S::KeepOldest, true), &S::KeepNewest, false) << true;
        QTest::newRow("checking last unchecks first")
            << With(S{}, &S::KeepLast, true) << int(KeepLast)
            << With(With(S{}, &S::KeepLast, true), &S::KeepFirst, false) << true;
        QTest::newRow("checking longest name, pair already unchecked")
            << Only({&S::KeepLongestName}) << int(KeepLongestName) << Only({&S::KeepLongestName}) << true;
        QTest::newRow("checking copy names unchecks original names")
            << With(S{}, &S::KeepCopyNames, true) << int(KeepCopyNames)
            << With(With(S{}, &S::KeepCopyNames, true), &S::KeepOriginalNames, false) << true;
        QTest::newRow("checking removable drives unchecks own disks")
            << With(S{}, &S::KeepRemovableDrives, true) << int(KeepRemovableDrives)
            << With(With(S{}, &S::KeepRemovableDrives, true), &S::KeepLocalDrives, false) << true;
        // Both marks are on after the click, and the clicked item wins whichever of the two it is.
        QTest::newRow("checking own disks unchecks removable drives")
            << Only({&S::KeepLocalDrives, &S::KeepRemovableDrives}) << int(KeepLocalDrives)
            << Only({&S::KeepLocalDrives}) << true;
        QTest::newRow("unchecking newest starts nothing")
            << With(S{}, &S::KeepNewest, false) << int(KeepNewest) << With(S{}, &S::KeepNewest, false)
            << false;
        // The clicked item is off here, so it was just unchecked: the menu stays as it is and
        // nothing runs.
        QTest::newRow("unchecking leaves its pair checked")
            << Only({&S::KeepLongestPath}) << int(KeepShortestPath) << Only({&S::KeepLongestPath}) << false;
    }
    void menuClick()
    {
        QFETCH(TRuleMenuState, toggled);
        QFETCH(int, item);
        QFETCH(TRuleMenuState, expected);
        QFETCH(bool, startRun);
        // The item's own mark in the toggled menu tells whether the click checked or unchecked it.
        const TRuleMenuClick Click = RuleMenuClicked(toggled, TSelectRule(item));
        QVERIFY(Click.Menu == expected);
        QCOMPARE(Click.StartRun, startRun);
    }

    void selection_data()
    {
        QTest::addColumn<TSelectRuleList>("rules");
        QTest::addColumn<TMembers>("members");
        QTest::addColumn<QList<int>>("expected");
        // Code 0 is an empty place, so this list has a single rule and nothing to break a tie.
        const TSelectRuleList NewestOnly{KeepNewest, 0, 0, 0};

        QTest::newRow("default: newest of three dates")
            << DefaultRules << TMembers{M(1, "/a/", "x"), M(3, "/a/", "x"), M(2, "/a/", "x")} << KeepOnly(3, 1);
        // The third member has the shortest folder but lost on date, so only /long/ and /ab/ are
        // compared.
        QTest::newRow("default: same date, shorter directory")
            << DefaultRules << TMembers{M(5, "/long/", "x"), M(5, "/ab/", "x"), M(1, "/a/", "x")}
            << KeepOnly(3, 1);
        QTest::newRow("default: same date and path length, shorter name")
            << DefaultRules << TMembers{M(5, "/ab/", "long.txt"), M(5, "/cd/", "s.txt")} << KeepOnly(2, 1);
        QTest::newRow("default: everything equal, first in order")
            << DefaultRules << TMembers{M(5, "/ab/", "x"), M(5, "/cd/", "y"), M(5, "/ef/", "z")}
            << KeepOnly(3, 0);
        QTest::newRow("default: earlier marks replaced")
            << DefaultRules << TMembers{M(1, "/a/", "x"), M(2, "/a/", "x", SelectChecked)} << KeepOnly(2, 1);
        // A lone file has nothing to lose against and must end up unchecked.
        QTest::newRow("default: one file, checked before")
            << DefaultRules << TMembers{M(1, "/a/", "x", SelectChecked)} << QList<int>{0};
        QTest::newRow("empty group") << DefaultRules << TMembers{} << QList<int>{};

        // Each rule alone on one group where the rules keep different members.
        const TMembers Four{M(20, "/bb/", "nnn"), M(10, "/a", "nnnnn"), M(40, "/cc/", "n"),
                            M(30, "/dddddd/", "nn")};
        // Indexed by rule code; entry 0 is a filler because the codes start at 1. For example,
        // code 3 keeps the oldest, age 10 at index 1, and code 4 the newest, age 40 at index 2.
        const int KeptBy[] = {0, 0, 3, 1, 2, 1, 3, 2, 1};
        for (uint8_t Code = KeepFirst; Code <= KeepLongestName; ++Code)
            QTest::addRow("rule %d alone", Code)
                << TSelectRuleList{Code, 0, 0, 0} << Four << KeepOnly(4, KeptBy[Code]);

        // "/xy" counts as 4 characters and "/z/" as 3. Without the added separator both would be
        // 3, and KeepFirst would keep index 0 instead.
        QTest::newRow("path length counts a missing trailing separator")
            << TSelectRuleList{KeepShortestPath, KeepFirst, 0, 0} << TMembers{M(0, "/xy", "a"), M(0, "/z/", "a")}
            << KeepOnly(2, 1);
        // The older file has the shorter name, but the date has already left one member, so the
        // name rule has no say.
        QTest::newRow("decided group skips later rules")
            << TSelectRuleList{KeepNewest, KeepShortestName, 0, 0}
            << TMembers{M(1, "/a/", "s"), M(2, "/a/", "longname")} << KeepOnly(2, 1);
        // With no rule left to part them, both newest members stay unchecked and only the older
        // one is checked.
        QTest::newRow("newest shared by two keeps both")
            << NewestOnly << TMembers{M(9, "/a/", "a"), M(9, "/b/", "bb"), M(1, "/c/", "c")}
            << QList<int>{0, 0, 2};
        // The longest name of all belongs to the member with age 1, which is already out; between
        // "aa" and "bbb" the latter is kept.
        QTest::newRow("later rule decides among the tied only")
            << TSelectRuleList{KeepNewest, KeepLongestName, 0, 0}
            << TMembers{M(9, "/a/", "aa"), M(1, "/a/", "veryverylong"), M(9, "/a/", "bbb")} << KeepOnly(3, 2);
        // Last means the last of the two tied members, index 1, not the last of the group.
        QTest::newRow("last among the tied")
            << TSelectRuleList{KeepNewest, KeepLast, 0, 0}
            << TMembers{M(5, "/a/", "x"), M(5, "/a/", "x"), M(1, "/a/", "x")} << KeepOnly(3, 1);
        // The second member starts checked and must still be cleared, since ties keep everyone
        // left in them.
        QTest::newRow("every rule ties: all tied kept")
            << TSelectRuleList{KeepNewest, KeepShortestPath, KeepShortestName, 0}
            << TMembers{M(5, "/ab/", "x"), M(5, "/cd/", "y", SelectChecked), M(4, "/ef/", "z")}
            << QList<int>{0, 0, 2};
        // 2050 packs as 70 << 25, which is negative as a signed number. Compared as signed it
        // would look older than 2020, so the rule has to treat ages as unsigned.
        QTest::newRow("dates from 2044 on are the newest")
            << NewestOnly << TMembers{M(DosAge(2050), "/a/", "x"), M(DosAge(2020), "/a/", "x")} << KeepOnly(2, 0);
        QTest::newRow("dates from 2044 on are not the oldest")
            << TSelectRuleList{KeepOldest, 0, 0, 0}
            << TMembers{M(DosAge(2050), "/a/", "x"), M(DosAge(2020), "/a/", "x")} << KeepOnly(2, 1);
        // The default rules since original names come first.
        const TSelectRuleList NamesFirst{KeepOriginalNames, KeepNewest, KeepShortestPath, KeepShortestName, KeepFirst};
        QTest::newRow("original name wins over a newer copy with a shorter path")
            << NamesFirst << TMembers{M(9, "/a/", "ubuntu-mini copy.iso"), M(1, "/longer/", "ubuntu-mini.iso")}
            << KeepOnly(2, 1);
        // Both the Cyrillic word and the "(1)" mark a copy, so the plain name is kept although it
        // has the lowest age and the longest folder.
        QTest::newRow("localised copy word")
            << NamesFirst
            << TMembers{M(9, "/m/", "Jóga – копия.flac"), M(1, "/music/", "Jóga.flac"), M(5, "/m/", "Jóga (1).flac")}
            << KeepOnly(3, 1);
        // Two markers lose against one, even though the file with two is newer.
        QTest::newRow("no original among copies: fewest markers")
            << NamesFirst << TMembers{M(9, "/a/", "a (1) (1).txt"), M(1, "/bb/", "a (1).txt")} << KeepOnly(2, 1);
        QTest::newRow("numbered name without its original: newest decides")
            << NamesFirst << TMembers{M(1, "/a/", "2019 (1).jpg"), M(9, "/bb/", "holiday.jpg")} << KeepOnly(2, 1);
        QTest::newRow("all names original: the rules of before")
            << NamesFirst << TMembers{M(1, "/a/", "x.txt"), M(9, "/bb/", "y.txt")} << KeepOnly(2, 1);
        // The names rule has to decide here, because KeepFirst alone would keep index 0.
        QTest::newRow("keep copy names")
            << TSelectRuleList{KeepCopyNames, KeepFirst, 0, 0, 0}
            << TMembers{M(1, "/a/", "a.txt"), M(1, "/a/", "Copy of a.txt")} << KeepOnly(2, 1);
        // Old, named like a copy and checked at the start: each rule would drop it, so only the
        // Protected flag can keep it.
        TSelectMember Protected = M(1, "/keep/", "a copy.txt", SelectChecked);
        Protected.Protected = true;
        QTest::newRow("protected member kept, every other checked")
            << NamesFirst << TMembers{M(9, "/a/", "a.txt"), Protected, M(5, "/b/", "a.txt")}
            << QList<int>{2, 0, 2};
        // No member is checked when all are protected, even if that leaves several copies.
        QTest::newRow("all protected: all kept")
            << NamesFirst << TMembers{Protected, Protected} << QList<int>{0, 0};
        // 99 is no rule code. The rule is given up without dropping anyone, so the shorter name
        // decides as if 99 were not in the list.
        QTest::newRow("failing rule abandoned, next rule decides")
            << TSelectRuleList{99, KeepShortestName, 0, 0}
            << TMembers{M(0, "/a/", "long", SelectChecked), M(0, "/a/", "s", SelectChecked)} << KeepOnly(2, 1);
        // The date leaves indexes 0 and 1, and 99 must not bring index 2 back, so last means index
        // 1.
        QTest::newRow("failing rule keeps the tie of the rule before")
            << TSelectRuleList{KeepNewest, 99, KeepLast, 0}
            << TMembers{M(5, "/a/", "x"), M(5, "/a/", "x"), M(1, "/a/", "x")} << KeepOnly(3, 1);
    }
    void selection()
    {
        QFETCH(TSelectRuleList, rules);
        QFETCH(TMembers, members);
        QFETCH(QList<int>, expected);
        const std::vector<uint8_t> States = SelectGroupStates(members, rules);
        QCOMPARE(QList<int>(States.begin(), States.end()), expected);
    }

    // Drive kinds set by a row stay in force until cleared, and would otherwise reach the next
    // row.
    void cleanup() { ClearDriveKindOverrides(); }

    // The drive rules on a worker, which finds each member's drive kind itself.
    void driveRules_data()
    {
        QTest::addColumn<TSelectRuleList>("rules");
        QTest::addColumn<TMembers>("members");
        QTest::addColumn<QList<int>>("expected");
        using S = TRuleMenuState;
        // Built from menu marks rather than written out, so these rows also cover the list that a
        // menu really produces.
        const TSelectRuleList Default = BuildRuleList(S{});
        const TSelectRuleList Removable = BuildRuleList(With(S{}, &S::KeepRemovableDrives, true));
        const TSelectRuleList NoDriveRule = BuildRuleList(With(S{}, &S::KeepLocalDrives, false));

        QTest::newRow("default: the copy on the own disk, though the stick's is newer")
            << Default << TMembers{OnDevice(Stick, 9, "/media/s/", "a.txt"), OnDevice(FixedDisk, 1, "/home/u/", "a.txt")}
            << KeepOnly(2, 1);
        // Same files as the row above: without the drive rule the higher age wins, which shows
        // that the rule made the difference.
        QTest::newRow("without the drive rule the newer stick copy is kept")
            << NoDriveRule
            << TMembers{OnDevice(Stick, 9, "/media/s/", "a.txt"), OnDevice(FixedDisk, 1, "/home/u/", "a.txt")}
            << KeepOnly(2, 0);
        QTest::newRow("default: a network share counts as not local")
            << Default << TMembers{OnDevice(Share, 9, "/n/", "a.txt"), OnDevice(FixedDisk, 1, "/home/u/", "a.txt")}
            << KeepOnly(2, 1);
        QTest::newRow("removable rule: the stick's copy, though older")
            << Removable
            << TMembers{OnDevice(FixedDisk, 9, "/h/", "a.txt"), OnDevice(Stick, 1, "/media/s/", "a.txt")}
            << KeepOnly(2, 1);
        QTest::newRow("removable rule: a share counts as well")
            << Removable << TMembers{OnDevice(FixedDisk, 9, "/h/", "a.txt"), OnDevice(Share, 1, "/n/", "a.txt")}
            << KeepOnly(2, 1);
        // The drive rule drops the stick first, although its age 9 is the highest; the date then
        // picks age 5 over age 1.
        QTest::newRow("two own disks tie: newest decides")
            << Default
            << TMembers{OnDevice(FixedDisk, 1, "/h/", "a.txt"), OnDevice(Stick, 9, "/media/s/", "a.txt"),
                        OnDevice(OtherFixedDisk, 5, "/d/", "a.txt")}
            << KeepOnly(3, 2);
        // Neither member is on an own disk, so the drive rule drops nobody and age 7 wins.
        QTest::newRow("stick and share tie: newest decides")
            << Default << TMembers{OnDevice(Share, 1, "/n/", "a.txt"), OnDevice(OtherStick, 7, "/m/", "a.txt")}
            << KeepOnly(2, 1);
        // The own disk is dropped despite age 9. Both sticks have age 5, so the shorter folder /m/
        // decides.
        QTest::newRow("removable rule, two sticks tie: shortest path decides")
            << Removable
            << TMembers{OnDevice(Stick, 5, "/media/long/", "a.txt"), OnDevice(OtherStick, 5, "/m/", "a.txt"),
                        OnDevice(FixedDisk, 9, "/h/", "a.txt")}
            << KeepOnly(3, 1);
        // The names rule has already dropped "a (1).txt", so its own disk and higher age no longer
        // count.
        QTest::newRow("original names come before the drive")
            << Default
            << TMembers{OnDevice(FixedDisk, 9, "/h/", "a (1).txt"), OnDevice(Stick, 1, "/media/s/", "a.txt")}
            << KeepOnly(2, 1);
        // A stick copy with a low age loses on drive and on date, so only its protection keeps it.
        TSelectMember Protected = OnDevice(Stick, 1, "/media/s/", "a.txt");
        Protected.Protected = true;
        QTest::newRow("a protected stick copy is still kept")
            << Default << TMembers{OnDevice(FixedDisk, 9, "/h/", "a.txt"), Protected} << QList<int>{2, 0};
    }
    void driveRules()
    {
        QFETCH(TSelectRuleList, rules);
        QFETCH(TMembers, members);
        QFETCH(QList<int>, expected);
        // The kinds must be set before WorkerStates starts the worker, because the worker looks
        // them up while it runs.
        for (const uint64_t Device : {FixedDisk, OtherFixedDisk})
            SetDriveKindOverride(Device, TDriveKind::Fixed);
        for (const uint64_t Device : {Stick, OtherStick})
            SetDriveKindOverride(Device, TDriveKind::Removable);
        SetDriveKindOverride(Share, TDriveKind::Network);
        QCOMPARE(WorkerStates(members, rules), expected);
    }

    // A file whose device is unknown (0) is placed by the longest mount point over its folder.
    void driveByMountPoint()
    {
        // Device 0 makes the worker go by folder: "/" is the mount point over /somewhere/, so that
        // file takes the kind set for "/".
        SetDriveKindOverride(QStringLiteral("/"), TDriveKind::Removable);
        SetDriveKindOverride(FixedDisk, TDriveKind::Fixed);
        const TMembers Members{OnDevice(0, 9, "/somewhere/", "a.txt"), OnDevice(FixedDisk, 1, "/h/", "a.txt")};
        // The file under "/" has the higher age, so keeping the other one proves that "/" was
        // taken as removable.
        QCOMPARE(WorkerStates(Members, BuildRuleList(TRuleMenuState{})), KeepOnly(2, 1));
        // The kinds are swapped next, and the kept member has to swap with them.
        ClearDriveKindOverrides();
        SetDriveKindOverride(QStringLiteral("/"), TDriveKind::Fixed);
        SetDriveKindOverride(FixedDisk, TDriveKind::Removable);
        QCOMPARE(WorkerStates(Members, BuildRuleList(TRuleMenuState{})), KeepOnly(2, 0));
    }

    void run_data()
    {
        // -1 can't be an index, so run() turns it into a null TargetGroup, which means all groups.
        QTest::addColumn<int>("target"); // group index in TwoGroups(), -1 for all
        QTest::addColumn<TSelectRuleList>("rules");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<QList<int>>("nodes");
        QTest::addColumn<QList<int>>("states");
        const QStringList ApplyThenFinish{QStringLiteral("apply"), QStringLiteral("finished")};
        QTest::newRow("all groups") << -1 << DefaultRules << ApplyThenFinish << QList<int>{0, 1, 2, 3, 4}
                                    << QList<int>{2, 0, 2, 0, 2};
        QTest::newRow("one group") << 1 << DefaultRules << ApplyThenFinish << QList<int>{3, 4}
                                   << QList<int>{0, 2};
        // Without rules and without a target a single clear notice does the work, and no states
        // are sent.
        QTest::newRow("no rules, all groups: every mark cleared")
            << -1 << TSelectRuleList{} << QStringList{QStringLiteral("clear"), QStringLiteral("finished")}
            << QList<int>{} << QList<int>{};
        // The clear notice names no group, so clearing just one goes through the apply notice,
        // with state 0 for each of its members.
        QTest::newRow("no rules, one group: only its marks cleared")
            << 0 << TSelectRuleList{} << ApplyThenFinish << QList<int>{0, 1, 2} << QList<int>{0, 0, 0};
    }
    void run()
    {
        QFETCH(int, target);
        QFETCH(TSelectRuleList, rules);
        QFETCH(QStringList, notices);
        QFETCH(QList<int>, nodes);
        QFETCH(QList<int>, states);

        auto *W = new TSelectThread;
        W->Groups = TwoGroups();
        // The target is found by its group node, so Groups has to be filled first.
        W->TargetGroup = target < 0 ? nullptr : W->Groups[size_t(target)].GroupNode;
        W->Rules = rules;
        QStringList Seen;
        QList<int> SeenNodes, SeenStates;
        bool OnMainThread = true, FlagsSetDuring = true;
        // Collects the notices in order and keeps two checks that stay false once any notice
        // breaks them, since a failed QCOMPARE inside a callback would not leave run().
        const auto Note = [&](const char *What) {
            Seen << QString::fromLatin1(What);
            // Callbacks must arrive on the main thread, where a receiver may touch the tree.
            OnMainThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
            // Both flags must still be set during each notice, the finished one included; they are
            // dropped only afterwards.
            FlagsSetDuring &= ScanStatus.Working && ScanStatus.ThreadWorking;
        };
        W->OnClearChecks = [&] { Note("clear"); };
        W->OnApplyStates = [&](const TNodeStates &List) {
            Note("apply");
            for (const TNodeState &S : List) {
                SeenNodes << NodeIndex(S.Node);
                SeenStates << S.State;
            }
        };
        W->OnSelectFinished = [&] { Note("finished"); };

        QSignalSpy Gone(W, &QObject::destroyed);
        W->Start();
        QVERIFY(Gone.wait());
        // The order counts as well: finished has to come last.
        QCOMPARE(Seen, notices);
        QCOMPARE(SeenNodes, nodes);
        QCOMPARE(SeenStates, states);
        QVERIFY(OnMainThread);
        QVERIFY(FlagsSetDuring);
        // Once the worker is gone both flags must be off again.
        QVERIFY(!ScanStatus.Working);
        QVERIFY(!ScanStatus.ThreadWorking);
    }

    void unassignedNoticesSkipped_data()
    {
        QTest::addColumn<TSelectRuleList>("rules");
        // With rules the worker would send states, and with an empty list it would ask to clear
        // all marks. Each row leaves the callback it would need unset.
        QTest::newRow("no apply notice") << DefaultRules;
        QTest::newRow("no clear notice") << TSelectRuleList{};
    }
    void unassignedNoticesSkipped()
    {
        QFETCH(TSelectRuleList, rules);
        auto *W = new TSelectThread;
        W->Groups = TwoGroups();
        W->Rules = rules;
        int Finished = 0;
        W->OnSelectFinished = [&Finished] { ++Finished; };
        QSignalSpy Gone(W, &QObject::destroyed);
        W->Start();
        QVERIFY(Gone.wait());
        // A skipped notice must not stop the run: the finish is still reported, and exactly once.
        QCOMPARE(Finished, 1);
        QVERIFY(!ScanStatus.Working);
    }
};

// The worker's notices and the spy's wait need an event loop, so a QCoreApplication is created,
// but no GUI.
QTEST_GUILESS_MAIN(TestSelectThread)
#include "tst_selectthread.moc"
