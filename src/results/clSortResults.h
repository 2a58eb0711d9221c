#pragma once

// Sorting the results by one column: the groups among themselves and the files of each
// group among themselves, stable, so equal keys keep their order.

#include "clResultsModel.h"

#include <QStringView>

enum TSortDirection : uint8_t {
    sdAscending = 0,
    sdDescending = 1,
};

// Columns of the results tree.
enum : int {
    rcName = 0,
    rcSize = 1,
    rcType = 2,
    rcDate = 3,
    rcPath = 4,
    rcColumnCount = 5,
};

// Compares code unit by code unit, folding only a to z to upper case; a prefix comes first.
int CompareResultText(QStringView A, QStringView B);

// The extension of a file name from its last dot on, dot included; empty without a dot.
QStringView FileExtension(QStringView Name);

// Sorts every child list of the tree by Column in Direction. Other columns keep the order.
void SortResults(TResultsModel &Model, int Column, TSortDirection Direction);

// The sort state kept by the tree's header: column 1, ascending at start.
class TResultsSortState
{
public:
    int Column() const { return FColumn; }
    TSortDirection Direction() const { return FDirection; }

    // Records Column and Direction, then sorts.
    void Sort(TResultsModel &Model, int Column, TSortDirection Direction);
    // A header click flips the direction first, whichever column; then sorts by the clicked
    // column, or by nothing when the click hit no column (Column < 0).
    void HeaderClick(TResultsModel &Model, int Column);

private:
    int FColumn = rcSize;
    TSortDirection FDirection = sdAscending;
};
