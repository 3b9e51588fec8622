#include <gio/gio.h>
#include <libsoup/soup.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "shell/asset_table.hpp"
#include "shell/main_loop.hpp"
#include "shell/shell.hpp"

namespace tavro {
namespace {

std::string xdg_dir(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value && *value) return value;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "/") + "/" + fallback;
}

// Serves the packed interface from the program's own scheme.
void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (answer_scheme_call(*shell, request)) return;
  const char* path = webkit_uri_scheme_request_get_path(request);
  const AssetEntry* entry = lookup_asset(shell->context.assets, path ? path : "");
  if (!entry) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not in the packed interface");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto bytes = decompress_asset(shell->context.assets, *entry);
  if (!bytes) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, bytes.error().message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const std::string type = media_type(entry->path, *bytes);
  const gsize length = bytes->size();
  auto* owned = new std::string(std::move(*bytes));
  GBytes* body = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  g_bytes_unref(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // Without the header in the response's own headers, Response.headers in
  // the page lacks Content-Type.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// The page stays the packed interface: other top-level navigations are refused.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view text = uri ? uri : "";
  if (text.starts_with(kPageOrigin) || text == "about:blank") return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// A desktop editor shows no browser menu: Back, Reload and the rest would
// act on the packed page itself (a reload drops the edits not saved yet),
// and the open menu takes the button releases the page waits for. A text
// field keeps its editing actions; the inspector's entry stays while the
// inspector is enabled.
bool kept_in_context_menu(WebKitContextMenuAction action, bool editable) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      return editable;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
      return true;
    default:
      return false;
  }
}

gboolean trim_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
  const bool editable = webkit_hit_test_result_context_is_editable(hit);
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* i = items; i; i = i->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(i->data);
    if (!kept_in_context_menu(webkit_context_menu_item_get_stock_action(item), editable)) {
      webkit_context_menu_remove(menu, item);
    }
  }
  g_list_free(items);
  // Nothing left: no menu at all.
  return webkit_context_menu_get_n_items(menu) == 0;
}

WebKitWebView* create_web_view_for_automation(WebKitAutomationSession*, gpointer data) {
  return static_cast<Shell*>(data)->view;
}

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  const SemanticVersion& version = static_cast<Shell*>(data)->context.config.semver;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Tavro");
  webkit_application_info_set_version(info, version.major, version.minor, version.patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(create_web_view_for_automation), data);
}

// A web process that dies (one of the engine's own checks failing, or its
// memory limit) leaves the window showing its last frame with nothing behind
// it. Loading the page again brings the editor back, and with it the offer of
// the automatic save's session. At most once a minute, so that a page that
// dies as it starts does not go round for ever: a death sooner than that
// waits for the minute to end, and the window is never left dead.
constexpr gint64 kReloadQuietMicroseconds = 60 * G_USEC_PER_SEC;
// Carried by the address of a page loaded after a death: the interface tells
// the user once that what ran in the page has ended, and takes it off.
constexpr const char* kReloadedMark = "#web-process-ended";

std::string page_address(const Shell& shell) {
  return std::string(kPageOrigin) + shell.context.config.windows.front().page;
}

void load_page_again(Shell& shell) {
  shell.page_reload_source = 0;
  shell.page_reloaded_at = g_get_monotonic_time();
  webkit_web_view_load_uri(shell.view, (page_address(shell) + kReloadedMark).c_str());
}

const char* death_reason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "ended unexpectedly";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "went past its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "was ended by the program";
  }
  return "ended";
}

// The program writes no other log: these lines on standard error are what
// tells afterwards why the page started anew.
void web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  const char* why = death_reason(reason);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
    g_printerr("tavro: the web view's process %s; the page is not loaded again\n", why);
    return;
  }
  if (shell->page_reload_source) {
    g_printerr("tavro: the web view's process %s; the page is already due to load again\n", why);
    return;
  }
  const gint64 wait =
      shell->page_reloaded_at ? shell->page_reloaded_at + kReloadQuietMicroseconds - g_get_monotonic_time() : 0;
  if (wait <= 0) {
    g_printerr("tavro: the web view's process %s; loading the page again now\n", why);
    load_page_again(*shell);
    return;
  }
  const auto seconds = static_cast<guint>((wait + G_USEC_PER_SEC - 1) / G_USEC_PER_SEC);
  g_printerr(
      "tavro: the web view's process %s less than a minute after the page was last loaded again; "
      "loading it again in %u s\n",
      why, seconds);
  shell->page_reload_source = after_seconds(seconds, [shell, seconds] {
    g_printerr("tavro: loading the page again, %u s after its web process ended\n", seconds);
    load_page_again(*shell);
  });
}

}  // namespace

std::string open_main_window(Shell& shell) {
  if (shell.context.config.windows.empty()) return "no window in the configuration";
  const WindowConfig& config = shell.context.config.windows.front();
  const std::string id = shell.context.config.identifier;

  // The view's own storage (local storage holds the interface language) lives
  // beside the application's data, so a test's XDG_DATA_HOME isolates it too.
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", (std::filesystem::path(xdg_dir("XDG_DATA_HOME", ".local/share")) / id / "webview").c_str(),
      "base-cache-directory", (std::filesystem::path(xdg_dir("XDG_CACHE_HOME", ".cache")) / id).c_str(), nullptr);
  shell.web_context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(shell.web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  webkit_web_context_register_uri_scheme(shell.web_context, kScheme, serve_asset, &shell, nullptr);

  if (shell.automation) {
    webkit_web_context_set_automation_allowed(shell.web_context, TRUE);
    g_signal_connect(shell.web_context, "automation-started", G_CALLBACK(automation_started), &shell);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  install_bridge(shell, content);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, std::getenv("TAVRO_DEVTOOLS") != nullptr);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, std::getenv("TAVRO_CONSOLE") != nullptr);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);

  shell.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.web_context,
                                            "user-content-manager", content, "settings", settings,
                                            "is-controlled-by-automation", shell.automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  g_object_unref(settings);
  if (!shell.view) return "cannot create the web view";
  g_signal_connect(shell.view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
  g_signal_connect(shell.view, "web-process-terminated", G_CALLBACK(web_process_terminated), &shell);
  g_signal_connect(shell.view, "context-menu", G_CALLBACK(trim_context_menu), nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!window) return "cannot create the window";
  shell.window = GTK_WINDOW(window);
  gtk_window_set_title(shell.window, config.title.c_str());
  gtk_window_set_default_size(shell.window, config.width, config.height);
  gtk_widget_set_size_request(GTK_WIDGET(shell.view), config.min_width, config.min_height);

  if (shell.context.window_icon.size() >= std::size_t(kWindowIconSize) * kWindowIconSize * 4) {
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(shell.context.window_icon.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                               kWindowIconSize, kWindowIconSize, kWindowIconSize * 4, nullptr, nullptr);
    gtk_window_set_icon(shell.window, icon);
    g_object_unref(icon);
  }

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(shell.view));
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     // A page still due to load again has no window to load into.
                     auto* shell = static_cast<Shell*>(data);
                     shell->window_gone = true;
                     if (shell->page_reload_source) g_source_remove(std::exchange(shell->page_reload_source, 0));
                     gtk_main_quit();
                   }),
                   &shell);
  watch_close_requests(shell);

  webkit_web_view_load_uri(shell.view, page_address(shell).c_str());
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(GTK_WIDGET(shell.view));
  return {};
}

}  // namespace tavro
