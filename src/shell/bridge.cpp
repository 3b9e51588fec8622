#include <jsc/jsc.h>
#include <libsoup/soup.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/json_text.hpp"
#include "commands/command_table.hpp"
#include "shell/permissions.hpp"
#include "shell/services.hpp"
#include "shell/shell.hpp"

namespace tavro {

// One page call waiting for its answer. Answered on the main thread, once.
struct PendingReply {
  WebKitScriptMessageReply* reply = nullptr;
  JSCContext* context = nullptr;
  WebKitURISchemeRequest* request = nullptr;  // a call that came as a POST to the scheme
};

namespace {

constexpr const char* kHandler = "tavro";

// The bridge object. Small calls post one text to the script message handler:
// "j" or "b" (JSON arguments or a binary payload), the command name as a JSON
// string, a line feed and the JSON arguments. Large arguments go as the body
// of a POST to the scheme instead, which moves big texts into the core about
// 1.5 times as fast (bench/shell.bench.ts); the name, again as a JSON string,
// travels percent-encoded in a header. A JSON string holds no raw line feed
// and its escapes are plain ASCII, so every name arrives exactly as sent,
// whatever characters it holds. Bytes with named arguments beside them (a
// file's content and its path) go as the raw body of such a POST, the named
// arguments as JSON in a header: no base64 text on either side. Either way
// the answer is JSON text, and a rejection carries the error text alone.
constexpr const char* kBridgeScript = R"JS((() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tavro;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const largeArguments = 256 * 1024;
  const text = (error) => (error && typeof error === 'object' && 'message' in error ? error.message : String(error));
  const viaScheme = (name, body, named) => {
    const headers = { 'X-Tavro-Command': encodeURIComponent(name) };
    if (named !== undefined) headers['X-Tavro-Args'] = encodeURIComponent(JSON.stringify(named));
    return fetch('/.tavro/invoke', { method: 'POST', headers, body }).then(
      async (response) => {
        const body = await response.text();
        if (!response.ok) throw body;
        return JSON.parse(body);
      },
      (e) => { throw text(e); },
    );
  };
  const invoke = (command, args, named) => {
    const name = JSON.stringify(String(command));
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
      if (named !== undefined) return viaScheme(name, args, named);
      return post('b' + name + '\n').then((t) => JSON.parse(t), (e) => { throw text(e); });
    }
    const json = JSON.stringify(args === undefined ? {} : args);
    if (json.length < largeArguments) {
      return post('j' + name + '\n' + json).then((t) => JSON.parse(t), (e) => { throw text(e); });
    }
    return viaScheme(name, json);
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
  auto name = decode_call_name(text.substr(1, newline - 1));
  if (!name) {
    g_free(raw);
    answer(pending, false, "malformed bridge message");
    return TRUE;
  }
  const bool binary = text[0] == 'b';
  CallArgs args = binary ? CallArgs(std::vector<std::uint8_t>{}) : CallArgs(std::string(text.substr(newline + 1)));
  g_free(raw);
  handle_call(shell, std::move(*name), std::move(args), pending, packed_page(shell->view));
  return TRUE;
}

// Percent-decoded byte for byte: a header may carry any text, NULs included.
std::optional<std::string> unescaped(const char* encoded) {
  GBytes* decoded = encoded ? g_uri_unescape_bytes(encoded, -1, nullptr, nullptr) : nullptr;
  if (!decoded) return std::nullopt;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(decoded, &size));
  std::string out(data ? data : "", size);
  g_bytes_unref(decoded);
  return out;
}

template <class Bytes>
Bytes read_body(WebKitURISchemeRequest* request) {
  Bytes body;
  if (GInputStream* stream = webkit_uri_scheme_request_get_http_body(request)) {
    char buffer[1 << 16];
    for (;;) {
      const gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
      if (n <= 0) break;
      body.insert(body.end(), buffer, buffer + n);
    }
    g_object_unref(stream);
  }
  return body;
}

}  // namespace

void handle_call(Shell* shell, std::string name, CallArgs args, PendingReply* pending, bool from_packed_page,
                 std::optional<std::string> named) {
  const PageCaller caller{"main", from_packed_page};
  if (auto service = parse_service_name(name)) {
    if (auto allowed = check_operation(shell->context.capability, caller, service->service, service->operation);
        !allowed) {
      answer(pending, false, allowed.error().message);
      return;
    }
    auto* text = std::get_if<std::string>(&args);
    auto* bytes = std::get_if<std::vector<std::uint8_t>>(&args);
    std::string json = text ? std::move(*text) : named.value_or("{}");
    std::optional<std::string_view> payload;
    if (bytes && named) payload = std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // Each service answers last, so an exception has always left the call
    // unanswered: it becomes the answer instead of ending the program.
    try {
      if (auto plain = run_plain_service(shell->context, *service, json, payload)) {
        answer(pending, plain->ok, std::move(plain->text));
      } else {
        run_window_service(*shell, service->service, service->operation, json, pending);
      }
    } catch (...) {
      answer(pending, false, escaped_error_text(name));
    }
    return;
  }
  if (!caller.packed_page) {
    answer(pending, false, "commands are answered for the packed page only");
    return;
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
}

bool answer_scheme_call(Shell& shell, WebKitURISchemeRequest* request) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (!method || std::strcmp(method, "POST") != 0 || !path || std::strcmp(path, "/.tavro/invoke") != 0) return false;
  auto* pending = new PendingReply{};
  pending->request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* encoded = headers ? soup_message_headers_get_one(headers, "X-Tavro-Command") : nullptr;
  const auto raw_name = unescaped(encoded);
  const auto command = raw_name ? decode_call_name(*raw_name) : std::nullopt;
  if (!command) {
    answer(pending, false, "malformed bridge message");
    return true;
  }
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const bool from_packed_page = view == shell.view && packed_page(view);
  // A body of raw bytes comes with its named arguments in their own header.
  if (const char* named = headers ? soup_message_headers_get_one(headers, "X-Tavro-Args") : nullptr) {
    handle_call(&shell, *command, CallArgs(read_body<std::vector<std::uint8_t>>(request)), pending, from_packed_page,
                unescaped(named).value_or(""));
    return true;
  }
  handle_call(&shell, *command, CallArgs(read_body<std::string>(request)), pending, from_packed_page);
  return true;
}

void answer(PendingReply* pending, bool ok, std::string text) {
  if (pending->request) {
    const gsize length = text.size();
    auto* owned = new std::string(std::move(text));
    GBytes* body = g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    g_bytes_unref(body);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
    webkit_uri_scheme_response_set_status(response, ok ? 200 : 400, nullptr);
    webkit_uri_scheme_response_set_content_type(response, ok ? "application/json" : "text/plain");
    webkit_uri_scheme_request_finish_with_response(pending->request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_object_unref(pending->request);
    delete pending;
    return;
  }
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
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandler, nullptr);
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + kHandler).c_str(),
                   G_CALLBACK(on_message), &shell);
}

}  // namespace tavro
