/*
 * Orders and searches text lists by one comparison, so that sorting, finding and inserting agree.
 * AddUniqueText searches by halves and therefore needs a list already sorted with the same Cs.
 */
#include "clTextLists.h"

#include <algorithm>

bool TextLess(const QString &A, const QString &B, Qt::CaseSensitivity Cs)
{
    if (const int C = A.compare(B, Qt::CaseInsensitive))
        return C < 0;
    // "Music" and "music" tie above; here "Music" goes first, as capitals have lower codes.
    return Cs == Qt::CaseSensitive && A.compare(B, Qt::CaseSensitive) < 0;
}

void SortTextList(QStringList &List)
{
    std::stable_sort(List.begin(), List.end(), [](const QString &A, const QString &B) { return TextLess(A, B); });
}

qsizetype IndexOfText(const QStringList &List, const QString &Text, Qt::CaseSensitivity Cs)
{
    for (qsizetype I = 0; I < List.size(); ++I)
        if (List[I].compare(Text, Cs) == 0)
            return I;
    return -1;
}

qsizetype AddUniqueText(QStringList &List, const QString &Text, Qt::CaseSensitivity Cs)
{
    const auto Less = [Cs](const QString &A, const QString &B) { return TextLess(A, B, Cs); };
    const auto At = std::lower_bound(List.begin(), List.end(), Text, Less);
    const qsizetype Index = At - List.begin();
    // The position found is the first text not less than Text, so an equal one can only be here.
    if (At != List.end() && At->compare(Text, Cs) == 0)
        return Index;
    List.insert(Index, Text);
    return Index;
}
