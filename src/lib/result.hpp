#pragma once
// Errors as values across the command boundary: every command body answers
// its result or one plain text that the interface shows unchanged.
#include <expected>
#include <string>
#include <utility>

namespace tavro {

struct CommandError {
  std::string message;
};

template <class T>
using Result = std::expected<T, CommandError>;

inline std::unexpected<CommandError> fail(std::string message) {
  return std::unexpected(CommandError{std::move(message)});
}

}  // namespace tavro
