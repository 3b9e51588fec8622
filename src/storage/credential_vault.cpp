#include "storage/credential_vault.hpp"

#include "base/utf8.hpp"
#include "platform/credential_store.hpp"

namespace tavro {
namespace {

constexpr std::string_view kService = "com.dunmo.tavro.publishing";

// The Windows Credential Manager's limit on an entry's user name; the same
// limit holds on every platform so a kind that works here works there.
constexpr std::size_t kMaxKindBytes = 513;

// Building the entry for a kind: the only failure is a kind the store cannot
// keep. A NUL would cut the kind short in the store's C interfaces and so
// name another kind's entry.
Result<void> open_entry(std::string_view kind) {
  if (kind.size() > kMaxKindBytes) {
    return fail("Attribute 'user' is longer than platform limit of " + std::to_string(kMaxKindBytes) + " chars");
  }
  if (kind.find('\0') != std::string_view::npos) {
    return platform::store_failure("the kind holds a NUL character");
  }
  if (!is_valid_utf8(kind)) return platform::store_failure("the kind is not UTF-8 text");
  return {};
}

}  // namespace

Result<std::optional<std::string>> read_credential(std::string_view kind) {
  if (auto opened = open_entry(kind); !opened) return std::unexpected(opened.error());
  auto text = platform::credential_store_read(kService, kind);
  if (!text) return std::unexpected(text.error());
  if (*text && !is_valid_utf8(**text)) return fail("Data is not UTF-8 encoded");
  return text;
}

Result<void> write_credential(std::string_view kind, std::string_view text) {
  if (auto opened = open_entry(kind); !opened) return opened;
  // A text that could not be read back is refused before the store is touched.
  if (!is_valid_utf8(text)) return fail("Data is not UTF-8 encoded");
  return platform::credential_store_write(kService, kind, text);
}

Result<void> remove_credential(std::string_view kind) {
  if (auto opened = open_entry(kind); !opened) return opened;
  auto removed = platform::credential_store_remove(kService, kind);
  if (!removed) return std::unexpected(removed.error());
  return {};
}

Result<void> save_credential(std::string kind, std::string data) { return write_credential(kind, data); }

Result<std::optional<std::string>> load_credential(std::string kind) { return read_credential(kind); }

Result<bool> has_credential(std::string kind) {
  auto text = read_credential(kind);
  if (!text) return std::unexpected(text.error());
  return text->has_value();
}

Result<void> clear_credential(std::string kind) { return remove_credential(kind); }

}  // namespace tavro
