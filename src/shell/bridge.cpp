#include <jsc/jsc.h>
#include <libsoup/soup.h>

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/json_text.hpp"
#include "commands/command_table.hpp"
#include "shell/main_loop.hpp"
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
// The size of the pieces the bridge sends a large body in (see BodyPieces).
// The web view copies each piece whole on its way here, into the request's
// body and into its message to this process. Copies of several megabytes
// are blocks its allocator keeps the address space of and seldom fits the
// next ones into: with 8 MiB pieces the web process grew by 300-600 MB over
// 2,000 images exported in one window, with pieces of this size by 30 MB.
constexpr std::size_t kPieceBytes = 256 * 1024;
// How many pieces the bridge has on their way at once, of all bodies
// together (32 MiB). The page moves them on only between its tasks, and
// Export All draws an image in one task: with a few pieces of each body on
// their way an image's pixels went over several drawings and Export All
// took a third longer; with 64 for each of the images being written at
// once, the copies of them all grew the web view's address space again (by
// 300 MB over 2,000 images). Shared, and with a task between two drawings,
// they let more than an image's pixels go between two drawings. Each body's
// pieces leave in order and come in the order they left; each waits here
// until the one before it was taken.
constexpr std::size_t kPiecesAhead = 128;

// The bridge object. Small calls post one text to the script message handler:
// "j" or "b" (JSON arguments or a binary payload), the command name as a JSON
// string, a line feed and the JSON arguments; the answer is the result's JSON
// text, or an object whose `error` is the error text (a text of any bytes,
// NULs included, which the reply's error message could not carry). Large
// arguments go as the body of a POST to the scheme instead, which moves big
// texts into the core about 1.5 times as fast (bench/shell.bench.ts); the
// name, again as a JSON string, travels percent-encoded in a header. A JSON
// string holds no raw line feed and its escapes are plain ASCII, so every
// name arrives exactly as sent, whatever characters it holds. Bytes with
// named arguments beside them (a file's content and its path) go as the raw
// body of such a POST, the named arguments as JSON in a header: no base64
// text on either side. Either way a rejection carries the error text alone.
//
// The web view crashes the program when the core reads a POST body made of
// blob data (a Blob, a File, a FormData holding one), and page script can
// send those in many ways (fetch, XMLHttpRequest, a beacon, a form, another
// frame's or a worker's fetch). So the core reads only the bodies of this
// script's own requests, which carry the key below, and this script sends
// only a text or genuine bytes. Everything it uses is taken before any page
// script runs, and no object it hands the web view has a prototype a page
// script could have hooked, so page script never sees the key.
constexpr std::string_view kBridgeScript = R"JS((() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tavro;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const send = window.fetch.bind(window);
  const random = crypto.getRandomValues.bind(crypto);
  const { apply } = Reflect;
  const { parse, stringify } = JSON;
  const toText = String;
  const encode = encodeURIComponent;
  const isView = ArrayBuffer.isView;
  const Bytes = Uint8Array;
  const getter = (prototype, name) => Object.getOwnPropertyDescriptor(prototype, name).get;
  const bufferLength = getter(ArrayBuffer.prototype, 'byteLength');
  const Words = Uint32Array;
  const getters = (prototype) => ({
    __proto__: null,
    buffer: getter(prototype, 'buffer'),
    offset: getter(prototype, 'byteOffset'),
    length: getter(prototype, 'byteLength'),
  });
  const ofTyped = getters(Object.getPrototypeOf(Bytes.prototype));
  const ofView = getters(DataView.prototype);
  const isBuffer = (value) => {
    try {
      apply(bufferLength, value, []);
      return true;
    } catch {
      return false;
    }
  };
  // The memory of a buffer or of any view of one.
  const extent = (value) => {
    if (isBuffer(value)) return { __proto__: null, buffer: value, offset: 0, length: apply(bufferLength, value, []) };
    let of = ofTyped;
    try {
      apply(of.length, value, []);
    } catch {
      of = ofView;
    }
    return { __proto__: null, buffer: apply(of.buffer, value, []), offset: apply(of.offset, value, []), length: apply(of.length, value, []) };
  };
  const key = '@BRIDGE_KEY@';
  const largeArguments = 256 * 1024;
  const piece = @PIECE_BYTES@;
  const text = (error) => (error && typeof error === 'object' && 'message' in error ? error.message : toText(error));
  const settle = (answer) => {
    if (typeof answer === 'string') return parse(answer);
    throw answer.error;
  };
  const request = (name, body, named, part) => {
    const headers = { __proto__: null, 'X-Tavro-Key': key, 'X-Tavro-Command': encode(name) };
    if (named !== undefined) headers['X-Tavro-Args'] = encode(stringify(named));
    if (part !== undefined) headers['X-Tavro-Piece'] = part;
    return send('@INVOKE_URL@', { __proto__: null, method: 'POST', headers, body });
  };
  const answerOf = async (response) => {
    const body = await response.text();
    if (!response.ok) throw body;
    return parse(body);
  };
  const viaScheme = (name, body, named) => request(name, body, named).then(answerOf, (e) => { throw text(e); });
  // Bytes past one piece go as one request per piece; the core takes them
  // in order and answers each with 202 ("next") once it has taken it, and
  // the last with the call's answer. Up to @PIECES_AHEAD@ pieces, of all
  // bodies together, are on their way at once, each body's in order; a body
  // waits its turn for room.
  const Pending = Promise;
  const piecesAhead = @PIECES_AHEAD@;
  let piecesOut = 0;
  const forRoom = { __proto__: null, first: null, last: null };
  // Undefined when there is room now, else what resolves when there is.
  const room = () => {
    if (piecesOut < piecesAhead && forRoom.first === null) {
      piecesOut += 1;
      return undefined;
    }
    return new Pending((resolve) => {
      const waiter = { __proto__: null, resolve, next: null };
      if (forRoom.last === null) forRoom.first = waiter;
      else forRoom.last.next = waiter;
      forRoom.last = waiter;
    });
  };
  // A piece answered: its room goes to the body waiting longest.
  const pieceBack = () => {
    const waiter = forRoom.first;
    if (waiter === null) {
      piecesOut -= 1;
      return;
    }
    forRoom.first = waiter.next;
    if (forRoom.first === null) forRoom.last = null;
    waiter.resolve();
  };
  const viaPieces = async (name, bytes, named) => {
    const words = random(new Words(2));
    const upload = words[0].toString(16) + '-' + words[1].toString(16);
    const tail = bytes.length % piece;
    const count = (bytes.length - tail) / piece + (tail > 0 ? 1 : 0);
    // Each piece's outcome, made when it is sent or first waited for.
    const outcomes = { __proto__: null };
    const outcomeOf = (index) => {
      let entry = outcomes[index];
      if (entry === undefined) {
        entry = { __proto__: null, promise: null, settle: null };
        entry.promise = new Pending((resolve) => { entry.settle = resolve; });
        outcomes[index] = entry;
      }
      return entry;
    };
    let answered = false;
    const sendAll = async () => {
      for (let index = 0; index < count; index += 1) {
        const wait = room();
        if (wait !== undefined) await wait;
        if (answered) {
          pieceBack();
          return;
        }
        const entry = outcomeOf(index);
        try {
          const start = index * piece;
          const end = bytes.length - start > piece ? start + piece : bytes.length;
          request(name, new Bytes(bytes.buffer, bytes.offset + start, end - start), named,
            upload + ':' + index + ':' + (index === count - 1 ? 'last' : 'more')).then(
            (response) => { pieceBack(); entry.settle({ __proto__: null, response }); },
            (error) => { pieceBack(); entry.settle({ __proto__: null, error }); });
        } catch (error) {
          pieceBack();
          entry.settle({ __proto__: null, error });
          return;
        }
      }
    };
    sendAll();
    try {
      for (let index = 0; ; index += 1) {
        const outcome = await outcomeOf(index).promise;
        delete outcomes[index];
        if (!outcome.response) throw text(outcome.error);
        if (outcome.response.status !== 202 || index === count - 1) return answerOf(outcome.response);
      }
    } finally {
      answered = true;
    }
  };
  const invoke = (command, args, named) => {
    const name = stringify(toText(command));
    if (isBuffer(args) || isView(args)) {
      if (named === undefined) return post('b' + name + '\n').then(settle, (e) => { throw text(e); });
      const bytes = extent(args);
      return bytes.length > piece ? viaPieces(name, bytes, named) : viaScheme(name, args, named);
    }
    const json = stringify(args === undefined ? {} : args);
    if (typeof json === 'string' && json.length >= largeArguments) return viaScheme(name, json);
    return post('j' + name + '\n' + json).then(settle, (e) => { throw text(e); });
  };
  Object.defineProperty(window, '__TAVRO__', { value: Object.freeze({ invoke }), enumerable: false });
})();)JS";

