#pragma once

// Progress on the program's dock or taskbar entry, sent as the LauncherEntry "Update" signal
// on the session bus for any dock that listens. Without a bus it is not available and the
// setters do nothing. Main thread only.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QtGlobal>

// Progress states, as the progress window passes them.
enum TTaskbarProgressState : int {
    tpsNoProgress = 0,
    tpsIndeterminate = 1,
    tpsNormal = 2,
    tpsError = 3,
    tpsPaused = 4,
};

// Connects to the session bus the first time; true when the progress can be shown.
bool InitTaskbarProgress();
// The same over a given connection (a private bus, for instance); false when it is not
// connected. Replaces the connection used before.
bool InitTaskbarProgressOn(const QDBusConnection &Bus);
// Hides the progress and lets the connection go; the setters do nothing afterwards.
void DoneTaskbarProgress();
bool TaskbarProgressAvailable();

// 1 indeterminate, 2 normal, 3 error, 4 paused, anything else no progress.
void SetTaskbarProgressState(int State);
// Completed of Total, shown as a fraction from 0 to 1 (a Total of 0 or less shows 0); shows
// the bar when it was hidden.
void SetTaskbarProgressValue(qint64 Completed, qint64 Total);

// The signal that shows Progress (0 to 1) on the program's entry.
QDBusMessage LauncherEntryUpdate(double Progress, bool Visible, bool Urgent);
