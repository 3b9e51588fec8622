/*
 * Answers the service calls that need no window. parse_service_name splits a
 * "plugin:<service>|<operation>" name; run_plain_service answers app calls directly and hands fs,
 * path and image calls an Args object that parses the JSON arguments once. run_fs resolves the
 * path through check_fs_path before touching the disk, then creates folders, reads, sweeps
 * temporaries or writes atomically. run_image and write_png share png_of_pixels. Every outcome is
 * an Answer: ok carries the JSON text of the result, error carries the message.
 */
#include "shell/services.hpp"

#include <simdjson.h>

#include <filesystem>
#include <set>
#include <system_error>

#include "base/base64.hpp"
#include "base/files.hpp"
#include "base/json.hpp"
#include "base/json_text.hpp"
#include "base/png_encoder.hpp"
#include "shell/permissions.hpp"

namespace tavro {
namespace {

namespace fs = std::filesystem;

// The JSON is dumped compactly; invalid UTF-8 in a string value is replaced instead of throwing.
Answer ok(const Json& value) { return Answer{true, value.dump(-1, ' ', false, Json::error_handler_t::replace)}; }
Answer error(std::string text) { return Answer{false, std::move(text)}; }

// Holds one parsed argument object; every getter answers nullopt (or false) for a member that is
// missing, of the wrong type or unreadable, and callers word the error through missing(). The
// parser owns the document that object_ points into, so both live together.
class Args {
 public:
  explicit Args(const std::string& json) {
    simdjson::dom::element root;
    simdjson::dom::object object;
    // The text as sent comes first; if it fails to parse or its root is no object, the repaired
    // text is tried, and the keys whose strings held a lone surrogate are kept in not_text_. If
    // both attempts fail, object_ stays empty and every getter fails.
    if (!parser_.parse(json).get(root) && root.is_object()) {
      object_ = root.get_object().value_unsafe();
    } else if (auto repaired = repair_lone_surrogates(json); repaired && !parser_.parse(repaired->text).get(object)) {
      object_ = object;
      not_text_ = std::move(repaired->not_text);
    }
  }
  // Why a text argument could not be read.
  std::string missing(const char* key) const {
    if (not_text_.contains(key))
      return std::string("invalid args: `") + key + "` is not valid text (a lone UTF-16 surrogate)";
    return std::string("invalid args: missing `") + key + "`";
  }
  std::optional<std::string> text(const char* key) const {
    std::string_view value;
    // A key listed in not_text_ is refused even though its repaired string would read; get()
    // returns true on a missing key or a non-string value.
    if (!object_ || not_text_.contains(key) || object_->at_key(key).get_string().get(value)) return std::nullopt;
    return std::string(value);
  }
  std::optional<std::vector<std::string>> texts(const char* key) const {
    simdjson::dom::array array;
    if (!object_ || not_text_.contains(key) || object_->at_key(key).get_array().get(array)) return std::nullopt;
    std::vector<std::string> out;
    for (auto item : array) {
      std::string_view value;
      // One non-string item fails the whole list instead of being skipped.
      if (item.get_string().get(value)) return std::nullopt;
      out.emplace_back(value);
    }
    return out;
  }
  // A whole number from 0 to 2^32 - 1.
  std::optional<std::uint32_t> size(const char* key) const {
    std::uint64_t value = 0;
    // get_uint64 refuses negatives and fractions; the bound keeps the value within 32 bits.
    if (!object_ || object_->at_key(key).get_uint64().get(value) || value > 0xffffffffu) return std::nullopt;
    return static_cast<std::uint32_t>(value);
  }
  bool flag(const char* key, const char* inner) const {
    bool value = false;
    if (!object_) return false;
    auto member = object_->at_key(key);
    if (member.error()) return false;
    // True only when `key` exists, its `inner` member is a boolean and that boolean is true, e.g.
    // {"options":{"recursive":true}}; any other shape counts as false.
    return !member.at_key(inner).get_bool().get(value) && value;
  }

