#pragma once
// Child processes for the helpers the program drives (adb). A child gets its
// arguments as a vector, never through a shell, so no argument can change what
// runs; it inherits the environment and the working folder, reads an empty
// standard input, and has its standard output and standard error captured.
#include <chrono>
#include <expected>
#include <string>
#include <vector>

namespace tavro::platform {

struct ProcessOutput {
  // The exit status; a child ended by a signal reads 128 + the signal number,
  // as a shell reports it, so "not 0" is the one test a caller needs.
  int status = 0;
  std::string out;  // standard output, as bytes
  std::string err;  // standard error, as bytes
};

// Why a run gave no output: the child could not be started (text is the
// system's reason, "No such file or directory"), or it was still running when
// its time limit ran out and was ended ("timed out after 30 s").
struct ProcessFailure {
  bool timed_out = false;
  std::string text;
};

// Runs `program` with `args` and waits for it to end, at most `limit`; on
// expiry the child and everything it started in its own process group is
// ended. A program name without a folder separator is looked up on the
// program search path each time.
std::expected<ProcessOutput, ProcessFailure> run_process(const std::string& program,
                                                         const std::vector<std::string>& args,
                                                         std::chrono::milliseconds limit);

// "30 s", "250 ms": the limit as the timeout text names it.
std::string describe_limit(std::chrono::milliseconds limit);

}  // namespace tavro::platform
