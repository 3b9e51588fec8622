/*
 * Declares scanning a folder into a list of texts and importing named entries from it into
 * ImportedCapture records, each holding a rel and a reference text with a JSON form.
 */
#pragma once
#include <string>
#include <vector>

#include "lib/app_handle.hpp"
#include "lib/json.hpp"
#include "lib/result.hpp"

namespace tavro {

struct ImportedCapture {
  std::string rel;
  std::string reference;
};
void to_json(Json& out, const ImportedCapture& capture);

Result<std::vector<std::string>> scan_capture_dir(std::string dir);
Result<std::vector<ImportedCapture>> import_capture_files(const AppHandle& app, std::string dir,
                                                          std::vector<std::string> rels);

}  // namespace tavro
