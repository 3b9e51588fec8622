#pragma once
// Errors as values across the command boundary: every command body answers
// its result or one plain text that the interface shows unchanged.
#include <exception>
#include <expected>
#include <string>
#include <string_view>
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

// Inside a catch (...) at a call's boundary: the text of the exception being
// handled, so that what escaped a body answers that call instead of ending
// the program.
inline std::string escaped_error_text(std::string_view what) {
  try {
    throw;
  } catch (const std::exception& e) {
    return std::string(what) + ": internal error: " + e.what();
  } catch (...) {
    return std::string(what) + ": internal error";
  }
}

}  // namespace tavro
