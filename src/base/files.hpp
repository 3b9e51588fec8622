#pragma once
// Whole-file reads and writes. A write goes to a temporary file in the same
// folder, is flushed and then renamed over the target, so a reader sees the
// old content or the new one, never a torn file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace tavro {

// Errors are the system's text ("No such file or directory") for the caller
// to put after its own words. Only a regular file is read: anything else (a
// folder, a pipe, a device, a socket) is refused before a byte is read, so
// that nothing can keep the reader waiting.
Result<std::string> read_whole_file(const std::filesystem::path& path);
// The same for a file that must not be larger than `limit` bytes: a larger
// one fails with "the file is larger than {limit} bytes" before more than
// `limit` bytes of it are held.
Result<std::string> read_whole_file(const std::filesystem::path& path, std::size_t limit);
Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// A content that arrives in pieces: each call fills the front of `into` and
// answers how many bytes it put there, 0 once there are no more, or why the
// content cannot be had.
using ByteSource = std::function<Result<std::size_t>(std::span<char> into)>;

// Like the one above, with the content read piece by piece into the
// temporary file, never held whole. A failing source fails the write and
// leaves the target as it was.
Result<void> write_file_atomic(const std::filesystem::path& path, const ByteSource& source);

// Everything the source gives, in memory.
Result<std::vector<std::uint8_t>> read_all(const ByteSource& source);

// Like write_file_atomic, but leaves an existing file of that name untouched
// (content-addressed files): true when it wrote, false when a regular file of
// that name existed (links followed). Anything else under the name is an
// error, never taken for the file: a folder, a pipe, a link that leads to
// one or nowhere.
Result<bool> write_file_if_absent(const std::filesystem::path& path, std::string_view bytes);

// Renames `from` to `to` unless something of that name exists: true when it
// moved, false when the name was taken (`from` then stays where it was).
Result<bool> rename_if_absent(const std::filesystem::path& from, const std::filesystem::path& to);

std::string errno_text(int error);

// The name of a temporary file of the writes above (".NAME.<16 hex>.tmp").
bool is_temp_file_name(std::string_view name);

// The NAME part of the temporary files of writes to a file named `name`: the
// name itself, or as much of it as leaves the temporary name within the
// system's 255 bytes, cut between two characters. So a temporary name is
// never the reason a name the system accepts cannot be written.
std::string_view temp_file_stem(std::string_view name);

// Removes, from this one folder, the temporary files that writes killed
// before their rename left behind: only names of the writes' own pattern,
// only plain files, and only those no running write owns (a write holds an
// advisory lock on its temporary file until it is renamed or removed, in
// this process or another). Answers how many it removed.
std::size_t remove_left_over_temp_files(const std::filesystem::path& folder);

// The same for the writes of these file names only: temporary files of
// other names stay. A folder that may be written but not listed (a drop box;
// the refusal is EACCES or EPERM) is not swept (0); any other failure to list
// it fails with the system's reason.
Result<std::size_t> remove_left_over_temp_files(const std::filesystem::path& folder,
                                                std::span<const std::string> names);

}  // namespace tavro
