#pragma once
// Child processes for the helpers the program drives (adb). A child gets its
// arguments as a vector, never through a shell, so no argument can change what
// runs; it inherits the environment and the working folder, reads an empty
// standard input, and has its standard output and standard error captured.
#include <chrono>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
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
// system's reason, "No such file or directory"), it was still running when
// its time limit ran out and was ended ("timed out after 30 s"), or it wrote
// more than a stream may hold and was ended ("output larger than 64 MiB").
struct ProcessFailure {
  enum class Kind { not_started, timed_out, too_much_output };
  Kind kind = Kind::not_started;
  std::string text;
};

// How long the streams are still read once the child itself has ended, for
// what a helper it started holds open.
inline constexpr std::chrono::milliseconds kExitGrace{1000};

// Runs `program` with `args` and waits for it to end, at most `limit`; on
// expiry, or once standard output or standard error holds more than
// `max_output` bytes, the child and everything it started in its own process
// group is ended and the pipes are closed, so neither the time nor the memory
// of a run is left to the child. Once the child has exited, the run ends with
// what it wrote when both streams are at their end, or after `kExitGrace`
// (within `limit`) while something it started still holds one open; that
// helper is left running. A program name without a folder separator is
// looked up on the program search path each time.
std::expected<ProcessOutput, ProcessFailure> run_process(const std::string& program,
                                                         const std::vector<std::string>& args,
                                                         std::chrono::milliseconds limit, std::size_t max_output);

// Refuses a program name or an argument that holds a NUL: the system would
// silently cut it short, and a shortened device serial can name another
// device.
std::expected<void, ProcessFailure> refuse_nul(const std::string& program, const std::vector<std::string>& args);

// "30 s", "250 ms": the limit as the timeout text names it.
std::string describe_limit(std::chrono::milliseconds limit);
// "64 MiB", "16 KiB", "1000 bytes": a size as the output text names it.
std::string describe_size(std::size_t bytes);
// The failure of a stream that passed `max_output`: "output larger than 64 MiB".
ProcessFailure too_much_output(bool error_stream, std::size_t max_output);
// Appends `piece` to a stream's bytes unless they would pass `max_output`;
// the string never reserves more than `max_output`.
bool append_bounded(std::string& into, std::string_view piece, std::size_t max_output);

}  // namespace tavro::platform
