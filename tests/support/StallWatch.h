#pragma once

// What the tests against a drive that stopped answering measure: the longest pause of the
// event loop, and the time from a click on Cancel to the end of the command.

#include "clFileWorker.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

// The longest pause between the ticks of a 5 ms timer on the thread that makes it.
class TLoopWatch
{
public:
    TLoopWatch()
    {
        FTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { FLongest = std::max(FLongest, FSince.restart()); });
        FSince.start();
        FTimer.start(5);
    }
    // The pause now going on counts too.
    qint64 Longest() const { return std::max(FLongest, FSince.elapsed()); }

private:
    QTimer FTimer;
    QElapsedTimer FSince;
    qint64 FLongest = 0;
};

// The answer limit of the file work for the length of a test.
struct TAnswerLimit
{
    explicit TAnswerLimit(int Ms) : FWas(FileWorker::AnswerLimitMs()) { FileWorker::SetAnswerLimitMs(Ms); }
    ~TAnswerLimit() { FileWorker::SetAnswerLimitMs(FWas); }
    int FWas;
};

// Half a second after Window came up, the user clicks Cancel. Times in ms from the making.
class TCancelWhenShown
{
public:
    TCancelWhenShown(QWidget &Window, QAbstractButton &Cancel)
    {
        FWatch.setInterval(10);
        QObject::connect(&FWatch, &QTimer::timeout, &Window, [this, &Window, &Cancel] {
            if (FShownAt < 0 && Window.isVisible())
                FShownAt = FClock.elapsed();
            if (FShownAt >= 0 && FClock.elapsed() - FShownAt >= 500) {
                FWatch.stop();
                CancelledAt = FClock.elapsed();
                Cancel.click();
            }
        });
        FWatch.start();
        FClock.start();
    }
    qint64 Now() const { return FClock.elapsed(); }
    qint64 CancelledAt = -1; // -1 until clicked

private:
    QTimer FWatch;
    QElapsedTimer FClock;
    qint64 FShownAt = -1;
};
