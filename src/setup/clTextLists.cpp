#include "clTextLists.h"

#include <algorithm>

bool TextLess(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseInsensitive) < 0;
}

void SortTextList(QStringList &List)
{
    std::stable_sort(List.begin(), List.end(), TextLess);
}

qsizetype IndexOfText(const QStringList &List, const QString &Text)
{
    for (qsizetype I = 0; I < List.size(); ++I)
        if (List[I].compare(Text, Qt::CaseInsensitive) == 0)
            return I;
    return -1;
}

qsizetype AddUniqueText(QStringList &List, const QString &Text)
{
    const auto At = std::lower_bound(List.begin(), List.end(), Text, TextLess);
    const qsizetype Index = At - List.begin();
    if (At != List.end() && At->compare(Text, Qt::CaseInsensitive) == 0)
        return Index;
    List.insert(Index, Text);
    return Index;
}
