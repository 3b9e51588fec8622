#include "shell/main_loop.hpp"

namespace tavro {
namespace {

using Work = std::function<void()>;

gboolean run_once(gpointer work) {
  (*static_cast<Work*>(work))();
  return G_SOURCE_REMOVE;
}

void free_work(gpointer work) { delete static_cast<Work*>(work); }

}  // namespace

void on_main_loop(Work work) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_once, new Work(std::move(work)), free_work);
}

guint after_seconds(guint seconds, Work work) {
  return g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, seconds, run_once, new Work(std::move(work)), free_work);
}

guint after_milliseconds(guint milliseconds, Work work) {
  return g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds, run_once, new Work(std::move(work)), free_work);
}

}  // namespace tavro
