#pragma once

#include <functional>

#include <QStringList>

// Runs Fn on the application's main thread and waits until it has returned.
// Called on the main thread itself, it simply runs Fn.
void RunOnMainThreadAndWait(const std::function<void()> &Fn);

// The thread that paints the window never touches the file system: a disk that does not
// answer would freeze the window. The program marks that thread, and every file function of
// the platform layer reports a call made there. Unmarked threads (workers, and a test's own
// main thread) are never reported.
enum class TWindowThreadCheck {
    Count, // calls are counted and named (tests read them)
    Abort, // in a debug build a call ends the program with the function's name; else counted
};

// Marks the calling thread as the window's; Count or Abort says what a file call there does.
void MarkWindowThread(TWindowThreadCheck Check);
// Takes the mark away again (from whichever thread had it).
void UnmarkWindowThread();
// Called first thing by each file function of the platform layer.
void NoteFileCall(const char *Function);

// The file calls made on the marked thread since the last reset, one name per call (the
// first few hundred are named), and their count.
QStringList WindowThreadFileCalls();
int WindowThreadFileCallCount();
void ResetWindowThreadFileCalls();
