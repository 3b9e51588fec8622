#pragma once
// Whole-file reads and writes. A write goes to a temporary file in the same
// folder, is flushed and then renamed over the target, so a reader sees the
// old content or the new one, never a torn file.
#include <cstddef>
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

// The name of a temporary file of the writes above (".NAME.<16 hex>.tmp").
bool is_temp_file_name(std::string_view name);

// Removes, from this one folder, the temporary files that writes killed
// before their rename left behind: only names of the writes' own pattern,
// only plain files, and only those no running write owns (a write holds an
// advisory lock on its temporary file until it is renamed or removed, in
// this process or another). Answers how many it removed.
std::size_t remove_left_over_temp_files(const std::filesystem::path& folder);

}  // namespace tavro
