#pragma once

#include <functional>

// Runs Fn on the application's main thread and waits until it has returned.
// Called on the main thread itself, it simply runs Fn.
void RunOnMainThreadAndWait(const std::function<void()> &Fn);
