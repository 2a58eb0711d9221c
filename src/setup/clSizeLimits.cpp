/*
 * Reduces a row's text to a number in range, then multiplies it up by the unit. The key filter
 * limits typing, but the reading checks the text again because it can also be pasted.
 */
#include "clSizeLimits.h"

#include <QKeyEvent>

int SizeFieldValue(const QString &Text)
{
    if (Text.isEmpty())
        return 0;
    for (const QChar C : Text)
        if (C < QLatin1Char('0') || C > QLatin1Char('9'))
            return 0;
    // Leading zeros aside, more than four digits is always above the range.
    qsizetype First = 0;
    // Stops before the last digit, so "000" keeps one zero and "0012" becomes "12".
    while (First < Text.size() - 1 && Text[First] == QLatin1Char('0'))
        ++First;
    // Settled by length because a very long number would make toInt() fail and give 0.
    if (Text.size() - First > 4)
        return SizeFieldMaximum;
    return qBound(SizeFieldMinimum, QStringView(Text).mid(First).toInt(), SizeFieldMaximum);
}

qint64 SizeLimitBytes(const TSizeRow &Row)
{
    if (!Row.Checked)
        return -1;
    qint64 Bytes = SizeFieldValue(Row.Number);
    // 2 MB has unit index 1, so two passes give 2097152. The largest limit, 1024 GB, is 2^40 and
    // fits.
    if (Row.UnitIndex >= suKB && Row.UnitIndex <= suGB)
        for (int I = 0; I <= Row.UnitIndex; ++I)
            Bytes *= 1024;
    return Bytes;
}

bool SizeFieldAcceptsKey(int Key, const QString &Text)
{
    if (Key == Qt::Key_Backspace)
        return true;
    if (Text.size() == 1 && Text[0] >= QLatin1Char('0') && Text[0] <= QLatin1Char('9'))
        return true;
    // Keys that type no character: navigation, Delete, Tab, Enter, Escape, shortcuts.
    for (const QChar C : Text)
        if (C.isPrint())
            return false;
    return true;
}

bool TSizeKeyFilter::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress) {
        const auto *Key = static_cast<QKeyEvent *>(Event);
        if (!SizeFieldAcceptsKey(Key->key(), Key->text()))
            return true;
    }
    return QObject::eventFilter(Watched, Event);
}
