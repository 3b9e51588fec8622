#include "shell/main_loop.hpp"

#include <atomic>

namespace tavro {
namespace {

using Work = std::function<void()>;

std::atomic<bool> closed{false};

gboolean run_once(gpointer work) {
  if (!closed.load()) (*static_cast<Work*>(work))();
  return G_SOURCE_REMOVE;
}

void free_work(gpointer work) { delete static_cast<Work*>(work); }

}  // namespace

void on_main_loop(Work work) {
  GMainContext* main = g_main_context_default();
  // Not g_main_context_invoke: once nobody holds the loop (after it ended) it
  // runs the work on the calling thread, which then tears down its own owner.
  if (g_main_context_is_owner(main)) {
    if (!closed.load()) work();
    return;
  }
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_once, new Work(std::move(work)), free_work);
  g_source_attach(source, main);
  g_source_unref(source);
}

guint after_seconds(guint seconds, Work work) {
  return g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, seconds, run_once, new Work(std::move(work)), free_work);
}

guint after_milliseconds(guint milliseconds, Work work) {
  return g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds, run_once, new Work(std::move(work)), free_work);
}

void close_main_loop() { closed.store(true); }

}  // namespace tavro
