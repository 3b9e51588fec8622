// The shell services that need the window: file dialogs, opening links,
// restarting the process; the updater has its own file (updater_service.cpp).
#include <simdjson.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "base/ascii.hpp"
#include "base/json.hpp"
#include "shell/dialog_answers.hpp"
#include "shell/permissions.hpp"
#include "shell/shell.hpp"

namespace tavro {
namespace {

// Serialises compactly; invalid UTF-8 in a string, such as a file name, is replaced instead of
// throwing.
std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Reads an optional member of type T; a missing key and a value of another type both give the
// fallback.
template <class T>
T member_or(simdjson::dom::object object, const char* key, T fallback) {
  T value;
  if (object[key].get(value)) return fallback;
  return value;
}

// Carried through the dialog's response signal: the reply to answer and whether to gather a list
// of paths; deleted in dialog_response.
struct DialogRequest {
  PendingReply* reply;
  bool multiple;
};

// Adds one filter per entry of args.filters that has a string name and an extensions array;
// malformed entries and non-string extensions are skipped.
void add_filters(GtkFileChooser* chooser, simdjson::dom::object args) {
  simdjson::dom::array filters;
  if (args["filters"].get_array().get(filters)) return;
  for (auto item : filters) {
    std::string_view name;
    simdjson::dom::array extensions;
    if (item["name"].get_string().get(name) || item["extensions"].get_array().get(extensions)) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, std::string(name).c_str());
    for (auto ext : extensions) {
      std::string_view e;
      if (ext.get_string().get(e)) continue;
      // Case-insensitive match of "*.ext".
      std::string pattern = "*.";
      for (char c : e) {
        if (is_ascii_alpha(c)) {
          // For "Png" this builds "*.[pP][nN][gG]"; non-letters such as digits or dots are copied
          // as written.
          pattern += '[';
          pattern += ascii_lower(c);
          pattern += ascii_upper(c);
          pattern += ']';
        } else {
          pattern += c;
        }
      }
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

void dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<DialogRequest*>(data);
  // Any response but accept, such as cancelling or closing, answers null.
  Json result = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (request->multiple) {
      result = Json::array();
      GSList* files = gtk_file_chooser_get_filenames(chooser);
      for (GSList* it = files; it; it = it->next) {
        result.push_back(static_cast<char*>(it->data));
        g_free(it->data);
      }
      g_slist_free(files);
    } else if (char* file = gtk_file_chooser_get_filename(chooser)) {
      result = file;
      g_free(file);
    }
  }
  // After answering, the request and the dialog reference from gtk_file_chooser_native_new are
  // released here.
  answer(request->reply, true, json_text(result));
  delete request;
  g_object_unref(dialog);
}

// A default path that does not exist (yet) is fine; one the system cannot
// even look at (a name too long, a folder without permission, a link loop)
// is refused before any dialog shows, in both forms of the dialog.
std::optional<std::string> unusable_default_path(const std::string& args_json, bool save) {
  simdjson::dom::parser parser;
  std::string_view text;
  // No defaultPath, an empty one, or args that are not JSON skip this check; show_file_dialog then
  // reports bad args itself.
  if (parser.parse(args_json)["defaultPath"].get_string().get(text) || text.empty()) return std::nullopt;
  const std::filesystem::path path(text);
  const auto refused = [&](const std::filesystem::path& checked) -> std::optional<std::string> {
    std::error_code error;
    const auto status = std::filesystem::status(checked, error);
    // A missing path is allowed whatever the error code holds; any other failure, such as a name
    // too long or a folder without search permission, is refused with the system's message.
    if (!error || status.type() == std::filesystem::file_type::not_found) return std::nullopt;
    return "invalid default path " + std::string(text) + ": " + error.message();
  };
  if (auto why = refused(path)) return why;
  // A save also needs the folder it would write into to be reachable; e.g. for /a/b/new.txt, /a/b
  // is checked too.
  if (save && path.has_parent_path()) return refused(path.parent_path());
  return std::nullopt;
}

void show_file_dialog(Shell& shell, bool save, const std::string& args_json, PendingReply* reply) {
  if (auto refused = unusable_default_path(args_json, save)) {
    answer(reply, false, std::move(*refused));
    return;
  }
  // Scripted answers only in a WebDriver session, never in a normal start.
  if (const auto scripted = shell.automation ? dialog_answers_file() : std::nullopt) {
    const auto taken = take_dialog_answer(*scripted, save ? "save" : "open", args_json);
    // A failed take, such as an unwritable log, answers an error with its message; a success
    // passes the JSON text through.
    answer(reply, taken.has_value(), taken ? *taken : taken.error().message);
    return;
  }
  simdjson::dom::parser parser;
  simdjson::dom::object args;
  // Only an object goes on from here; the scripted path above accepts any args.
  if (parser.parse(args_json).get_object().get(args)) {
    answer(reply, false, "invalid args: expected an object");
    return;
  }
  const bool directory = member_or(args, "directory", false);
  const bool multiple = member_or(args, "multiple", false);
  const std::string_view title = member_or<std::string_view>(args, "title", save ? "Save" : "Open");
  // Save takes precedence over directory, so a save dialog always asks for a file name.
  const GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                  : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(std::string(title).c_str(), shell.window, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // Multiple selection only when opening; request->multiple below uses the same rule, so the
  // answer's shape matches the dialog.
  gtk_file_chooser_set_select_multiple(chooser, multiple && !save);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // Filters are added only when choosing files, not folders.
  if (!directory) add_filters(chooser, args);
  const std::string_view default_path = member_or<std::string_view>(args, "defaultPath", "");
  if (!default_path.empty()) {
    std::filesystem::path path(default_path);
    std::error_code error;
    if (save) {
      // For a save, an existing parent folder becomes the current folder and the last name the
      // suggested name, e.g. /home/u/a.txt shows folder /home/u and name a.txt; a missing parent
      // leaves the dialog's own folder.
      if (path.has_parent_path() && std::filesystem::is_directory(path.parent_path(), error)) {
        gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
      }
      gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
    } else if (std::filesystem::is_directory(path, error)) {
      gtk_file_chooser_set_current_folder(chooser, path.c_str());
    } else {
      gtk_file_chooser_set_filename(chooser, path.c_str());
    }
  }
  auto* request = new DialogRequest{reply, multiple && !save};
  // From here the response handler owns the request and the dialog; this returns at once and the
  // reply is answered later.
  g_signal_connect(dialog, "response", G_CALLBACK(dialog_response), request);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void open_url(Shell& shell, const std::string& args_json, PendingReply* reply) {
  simdjson::dom::parser parser;
  std::string_view url;
  if (parser.parse(args_json)["url"].get_string().get(url)) {
    answer(reply, false, "invalid args: missing `url`");
    return;
  }
  // The URL must match an allowed opener pattern before the system handler sees it.
  if (auto allowed = check_url(shell.context.capability, url); !allowed) {
    answer(reply, false, allowed.error().message);
    return;
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(std::string(url).c_str(), nullptr, &error)) {
    std::string text = error ? error->message : "cannot open the link";
    g_clear_error(&error);
    answer(reply, false, text);
    return;
  }
  answer(reply, true, "null");
}

void reveal_item(Shell& shell, const std::string& args_json, PendingReply* reply) {
  simdjson::dom::parser parser;
  std::string_view path;
  if (parser.parse(args_json)["path"].get_string().get(path)) {
    answer(reply, false, "invalid args: missing `path`");
    return;
  }
  // The path is resolved as walked and must fall within the capability's file scope; only its
  // parent folder is then opened in the default handler.
  auto allowed = check_fs_path(shell.context.capability, path, home_folder());
  if (!allowed) {
    answer(reply, false, allowed.error().message);
    return;
  }
  // A path inside the scope that the system cannot look at answers with the system's reason.
  if (allowed->unreachable) {
    answer(reply, false, allowed->path.string() + ": " + allowed->unreachable.message());
    return;
  }
  GFile* folder = g_file_new_for_path(allowed->path.parent_path().c_str());
  char* uri = g_file_get_uri(folder);
  GError* error = nullptr;
  const bool ok = g_app_info_launch_default_for_uri(uri, nullptr, &error);
  g_free(uri);
  g_object_unref(folder);
  std::string text = error ? error->message : "";
  g_clear_error(&error);
  answer(reply, ok, ok ? "null" : text);
}

// Ends this program as a close does, its pending save written first; the
// installed one starts again once this window is gone (start_again), so the
// two never share the window's data at the same time.
void restart(Shell& shell, PendingReply* reply) {
  // The answer is sent before the restart begins, so an executable that cannot be run is refused
  // first, while the page can still be told.
  if (::access(shell.executable.c_str(), X_OK) != 0) {
    answer(reply, false, "cannot restart " + shell.executable.string() + ": " + std::strerror(errno));
    return;
  }
  answer(reply, true, "null");
  restart_after_last_save(shell);
}

}  // namespace

// Two page scripts: one sends new-window links with web, mail or phone schemes to opener.open_url,
// the other routes alert and confirm to the dialog service.
std::vector<std::string> service_page_scripts() {
  return {
      // opener: links meant for a new window open in the system's handler.
      R"JS((() => {
  const schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find((el) => el instanceof HTMLAnchorElement);
    if (!link || !link.href) return;
    const newWindow = link.target === '_blank' || event.ctrlKey || event.shiftKey;
    if (!newWindow) return;
    let url;
    try { url = new URL(link.href); } catch { return; }
    if (!schemes.includes(url.protocol)) return;
    event.preventDefault();
    window.__TAVRO__.invoke('plugin:opener|open_url', { url: url.href }).catch(() => {});
  });
})();)JS",
      // dialog: the page's alert and confirm boxes go to the dialog service.
      R"JS((() => {
  window.alert = (message) => { window.__TAVRO__.invoke('plugin:dialog|message', { message: String(message) }).catch(() => {}); };
  window.confirm = (message) => { window.__TAVRO__.invoke('plugin:dialog|ask', { message: String(message) }).catch(() => {}); return false; };
})();)JS",
  };
}

