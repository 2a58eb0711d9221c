/*
 * Runs a callable directly or through the application object's event loop, depending on the
 * calling thread.
 */
#include "plMainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

void RunOnMainThreadAndWait(const std::function<void()> &Fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    // A blocking queued call to one's own thread would deadlock.
    if (!app || QThread::currentThread() == app->thread()) {
        Fn();
        return;
    }
    QMetaObject::invokeMethod(app, [&Fn] { Fn(); }, Qt::BlockingQueuedConnection);
}
