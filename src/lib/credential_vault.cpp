/*
 * Each of the seven credential functions answers the not-available error naming itself, so no
 * credential is ever stored, loaded or removed here; has_credential fails rather than answering
 * false.
 */
#include "lib/credential_vault.hpp"

#include "lib/not_available.hpp"

namespace tavro {

Result<std::optional<std::string>> read_credential(std::string_view) { return not_available("read_credential"); }
Result<void> write_credential(std::string_view, std::string_view) { return not_available("write_credential"); }
Result<void> remove_credential(std::string_view) { return not_available("remove_credential"); }

Result<void> save_credential(std::string, std::string) { return not_available("save_credential"); }
Result<std::optional<std::string>> load_credential(std::string) { return not_available("load_credential"); }
Result<bool> has_credential(std::string) { return not_available("has_credential"); }
Result<void> clear_credential(std::string) { return not_available("clear_credential"); }

}  // namespace tavro
