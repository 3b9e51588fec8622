/*
 * Declares the Google Play calls: checking the stored service-account credential, and replacing
 * one listing's screenshots.
 */
#pragma once
#include <string>
#include <vector>

#include "base/result.hpp"

namespace tavro {

Result<std::string> play_validate();
Result<void> play_upload_screenshots(std::string package_name, std::string language, std::string image_type,
                                     std::vector<std::string> images);

}  // namespace tavro
