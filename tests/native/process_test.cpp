/*
 * Exercises run_process, which starts a program with an argument list, a time limit and an output
 * byte bound, and gives back either the captured standard output, standard error and exit status,
 * or a failure with a kind and a text. Most cases go through sh, which runs a script under /bin/sh
 * -c, so the shell's own features ($$, $!, background jobs, exit codes) set up each scenario.
 * Helpers started by a script write their pid into a TempDir file, and gone and running read
 * /proc/<pid>/stat to check whether the helper was ended or left alive. The last two tests pin the
 * size and limit texts that appear in the failure messages.
 */
#include "platform/process.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "fake_adb.hpp"

namespace tavro::platform {
namespace {

using namespace std::chrono_literals;
using tavro::testing::TempDir;

// 64u << 20 is 67108864 bytes, the 64 MiB named below, so no test through sh reaches the bound by
// accident.
std::expected<ProcessOutput, ProcessFailure> sh(const std::string& script, std::chrono::milliseconds limit = 10s) {
  return run_process("/bin/sh", {"-c", script}, limit, 64u << 20);
}

TEST(Process, CapturesBothStreamsAsBytesAndTheExitStatus) {
  // \000 and \377 are octal escapes, so the output holds a NUL and a 0xFF byte; the explicit
  // length 5 keeps std::string from stopping at the NUL.
  auto run = sh(R"(printf 'out\000\377' ; printf 'err\n' >&2 ; exit 3)");
  // gtest evaluates the streamed message only when the assertion fails, so run.error() is read
  // only when run holds no value.
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->out, std::string("out\0\xFF", 5));
  EXPECT_EQ(run->err, "err\n");
  EXPECT_EQ(run->status, 3);
}

TEST(Process, ReadsLargeOutputOnBothStreamsWithoutStalling) {
  // A megabyte on standard error before anything on standard output fills
  // the pipe a reader of standard output alone would never empty.
  auto run = sh("head -c 1048576 /dev/zero >&2; head -c 2097152 /dev/zero");
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->err.size(), 1048576u);
  EXPECT_EQ(run->out.size(), 2097152u);
}

TEST(Process, ArgumentsArriveVerbatimOnePerSlot) {
  // No shell stands between these and printf, so metacharacters arrive untouched; printf repeats
  // "%s\n" once per remaining argument, the empty one gives a blank line, and "-n" after the
  // format is printed, not taken as an option.
  const std::vector<std::string> args = {"%s\n", "a b", "; rm -rf ~", "$(id)", "`id`", "", "*", "'\"\\", "-n"};
  auto run = run_process("printf", args, 10s, 1u << 20);
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->out, "a b\n; rm -rf ~\n$(id)\n`id`\n\n*\n'\"\\\n-n\n");
}

TEST(Process, StandardInputIsEmptyAndEnvironmentIsInherited) {
  tavro::testing::EnvOverride env;
  env.set("TAVRO_PROCESS_PROBE", "inherited");
  // cat returns at once only if standard input is already at its end; the bracketed value shows
  // the variable set here reached the child.
  auto run = sh("cat; printf '[%s]' \"$TAVRO_PROCESS_PROBE\"");
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->out, "[inherited]");
}

TEST(Process, SignalEndReadsAsShellStatus) {
  // $$ is the shell's own pid, so it kills itself; a SIGTERM death must read as 128 + 15 = 143,
  // the shell convention, not as a failure.
  auto run = sh("kill -TERM $$");
  ASSERT_TRUE(run);
  EXPECT_EQ(run->status, 128 + SIGTERM);
}

TEST(Process, StartFailuresCarryTheSystemsReason) {
  TempDir dir;
  const auto plain = dir.path() / "plain-file";
  // A shebang but no execute bit, so starting it fails with EACCES.
  std::ofstream(plain) << "#!/bin/sh\necho hi\n";
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string text;
  };
  // Each start failure must be not_started with the system's reason text; a NUL inside an argument
  // cannot be passed in a C-string argv and gets its own text.
  const Case cases[] = {
      {"tavro-no-such-program-anywhere", {}, "No such file or directory"},
      {(dir.path() / "missing").string(), {}, "No such file or directory"},
      {plain.string(), {}, "Permission denied"},
      {dir.path().string(), {}, "Permission denied"},
      {"printf", {std::string("a\0b", 3)}, "argument holds a NUL character"},
  };
  for (const auto& c : cases) {
    auto run = run_process(c.program, c.args, 10s, 1u << 20);
    ASSERT_FALSE(run) << c.program;
    EXPECT_EQ(run.error().kind, ProcessFailure::Kind::not_started);
    EXPECT_EQ(run.error().text, c.text) << c.program;
  }
}

