#pragma once

// Recognises file names that look like copies of another name ("a (1).txt", "a copy.txt",
// "Copy of a.txt", "a.txt~", "a.txt.bak", "a - Kopie.txt", ...), for the auto-selection rules
// that keep original or copy names.

#include <QString>
#include <QStringList>

#include <vector>

struct TCopyName
{
    QString Base;    // the name without any copy marker
    int Words = 0;   // markers that say "copy" by themselves: copy words, "~", ".bak", ".orig"
    int Numbers = 0; // " (N)" or "(N)" before the extension
};

// Takes the copy markers off Name, from its end (and "Copy of " from its start), one after
// another. A word counts only as a separate word: "copyright.txt" has none.
TCopyName ParseCopyName(const QString &Name);

// How much each name of one group looks like a copy: 0 for an original name, else its number
// of markers. Bracketed numbers count only on a name that has a copy word too, or when another
// name of the group has the same base (ignoring case) with fewer numbers: "2019 (1).jpg" is a
// copy beside "2019.jpg", not beside "holiday.jpg" or alone.
std::vector<int> CopyNameRanks(const QStringList &Names);
