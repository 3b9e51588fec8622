#pragma once
// The desktop shell: one GTK window with one WebKitGTK view showing the packed
// interface, the script bridge to the command table and the shell's own
// services. Only this folder touches GTK.
#include <webkit2/webkit2.h>

#include "commands/command_table.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/app_handle.hpp"
#include "base/files.hpp"
#include "shell/app_context.hpp"
#include "shell/updater.hpp"
#include "shell/uploads.hpp"
#include "shell/worker_pool.hpp"

namespace tavro {

inline constexpr const char* kScheme = "tavro";
inline constexpr const char* kPageOrigin = "tavro://localhost/";

// The updater service's handles, on the main thread only.
struct UpdaterState {
  std::optional<UpdateOffer> offer;                            // found by the last check that found one
  std::optional<std::pair<std::string, StagedUpdate>> staged;  // version and package, downloaded and verified
  bool busy = false;                                           // a download is running
};

struct Shell {
  AppContext context;
  AppHandle app;
  WorkerPool workers;
  // PNG encoding of exported images: one thread a core but one, which draws.
  WorkerPool encoders;
  bool automation = false;
  std::vector<std::string> argv;  // for restart
  // The installed program, found at start: once an update has been renamed
  // into its place, the running process's own file is no longer that one.
  std::filesystem::path executable;
  bool restart_requested = false;
  UpdaterState updater;
  std::vector<std::string> services;
  std::vector<std::string> page_scripts;
  std::string bridge_key;  // carried by the bridge script's own scheme requests
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitWebContext* web_context = nullptr;
  // When the page was last loaded again after its web process died, and the
  // timeout that loads it again when a death came sooner than a minute later.
  gint64 page_reloaded_at = 0;
  guint page_reload_source = 0;
  // The user closed the window and the page is writing what it has not saved
  // yet; the timeout that closes the window anyway; the window is gone.
  bool closing = false;
  guint close_wait_source = 0;
  bool window_gone = false;
  // The close under way restarts the program; the watches of SIGTERM and
  // SIGINT.
  bool close_restarts = false;
  guint end_signal_sources[2] = {0, 0};
  // Raw bodies arriving in pieces; last, so that their writes end before
  // anything they use goes away.
  Uploads uploads;
};

// Fatal start-up stops: the message on standard error, then the process ends.
[[noreturn]] void fatal(const std::string& message);

// Creates the window and its view from the configuration and loads the page.
// An error text when the window or the web view cannot be created.
std::string open_main_window(Shell& shell);

// The window's ways to end on purpose (the window manager's close, SIGTERM,
// SIGINT; the view's close ends it at once), connected once the window and
// its view exist.
void watch_close_requests(Shell& shell);
// Ends the window as a close does, then starts the installed program again.
void restart_after_last_save(Shell& shell);

// The script bridge: injects window.__TAVRO__ and answers its calls.
void install_bridge(Shell& shell, WebKitUserContentManager* content);

// The shell's own services that need the window (dialogs, links, restart,
// updater); each answers the pending reply itself, now or later.
struct PendingReply;
// A call that posted raw bytes: its named arguments, and its body to be read
// only by the operation that takes it.
struct RawBody {
  std::string named;
  ByteSource body;
};
void handle_call(Shell* shell, std::string name, CallArgs args, PendingReply* pending, bool from_packed_page,
                 const RawBody* raw = nullptr);
void run_window_service(Shell& shell, const std::string& service, const std::string& operation,
                        const std::string& args_json, PendingReply* reply);

// The updater service: check, download, install, download_and_install.
void run_updater(Shell& shell, const std::string& operation, const std::string& args_json, PendingReply* reply);

// Starts the installed program again with this one's arguments; called once
// this one's window is gone.
void start_again(const Shell& shell);

// The page scripts that the services install (link opening, alert routing).
std::vector<std::string> service_page_scripts();

// A call that came as a POST of its JSON arguments to the scheme; false when
// the request is not one.
bool answer_scheme_call(Shell& shell, WebKitURISchemeRequest* request);

// Answering a page call: on the main thread only.
void answer(PendingReply* reply, bool ok, std::string text);
// Answers one piece of a raw body that was taken: the next is wanted.
void answer_more(PendingReply* reply);

}  // namespace tavro
