/*
 * Maps each native command name to a runner that reads its arguments from the call's JSON object,
 * runs the command body and encodes the outcome as an Answer. ArgReader parses the object once per
 * call, run_with reads the declared keys in order and stops at the first failure, and encode turns
 * the Result into bare JSON or the error text. dispatch_command answers Main commands in place and
 * moves the arguments and reply of Worker commands into a spawned task; both paths go through
 * run_guarded, so an escaping exception becomes an error answer.
 */
#include "commands/command_table.hpp"

#include <simdjson.h>

#include <optional>
#include <set>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/json.hpp"
#include "base/json_text.hpp"
#include "emulator/emulator.hpp"
#include "publish/asc.hpp"
#include "publish/play.hpp"
#include "storage/assets.hpp"
#include "storage/autosave.hpp"
#include "storage/capture_dir.hpp"
#include "storage/credential_vault.hpp"
#include "storage/user_templates.hpp"
#include "translate/translate.hpp"

namespace tavro {
namespace {

// Argument kinds: a command reads texts and lists of texts only.
struct Text {
  // Key of the argument in the call's JSON object; type is what run_with stores after a successful
  // read.
  const char* key;
  using type = std::string;
};
struct TextList {
  const char* key;
  using type = std::vector<std::string>;
};

// Names the JSON kind of a value for type-mismatch errors; numbers carry their value, so 3 gives
// "number 3".
std::string describe(simdjson::dom::element value) {
  using simdjson::dom::element_type;
  switch (value.type()) {
    case element_type::INT64:
      return "number " + std::to_string(int64_t(value));
    case element_type::UINT64:
      return "number " + std::to_string(uint64_t(value));
    case element_type::DOUBLE:
      return "number " + simdjson::to_string(value);
    case element_type::BOOL:
      return bool(value) ? "boolean true" : "boolean false";
    case element_type::NULL_VALUE:
      return "null";
    case element_type::OBJECT:
      return "object";
    case element_type::ARRAY:
      return "array";
    case element_type::STRING:
      return "string";
  }
  return "value";
}

// Reads the arguments of one call by key, with the bridge's error texts.
class ArgReader {
 public:
  // A bytes payload leaves bytes_ true, so every lookup reports the bytes error; text that does
  // not parse to an object, with no repaired text offered, leaves object_ empty, so every key
  // reads as missing.
  ArgReader(std::string_view command, const CallArgs& args) : command_(command) {
    if (const auto* text = std::get_if<std::string>(&args)) {
      bytes_ = false;
      simdjson::dom::element root;
      // The true lets simdjson copy the text into its own padded buffer; object_ then refers into
      // parser_, which lives as long as the reader.
      if (!parser_.parse(text->data(), text->size(), true).get(root) && root.is_object()) {
        // value_unsafe is reached only after get succeeded and is_object held.
        object_ = root.get_object().value_unsafe();
      } else if (auto repaired = repair_lone_surrogates(*text)) {
        // The other members are read as sent.
        simdjson::dom::object object;
        // The repaired text is parsed by the same parser; not_text_ records the keys whose values
        // held a lone surrogate, so lookup refuses only those keys.
        if (!parser_.parse(repaired->text).get_object().get(object)) {
          object_ = object;
          not_text_ = std::move(repaired->not_text);
        }
      }
    }
  }

  Result<std::string> read(Text arg) const {
    auto value = lookup(arg.key);
    if (!value) return std::unexpected(value.error());
    std::string_view text;
    // get_string yields a nonzero error code for any non-string, so true here means a type
    // mismatch.
    if (value->get_string().get(text)) {
      return invalid(arg.key, "invalid type: " + describe(*value) + ", expected a string");
    }
    return std::string(text);
  }

