/*
 * Gives ImportedCapture its JSON form under keys "rel" and "reference"; scanning a folder and
 * importing files both fail with the not-available error and touch no files.
 */
#include "lib/capture_dir.hpp"

#include "lib/not_available.hpp"

namespace tavro {

void to_json(Json& out, const ImportedCapture& capture) {
  out = Json{{"rel", capture.rel}, {"reference", capture.reference}};
}

Result<std::vector<std::string>> scan_capture_dir(std::string) { return not_available("scan_capture_dir"); }
Result<std::vector<ImportedCapture>> import_capture_files(const AppHandle&, std::string, std::vector<std::string>) {
  return not_available("import_capture_files");
}

}  // namespace tavro
