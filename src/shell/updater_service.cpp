// The updater service for the page: the checks and downloads run on the
// worker pool; their progress reaches the page as "tavro:updater" events
// carrying the channel number the page chose, so each call hears only its own.
#include <simdjson.h>

#include <functional>
#include <memory>

#include "base/json.hpp"
#include "shell/main_loop.hpp"
#include "shell/shell.hpp"

namespace tavro {
namespace {

// Compact JSON with non-ASCII escaped, and invalid UTF-8 replaced instead of throwing, so the text
// can be pasted into a script literal.
std::string json_text(const Json& value) { return value.dump(-1, ' ', true, Json::error_handler_t::replace); }

// Runs on a worker; the event goes to the page from the main loop, in order.
DownloadEvents page_events(Shell& shell, std::int64_t channel) {
  // Captures the shell by reference and the channel by value; the script is built on the worker
  // and only posted to the main loop.
  return [&shell, channel](const DownloadEvent& event) {
    Json detail = {{"channel", channel}, {"event", event}};
    std::string script =
        "window.dispatchEvent(new CustomEvent('tavro:updater', { detail: " + json_text(detail) + " }));";
    on_main_loop([&shell, script = std::move(script)] {
      const char* uri = shell.view ? webkit_web_view_get_uri(shell.view) : nullptr;
      // Drops the event when the view is gone or has left the packed page's origin (for example,
      // about:blank).
      if (!uri || !std::string_view(uri).starts_with(kPageOrigin)) return;
      webkit_web_view_evaluate_javascript(shell.view, script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr,
                                          nullptr, nullptr);
    });
  };
}

// The channel stays 0 when the call names none.
struct DownloadArgs {
  std::string version;
  std::int64_t channel = 0;
};

// A worker task answers its call whatever happens in it.
template <class T, class Body>
Result<T> guarded(std::string_view what, Body&& body) {
  // Any exception becomes a failure labelled with `what`, so the reply is always answered.
  try {
    return body();
  } catch (...) {
    return fail(escaped_error_text(what));
  }
}

std::optional<DownloadArgs> read_download_args(const std::string& args_json) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(args_json).get(root)) return std::nullopt;
  std::string_view version;
  if (root["version"].get_string().get(version)) return std::nullopt;
  DownloadArgs out{std::string(version), 0};
  // `channel` may be absent, but if it is present and not an integer the whole call is refused;
  // {"version":"0.2.0"} gives channel 0.
  if (auto channel = root["channel"]; !channel.error() && channel.get_int64().get(out.channel)) return std::nullopt;
  return out;
}

void check(Shell& shell, PendingReply* reply) {
  // Config and running version are copied into the task so the worker never reads the shell's
  // state.
  shell.workers.spawn([&shell, reply, config = shell.context.config.updater, version = shell.context.config.version] {
    // Shared so the main-loop callback can hold the result; shell.updater is only touched there.
    auto found = std::make_shared<Result<std::optional<UpdateOffer>>>(
        guarded<std::optional<UpdateOffer>>("updater.check", [&] { return check_for_update(config, version); }));
    on_main_loop([&shell, reply, found] {
      if (!*found) return answer(reply, false, found->error().message);
      // A check that finds nothing keeps the offer found before.
      if (!found->value()) return answer(reply, true, "null");
      // Kept so download can check that the requested version is the one offered.
      shell.updater.offer = *found->value();
      answer(reply, true, json_text(Json(*shell.updater.offer)));
    });
  });
}

// download (keep the verified package) and download_and_install.
void download(Shell& shell, const std::string& args_json, bool install, PendingReply* reply) {
  auto args = read_download_args(args_json);
  if (!args) return answer(reply, false, "invalid args: expected `version` text and an optional `channel` number");
  UpdaterState& state = shell.updater;
  // A download must name exactly the version the last successful check offered.
  if (!state.offer || state.offer->version != args->version) {
    return answer(reply, false, "no update " + args->version + " was offered; check for updates again");
  }
  if (state.busy) return answer(reply, false, "an update is already being downloaded");
  // Set and cleared (below) only on the main loop, so at most one download runs at a time.
  state.busy = true;
  // Drops any package kept earlier; by the StagedUpdate contract its file is removed.
  state.staged.reset();
  // The offer is copied, so a later check replacing shell.updater.offer does not change this
  // download.
  shell.workers.spawn([&shell, reply, install, config = shell.context.config.updater, offer = *state.offer,
                       executable = shell.executable, events = page_events(shell, args->channel)] {
    auto staged = std::make_shared<Result<StagedUpdate>>(
        guarded<StagedUpdate>("updater.download", [&] { return download_update(config, offer, executable, events); }));
    Result<void> installed;
    if (*staged && install) {
      // Installing happens on the worker, straight after the verified download, by moving the
      // package out of the result.
      installed = guarded<void>("updater.install", [&] { return install_update(std::move(**staged), executable); });
    }
    on_main_loop([&shell, reply, install, staged, installed, version = offer.version] {
      shell.updater.busy = false;
      if (!*staged) return answer(reply, false, staged->error().message);
      // `installed` is only assigned when installing was asked, so a plain download passes this
      // test as constructed.
      if (!installed) return answer(reply, false, installed.error().message);
      // Stored with its version so install_staged can match the page's request.
      if (!install) shell.updater.staged.emplace(version, std::move(**staged));
      answer(reply, true, "null");
    });
  });
}

void install_staged(Shell& shell, const std::string& args_json, PendingReply* reply) {
  auto args = read_download_args(args_json);
  auto& staged = shell.updater.staged;
  if (!args || !staged || staged->first != args->version) {
    return answer(reply, false, "no downloaded update to install; download it first");
  }
  // Runs on the main loop; the staged entry is cleared whether or not the rename succeeds.
  auto installed = install_update(std::move(staged->second), shell.executable);
  staged.reset();
  answer(reply, bool(installed), installed ? "null" : installed.error().message);
}

}  // namespace

// Each operation answers `reply` exactly once, either here or from the main loop after its worker
// task.
void run_updater(Shell& shell, const std::string& operation, const std::string& args_json, PendingReply* reply) {
  if (operation == "check") {
    check(shell, reply);
  } else if (operation == "download" || operation == "download_and_install") {
    download(shell, args_json, operation == "download_and_install", reply);
  } else if (operation == "install") {
    install_staged(shell, args_json, reply);
  } else {
    answer(reply, false, "updater." + operation + " is not supported by this shell");
  }
}

}  // namespace tavro