  Result<std::vector<std::string>> read(TextList arg) const {
    auto value = lookup(arg.key);
    if (!value) return std::unexpected(value.error());
    simdjson::dom::array array;
    if (value->get_array().get(array)) {
      return invalid(arg.key, "invalid type: " + describe(*value) + ", expected a list of strings");
    }
    std::vector<std::string> out;
    out.reserve(array.size());
    std::size_t index = 0;
    // index counts the items, so the error names the first non-string: ["a", 1] reports number 1
    // at index 1.
    for (simdjson::dom::element item : array) {
      std::string_view text;
      if (item.get_string().get(text)) {
        return invalid(
            arg.key, "invalid type: " + describe(item) + " at index " + std::to_string(index) + ", expected a string");
      }
      out.emplace_back(text);
      ++index;
    }
    return out;
  }

 private:
  Result<simdjson::dom::element> lookup(const char* key) const {
    if (bytes_) {
      // Checked first, so a bytes call reports the payload kind rather than a missing key.
      return invalid(key, "command " + std::string(command_) + " expected a value for key " + key +
                              " but the IPC call used a bytes payload");
    }
    simdjson::dom::element value;
    if (!object_ || object_->at_key(key).get(value)) {
      return invalid(key, "command " + std::string(command_) + " missing required key " + key);
    }
    // The key exists in the repaired JSON, but its original value held a lone UTF-16 surrogate, so
    // it is still refused.
    if (not_text_.contains(key)) return invalid(key, "invalid value: not valid text (a lone UTF-16 surrogate)");
    return value;
  }

  std::unexpected<CommandError> invalid(std::string_view key, const std::string& detail) const {
    return fail("invalid args `" + std::string(key) + "` for command `" + std::string(command_) + "`: " + detail);
  }

  std::string_view command_;
  bool bytes_ = true;
  simdjson::dom::parser parser_;
  std::optional<simdjson::dom::object> object_;
  std::set<std::string, std::less<>> not_text_;  // keys whose values hold a lone surrogate
};

// Answer encoding: the bare JSON value of the result, or the error text.
template <class T>
Answer encode(const Result<T>& result) {
  // Errors pass through unchanged with ok false; a void success is the JSON literal null.
  if (!result) return Answer{false, result.error().message};
  if constexpr (std::is_void_v<T>) {
    return Answer{true, "null"};
  } else {
    Json value;
    if constexpr (std::is_same_v<T, std::optional<std::string>>) {
      // An optional string encodes as the string itself or as JSON null.
      value = result->has_value() ? Json(**result) : Json(nullptr);
    } else {
      value = *result;
    }
    // dump(-1) writes compact JSON; with the replace handler, invalid UTF-8 inside strings becomes
    // U+FFFD instead of throwing.
    return Answer{true, value.dump(-1, ' ', false, Json::error_handler_t::replace)};
  }
}

// Reads the arguments by their keys in order (the first failure is the one
// reported), then runs the body with the values.
template <class Body, class... Args>
Answer run_with(const ArgReader& reader, Body&& body, Args... args) {
  // The descriptors go into a tuple so the index-sequence lambda can get each one by position.
  std::tuple<Args...> key_tuple{args...};
  std::tuple<std::optional<typename Args::type>...> values;
  std::optional<CommandError> failure;
  // The comma fold reads the keys left to right, and once failure is set the remaining reads are
  // skipped: with Text{"data"}, Text{"ext"} and both missing, only data is reported.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          if (failure) return;
          auto value = reader.read(std::get<I>(key_tuple));
          if (value) {
            std::get<I>(values) = std::move(*value);
          } else {
            failure = value.error();
          }
        }(),
        ...);
  }
  (std::index_sequence_for<Args...>{});
  if (failure) return Answer{false, failure->message};
  // No read failed, so every optional is engaged; each value is moved into the body in declaration
  // order.
  return std::apply([&](auto&... value) { return encode(body(std::move(*value)...)); }, values);
}

using Runner = Answer (*)(const ArgReader&, const AppHandle&);

// One table entry: its public info and a captureless lambda converted to a function pointer.
struct Command {
  CommandInfo info;
  Runner run;
};

