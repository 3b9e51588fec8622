// Credential store on the Secret Service (gnome-keyring, KWallet) through
// libsecret: one item per service and account in the default collection.
#include <libsecret/secret.h>

#include <memory>

#include "platform/credential_store.hpp"

namespace tavro::platform {
namespace {

// Matching on the two attributes alone keeps items findable whatever schema
// name another tool (secret-tool, a later version) used for them.
const SecretSchema kSchema = {
    "com.dunmo.tavro.Credential",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
};

struct ErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
struct ValueDeleter {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;
using ValuePtr = std::unique_ptr<SecretValue, ValueDeleter>;

// No session bus, no Secret Service, a locked collection or a dismissed
// prompt mean the store cannot be used at all; the rest are failures of it.
std::unexpected<CommandError> display_error(const GError* error) {
  const std::string detail = error->message ? error->message : "unknown error";
  const bool unreachable = error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR ||
                           (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED);
  return unreachable ? store_unreachable(detail) : store_failure(detail);
}

}  // namespace

Result<std::optional<std::string>> credential_store_read(std::string_view service, std::string_view account) {
  const std::string service_text(service), account_text(account);
  GError* raw_error = nullptr;
  ValuePtr value(secret_password_lookup_binary_sync(&kSchema, nullptr, &raw_error, "service", service_text.c_str(),
                                                    "account", account_text.c_str(), nullptr));
  ErrorPtr error(raw_error);
  if (error) return display_error(error.get());
  if (!value) return std::optional<std::string>{};
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  return std::optional<std::string>(std::string(bytes, length));
}

Result<void> credential_store_write(std::string_view service, std::string_view account, std::string_view secret) {
  const std::string service_text(service), account_text(account);
  const std::string label = "Tavro: " + account_text;
  // The binary form keeps every byte, a NUL included; the text is UTF-8.
  ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  GError* raw_error = nullptr;
  const gboolean stored = secret_password_store_binary_sync(
      &kSchema, SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr, &raw_error, "service",
      service_text.c_str(), "account", account_text.c_str(), nullptr);
  ErrorPtr error(raw_error);
  if (error) return display_error(error.get());
  if (!stored) return store_failure("the secret was not stored");
  return {};
}

Result<bool> credential_store_remove(std::string_view service, std::string_view account) {
  const std::string service_text(service), account_text(account);
  GError* raw_error = nullptr;
  const gboolean removed = secret_password_clear_sync(&kSchema, nullptr, &raw_error, "service", service_text.c_str(),
                                                      "account", account_text.c_str(), nullptr);
  ErrorPtr error(raw_error);
  if (error) return display_error(error.get());
  return removed != FALSE;
}

}  // namespace tavro::platform
