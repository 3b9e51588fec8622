#include <jsc/jsc.h>

#include <cstring>

#include "lib/command_table.hpp"
#include "shell/permissions.hpp"
#include "shell/services.hpp"
#include "shell/shell.hpp"

namespace tavro {

// One page call waiting for its answer. Answered on the main thread, once.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

namespace {

constexpr const char* kHandler = "tavro";

// The bridge object. A call posts one text: "j" or "b" (JSON arguments or a
// binary payload), the command name, a line feed and the JSON arguments. The
// answer comes back as JSON text; a rejection carries the error text alone.
constexpr const char* kBridgeScript = R"JS((() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tavro;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const invoke = (command, args) => {
    const binary = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    const message = binary ? 'b' + command + '\n' : 'j' + command + '\n' + JSON.stringify(args === undefined ? {} : args);
    return post(message).then(
      (text) => JSON.parse(text),
      (error) => { throw (error && typeof error === 'object' && 'message' in error) ? error.message : String(error); },
    );
  };
  Object.defineProperty(window, '__TAVRO__', { value: Object.freeze({ invoke }), enumerable: false });
})();)JS";

bool packed_page(WebKitWebView* view) {
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  return uri && std::string_view(uri).starts_with(kPageOrigin);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  auto* pending = new PendingReply{webkit_script_message_reply_ref(reply),
                                   JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))};
  if (!jsc_value_is_string(message)) {
    answer(pending, false, "malformed bridge message");
    return TRUE;
  }
  char* raw = jsc_value_to_string(message);
  const std::string_view text(raw);
  const auto newline = text.find('\n');
  if (text.size() < 2 || (text[0] != 'j' && text[0] != 'b') || newline == std::string_view::npos) {
    g_free(raw);
    answer(pending, false, "malformed bridge message");
    return TRUE;
  }
  std::string name(text.substr(1, newline - 1));
  const bool binary = text[0] == 'b';
  CallArgs args = binary ? CallArgs(std::vector<std::uint8_t>{}) : CallArgs(std::string(text.substr(newline + 1)));
  g_free(raw);

  const PageCaller caller{"main", packed_page(shell->view)};
  if (auto service = parse_service_name(name)) {
    if (auto allowed = check_operation(shell->context.capability, caller, service->service, service->operation);
        !allowed) {
      answer(pending, false, allowed.error().message);
      return TRUE;
    }
    std::string json = binary ? std::string("{}") : std::get<std::string>(std::move(args));
    if (auto plain = run_plain_service(shell->context, *service, json)) {
      answer(pending, plain->ok, std::move(plain->text));
    } else {
      run_window_service(*shell, service->service, service->operation, json, pending);
    }
    return TRUE;
  }
  if (!caller.packed_page) {
    answer(pending, false, "commands are answered for the packed page only");
    return TRUE;
  }

  Call call{std::move(name), std::move(args), [pending](Answer result) {
              // Worker answers are handed back to the main loop.
              struct Hop {
                PendingReply* pending;
                Answer result;
              };
              auto* hop = new Hop{pending, std::move(result)};
              g_main_context_invoke_full(
                  nullptr, G_PRIORITY_DEFAULT,
                  [](gpointer p) -> gboolean {
                    auto* h = static_cast<Hop*>(p);
                    answer(h->pending, h->result.ok, std::move(h->result.text));
                    return G_SOURCE_REMOVE;
                  },
                  hop, [](gpointer p) { delete static_cast<Hop*>(p); });
            }};
  const Spawn spawn = [shell](std::function<void()> task) { shell->workers.spawn(std::move(task)); };
  if (!dispatch_command(call, shell->app, spawn)) answer(pending, false, not_found_error(call.name));
  return TRUE;
}

}  // namespace

void answer(PendingReply* pending, bool ok, std::string text) {
  if (ok) {
    GBytes* bytes = g_bytes_new_static(text.data(), text.size());
    JSCValue* value = jsc_value_new_string_from_bytes(pending->context, bytes);
    g_bytes_unref(bytes);
    webkit_script_message_reply_return_value(pending->reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(pending->reply, text.c_str());
  }
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  delete pending;
}

void install_bridge(Shell& shell, WebKitUserContentManager* content) {
  std::string script = kBridgeScript;
  for (const auto& extra : shell.page_scripts) script += "\n" + extra;
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                             nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandler, nullptr);
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + kHandler).c_str(),
                   G_CALLBACK(on_message), &shell);
}

}  // namespace tavro
