#pragma once

// The two size rows of the Search page ("Ignore Files smaller than:" and "... larger
// than:"): a check box, a whole number from 0 to 1024 and a unit, turned into a byte count
// for the search request (-1: no limit).

#include <QObject>
#include <QString>

inline constexpr int SizeFieldMinimum = 0;
inline constexpr int SizeFieldMaximum = 1024;

enum TSizeUnit
{
    suKB,
    suMB,
    suGB
};

// One row as the Search page shows it.
struct TSizeRow
{
    bool Checked = false;
    QString Number;     // the number field's text
    int UnitIndex = -1; // TSizeUnit, or -1 when no unit is chosen
};

// The number of a field's text: digits only, clamped to 0 .. 1024; any other text
// (an empty field included) reads as 0.
int SizeFieldValue(const QString &Text);

// -1 when the row is unchecked; else its number times 1024 once for KB, twice for MB,
// three times for GB (the number alone when no unit is chosen).
qint64 SizeLimitBytes(const TSizeRow &Row);

// True for the keys a number field accepts: digits, Backspace, and keys that type nothing
// (arrows, Delete, Tab, Enter, ...).
bool SizeFieldAcceptsKey(int Key, const QString &Text);

// Swallows, without a message, every key press that a number field does not accept.
class TSizeKeyFilter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
};
