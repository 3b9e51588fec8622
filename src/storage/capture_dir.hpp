/*
 * Scans a chosen folder for capture images and imports the chosen relative paths into the asset
 * store; each ImportedCapture pairs a path with its asset reference.
 */
#pragma once
#include <string>
#include <vector>

#include "base/app_handle.hpp"
#include "base/json.hpp"
#include "base/result.hpp"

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
