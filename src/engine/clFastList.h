#pragma once

#include "srTypes.h"

#include <cstdint>
#include <vector>

template <typename TRecord> struct TSortedListItem
{
    TRecord *Item = nullptr; // not owned
    int64_t Key = 0;
};

// The candidate list: entries in ascending key (file size) order. The list never releases
// the records it points to.
//
// Add() keeps the order with one binary search and one move per insertion. A search
// fills the list with AppendUnsorted() and puts it in order once with SortByKey(), which
// costs O(n log n) in all and keeps the listing order among equal keys.
template <typename TRecord> class TSortedList
{
public:
    using TItem = TSortedListItem<TRecord>;
    TSortedList() = default;
    ~TSortedList() { SetCapacity(0); }
    TSortedList(const TSortedList &) = delete;
    TSortedList &operator=(const TSortedList &) = delete;

    int32_t Count() const { return FCount; }
    int32_t Capacity() const { return static_cast<int32_t>(FItems.size()); }
    const TItem &Items(int32_t Index) const { return FItems[size_t(Index)]; }

    // Binary search; on a miss Index is the position at which Key keeps the order.
    bool Find(int64_t Key, int32_t &Index) const;
    void Add(TRecord *Item, int64_t Key);
    void Delete(int32_t Index);
    TRecord *GetItem(int32_t Index) const;
    void Clear() { FCount = 0; }
    void SetCapacity(int32_t N);

    // Appends without keeping the order; SortByKey() must follow before any Find or Add.
    void AppendUnsorted(TRecord *Item, int64_t Key);
    // Stable sort by key: entries of equal keys keep their order.
    void SortByKey();

private:
    std::vector<TItem> FItems; // Capacity() entries, the first FCount valid
    int32_t FCount = 0;
};

// The list of full records, and the search's own list of what it listed.
using TIDSortedListItem = TSortedListItem<TFileData>;
using TIDSortedList = TSortedList<TFileData>;
using TListedFiles = TSortedList<TListedFile>;
extern template class TSortedList<TFileData>;
extern template class TSortedList<TListedFile>;
