#include "platform/process.hpp"

namespace tavro::platform {

std::string describe_limit(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  if (ms >= 1000 && ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

}  // namespace tavro::platform
