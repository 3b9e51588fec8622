#include "base/files.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <set>

#include "base/unique_fd.hpp"

namespace tavro {
namespace {

// The longest file name the system takes, in bytes (NAME_MAX).
constexpr std::size_t kMostNameBytes = 255;
// What a temporary name adds after its NAME part: "." 16 hexadecimal digits ".tmp".
constexpr std::size_t kTempSuffix = 1 + 16 + 4;

std::string temp_name_for(const std::filesystem::path& path) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char suffix[17];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(rng()));
  const std::string target = path.filename().string();
  std::string name = ".";
  name.append(temp_file_stem(target)).append(".").append(suffix).append(".tmp");
  return (path.parent_path() / name).string();
}

Result<void> write_all(int fd, std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text(errno));
    }
    written += static_cast<std::size_t>(n);
  }
  return {};
}

// A temporary file of a write that is still running. The write holds an
// advisory lock on it from its creation until it is renamed into place or
// removed, so that the start-up sweep (remove_left_over_temp_files) can tell a
// file a killed write left behind from one a running write owns, in this
// process or in another instance of the program.
struct TempFile {
  std::string path;
  UniqueFd owner;  // the lock is the open file's, and goes with its last descriptor
};

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Locks a file just created under `name`; false when the sweep removed it in
// the moment between its creation and the lock (the name is then drawn again).
// A file system without these locks leaves the file unlocked, which the sweep
// takes as owned.
bool own(int fd, const std::string& name) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return true;
  }
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 && same_file(opened, named);
}

// Writes the content (`fill` writes it to the descriptor) to a new temporary
// file beside the target and flushes it. When the target exists, the
// temporary file takes its permission bits, so a file the user keeps private
// (0600) stays private once replaced; otherwise the umask decides, as for any
// file the program creates.
Result<TempFile> write_temp(const std::filesystem::path& path, const std::function<Result<void>(int)>& fill) {
  // A name already taken (a temporary file left by a crashed writer, or a
  // forked process that drew the same number) is no reason to fail: draw again.
  std::string temp;
  int raw = -1;
  for (int attempt = 0; attempt < 8 && raw < 0; ++attempt) {
    temp = temp_name_for(path);
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (raw < 0 && errno != EEXIST) break;
    if (raw >= 0 && !own(raw, temp)) {
      ::close(raw);
      raw = -1;
      errno = EEXIST;
    }
  }
  UniqueFd fd(raw);
  if (fd.get() < 0) return fail(errno_text(errno));
  struct stat target {};
  if (::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode) && ::fchmod(fd.get(), target.st_mode & 0777) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(errno_text(error));
  }
  if (auto filled = fill(fd.get()); !filled) {
    ::unlink(temp.c_str());
    return std::unexpected(filled.error());
  }
  UniqueFd owner(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
  if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(errno_text(error));
  }
  return TempFile{std::move(temp), std::move(owner)};
}

Result<TempFile> write_temp(const std::filesystem::path& path, std::string_view bytes) {
  return write_temp(path, [bytes](int fd) { return write_all(fd, bytes); });
}

// The lock goes once the file has its name, with the TempFile.
Result<void> rename_into_place(const TempFile& temp, const std::filesystem::path& path) {
  if (::rename(temp.path.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.path.c_str());
    return fail(errno_text(error));
  }
  return {};
}

// Refuses what is not a regular file, with the system's reason for a folder.
Result<void> regular_file(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return {};
  if (S_ISDIR(info.st_mode)) return fail(errno_text(EISDIR));
  return fail("not a regular file");
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Whether a regular file (links followed) stands under the name: false when
// nothing does. Anything else there (a folder, a pipe, a link that leads
// nowhere or to a folder) is refused, so that it is never taken for the file.
Result<bool> regular_file_present(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (auto regular = regular_file(info); !regular) return std::unexpected(regular.error());
    return true;
  }
  if (errno != ENOENT) return fail(errno_text(errno));
  if (::lstat(path.c_str(), &info) == 0) return fail("not a regular file");
  return false;
}

// Fails only when listing the folder fails for another reason than a refusal.
Result<std::size_t> remove_temp_files_where(const std::filesystem::path& folder,
                                            const std::function<bool(std::string_view)>& ours) {
  std::size_t removed = 0;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  // A folder that may be written but not listed (a drop box) shows us none of
  // its names, so nothing in it can be found to sweep; the writes into it go
  // on and answer for themselves. Some file systems give that refusal as
  // EPERM rather than EACCES.
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) return removed;
  for (const std::filesystem::directory_iterator end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!ours(name)) continue;
    const std::string path = it->path().string();
    // Only a plain file; a link is never followed and nothing is waited on.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    struct stat named {};
    if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
    // A write that still runs holds the lock; a file system without locks
    // cannot tell, so its files are left alone.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    if (::lstat(path.c_str(), &named) == 0 && same_file(opened, named) && ::unlink(path.c_str()) == 0) ++removed;
  }
  if (error) return fail(error.message());
  return removed;
}

}  // namespace

std::string errno_text(int error) { return std::strerror(error); }

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  return read_whole_file(path, std::numeric_limits<std::size_t>::max());
}

