#pragma once
#include <string>

namespace tavro {

// What a command body may know about the running application: only its
// identifier, which names the data folder. Everything else a command needs
// is read from the environment or the OS at the time of the call.
struct AppHandle {
  std::string identifier = "com.dunmo.tavro";
};

}  // namespace tavro
