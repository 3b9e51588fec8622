#pragma once
// The program's 24 native commands: matching a call by name, reading its
// arguments by key and encoding the answer as one bare JSON value.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/app_handle.hpp"

namespace tavro {

// One answer to one call: the JSON text of the result, or the error text.
struct Answer {
  bool ok = false;
  std::string text;
};

using Reply = std::function<void(Answer)>;

// The arguments as the page sent them: normally the JSON text of one object;
// raw bytes when the page posted a binary payload instead.
using CallArgs = std::variant<std::string, std::vector<std::uint8_t>>;

struct Call {
  std::string name;
  CallArgs args;
  Reply reply;  // called exactly once, possibly from a worker thread
};

// Hands a task to the worker pool of the shell's asynchronous runtime.
using Spawn = std::function<void(std::function<void()>)>;

enum class Runs { Main, Worker };

// The table's names, in table order, with where each runs.
struct CommandInfo {
  std::string_view name;
  Runs runs;
};
const std::vector<CommandInfo>& command_table();

// True when the name is in the table: the call is then answered here, at once
// for main-thread commands, later from a worker task for the network commands.
// False when it is not; the caller answers with not_found_error().
bool dispatch_command(Call& call, const AppHandle& app, const Spawn& spawn);

std::string not_found_error(std::string_view name);

// Runs one command in place, whatever its table entry says; the shell uses
// dispatch_command, tests and benchmarks use this.
Answer run_command(std::string_view name, const CallArgs& args, const AppHandle& app);

}  // namespace tavro
