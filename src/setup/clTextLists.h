#pragma once

// Text lists in the order the set-up lists keep: sorted ignoring case. A "unique" list also
// ignores an added text equal, ignoring case, to one it already holds.

#include <QString>
#include <QStringList>

// True when A sorts before B, ignoring case.
bool TextLess(const QString &A, const QString &B);

// Sorts List ignoring case; equal texts keep their order.
void SortTextList(QStringList &List);

// Index of the first text equal to Text ignoring case, or -1.
qsizetype IndexOfText(const QStringList &List, const QString &Text);

// Inserts Text at its sorted place in the sorted List unless an equal text (ignoring case) is
// already there. Returns the index of the inserted or the existing text.
qsizetype AddUniqueText(QStringList &List, const QString &Text);
