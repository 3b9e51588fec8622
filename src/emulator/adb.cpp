/*
 * Locates and runs adb and shapes its output for error texts. find_adb tries the bare name on the
 * search path with a quick version run, then SDK folders named in the environment, then the
 * standard install paths; run_adb applies each run's limit and output cap.
 */
#include "emulator/adb.hpp"

#include <algorithm>
#include <system_error>

#include "base/utf8.hpp"

#include "platform/android_sdk.hpp"

namespace tavro {
// What the existence test asks is only that a metadata query on the path
// succeeds: whether it can run shows when it is started.
bool something_exists_at(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  // A failed status query counts as absent; any existing entry, even a folder, counts as present.
  return !error && status.type() != std::filesystem::file_type::not_found;
}

AdbRun run_adb(const Adb& adb, const std::vector<std::string>& args, std::chrono::milliseconds limit) {
  return platform::run_process(adb.location, args, limit, adb.max_output);
}

std::string adb_said(std::string_view bytes) {
  std::size_t keep = 0;
  for (std::size_t lines = 0; keep < bytes.size() && lines < kAdbQuotedLines; ++lines) {
    const auto end = bytes.find('\n', keep);
    // keep moves past each newline, so after 40 lines it sits just after the 40th.
    keep = end == std::string_view::npos ? bytes.size() : end + 1;
  }
  keep = std::min(keep, kAdbQuotedBytes);
  // Not inside a character: back to the start of the one the bound cuts.
  if (keep < bytes.size()) {
    // At most three steps back, the most continuation bytes one character has; a bound inside a
    // three-byte character moves back to its lead byte.
    for (int back = 0; back < 3 && keep > 0 && (static_cast<unsigned char>(bytes[keep]) & 0xC0) == 0x80; ++back) {
      --keep;
    }
  }
  std::string text = utf8_lossy(bytes.substr(0, keep));
  if (keep == bytes.size()) return text;
  if (!text.empty() && !text.ends_with('\n')) text += '\n';
  // 10000 bytes of ASCII on one line keep 8192 and end with "[1808 more bytes of adb's output left
  // out]".
  return text + "[" + std::to_string(bytes.size() - keep) + " more bytes of adb's output left out]";
}

std::string no_answer_text(const std::string& step, std::chrono::milliseconds limit) {
  return "adb did not answer within " + platform::describe_limit(limit) + " (adb " + step + ")";
}

Result<std::optional<Adb>> find_adb(AdbTimeLimits limits) {
  Adb on_path{platform::adb_program_name(), limits};
  auto probe = run_adb(on_path, {"version"}, limits.quick);
  // Exit status 0 means adb runs under its bare name, which is searched for again on each start.
  if (probe && probe->status == 0) return on_path;

  for (const char* variable : {"ANDROID_HOME", "ANDROID_SDK_ROOT", "ANDROID_SDK"}) {
    const auto root = platform::sdk_root_variable(variable);
    if (!root) continue;
    const auto candidate = platform::sdk_adb_path(*root);
    if (something_exists_at(candidate)) return Adb{platform::path_utf8(candidate), limits};
  }
  for (const auto& candidate : standard_adb_paths()) {
    if (something_exists_at(candidate)) return Adb{platform::path_utf8(candidate), limits};
  }
  // Checked only after every fallback, so an adb found elsewhere wins over one on the path that
  // hung.
  if (!probe && probe.error().kind == platform::ProcessFailure::Kind::timed_out) {
    return fail(no_answer_text("version", limits.quick));
  }
  return std::optional<Adb>();
}

std::array<std::filesystem::path, 2> standard_adb_paths() { return platform::standard_adb_paths(); }

}  // namespace tavro
