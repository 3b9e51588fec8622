#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/process.hpp"

extern char** environ;

namespace tavro::platform {
namespace {

using Clock = std::chrono::steady_clock;

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

ProcessFailure start_failure(int error) {
  return ProcessFailure{ProcessFailure::Kind::not_started, std::strerror(error)};
}

std::expected<Pipe, int> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno);
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { ::posix_spawnattr_init(&attributes_); }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// Owns a started child until it is reaped. A run that is given up on (time
// limit, output bound, an error while waiting) ends the child's whole process
// group, so nothing it started keeps running or keeps our pipes open; the
// group keeps its number while any member lives, also after the child itself
// is reaped.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid), group_(pid) {}
  ~Child() {
    if (pid_ > 0) end();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The exit status once the child has ended, without waiting for it.
  std::optional<int> reaped() {
    int raw = 0;
    pid_t got;
    while ((got = ::waitpid(pid_, &raw, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (got == 0) return std::nullopt;
    pid_ = -1;
    return status_of(raw);
  }

  void end() {
    ::kill(-group_, SIGKILL);
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int raw = 0;
    while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  static int status_of(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return 255;
  }

  pid_t pid_;
  pid_t group_;
};

enum class Drained { more, ended, too_much };

// Reads one pipe's available bytes, at most up to `max_output` in all.
Drained drain(Fd& fd, std::string& into, std::size_t max_output) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      if (!append_bounded(into, std::string_view(buffer, static_cast<std::size_t>(n)), max_output)) {
        return Drained::too_much;
      }
      if (static_cast<std::size_t>(n) < sizeof buffer) return Drained::more;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return Drained::more;
    fd.reset();
    return Drained::ended;
  }
}

}  // namespace

std::expected<ProcessOutput, ProcessFailure> run_process(const std::string& program,
                                                         const std::vector<std::string>& args,
                                                         std::chrono::milliseconds limit, std::size_t max_output) {
  if (auto refused = refuse_nul(program, args); !refused) return std::unexpected(refused.error());

  auto out_pipe = make_pipe();
  if (!out_pipe) return std::unexpected(start_failure(out_pipe.error()));
  auto err_pipe = make_pipe();
  if (!err_pipe) return std::unexpected(start_failure(err_pipe.error()));

  SpawnActions actions;
  ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(actions.get(), out_pipe->write.get(), STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(actions.get(), err_pipe->write.get(), STDERR_FILENO);

  // Its own process group, so that the whole run can be ended on expiry; a
  // clean signal mask and SIGPIPE and SIGXFSZ at their defaults, whatever
  // this process set.
  SpawnAttributes attributes;
  sigset_t none;
  sigset_t defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  ::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  ::posix_spawnattr_setpgroup(attributes.get(), 0);
  ::posix_spawnattr_setsigmask(attributes.get(), &none);
  ::posix_spawnattr_setsigdefault(attributes.get(), &defaults);

  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const auto deadline = Clock::now() + limit;
  pid_t pid = -1;
  if (const int error = ::posix_spawnp(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ)) {
    return std::unexpected(start_failure(error));
  }
  Child child(pid);
  out_pipe->write.reset();
  err_pipe->write.reset();
  ::fcntl(out_pipe->read.get(), F_SETFL, O_NONBLOCK);
  ::fcntl(err_pipe->read.get(), F_SETFL, O_NONBLOCK);

  // The pidfd wakes the wait when the child itself ends; without one (an old
  // kernel, a sandbox refusing the call) its end is looked for every 50 ms.
  // The run is over when the child has ended and both pipes are at their end,
  // or a short grace after its end whatever a helper it started still holds
  // open: adb starting its server, or a wrapper script, exits with its answer
  // while the helper keeps the streams. That helper is left running, as after
  // a start from a terminal: ending the group here would also stop an adb
  // server that stays in it, which every later run talks to.
  Fd exited(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  std::optional<Clock::time_point> ended;
  ProcessOutput output;
  Fd& out = out_pipe->read;
  Fd& err = err_pipe->read;
  while (out.open() || err.open() || !ended) {
    const auto now = Clock::now();
    const auto until = ended ? std::min(deadline, *ended + kExitGrace) : deadline;
    if (now >= until) {
      if (ended) break;
      child.end();
      return std::unexpected(
          ProcessFailure{ProcessFailure::Kind::timed_out, "timed out after " + describe_limit(limit)});
    }
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now);
    if (!ended && !exited.open()) wait = std::min(wait, std::chrono::milliseconds(50));
    std::array<pollfd, 3> watched{{{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}, {exited.get(), POLLIN, 0}}};
    if (ended) watched[2].fd = -1;
    const int ready =
        ::poll(watched.data(), watched.size(), static_cast<int>(std::min<long long>(wait.count(), 1 << 30)));
    if (ready < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      child.end();
      return std::unexpected(ProcessFailure{ProcessFailure::Kind::not_started, std::strerror(error)});
    }
    // Past the bound the child and its group are ended, also when the child
    // itself has already exited and a helper pours on, and our ends of the
    // pipes are closed: whatever they still write goes nowhere.
    for (const bool error_stream : {false, true}) {
      if (!watched[error_stream ? 1 : 0].revents) continue;
      Fd& stream = error_stream ? err : out;
      if (drain(stream, error_stream ? output.err : output.out, max_output) == Drained::too_much) {
        child.end();
        return std::unexpected(too_much_output(error_stream, max_output));
      }
    }
    if (!ended && (watched[2].revents || !exited.open())) {
      if (const auto status = child.reaped()) {
        output.status = *status;
        ended = Clock::now();
      }
    }
  }
  return output;
}

}  // namespace tavro::platform
