/*
 * Each autosave command ignores its arguments and fails with an error naming itself; none reads or
 * writes anything.
 */
#include "lib/autosave.hpp"

#include "lib/not_available.hpp"

namespace tavro {

Result<std::optional<std::string>> read_autosave(const AppHandle&) { return not_available("read_autosave"); }
Result<void> write_autosave(const AppHandle&, std::string) { return not_available("write_autosave"); }
Result<void> clear_autosave(const AppHandle&) { return not_available("clear_autosave"); }

}  // namespace tavro
