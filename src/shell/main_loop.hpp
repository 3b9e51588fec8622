#pragma once
// Work handed to the main loop, where the window and the page's answers live.
#include <glib.h>

#include <functional>

namespace tavro {

// Runs `work` on the main loop as soon as it is free: how a worker's or a
// file write's thread hands an answer back. On the loop's own thread it runs
// at once; any other thread only queues it, so it never runs on the thread
// that handed it over, whoever holds the loop.
void on_main_loop(std::function<void()> work);

// Runs `work` on the main loop once `seconds` have passed. Answers the
// source's id, for g_source_remove when the work is no longer wanted.
guint after_seconds(guint seconds, std::function<void()> work);
// The same to the millisecond, for a bound that is kept exactly.
guint after_milliseconds(guint milliseconds, std::function<void()> work);

// The loop has ended for good (the window is gone): work handed over from now
// on, and work still queued, is let go without running, so nothing answers
// into what is being taken down.
void close_main_loop();

}  // namespace tavro
