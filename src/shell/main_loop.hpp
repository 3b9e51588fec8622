#pragma once
// Work handed to the main loop, where the window and the page's answers live.
#include <glib.h>

#include <functional>

namespace tavro {

// Runs `work` on the main loop as soon as it is free: how a worker's or a
// file write's thread hands an answer back.
void on_main_loop(std::function<void()> work);

// Runs `work` on the main loop once `seconds` have passed. Answers the
// source's id, for g_source_remove when the work is no longer wanted.
guint after_seconds(guint seconds, std::function<void()> work);
// The same to the millisecond, for a bound that is kept exactly.
guint after_milliseconds(guint milliseconds, std::function<void()> work);

}  // namespace tavro
