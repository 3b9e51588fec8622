#include "lib/credential_vault.hpp"

#include "lib/not_available.hpp"

namespace tavro {

Result<void> save_credential(std::string, std::string) { return not_available("save_credential"); }
Result<std::optional<std::string>> load_credential(std::string) { return not_available("load_credential"); }
Result<bool> has_credential(std::string) { return not_available("has_credential"); }
Result<void> clear_credential(std::string) { return not_available("clear_credential"); }

}  // namespace tavro