Result<std::string> read_whole_file(const std::filesystem::path& path, std::size_t limit) {
  const auto too_large = [limit] { return fail("the file is larger than " + std::to_string(limit) + " bytes"); };
  // Looked at before it is opened: opening a device can act on it, and a
  // pipe's open waits for a writer. The opening itself waits for nothing and
  // is checked again, in case the name was given to something else meanwhile.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail(errno_text(errno));
  if (auto regular = regular_file(info); !regular) return std::unexpected(regular.error());
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return fail(errno_text(errno));
  if (::fstat(fd.get(), &info) != 0) return fail(errno_text(errno));
  if (auto regular = regular_file(info); !regular) return std::unexpected(regular.error());
  if (const int flags = ::fcntl(fd.get(), F_GETFL); flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) < 0) {
    return fail(errno_text(errno));
  }
  if (info.st_size > 0 && static_cast<std::uintmax_t>(info.st_size) > limit) return too_large();
  std::string out;
  if (info.st_size > 0) out.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text(errno));
    }
    if (n == 0) break;
    // A file that grows while it is read is held to the same limit.
    if (static_cast<std::size_t>(n) > limit - out.size()) return too_large();
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  auto temp = write_temp(path, bytes);
  if (!temp) return std::unexpected(temp.error());
  return rename_into_place(*temp, path);
}

Result<void> write_file_atomic(const std::filesystem::path& path, const ByteSource& source) {
  auto temp = write_temp(path, [&source](int fd) -> Result<void> {
    char buffer[1 << 16];
    for (;;) {
      auto n = source(buffer);
      if (!n) return std::unexpected(n.error());
      if (*n == 0) return {};
      if (auto written = write_all(fd, std::string_view(buffer, *n)); !written) return written;
    }
  });
  if (!temp) return std::unexpected(temp.error());
  return rename_into_place(*temp, path);
}

Result<std::vector<std::uint8_t>> read_all(const ByteSource& source) {
  std::vector<std::uint8_t> out;
  std::size_t size = 0;
  for (;;) {
    if (out.size() - size < (1 << 16)) out.resize(size + (1 << 20));
    auto n = source(std::span<char>(reinterpret_cast<char*>(out.data()) + size, out.size() - size));
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    size += *n;
  }
  out.resize(size);
  return out;
}

Result<bool> rename_if_absent(const std::filesystem::path& from, const std::filesystem::path& to) {
  int moved = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  int error = errno;
  if (moved != 0 && (error == EINVAL || error == ENOSYS)) {
    // File systems without the no-replace rename: a hard link does the same.
    moved = ::link(from.c_str(), to.c_str());
    error = errno;
    if (moved == 0) ::unlink(from.c_str());
  }
  if (moved == 0) return true;
  if (error == EEXIST) return false;
  return fail(errno_text(error));
}

Result<bool> write_file_if_absent(const std::filesystem::path& path, std::string_view bytes) {
  auto present = regular_file_present(path);
  if (!present) return std::unexpected(present.error());
  if (*present) return false;
  auto temp = write_temp(path, bytes);
  if (!temp) return std::unexpected(temp.error());
  // The rename refuses to replace a file that another writer put there in the
  // meantime; that file has the same content, so it is not an error. What
  // else took the name meanwhile is looked at as above.
  auto moved = rename_if_absent(temp->path, path);
  ::unlink(temp->path.c_str());
  if (!moved || *moved) return moved;
  auto taken = regular_file_present(path);
  if (!taken) return std::unexpected(taken.error());
  if (!*taken) return fail(errno_text(ENOENT));
  return false;
}

bool is_temp_file_name(std::string_view name) {
  // "." NAME "." 16 hexadecimal digits ".tmp", as temp_name_for makes them.
  if (name.size() < 1 + 1 + kTempSuffix || name.front() != '.' || !name.ends_with(".tmp")) return false;
  const std::string_view digits = name.substr(name.size() - kTempSuffix + 1, 16);
  return name[name.size() - kTempSuffix] == '.' && std::all_of(digits.begin(), digits.end(), is_hex_digit);
}

std::string_view temp_file_stem(std::string_view name) {
  constexpr std::size_t room = kMostNameBytes - 1 - kTempSuffix;
  if (name.size() <= room) return name;
  // Back to the first byte of the UTF-8 character the cut falls in (the
  // bytes after it are 10xxxxxx); a name that is not UTF-8 loses at most
  // three bytes more.
  std::size_t cut = room;
  for (int i = 0; i < 3 && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80; ++i) --cut;
  return name.substr(0, cut);
}

std::size_t remove_left_over_temp_files(const std::filesystem::path& folder) {
  return remove_temp_files_where(folder, is_temp_file_name).value_or(0);
}

Result<std::size_t> remove_left_over_temp_files(const std::filesystem::path& folder,
                                                std::span<const std::string> names) {
  std::set<std::string_view, std::less<>> stems;
  for (const auto& name : names) stems.insert(temp_file_stem(name));
  return remove_temp_files_where(folder, [&stems](std::string_view temp) {
    return is_temp_file_name(temp) && stems.contains(temp.substr(1, temp.size() - 1 - kTempSuffix));
  });
}

}  // namespace tavro
