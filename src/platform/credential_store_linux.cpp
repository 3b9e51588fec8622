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
struct TableDeleter {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ItemsDeleter {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
struct ServiceDeleter {
  void operator()(SecretService* service) const { g_object_unref(service); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;
using ValuePtr = std::unique_ptr<SecretValue, ValueDeleter>;
using ItemsPtr = std::unique_ptr<GList, ItemsDeleter>;
using ServicePtr = std::unique_ptr<SecretService, ServiceDeleter>;

// No session bus, no Secret Service, a locked collection or a dismissed
// prompt mean the store cannot be used at all; the rest are failures of it.
std::unexpected<CommandError> display_error(const GError* error) {
  const std::string detail = error->message ? error->message : "unknown error";
  const bool unreachable = error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR ||
                           (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED);
  return unreachable ? store_unreachable(detail) : store_failure(detail);
}

// An item removed by someone else after the search found it: the service
// answers calls on its old path as on any path where nothing is (gnome-keyring:
// "No such interface 'org.freedesktop.Secret.Item'", "Object does not exist at
// path", "No such secret item"). It is gone, which is not a failure.
bool item_gone(const GError* error) {
  if (error->domain == SECRET_ERROR) return error->code == SECRET_ERROR_NO_SUCH_OBJECT;
  return error->domain == G_DBUS_ERROR &&
         (error->code == G_DBUS_ERROR_UNKNOWN_METHOD || error->code == G_DBUS_ERROR_UNKNOWN_OBJECT ||
          error->code == G_DBUS_ERROR_UNKNOWN_INTERFACE);
}

// The Secret Service answers a lookup or a removal of an item it keeps
// locked with "nothing" and no error, and an unlock prompt that is dismissed
// or cannot be shown leaves it so: such an entry is there all the same.
std::unexpected<CommandError> locked_entry() { return store_unreachable("the keyring holding the entry is locked"); }

// Every item of the service and account, locked or not, in every collection.
// The search asks for the locked ones to be unlocked (on a desktop, the
// keyring's password prompt); those that stay locked are still listed.
struct Found {
  // The items know their service only weakly; two threads that connect at
  // once may each get one of their own, so each search keeps its own alive.
  ServicePtr service;
  ItemsPtr items;
};

constexpr int kSearches = 8;

Result<Found> find_items(std::string_view service, std::string_view account) {
  GError* raw_error = nullptr;
  ServicePtr secret_service(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &raw_error));
  ErrorPtr error(raw_error);
  if (error) return display_error(error.get());
  const std::string service_text(service), account_text(account);
  std::unique_ptr<GHashTable, TableDeleter> attributes(
      secret_attributes_build(&kSchema, "service", service_text.c_str(), "account", account_text.c_str(), nullptr));
  // The search reads every item it found; one removed in between fails it
  // all, and a new search no longer finds that one. Each retry needs another
  // removal to have come in between, so a few are plenty.
  for (int search = 1;; ++search) {
    ItemsPtr items(secret_service_search_sync(secret_service.get(), &kSchema, attributes.get(),
                                              static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK),
                                              nullptr, &raw_error));
    error.reset(raw_error);
    raw_error = nullptr;
    if (!error) return Found{std::move(secret_service), std::move(items)};
    if (!item_gone(error.get()) || search == kSearches) return display_error(error.get());
  }
}

bool any_locked(GList* items) {
  for (GList* item = items; item; item = item->next) {
    if (secret_item_get_locked(SECRET_ITEM(item->data))) return true;
  }
  return false;
}

}  // namespace

Result<std::optional<std::string>> credential_store_read(std::string_view service, std::string_view account) {
  auto found = find_items(service, account);
  if (!found) return std::unexpected(found.error());
  if (!found->items) return std::optional<std::string>{};
  // The unlocked items come first, the one stored last before the others.
  bool locked = false;
  for (GList* entry = found->items.get(); entry; entry = entry->next) {
    SecretItem* item = SECRET_ITEM(entry->data);
    if (secret_item_get_locked(item)) {
      locked = true;
      continue;
    }
    GError* raw_error = nullptr;
    const gboolean loaded = secret_item_load_secret_sync(item, nullptr, &raw_error);
    ErrorPtr error(raw_error);
    if (error && item_gone(error.get())) continue;
    if (error) return display_error(error.get());
    ValuePtr value(loaded ? secret_item_get_secret(item) : nullptr);
    if (!value) return store_failure("the entry's secret could not be read");
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    return std::optional<std::string>(std::string(bytes, length));
  }
  if (locked) return locked_entry();
  return std::optional<std::string>{};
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
  auto found = find_items(service, account);
  if (!found) return std::unexpected(found.error());
  // Removing only what is unlocked would leave the entry behind while
  // answering that it is gone: nothing is removed then.
  if (any_locked(found->items.get())) return locked_entry();
  for (GList* entry = found->items.get(); entry; entry = entry->next) {
    GError* raw_error = nullptr;
    secret_item_delete_sync(SECRET_ITEM(entry->data), nullptr, &raw_error);
    ErrorPtr error(raw_error);
    if (error && !item_gone(error.get())) return display_error(error.get());
  }
  return found->items != nullptr;
}

}  // namespace tavro::platform
