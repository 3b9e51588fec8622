#pragma once
// One window's hold on a data folder's session file. Two windows on one data
// folder would write over each other's sessions, and a second one would offer
// and delete the file the first still writes; so the session belongs to the
// window that holds an advisory lock on a file beside it. The system lets go
// of the lock when the process ends, however it ends: a window left by a
// crash blocks nothing.
#include <filesystem>
#include <optional>

#include "base/unique_fd.hpp"

namespace tavro {

class SessionLock {
 public:
  // True when this holder has the session of `folder`, taken now or earlier;
  // false when another running window holds it. Once refused, always refused:
  // a session that another window wrote last is not this window's to write
  // over when that window is gone.
  bool hold(const std::filesystem::path& folder);
  // Lets go, for a program that starts its successor before it ends itself.
  void release();

 private:
  std::optional<UniqueFd> fd_;
  bool refused_ = false;
};

inline constexpr const char* kSessionLockName = "tavro-autosave.lock";

}  // namespace tavro
