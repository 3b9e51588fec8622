#include "publish/play.hpp"

#include "lib/not_available.hpp"

namespace tavro {

Result<std::string> play_validate() { return not_available("play_validate"); }
Result<void> play_upload_screenshots(std::string, std::string, std::string, std::vector<std::string>) {
  return not_available("play_upload_screenshots");
}

}  // namespace tavro
