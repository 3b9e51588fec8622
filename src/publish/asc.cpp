#include "publish/asc.hpp"

#include "lib/not_available.hpp"

namespace tavro {

void to_json(Json& out, const AscApp& app) {
  out = Json{{"id", app.id}, {"name", app.name}, {"bundle_id", app.bundle_id}};
}

Result<std::vector<AscApp>> asc_list_apps() { return not_available("asc_list_apps"); }
Result<void> asc_upload_screenshot(std::string, std::string, std::string, std::string, std::string) {
  return not_available("asc_upload_screenshot");
}

}  // namespace tavro
