/*
 * Both asset commands ignore their arguments and answer only the not-available error naming
 * themselves.
 */
#include "lib/assets.hpp"

#include "lib/not_available.hpp"

namespace tavro {

Result<std::string> read_asset(const AppHandle&, std::string) { return not_available("read_asset"); }
Result<std::string> save_asset(const AppHandle&, std::string, std::string) { return not_available("save_asset"); }

}  // namespace tavro