 private:
  simdjson::dom::parser parser_;
  std::optional<simdjson::dom::object> object_;
  std::set<std::string, std::less<>> not_text_;
};

// The PNG file of the drawn pixels in the body, `width` × `height` of them.
// A body that fails on the way is reported after `failed`.
Result<std::string> png_of_pixels(const Args& args, const ByteSource* body, const std::string& failed) {
  // Both sizes are checked before the body is read, so a call with bad dimensions reads none of
  // its bytes.
  const auto width = args.size("width");
  if (!width) return fail(args.missing("width"));
  const auto height = args.size("height");
  if (!height) return fail(args.missing("height"));
  if (!body) return fail("invalid args: no pixels");
  auto pixels = read_all(*body);
  if (!pixels) return fail(failed + pixels.error().message);
  return encode_png(*pixels, *width, *height);
}

Answer run_fs(const AppContext& context, const std::string& op, const Args& args, const ByteSource* body) {
  const bool reads = op == "read_file" || op == "read_text_file";
  const bool writes = op == "write_file" || op == "write_text_file" || op == "write_png";
  const bool sweeps = op == "remove_left_over_writes";
  // An operation outside mkdir, reads, writes and the sweep is refused before its path is even
  // looked at.
  if (op != "mkdir" && !reads && !writes && !sweeps) return error("fs." + op + " is not supported by this shell");
  const std::string failed = op == "mkdir" ? "failed to create directory at path: "
                             : reads       ? "failed to open file at path: "
                             : sweeps      ? "failed to read directory at path: "
                                           : "failed to write file at path: ";
  auto requested = args.text("path");
  if (!requested) return error(args.missing("path"));
  // Every operation passes the scope check first; from here on the resolved path, not the
  // requested text, is used and named in errors.
  auto scoped = check_fs_path(context.capability, *requested, home_folder());
  if (!scoped) return error(scoped.error().message);
  const fs::path& path = scoped->path;
  // Resolution stopped at a name it could not look at: the system's reason is answered and nothing
  // is touched.
  if (scoped->unreachable) return error(failed + path.string() + ": " + scoped->unreachable.message());
  if (op == "mkdir") {
    std::error_code ec;
    if (args.flag("options", "recursive")) {
      fs::create_directories(path, ec);
    } else {
      fs::create_directory(path, ec);
      // If the name is no folder after the attempt, file_exists is set, so a file in the way fails
      // the call; a folder that already exists is accepted.
      if (!ec && !fs::is_directory(path, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
    }
    if (ec) return error(failed + path.string() + ": " + ec.message());
    return ok(nullptr);
  }
  // The temporary files that writes of these names into the folder left when
  // the program was killed mid-write (an export's images): how many went.
  if (sweeps) {
    auto names = args.texts("names");
    if (!names) return error(args.missing("names"));
    auto removed = remove_left_over_temp_files(path, *names);
    if (!removed) return error(failed + path.string() + ": " + removed.error().message);
    // The answer is the number of files removed.
    return ok(*removed);
  }
  if (reads) {
    auto bytes = read_whole_file(path);
    if (!bytes) return error(failed + path.string() + ": " + bytes.error().message);
    // read_file answers the bytes as base64 text; read_text_file answers them as a JSON string.
    return ok(op == "read_file" ? Json(base64_encode(*bytes)) : Json(std::move(*bytes)));
  }
  const auto written = [&](Result<void> result) {
    if (!result) return error(failed + path.string() + ": " + result.error().message);
    return ok(nullptr);
  };
  // A raw body is streamed straight to the file; write_file without one falls through to base64 in
  // `data`.
  if (op == "write_file" && body) return written(write_file_atomic(path, *body));
  if (op == "write_png") {
    // A body that fails while being read is reported after the path, like the other write errors.
    auto png = png_of_pixels(args, body, failed + path.string() + ": ");
    if (!png) return error(png.error().message);
    return written(write_file_atomic(path, *png));
  }
  auto data = args.text("data");
  if (!data) return error(args.missing("data"));
  if (op == "write_text_file") return written(write_file_atomic(path, *data));
  // Only write_file without a body reaches this point, so `data` must be base64.
  auto decoded = base64_decode_text(*data);
  if (!decoded) return error("base64 decode: " + decoded.error().message);
  return written(write_file_atomic(path, *decoded));
}

// Path operations work on text only; resolve alone depends on process state, through the current
// folder.
Answer run_path(const std::string& op, const Args& args) {
  if (op == "join" || op == "resolve") {
    auto parts = args.texts("paths");
    if (!parts) return error(args.missing("paths"));
    fs::path joined;
    // operator/= replaces the whole path when a part is absolute: ["a", "/b", "c"] joins to
    // "/b/c".
    for (const auto& part : *parts) joined /= part;
    if (op == "resolve") {
      std::error_code ec;
      auto absolute = fs::absolute(joined, ec);
      if (ec) return error("path.resolve: " + ec.message());
      // lexically_normal folds "." and ".." in the text without asking the disk, so links are not
      // followed.
      joined = absolute.lexically_normal();
    }
    return ok(joined.string());
  }
  auto path = args.text("path");
  if (!path) return error(args.missing("path"));
  const fs::path p(*path);
  if (op == "normalize") return ok(p.lexically_normal().string());
  // A trailing slash leaves an empty last name, so "/a/b/" has the parent "/a/b".
  if (op == "dirname") return ok(p.parent_path().string());
  if (op == "extname") {
    auto ext = p.extension().string();
    // extension() keeps the dot and only the last one: "x.tar.gz" answers "gz"; no extension
    // answers "".
    return ok(ext.empty() ? ext : ext.substr(1));
  }
  if (op == "basename") return ok(p.filename().string());
  if (op == "is_absolute") return ok(p.is_absolute());
  return error("path." + op + " is not supported by this shell");
}

// The store images that leave as bytes (the uploads) are encoded here too,
// as Export All's files are: libdeflate does it in less than half the time
// the page's own encoder takes, the answer's trip back included. They come
// back as base64, the form the upload commands take.
Answer run_image(const std::string& op, const Args& args, const ByteSource* body) {
  if (op != "encode_png") return error("image." + op + " is not supported by this shell");
  auto png = png_of_pixels(args, body, "PNG encoding failed: ");
  if (!png) return error(png.error().message);
  // The PNG goes back as base64 text, because the answer is JSON.
  return ok(base64_encode(*png));
}

Answer run_app(const AppContext& context, const std::string& op) {
  if (op == "version") return ok(context.package.version);
  if (op == "name") return ok(context.package.product_name);
  if (op == "identifier") return ok(context.config.identifier);
  return error("app." + op + " is not supported by this shell");
}

}  // namespace

// "plugin:" must be followed by a non-empty service, a bar and a non-empty operation:
// "plugin:fs|mkdir" gives fs and mkdir, while "plugin:fs|" and "plugin:|x" give nullopt.
// Everything after the first bar is the operation, bars included.
std::optional<ServiceName> parse_service_name(std::string_view name) {
  constexpr std::string_view prefix = "plugin:";
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  const auto bar = name.find('|');
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == name.size()) return std::nullopt;
  return ServiceName{std::string(name.substr(0, bar)), std::string(name.substr(bar + 1))};
}

std::optional<Answer> run_plain_service(const AppContext& context, const ServiceName& name,
                                        const std::string& args_json, const ByteSource* body) {
  // app takes no arguments, so it is answered without parsing them; any service other than these
  // four is left to other handlers through nullopt.
  if (name.service == "app") return run_app(context, name.operation);
  if (name.service != "fs" && name.service != "path" && name.service != "image") return std::nullopt;
  const Args args(args_json);
  if (name.service == "fs") return run_fs(context, name.operation, args, body);
  if (name.service == "image") return run_image(name.operation, args, body);
  return run_path(name.operation, args);
}

}  // namespace tavro
