#include "platform/process.hpp"

#include <algorithm>

namespace tavro::platform {

std::expected<void, ProcessFailure> refuse_nul(const std::string& program, const std::vector<std::string>& args) {
  if (program.find('\0') != std::string::npos) {
    return std::unexpected(ProcessFailure{ProcessFailure::Kind::not_started, "program name holds a NUL character"});
  }
  for (const auto& arg : args) {
    if (arg.find('\0') != std::string::npos) {
      return std::unexpected(ProcessFailure{ProcessFailure::Kind::not_started, "argument holds a NUL character"});
    }
  }
  return {};
}

std::string describe_limit(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  if (ms >= 1000 && ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

std::string describe_size(std::size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

ProcessFailure too_much_output(bool error_stream, std::size_t max_output) {
  return ProcessFailure{ProcessFailure::Kind::too_much_output, std::string(error_stream ? "error output" : "output") +
                                                                   " larger than " + describe_size(max_output)};
}

bool append_bounded(std::string& into, std::string_view piece, std::size_t max_output) {
  if (piece.size() > max_output - into.size()) return false;
  // Past a megabyte the buffer takes the whole bound at once: its pages only
  // count once written, while doubling would hold the old buffer and the new
  // one together, half as much again as the bound.
  const std::size_t needed = into.size() + piece.size();
  if (needed > into.capacity()) {
    into.reserve(std::min(max_output, needed > (1u << 20) ? max_output : std::max(needed, 2 * into.capacity())));
  }
  into.append(piece);
  return true;
}

}  // namespace tavro::platform
