#pragma once
// The peak resident size of this process since the last reset (Linux keeps
// it per process), for tests that a flood of input leaves memory bounded.
#include <cstddef>
#include <fstream>
#include <string>

namespace tavro::testing {

inline void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

inline std::size_t peak_memory_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

}  // namespace tavro::testing
