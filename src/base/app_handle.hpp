#pragma once
#include <memory>
#include <string>

#include "base/session_lock.hpp"

namespace tavro {

// What a command body may know about the running application: its
// identifier, which names the data folder, and its window's hold on the
// session file there, which lasts as long as the handle and its copies.
// Everything else a command needs is read from the environment or the OS at
// the time of the call.
struct AppHandle {
  std::string identifier = "com.dunmo.tavro";
  std::shared_ptr<SessionLock> session = std::make_shared<SessionLock>();
};

}  // namespace tavro