// Up to 500 polls 10 ms apart, about five seconds; a missing /proc entry or a zombie (Z) or dead
// (X) state counts as ended.
bool gone(pid_t pid) {
  // Ended processes may stay zombies for a moment until their new parent reaps them.
  for (int i = 0; i < 500; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    // The state letter follows the last ')' and a space; rfind is used because the command name
    // inside the parentheses may itself hold ')'.
    const auto state = line.substr(line.rfind(')') + 2, 1);
    if (state == "Z" || state == "X") return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(Process, ChildStillRunningAtItsLimitIsEndedWithWhatItStarted) {
  TempDir dir;
  const auto pid_file = dir.path() / "pid";
  // sleep is backgrounded and the shell waits on it, so both are alive at the 300 ms limit; the
  // helper must be ended too, not only the shell.
  auto run = sh("sleep 30 & echo $! > '" + pid_file.string() + "'; wait", 300ms);
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().kind, ProcessFailure::Kind::timed_out);
  EXPECT_EQ(run.error().text, "timed out after 300 ms");
  const pid_t helper = std::stoi(tavro::testing::read_file(pid_file));
  EXPECT_TRUE(gone(helper));
}

bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  // One read with no waiting, unlike gone: the helper must be alive right now, and a zombie does
  // not count.
  return std::getline(stat, line) && line.substr(line.rfind(')') + 2, 1) != "Z";
}

// An adb starting its server, or a wrapper script, exits with its answer
// while a helper it started still holds the streams: the run ends with the
// answer soon after the program itself, and the helper is left running.
TEST(Process, ProgramThatExitsIsDoneWhateverItsHelpersHoldOpen) {
  struct Case {
    const char* name;
    std::string helper;
  };
  const Case cases[] = {
      {"both streams held", "sleep 60 &"},
      {"standard error held", "sleep 60 >/dev/null &"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto pid_file = dir.path() / "pid";
    const auto started = std::chrono::steady_clock::now();
    // The backgrounded sleep inherits the shell's pipes, so they stay open after the shell exits
    // with 3.
    auto run = sh(c.helper + " echo $! > '" + pid_file.string() + "'; echo answer; echo notice >&2; exit 3", 20s);
    const auto took = std::chrono::steady_clock::now() - started;
    const pid_t helper = std::stoi(tavro::testing::read_file(pid_file));
    ASSERT_TRUE(run) << c.name << ": " << run.error().text;
    EXPECT_EQ(run->out, "answer\n") << c.name;
    EXPECT_EQ(run->err, "notice\n") << c.name;
    EXPECT_EQ(run->status, 3) << c.name;
    // Six seconds is far below the 20 s limit and the 60 s sleep, so passing shows the run did not
    // wait for the pipes to close.
    EXPECT_LT(took, 6s) << c.name;
    EXPECT_TRUE(running(helper)) << c.name;
    ::kill(helper, SIGKILL);
  }
}

TEST(Process, OutputPastItsBoundEndsTheRunWithWhatItStarted) {
  struct Case {
    std::string script;
    std::optional<std::string> text;  // none: the run succeeds
  };
  // With a bound of 4096, exactly 4096 bytes on either stream succeeds and 4097 fails, and the
  // text names the stream that went over.
  const Case cases[] = {
      {"head -c 4096 /dev/zero", std::nullopt},
      {"head -c 4096 /dev/zero >&2", std::nullopt},
      {"head -c 4097 /dev/zero", "output larger than 4 KiB"},
      {"head -c 4097 /dev/zero >&2", "error output larger than 4 KiB"},
      // Without end, from a helper the child started: the run does not wait
      // for the time limit, and the helper is ended with it.
      {"cat /dev/zero & echo $! > \"$PID_FILE\"; wait", "output larger than 4 KiB"},
      // Or once the child itself has already exited.
      {"cat /dev/zero & echo $! > \"$PID_FILE\"", "output larger than 4 KiB"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    tavro::testing::EnvOverride env;
    // The child inherits this variable, so scripts name the pid file without quoting a path into
    // them.
    env.set("PID_FILE", (dir.path() / "pid").string());
    auto run = run_process("/bin/sh", {"-c", c.script}, 30s, 4096);
    if (!c.text) {
      ASSERT_TRUE(run) << c.script << ": " << run.error().text;
      EXPECT_EQ(run->out.size() + run->err.size(), 4096u) << c.script;
      continue;
    }
    ASSERT_FALSE(run) << c.script;
    EXPECT_EQ(run.error().kind, ProcessFailure::Kind::too_much_output);
    EXPECT_EQ(run.error().text, *c.text);
    // Only the helper cases write a pid file; that helper copying /dev/zero must have been ended
    // with the run.
    if (std::filesystem::exists(dir.path() / "pid")) {
      EXPECT_TRUE(gone(std::stoi(tavro::testing::read_file(dir.path() / "pid")))) << c.script;
    }
  }
}

TEST(Process, SizesAreDescribedInTheirLargestWholeUnit) {
  // 1000 is no whole KiB so it stays in bytes; (1 << 20) + 1024 is 1025 × 1024, whole in KiB but
  // not in MiB.
  EXPECT_EQ(describe_size(64u << 20), "64 MiB");
  EXPECT_EQ(describe_size(4096), "4 KiB");
  EXPECT_EQ(describe_size(1000), "1000 bytes");
  EXPECT_EQ(describe_size((1u << 20) + 1024), "1025 KiB");
}

TEST(Process, LimitIsDescribedInSecondsWhenWhole) {
  // 10000 ms is 10 whole seconds; 1500 ms is not whole and stays in milliseconds.
  EXPECT_EQ(describe_limit(30s), "30 s");
  EXPECT_EQ(describe_limit(10000ms), "10 s");
  EXPECT_EQ(describe_limit(1500ms), "1500 ms");
  EXPECT_EQ(describe_limit(250ms), "250 ms");
}

}  // namespace
}  // namespace tavro::platform
