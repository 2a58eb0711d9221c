/*
 * Puts the results tree in order by one column. SortResults turns the column into a key function
 * and a comparison, and the model passes it one child list at a time, which SortList rearranges.
 * Nodes are not copied or moved in memory; only the owning pointers change places. Text keys are
 * views into the records' own strings, so a record must keep its strings while its list is being
 * sorted. TResultsSortState remembers column and direction and sorts through the same function.
 */
#include "clSortResults.h"

#include <algorithm>

int CompareResultText(QStringView A, QStringView B)
{
    const qsizetype length = std::min(A.size(), B.size());
    const char16_t *a = A.utf16();
    const char16_t *b = B.utf16();
    for (qsizetype i = 0; i < length; ++i) {
        char16_t ca = a[i];
        char16_t cb = b[i];
        // Folding to upper rather than lower case decides where the characters between the two
        // alphabets go: "a_" against "ab" compares 0x5F with 0x42, so the underscore comes after
        // the letter.
        if (ca >= u'a' && ca <= u'z')
            ca = char16_t(ca - (u'a' - u'A'));
        if (cb >= u'a' && cb <= u'z')
            cb = char16_t(cb - (u'a' - u'A'));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

// The result is a view into Name, so it is valid only as long as the string behind Name.
// "a.tar.gz" gives ".gz", ".profile" gives the whole name and "a." gives ".".
QStringView FileExtension(QStringView Name)
{
    const qsizetype dot = Name.lastIndexOf(u'.');
    return dot < 0 ? QStringView() : Name.mid(dot);
}

namespace {

// Compares instead of subtracting: the difference of two 64-bit values can overflow or be cut when
// it becomes an int.
template <typename T>
int CompareNumbers(T A, T B)
{
    return A < B ? -1 : (A > B ? 1 : 0);
}

// Sorts one child list by a key taken once per node, keeping equal keys in their previous
// order in either direction. Short lists (most groups) use an insertion sort, longer ones
// std::stable_sort, a merge sort; Items is a buffer reused from list to list.
template <typename Key, typename KeyOf, typename Compare>
void SortList(TNodeList &List, std::vector<std::pair<Key, TResultNode *>> &Items, KeyOf keyOf,
              Compare compare, bool Descending)
{
    // Equal keys give false in both directions. Descending tests for a positive order instead of
    // negating the ascending answer, which would call equal keys "before" each other and break the
    // stability.
    const auto before = [&](const std::pair<Key, TResultNode *> &Left,
                            const std::pair<Key, TResultNode *> &Right) {
        const int order = compare(Left.first, Right.first);
        return Descending ? order > 0 : order < 0;
    };
    Items.clear();
    for (const auto &node : List)
        Items.emplace_back(keyOf(node->Data.get()), node.get());
    if (Items.size() <= 16) {
        for (size_t i = 1; i < Items.size(); ++i) {
            auto item = Items[i];
            size_t j = i;
            // Stops at the first key that is not strictly greater in the sort direction, so equal
            // keys never pass each other: sizes 5, 3, 5 become 3, 5, 5 with the two fives in their
            // old order.
            for (; j > 0 && before(item, Items[j - 1]); --j)
                Items[j] = Items[j - 1];
            Items[j] = item;
        }
    } else {
        std::stable_sort(Items.begin(), Items.end(), before);
    }
    // Neither sort throws, so the nodes change hands without a moment unowned.
    for (auto &node : List)
        (void)node.release();
    // The slots are null after the release, so reset deletes nothing, and each pointer in Items
    // goes back into exactly one slot.
    for (size_t i = 0; i < Items.size(); ++i)
        List[i].reset(Items[i].second);
}

} // namespace

void SortResults(TResultsModel &Model, int Column, TSortDirection Direction)
{
    const bool descending = Direction == sdDescending;
    const auto text = [](QStringView A, QStringView B) { return CompareResultText(A, B); };
    // Both buffers live outside the callbacks so that their capacity survives from one list to the
    // next.
    std::vector<std::pair<QStringView, TResultNode *>> texts;
    std::vector<std::pair<int64_t, TResultNode *>> numbers;
    switch (Column) {
    case rcName:
        Model.ReorderChildren([&](TNodeList &List) {
            SortList(
                List, texts,
                [](const TFileData *D) { return D ? QStringView(D->Name) : QStringView(); },
                text, descending);
        });
        break;
    case rcSize:
        Model.ReorderChildren([&](TNodeList &List) {
            SortList(
                List, numbers, [](const TFileData *D) { return D ? D->Size : int64_t(0); },
                CompareNumbers<int64_t>, descending);
        });
        break;
    case rcType:
        Model.ReorderChildren([&](TNodeList &List) {
            SortList(
                List, texts,
                [](const TFileData *D) { return D ? FileExtension(D->Name) : QStringView(); },
                text, descending);
        });
        break;
    case rcDate:
        Model.ReorderChildren([&](TNodeList &List) {
            // Ages compare as signed 32-bit numbers, held here in 64 bits.
            SortList(
                List, numbers, [](const TFileData *D) { return D ? int64_t(D->Age) : int64_t(0); },
                CompareNumbers<int64_t>, descending);
        });
        break;
    case rcPath:
        Model.ReorderChildren([&](TNodeList &List) {
            SortList(
                List, texts,
                [](const TFileData *D) { return D ? QStringView(D->Dir) : QStringView(); },
                text, descending);
        });
        break;
    default:
        // Every node compares equal: a stable sort keeps the order.
        break;
    }
}

void TResultsSortState::Sort(TResultsModel &Model, int Column, TSortDirection Direction)
{
    FColumn = Column;
    FDirection = Direction;
    SortResults(Model, Column, Direction);
}

void TResultsSortState::HeaderClick(TResultsModel &Model, int Column)
{
    // The flip also happens when no column was hit: from ascending, a click beside the columns
    // leaves descending, and the next click on a column sorts ascending again.
    FDirection = FDirection == sdAscending ? sdDescending : sdAscending;
    if (Column >= 0)
        Sort(Model, Column, FDirection);
}