constexpr const char* kInvokePath = "/.tavro/invoke";

// 128 bits from the system's random source, as hex.
std::string random_key() {
  unsigned char bytes[16];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fatal(std::string("no random bytes for the bridge: ") + std::strerror(errno));
    filled += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

void finish_request(WebKitURISchemeRequest* request, guint status, const char* type, std::string text) {
  const gsize length = text.size();
  auto* owned = new std::string(std::move(text));
  GBytes* body = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  g_bytes_unref(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, type);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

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

// The body of one of the bridge's own POSTs (never another's: see the
// bridge script), read in pieces from the web view's stream.
class BodyStream {
 public:
  explicit BodyStream(WebKitURISchemeRequest* request) : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  ~BodyStream() {
    if (stream_) g_object_unref(stream_);
    g_object_unref(request_);
  }
  BodyStream(const BodyStream&) = delete;
  BodyStream& operator=(const BodyStream&) = delete;

  Result<std::size_t> read(std::span<char> into) {
    if (!opened_) {
      stream_ = webkit_uri_scheme_request_get_http_body(request_);
      opened_ = true;
    }
    if (!stream_ || into.empty()) return 0;
    GError* error = nullptr;
    const gssize n = g_input_stream_read(stream_, into.data(), into.size(), nullptr, &error);
    if (n < 0) {
      std::string why = std::string("cannot read the request body: ") + (error ? error->message : "unknown error");
      g_clear_error(&error);
      return fail(std::move(why));
    }
    return static_cast<std::size_t>(n);
  }

 private:
  WebKitURISchemeRequest* request_;
  GInputStream* stream_ = nullptr;
  bool opened_ = false;
};

// `expected`: how large the body is likely to be (a piece), read into one
// allocation of that size; a string grown by doubling would hold one and a
// half times a piece at its last step, for every write under way.
Result<std::string> read_text_body(BodyStream& body, std::size_t expected = 0) {
  constexpr std::size_t kStep = 1 << 16;
  std::string text;
  text.reserve(expected);
  std::size_t size = 0;
  for (;;) {
    if (size == text.size()) text.resize(std::max(text.capacity(), size + kStep));
    auto n = body.read(std::span(text.data() + size, text.size() - size));
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    size += *n;
  }
  text.resize(size);
  return text;
}

// `more`: a piece of a body was taken, the next is wanted.
void answer_from_any_thread(PendingReply* pending, Answer result, bool more = false) {
  on_main_loop([pending, result = std::move(result), more]() mutable {
    if (more) {
      answer_more(pending);
    } else {
      answer(pending, result.ok, std::move(result.text));
    }
  });
}

// "<upload>:<index>:more" or "<upload>:<index>:last".
struct PieceName {
  std::string upload;
  std::size_t index = 0;
  bool last = false;
};
std::optional<PieceName> parse_piece(std::string_view text) {
  const auto first = text.find(':');
  const auto second = first == std::string_view::npos ? first : text.find(':', first + 1);
  if (second == std::string_view::npos || first == 0) return std::nullopt;
  PieceName piece{std::string(text.substr(0, first))};
  const std::string_view index = text.substr(first + 1, second - first - 1);
  const auto [end, error] = std::from_chars(index.data(), index.data() + index.size(), piece.index);
  if (error != std::errc() || end != index.data() + index.size() || index.empty()) return std::nullopt;
  const std::string_view rest = text.substr(second + 1);
  if (rest != "more" && rest != "last") return std::nullopt;
  piece.last = rest == "last";
  return piece;
}

bool is_bridge_request(const Shell& shell, SoupMessageHeaders* headers) {
  const char* key = headers ? soup_message_headers_get_one(headers, "X-Tavro-Key") : nullptr;
  return key && !shell.bridge_key.empty() && key == shell.bridge_key;
}

}  // namespace

void handle_call(Shell* shell, std::string name, CallArgs args, PendingReply* pending, bool from_packed_page,
                 const RawBody* raw) {
  const PageCaller caller{"main", from_packed_page};
  if (auto service = parse_service_name(name)) {
    if (auto allowed = check_operation(shell->context.capability, caller, service->service, service->operation);
        !allowed) {
      answer(pending, false, allowed.error().message);
      return;
    }
    auto* text = std::get_if<std::string>(&args);
    std::string json = text ? std::move(*text) : raw ? raw->named : "{}";
    // Encoding takes a large image a few hundred milliseconds: on the
    // encoders, never on the main thread, which only takes the pixels in.
    // (Pixels that came in pieces are encoded on their own thread.)
    const bool encodes = (service->service == "fs" && service->operation == "write_png") ||
                         (service->service == "image" && service->operation == "encode_png");
    if (raw && encodes) {
      auto pixels = read_all(raw->body);
      if (!pixels) {
        answer(pending, false, std::move(pixels.error().message));
        return;
      }
      shell->encoders.spawn(
          [shell, service = *service, json = std::move(json), pixels = std::move(*pixels), name, pending]() mutable {
            std::span<const std::uint8_t> rest(pixels);
            const ByteSource body = [&rest](std::span<char> into) -> Result<std::size_t> {
              const std::size_t n = std::min(rest.size(), into.size());
              std::copy_n(rest.data(), n, into.data());
              rest = rest.subspan(n);
              return n;
            };
            Answer result;
            try {
              result = *run_plain_service(shell->context, service, json, &body);
            } catch (...) {
              result = Answer{false, escaped_error_text(name)};
            }
            answer_from_any_thread(pending, std::move(result));
          });
      return;
    }
    // Each service answers last, so an exception has always left the call
    // unanswered: it becomes the answer instead of ending the program.
    try {
      if (auto plain = run_plain_service(shell->context, *service, json, raw ? &raw->body : nullptr)) {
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

  Call call{std::move(name), std::move(args),
            [pending](Answer result) { answer_from_any_thread(pending, std::move(result)); }};
  const Spawn spawn = [shell](std::function<void()> task) { shell->workers.spawn(std::move(task)); };
  if (!dispatch_command(call, shell->app, spawn)) answer(pending, false, not_found_error(call.name));
}

namespace {

// How long a file write waits for the next piece of its content before it
// gives up: the bridge has it on its way before the one before is taken.
constexpr auto kNextPieceWait = std::chrono::seconds(60);

// One piece of a raw body (see BodyPieces). The first starts the call: the
// file service's write, or the image service's encoding, takes the whole body
// on a thread of its own; any other call answers from the first piece, which
// it does not look at.
void take_piece(Shell& shell, const std::string& name, std::string named, std::string_view header, BodyStream& body,
                PendingReply* pending, bool from_packed_page) {
  const auto piece = parse_piece(header);
  if (!piece) {
    answer(pending, false, "malformed bridge message");
    return;
  }
  Uploads::Upload* found = shell.uploads.find(piece->upload);
  if (piece->index == 0 ? found != nullptr : !found || found->next != piece->index) {
    answer(pending, false, "malformed bridge message");
    return;
  }
  // A piece holds the bridge's size at most: one byte more of room lets its
  // read see the end without growing the string.
  auto bytes = read_text_body(body, kPieceBytes + 1);
  if (!bytes) {
    // The write cannot go on without this piece; it gives up and cleans up.
    if (found) shell.uploads.erase(piece->upload);
    answer(pending, false, std::move(bytes.error().message));
    return;
  }
  if (piece->index == 0) {
    const auto service = parse_service_name(name);
    const bool takes_pieces =
        service && (service->service == "fs" || service->service == "image") &&
        check_operation(shell.context.capability, {"main", from_packed_page}, service->service, service->operation);
    if (!takes_pieces) {
      std::string_view rest = *bytes;
      const RawBody raw{std::move(named), [&rest](std::span<char> into) -> Result<std::size_t> {
                          const std::size_t n = std::min(rest.size(), into.size());
                          std::copy_n(rest.data(), n, into.data());
                          rest.remove_prefix(n);
                          return n;
                        }};
      handle_call(&shell, name, CallArgs(std::vector<std::uint8_t>{}), pending, from_packed_page, &raw);
      return;
    }
    auto operation = [&context = shell.context, service = *service, named = std::move(named),
                      name](const ByteSource& content) {
      try {
        if (auto plain = run_plain_service(context, service, named, &content)) return *plain;
        return Answer{false, service.service + "." + service.operation + " is not supported by this shell"};
      } catch (...) {
        return Answer{false, escaped_error_text(name)};
      }
    };
    found = &shell.uploads.start(piece->upload, std::move(operation), kNextPieceWait);
  }
  found->next = piece->index + 1;
  found->complete = piece->last;
  found->pieces->add(std::move(*bytes), piece->last,
                     [pending](Answer result, bool more) { answer_from_any_thread(pending, std::move(result), more); });
  // This piece got the operation's answer: no other piece follows.
  if (found->pieces->answered()) shell.uploads.erase(piece->upload);
}

}  // namespace

bool answer_scheme_call(Shell& shell, WebKitURISchemeRequest* request) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (!method || std::strcmp(method, "POST") != 0 || !path || std::strcmp(path, kInvokePath) != 0) return false;
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  // Not the bridge's: its body may be blob data, which must not be read.
  if (!is_bridge_request(shell, headers)) {
    finish_request(request, 403, "text/plain", "refused: not a request of the page bridge");
    return true;
  }
  auto* pending = new PendingReply{};
  pending->request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
  const char* encoded = soup_message_headers_get_one(headers, "X-Tavro-Command");
  const auto raw_name = unescaped(encoded);
  const auto command = raw_name ? decode_call_name(*raw_name) : std::nullopt;
  if (!command) {
    answer(pending, false, "malformed bridge message");
    return true;
  }
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const bool from_packed_page = view == shell.view && packed_page(view);
  BodyStream body(request);
  if (const char* piece = soup_message_headers_get_one(headers, "X-Tavro-Piece")) {
    const char* named = soup_message_headers_get_one(headers, "X-Tavro-Args");
    take_piece(shell, *command, named ? unescaped(named).value_or("") : "", piece, body, pending, from_packed_page);
    return true;
  }
  // A body of raw bytes comes with its named arguments in their own header.
  // Only the file service's write takes the bytes (straight into the file);
  // a command given bytes answers that it wanted values, whatever they are.
  if (const char* named = soup_message_headers_get_one(headers, "X-Tavro-Args")) {
    const RawBody raw{unescaped(named).value_or(""), [&body](std::span<char> into) { return body.read(into); }};
    handle_call(&shell, *command, CallArgs(std::vector<std::uint8_t>{}), pending, from_packed_page, &raw);
    return true;
  }
  auto text = read_text_body(body);
  if (!text) {
    answer(pending, false, std::move(text.error().message));
    return true;
  }
  handle_call(&shell, *command, CallArgs(std::move(*text)), pending, from_packed_page);
  return true;
}

void answer_more(PendingReply* pending) {
  finish_request(pending->request, 202, "text/plain", "");
  g_object_unref(pending->request);
  delete pending;
}

void answer(PendingReply* pending, bool ok, std::string text) {
  if (pending->request) {
    finish_request(pending->request, ok ? 200 : 400, ok ? "application/json" : "text/plain", std::move(text));
    g_object_unref(pending->request);
    delete pending;
    return;
  }
  GBytes* bytes = g_bytes_new_static(text.data(), text.size());
  JSCValue* value = jsc_value_new_string_from_bytes(pending->context, bytes);
  g_bytes_unref(bytes);
  if (!ok) {
    JSCValue* error = jsc_value_new_object(pending->context, nullptr, nullptr);
    jsc_value_object_set_property(error, "error", value);
    g_object_unref(value);
    value = error;
  }
  webkit_script_message_reply_return_value(pending->reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  delete pending;
}

void install_bridge(Shell& shell, WebKitUserContentManager* content) {
  shell.bridge_key = random_key();
  std::string script(kBridgeScript);
  replace_all(script, "@BRIDGE_KEY@", shell.bridge_key);
  replace_all(script, "@PIECE_BYTES@", std::to_string(kPieceBytes));
  replace_all(script, "@PIECES_AHEAD@", std::to_string(kPiecesAhead));
  replace_all(script, "@INVOKE_URL@", std::string(kPageOrigin) + (kInvokePath + 1));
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