const std::vector<Command>& commands() {
  // Built once on first use under C++'s thread-safe static initialisation; command_table reports
  // entries in this order.
  static const std::vector<Command> table = {
      {{"read_asset", Runs::Main},
       [](const ArgReader& r, const AppHandle& app) {
         return run_with(
             r, [&](auto... a) { return read_asset(app, std::move(a)...); }, Text{"reference"});
       }},
      {{"save_asset", Runs::Main},
       [](const ArgReader& r, const AppHandle& app) {
         return run_with(
             r, [&](auto... a) { return save_asset(app, std::move(a)...); }, Text{"data"}, Text{"ext"});
       }},
      {{"claim_autosave", Runs::Main},
       [](const ArgReader& r, const AppHandle& app) { return run_with(r, [&] { return claim_autosave(app); }); }},
      {{"read_autosave", Runs::Main},
       [](const ArgReader& r, const AppHandle& app) { return run_with(r, [&] { return read_autosave(app); }); }},
      {{"write_autosave", Runs::Main},
       [](const ArgReader& r, const AppHandle& app) {
         return run_with(
             r, [&](auto... a) { return write_autosave(app, std::move(a)...); }, Text{"json"});
       }},
      {{"clear_autosave", Runs::Main},
       [](const ArgReader& r, const AppHandle& app) { return run_with(r, [&] { return clear_autosave(app); }); }},
      {{"set_aside_autosave", Runs::Main},
       [](const ArgReader& r, const AppHandle& app) { return run_with(r, [&] { return set_aside_autosave(app); }); }},
      {{"save_user_template", Runs::Main},
       [](const ArgReader& r, const AppHandle& app) {
         return run_with(
             r, [&](auto... a) { return save_user_template(app, std::move(a)...); }, Text{"json"});
       }},
      {{"list_user_templates", Runs::Main},
       [](const ArgReader& r, const AppHandle& app) { return run_with(r, [&] { return list_user_templates(app); }); }},
      {{"delete_user_template", Runs::Main},
       [](const ArgReader& r, const AppHandle& app) {
         return run_with(
             r, [&](auto... a) { return delete_user_template(app, std::move(a)...); }, Text{"id"});
       }},
      {{"scan_capture_dir", Runs::Main},
       [](const ArgReader& r, const AppHandle&) {
         return run_with(
             r, [&](auto... a) { return scan_capture_dir(std::move(a)...); }, Text{"dir"});
       }},
      {{"import_capture_files", Runs::Main},
       [](const ArgReader& r, const AppHandle& app) {
         return run_with(
             r, [&](auto... a) { return import_capture_files(app, std::move(a)...); }, Text{"dir"}, TextList{"rels"});
       }},
      {{"list_emulators", Runs::Main},
       [](const ArgReader& r, const AppHandle&) { return run_with(r, [&] { return list_emulators(); }); }},
      {{"capture_emulator", Runs::Main},
       [](const ArgReader& r, const AppHandle&) {
         return run_with(
             r, [&](auto... a) { return capture_emulator(std::move(a)...); }, Text{"id"}, Text{"platform"});
       }},
      {{"capture_emulator_themed", Runs::Main},
       [](const ArgReader& r, const AppHandle&) {
         return run_with(
             r, [&](auto... a) { return capture_emulator_themed(std::move(a)...); }, Text{"id"}, Text{"platform"});
       }},
      {{"emulator_diagnostics", Runs::Main},
       [](const ArgReader& r, const AppHandle&) { return run_with(r, [&] { return emulator_diagnostics(); }); }},
      {{"save_credential", Runs::Main},
       [](const ArgReader& r, const AppHandle&) {
         return run_with(
             r, [&](auto... a) { return save_credential(std::move(a)...); }, Text{"kind"}, Text{"data"});
       }},
      {{"load_credential", Runs::Main},
       [](const ArgReader& r, const AppHandle&) {
         return run_with(
             r, [&](auto... a) { return load_credential(std::move(a)...); }, Text{"kind"});
       }},
      {{"has_credential", Runs::Main},
       [](const ArgReader& r, const AppHandle&) {
         return run_with(
             r, [&](auto... a) { return has_credential(std::move(a)...); }, Text{"kind"});
       }},
      {{"clear_credential", Runs::Main},
       [](const ArgReader& r, const AppHandle&) {
         return run_with(
             r, [&](auto... a) { return clear_credential(std::move(a)...); }, Text{"kind"});
       }},
      {{"ai_translate", Runs::Worker},
       [](const ArgReader& r, const AppHandle&) {
         // Keys are read, and a failure reported, in this order, which is also the parameter order
         // of ai_translate: texts, source, targets.
         return run_with(
             r, [&](auto... a) { return ai_translate(std::move(a)...); }, TextList{"texts"}, Text{"source"},
             TextList{"targets"});
       }},
      {{"asc_list_apps", Runs::Worker},
       [](const ArgReader& r, const AppHandle&) { return run_with(r, [&] { return asc_list_apps(); }); }},
      {{"asc_upload_screenshot", Runs::Worker},
       [](const ArgReader& r, const AppHandle&) {
         // Five text arguments are read in this order; only the first one that is missing or
         // mistyped is reported.
         return run_with(
             r, [&](auto... a) { return asc_upload_screenshot(std::move(a)...); }, Text{"appId"}, Text{"locale"},
             Text{"displayType"}, Text{"fileName"}, Text{"data"});
       }},
      {{"play_validate", Runs::Worker},
       [](const ArgReader& r, const AppHandle&) { return run_with(r, [&] { return play_validate(); }); }},
      {{"play_upload_screenshots", Runs::Worker},
       [](const ArgReader& r, const AppHandle&) {
         return run_with(
             r, [&](auto... a) { return play_upload_screenshots(std::move(a)...); }, Text{"packageName"},
             Text{"language"}, Text{"imageType"}, TextList{"images"});
       }},
  };
  return table;
}

