#pragma once

#include "srTypes.h"

#include <cstdint>
#include <vector>

struct TIDSortedListItem
{
    TFileData *Item = nullptr; // not owned
    int64_t Key = 0;
};

// The candidate list: entries in ascending key (file size) order. The list never releases
// the records it points to.
//
// Add() keeps the order with one binary search and one move per insertion. A search
// fills the list with AppendUnsorted() and puts it in order once with SortByKey(), which
// costs O(n log n) in all and keeps the listing order among equal keys.
class TIDSortedList
{
public:
    TIDSortedList() = default;
    ~TIDSortedList() { SetCapacity(0); }
    TIDSortedList(const TIDSortedList &) = delete;
    TIDSortedList &operator=(const TIDSortedList &) = delete;

    int32_t Count() const { return FCount; }
    int32_t Capacity() const { return static_cast<int32_t>(FItems.size()); }
    const TIDSortedListItem &Items(int32_t Index) const { return FItems[size_t(Index)]; }

    // Binary search; on a miss Index is the position at which Key keeps the order.
    bool Find(int64_t Key, int32_t &Index) const;
    void Add(TFileData *Item, int64_t Key);
    void Delete(int32_t Index);
    TFileData *GetItem(int32_t Index) const;
    void Clear() { FCount = 0; }
    void SetCapacity(int32_t N);

    // Appends without keeping the order; SortByKey() must follow before any Find or Add.
    void AppendUnsorted(TFileData *Item, int64_t Key);
    // Stable sort by key: entries of equal keys keep their order.
    void SortByKey();

private:
    std::vector<TIDSortedListItem> FItems; // Capacity() entries, the first FCount valid
    int32_t FCount = 0;
};
