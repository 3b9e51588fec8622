// Every way the window ends on purpose: the window manager's close, SIGTERM
// and SIGINT, and the restart after an update. Each lets the page write what
// it has not saved yet first, within one bound.
#include <glib-unix.h>

#include <csignal>
#include <utility>

#include "shell/main_loop.hpp"
#include "shell/shell.hpp"

namespace tavro {
namespace {

// How long a close waits at most for the page's pending automatic save: a
// write takes milliseconds (a new large screenshot well under a second), and
// a page that hangs must not keep the window open. A millisecond timer: a
// seconds timer may fire up to a second late.
constexpr guint kCloseWaitMilliseconds = 5000;

// What the page runs before the window goes (its pending automatic save). It
// answers false when that save failed and the window should stay to say so
// (once: it lets the next close go); `goAnyway` 1 asks it to let the window
// go all the same.
constexpr const char* kBeforeCloseScript =
    "const work = window.__TAVRO_BEFORE_CLOSE__;"
    "return typeof work !== 'function' || (await work(goAnyway === 1)) !== false;";

void destroy_window(Shell& shell) {
  if (shell.close_wait_source) g_source_remove(std::exchange(shell.close_wait_source, 0));
  if (shell.window_gone) return;
  // Without a window the main loop ends, and a signal caught for it would
  // never be answered: from here on SIGTERM and SIGINT end the process.
  for (guint& source : shell.end_signal_sources) {
    if (source) g_source_remove(std::exchange(source, 0));
  }
  shell.restart_requested = shell.close_restarts;
  gtk_widget_destroy(GTK_WIDGET(shell.window));
}

void page_ready_to_close(GObject* view, GAsyncResult* result, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  GError* error = nullptr;
  bool stay = false;
  if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
    stay = jsc_value_is_boolean(value) && !jsc_value_to_boolean(value);
    g_object_unref(value);
  }
  // A page that failed to answer (its process gone) has nothing to say.
  g_clear_error(&error);
  if (shell->window_gone || !shell->closing) return;
  if (!stay) {
    destroy_window(*shell);
    return;
  }
  // The last save failed: the window stays, showing that. The page lets the
  // next close go.
  if (shell->close_wait_source) g_source_remove(std::exchange(shell->close_wait_source, 0));
  shell->closing = false;
  shell->close_restarts = false;
}

// A second request while the page writes changes nothing.
void close_after_last_save(Shell& shell, bool restart, bool final) {
  if (shell.window_gone || std::exchange(shell.closing, true)) return;
  shell.close_restarts = restart;
  Shell* target = &shell;
  shell.close_wait_source = after_milliseconds(kCloseWaitMilliseconds, [target] {
    target->close_wait_source = 0;
    destroy_window(*target);
  });
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  // The page's functions take numbers, texts and dictionaries only.
  g_variant_dict_insert(&arguments, "goAnyway", "d", final ? 1.0 : 0.0);
  webkit_web_view_call_async_javascript_function(shell.view, kBeforeCloseScript, -1, g_variant_dict_end(&arguments),
                                                 nullptr, nullptr, nullptr, page_ready_to_close, &shell);
}

gboolean window_delete(GtkWidget*, GdkEvent*, gpointer data) {
  close_after_last_save(*static_cast<Shell*>(data), false, false);
  return TRUE;
}

// A signal to end asks for no answer from the user: the window goes once its
// last save is written, or failed.
gboolean end_signal(gpointer data) {
  close_after_last_save(*static_cast<Shell*>(data), false, true);
  return G_SOURCE_CONTINUE;
}

}  // namespace

void watch_close_requests(Shell& shell) {
  g_signal_connect(shell.window, "delete-event", G_CALLBACK(window_delete), &shell);
  // The view's close (window.close(), or the end of an automation session)
  // ends the application at once.
  g_signal_connect(shell.view, "close",
                   G_CALLBACK(+[](WebKitWebView*, gpointer data) { destroy_window(*static_cast<Shell*>(data)); }),
                   &shell);
  shell.end_signal_sources[0] = g_unix_signal_add(SIGTERM, end_signal, &shell);
  shell.end_signal_sources[1] = g_unix_signal_add(SIGINT, end_signal, &shell);
}

void restart_after_last_save(Shell& shell) { close_after_last_save(shell, true, false); }

}  // namespace tavro
