#include "emulator/adb.hpp"

#include <system_error>

#include "platform/android_sdk.hpp"

namespace tavro {
// What the existence test asks is only that a metadata query on the path
// succeeds: whether it can run shows when it is started.
bool something_exists_at(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  return !error && status.type() != std::filesystem::file_type::not_found;
}

AdbRun run_adb(const Adb& adb, const std::vector<std::string>& args, std::chrono::milliseconds limit) {
  return platform::run_process(adb.location, args, limit, adb.max_output);
}

std::string no_answer_text(const std::string& step, std::chrono::milliseconds limit) {
  return "adb did not answer within " + platform::describe_limit(limit) + " (adb " + step + ")";
}

Result<std::optional<Adb>> find_adb(AdbTimeLimits limits) {
  Adb on_path{platform::adb_program_name(), limits};
  auto probe = run_adb(on_path, {"version"}, limits.quick);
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
  if (!probe && probe.error().kind == platform::ProcessFailure::Kind::timed_out) {
    return fail(no_answer_text("version", limits.quick));
  }
  return std::optional<Adb>();
}

std::array<std::filesystem::path, 2> standard_adb_paths() { return platform::standard_adb_paths(); }

}  // namespace tavro
