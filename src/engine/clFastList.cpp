/*
 * Keeps pointers to records in a vector ordered by a 64-bit key, where the vector's size is the
 * capacity and a separate count marks the valid front part. Entries go in singly at the place a
 * binary search gives, or are appended in any order and sorted once. Lookup by key relies on that
 * order.
 */
#include "clFastList.h"

#include <algorithm>
#include <cstring>

template <typename TRecord> bool TSortedList<TRecord>::Find(int64_t Key, int32_t &Index) const
{
    int32_t Lo = 0;
    int32_t Hi = FCount - 1;
    while (Lo <= Hi) {
        const int32_t Mid = Lo + (Hi - Lo) / 2;
        const int64_t K = FItems[size_t(Mid)].Key;
        if (K < Key) {
            Lo = Mid + 1;
        } else {
            Hi = Mid - 1;
            if (K == Key) {
                // Among equal keys this is whichever the bisection meets first: for 5, 5, 5 it is
                // index 1, so Add puts a fourth 5 there, ahead of two older ones.
                Index = Mid;
                return true;
            }
        }
    }
    Index = Lo;
    return false;
}

template <typename TRecord> void TSortedList<TRecord>::Add(TRecord *Item, int64_t Key)
{
    int32_t Index = 0;
    Find(Key, Index);
    if (Capacity() <= FCount)
        SetCapacity(Capacity() + 1); // the vector itself grows geometrically underneath
    if (Index < FCount)
        std::memmove(&FItems[size_t(Index) + 1], &FItems[size_t(Index)],
                     sizeof(TItem) * size_t(FCount - Index));
    FItems[size_t(Index)] = TItem{Item, Key};
    ++FCount;
}

template <typename TRecord> void TSortedList<TRecord>::Delete(int32_t Index)
{
    if (FCount > 1 && Index < FCount - 1)
        std::memmove(&FItems[size_t(Index)], &FItems[size_t(Index) + 1],
                     sizeof(TItem) * size_t(FCount - Index - 1));
    --FCount;
}

template <typename TRecord> TRecord *TSortedList<TRecord>::GetItem(int32_t Index) const
{
    if (Index < 0 || Index >= FCount || Index >= Capacity())
        return nullptr;
    return FItems[size_t(Index)].Item;
}

template <typename TRecord> void TSortedList<TRecord>::SetCapacity(int32_t N)
{
    if (N < 0)
        N = 0;
    if (N == Capacity())
        return;
    FItems.resize(size_t(N));
    if (N == 0)
        FItems.shrink_to_fit();
    // Shrinking below the count drops the entries at the tail.
    FCount = std::min(FCount, N);
}

template <typename TRecord> void TSortedList<TRecord>::AppendUnsorted(TRecord *Item, int64_t Key)
{
    if (Capacity() <= FCount)
        FItems.resize(size_t(FCount) + 1); // the vector's own growth is geometric
    FItems[size_t(FCount)] = TItem{Item, Key};
    ++FCount;
}

template <typename TRecord> void TSortedList<TRecord>::SortByKey()
{
    // The range ends at FCount because spare slots hold blank or stale entries whose keys would
    // mix with the valid ones.
    std::stable_sort(FItems.begin(), FItems.begin() + FCount,
                     [](const TItem &A, const TItem &B) { return A.Key < B.Key; });
}

// The header declares these instantiations extern, so another record type needs a line in both
// places.
template class TSortedList<TFileData>;
template class TSortedList<TListedFile>;