// Linear scan with exact comparison, so case matters and the first matching entry wins.
const Command* find(std::string_view name) {
  for (const auto& command : commands()) {
    if (command.info.name == name) return &command;
  }
  return nullptr;
}

// The boundary of every call: whatever still escapes a body (a library
// call that throws, memory running out) becomes this call's error answer
// instead of ending the program and the user's unsaved work with it.
Answer run_guarded(const Command& command, const CallArgs& args, const AppHandle& app) {
  try {
    // The reader is built inside the try, so an exception thrown while parsing also becomes this
    // command's error answer.
    ArgReader reader(command.info.name, args);
    return command.run(reader, app);
  } catch (...) {
    return Answer{false, escaped_error_text(command.info.name)};
  }
}

}  // namespace

const std::vector<CommandInfo>& command_table() {
  // Derived once from the full table, so the public list and the dispatch table hold the same
  // names in the same order.
  static const std::vector<CommandInfo> infos = [] {
    std::vector<CommandInfo> out;
    for (const auto& command : commands()) out.push_back(command.info);
    return out;
  }();
  return infos;
}

// An unknown name such as foo answers "Command foo not found".
std::string not_found_error(std::string_view name) { return "Command " + std::string(name) + " not found"; }

Answer run_command(std::string_view name, const CallArgs& args, const AppHandle& app) {
  const Command* command = find(name);
  if (!command) return Answer{false, not_found_error(name)};
  return run_guarded(*command, args, app);
}

bool dispatch_command(Call& call, const AppHandle& app, const Spawn& spawn) {
  const Command* command = find(call.name);
  // An unknown name leaves call untouched, its reply included, so the caller can still answer it.
  if (!command) return false;
  if (command->info.runs == Runs::Main) {
    // Main commands are answered before dispatch_command returns.
    call.reply(run_guarded(*command, call.args, app));
    return true;
  }
  // The task owns the call: it reads the arguments, runs the body and answers.
  spawn([command, app, args = std::move(call.args), reply = std::move(call.reply)]() mutable {
    // The reply runs on the worker thread, once per task.
    reply(run_guarded(*command, args, app));
  });
  return true;
}

}  // namespace tavro
