/*
 * Declares reading and saving an asset for the application, each answering text or an error
 * message.
 */
#pragma once
#include <string>

#include "lib/app_handle.hpp"
#include "lib/result.hpp"

namespace tavro {

Result<std::string> read_asset(const AppHandle& app, std::string reference);
Result<std::string> save_asset(const AppHandle& app, std::string data, std::string ext);

}  // namespace tavro
