#pragma once

// Text lists in the order the set-up lists keep: sorted ignoring case. A "unique" list also
// ignores an added text equal to one it already holds: ignoring case for file masks
// ("*.JPG" is "*.jpg"), exactly for folder paths, since "Music" and "music" are two folders.
// Texts that differ only in case sort next to each other, upper case first.

#include <QString>
#include <QStringList>

// True when A sorts before B: ignoring case, and with Qt::CaseSensitive the case breaks ties.
bool TextLess(const QString &A, const QString &B, Qt::CaseSensitivity Cs = Qt::CaseInsensitive);

// Sorts List ignoring case; equal texts keep their order.
void SortTextList(QStringList &List);

// Index of the first text equal to Text (ignoring case unless Cs says otherwise), or -1.
qsizetype IndexOfText(const QStringList &List, const QString &Text, Qt::CaseSensitivity Cs = Qt::CaseInsensitive);

// Inserts Text at its sorted place in the sorted List unless an equal text (ignoring case
// unless Cs says otherwise) is already there. Returns the index of the inserted or the
// existing text. A list is kept with one Cs throughout.
qsizetype AddUniqueText(QStringList &List, const QString &Text, Qt::CaseSensitivity Cs = Qt::CaseInsensitive);