// Dispatches a request that needs the window by service and operation name; every updater
// operation goes to run_updater, and anything unmatched answers with an error.
void run_window_service(Shell& shell, const std::string& service, const std::string& operation,
                        const std::string& args_json, PendingReply* reply) {
  if (service == "dialog" && (operation == "open" || operation == "save")) {
    show_file_dialog(shell, operation == "save", args_json, reply);
  } else if (service == "opener" && operation == "open_url") {
    open_url(shell, args_json, reply);
  } else if (service == "opener" && operation == "reveal_item_in_dir") {
    reveal_item(shell, args_json, reply);
  } else if (service == "process" && operation == "restart") {
    restart(shell, reply);
  } else if (service == "updater") {
    run_updater(shell, operation, args_json, reply);
  } else {
    answer(reply, false, service + "." + operation + " is not supported by this shell");
  }
}

void start_again(const Shell& shell) {
  // The new program takes the session as it starts, while this one may still
  // be ending.
  shell.app.session->release();
  // The first argument is replaced by the executable's path so the same program starts again; the
  // other arguments are kept.
  std::vector<std::string> args = shell.argv;
  args.front() = shell.executable.string();
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  GError* error = nullptr;
  // The child is not waited for; a spawn failure is only printed, as there is no reply left to
  // answer.
  if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
    std::fprintf(stderr, "tavro: cannot restart: %s\n", error ? error->message : "unknown error");
    g_clear_error(&error);
  }
}

}  // namespace tavro
