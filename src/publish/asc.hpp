/*
 * Declares the App Store Connect calls: listing the account's apps as id, name and bundle
 * identifier, and uploading one base64-encoded screenshot.
 */
#pragma once
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"

namespace tavro {

struct AscApp {
  std::string id;
  std::string name;
  std::string bundle_id;
};
void to_json(Json& out, const AscApp& app);

Result<std::vector<AscApp>> asc_list_apps();
Result<void> asc_upload_screenshot(std::string app_id, std::string locale, std::string display_type,
                                   std::string file_name, std::string data);

}  // namespace tavro
