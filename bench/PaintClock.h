#pragma once

// Counts the paints of the widgets it watches and the longest gap between two of them, by a
// clock the benchmark starts. While Busy() holds, the gaps are also kept apart.

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

#include <algorithm>
#include <functional>

class TPaintClock : public QObject
{
public:
    explicit TPaintClock(QElapsedTimer &Clock) : FClock(Clock) {}
    std::function<bool()> Busy;
    int Paints = 0;
    qint64 Last = -1;
    qint64 LongestGap = 0;
    qint64 LongestWhileBusy = 0;
    qint64 LongestWhileBusyEnd = 0; // when that gap ended

    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint && FClock.isValid()) {
            const qint64 Now = FClock.elapsed();
            if (Last >= 0) {
                LongestGap = std::max(LongestGap, Now - Last);
                if (Busy && Busy() && Now - Last > LongestWhileBusy) {
                    LongestWhileBusy = Now - Last;
                    LongestWhileBusyEnd = Now;
                }
            }
            Last = Now;
            ++Paints;
        }
        return false;
    }

private:
    QElapsedTimer &FClock;
};
