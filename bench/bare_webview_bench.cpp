// A bare WebKitGTK window showing one line of text: the floor for the
// program's cold start. Prints milliseconds from process start to the page's
// first contentful paint, then exits.
#include <webkit2/webkit2.h>

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Process start as milliseconds since the epoch, from /proc.
double process_start_epoch_ms() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  std::getline(stat, line);
  // The command name in field 2 may hold spaces or ')'. Parsing therefore resumes after the last
  // ')', and the + 2 skips ") ", so the first token read is field 3.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  unsigned long long start_ticks = 0;
  // Counts fields from 3 and keeps field 22, the process start time in clock ticks since boot.
  for (int i = 3; i <= 22 && fields >> field; ++i) {
    if (i == 22) start_ticks = std::stoull(field);
  }
  std::ifstream proc_stat("/proc/stat");
  unsigned long long boot = 0;
  while (std::getline(proc_stat, line)) {
    // The btime line holds the boot time in seconds since the epoch.
    if (line.rfind("btime ", 0) == 0) boot = std::stoull(line.substr(6));
  }
  // For example, 12,345 ticks at 100 ticks per second put the start 123.45 s after boot, which is
  // added to btime and scaled to milliseconds.
  return (double(boot) + double(start_ticks) / double(sysconf(_SC_CLK_TCK))) * 1000.0;
}

// Set at the top of main, before gtk_init, so that GTK and WebKit startup count toward the
// measured time.
double g_start = 0;

void poll_paint(WebKitWebView* view);

// A failed evaluation or a 0 means no first-contentful-paint entry exists yet, so the view is
// polled again after a 5 ms one-shot timeout. The script returns epoch milliseconds, comparable to
// g_start.
void on_paint(GObject* object, GAsyncResult* result, gpointer) {
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, nullptr);
  const double painted = value ? jsc_value_to_double(value) : 0;
  if (value) g_object_unref(value);
  if (painted > 0) {
    std::printf("%.1f\n", painted - g_start);
    gtk_main_quit();
  } else {
    g_timeout_add(
        5,
        +[](gpointer v) -> gboolean {
          poll_paint(WEBKIT_WEB_VIEW(v));
          return G_SOURCE_REMOVE;
        },
        object);
  }
}

void poll_paint(WebKitWebView* view) {
  const char* script =
      "(() => { const p = performance.getEntriesByType('paint').find(e => e.name === 'first-contentful-paint');"
      " return p ? performance.timeOrigin + p.startTime : 0; })()";
  webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, nullptr, on_paint, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  g_start = process_start_epoch_ms();
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 900);
  WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // Polling starts only once loading finishes, since the paint entry can appear later than that.
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer) {
                     if (e == WEBKIT_LOAD_FINISHED) poll_paint(v);
                   }),
                   nullptr);
  webkit_web_view_load_html(view, "<!doctype html><p>Tavro</p>", "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
