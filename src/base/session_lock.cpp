#include "base/session_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <utility>

namespace tavro {

bool SessionLock::hold(const std::filesystem::path& folder) {
  if (fd_) return true;
  if (refused_) return false;
  // Close-on-exec: a process this one starts (the web view's, the program
  // started again after an update) must not keep the lock alive.
  const auto path = folder / kSessionLockName;
  constexpr int kFlags = O_CLOEXEC | O_NOCTTY;
  int opened = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
  if (opened < 0) opened = ::open(path.c_str(), O_RDONLY | kFlags);
  // Where the lock file can be neither made nor opened (a read-only data
  // folder), no window can write or remove a session either, and each one
  // shows its failing saves; as where the file system has no such locks,
  // refusing would only take every window's automatic save away.
  if (opened < 0) return true;
  UniqueFd fd(opened);
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      refused_ = true;
      return false;
    }
    break;
  }
  fd_.emplace(std::move(fd));
  return true;
}

void SessionLock::release() { fd_.reset(); }

}  // namespace tavro
