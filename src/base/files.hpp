#pragma once
// Whole-file reads and writes. A write goes to a temporary file in the same
// folder, is flushed and then renamed over the target, so a reader sees the
// old content or the new one, never a torn file.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tavro {

// Errors are the system's text ("No such file or directory") for the caller
// to put after its own words.
Result<std::string> read_whole_file(const std::filesystem::path& path);
Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// Like write_file_atomic, but leaves an existing file of that name untouched
// (content-addressed files): true when it wrote, false when the name existed.
Result<bool> write_file_if_absent(const std::filesystem::path& path, std::string_view bytes);

// Renames `from` to `to` unless something of that name exists: true when it
// moved, false when the name was taken (`from` then stays where it was).
Result<bool> rename_if_absent(const std::filesystem::path& from, const std::filesystem::path& to);

std::string errno_text(int error);

}  // namespace tavro
