// The native floor of a large bridge argument: strict base64 decode of the
// same text in-process. Prints the median of several runs in milliseconds.
//   bench_base64_decode <file holding the base64 text>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "base/base64.hpp"
#include "base/files.hpp"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  auto text = tavro::read_whole_file(argv[1]);
  if (!text) return 1;
  std::vector<double> ms;
  for (int i = 0; i < 7; ++i) {
    const auto start = std::chrono::steady_clock::now();
    auto bytes = tavro::base64_decode(*text);
    const auto end = std::chrono::steady_clock::now();
    if (!bytes) return 1;
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%.3f\n", ms[ms.size() / 2]);
}
