// Credential store on the Windows Credential Manager: generic credentials,
// target "{account}.{service}", user name the account, the secret as UTF-16LE.
//
// One credential holds at most 2,560 bytes of secret. A longer text (a whole
// service-account key file) is spread over continuation credentials named
// "{target}/{generation}/{n}"; the first credential holds the first part and
// names the count and generation in its comment. A save writes the new
// continuations under a fresh generation before it replaces the first
// credential, so a reader meets either the old text or the new one, and an
// earlier credential of a single part (no comment) reads as before.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <wincred.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/credential_store.hpp"

namespace tavro::platform {
namespace {

// Largest blob one credential takes; at two bytes per UTF-16 unit a 3,000-unit secret (6,000
// bytes) needs three parts.
constexpr std::size_t kPartBytes = CRED_MAX_CREDENTIAL_BLOB_SIZE;  // 2,560
// Prefix of a head credential's comment, as in "tavro-parts 3 {generation}"; the trailing space
// separates it from the count.
constexpr std::wstring_view kPartsTag = L"tavro-parts ";

// Lets a CredentialPtr own what CredReadW allocates, so read_one's result frees itself.
struct CredentialDeleter {
  void operator()(CREDENTIALW* credential) const { CredFree(credential); }
};
using CredentialPtr = std::unique_ptr<CREDENTIALW, CredentialDeleter>;

// Two passes: the first asks for the UTF-8 byte count, the second fills a string of that size; a
// failed count gives an empty string.
std::string narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size, nullptr, nullptr);
  }
  return out;
}

std::wstring widen(std::string_view text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// The system's message, or "Windows error N" when it has none, with trailing line breaks and full
// stops removed so " (os error N)" can follow.
std::string system_text(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length ? std::wstring(buffer, length) : L"Windows error " + std::to_wstring(code);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.')) text.pop_back();
  return narrow(text) + " (os error " + std::to_string(code) + ")";
}

// ERROR_NO_SUCH_LOGON_SESSION becomes store_unreachable, every other code store_failure.
std::unexpected<CommandError> display_error(DWORD code) {
  if (code == ERROR_NO_SUCH_LOGON_SESSION) return store_unreachable(system_text(code));
  return store_failure(system_text(code));
}

// Reads one credential: none for ERROR_NOT_FOUND.
Result<CredentialPtr> read_one(const std::wstring& target) {
  // A successful but empty CredentialPtr tells a missing target apart from an error.
  CREDENTIALW* raw = nullptr;
  if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &raw)) {
    const DWORD code = GetLastError();
    if (code == ERROR_NOT_FOUND) return CredentialPtr{};
    return display_error(code);
  }
  return CredentialPtr(raw);
}

Result<void> write_one(const std::wstring& target, const std::wstring& user, const std::wstring& comment,
                       const std::uint8_t* bytes, std::size_t size) {
  // Zero-filled so flags and attributes stay empty; an empty comment is written as none, which
  // parts_of reads as a single part.
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = const_cast<wchar_t*>(target.c_str());
  credential.UserName = const_cast<wchar_t*>(user.c_str());
  credential.Comment = comment.empty() ? nullptr : const_cast<wchar_t*>(comment.c_str());
  credential.CredentialBlobSize = static_cast<DWORD>(size);
  credential.CredentialBlob = const_cast<std::uint8_t*>(bytes);
  credential.Persist = CRED_PERSIST_ENTERPRISE;
  if (!CredWriteW(&credential, 0)) return display_error(GetLastError());
  return {};
}

// Failure is ignored, a target already gone included, since it only runs on cleanup paths whose
// result is already decided.
void delete_quietly(const std::wstring& target) { CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0); }

// Count 1 with an empty generation stands for a credential without continuations.
struct Parts {
  std::size_t count = 1;
  std::wstring generation;
};

// Accepts only "tavro-parts {count} {generation}" with a count of 2 to 100,000; anything else,
// including empty digits (count 0), reads as one part. "tavro-parts 3 g" gives count 3, generation
// "g".
Parts parts_of(const CREDENTIALW& credential) {
  Parts parts;
  if (!credential.Comment) return parts;
  const std::wstring_view comment(credential.Comment);
  if (comment.substr(0, kPartsTag.size()) != kPartsTag) return parts;
  const std::wstring_view rest = comment.substr(kPartsTag.size());
  const std::size_t space = rest.find(L' ');
  if (space == std::wstring_view::npos) return parts;
  std::size_t count = 0;
  for (wchar_t c : rest.substr(0, space)) {
    if (c < L'0' || c > L'9') return parts;
    count = count * 10 + static_cast<std::size_t>(c - L'0');
    // Stops before the count can overflow or a damaged comment can start a huge run of reads.
    if (count > 100000) return parts;
  }
  if (count < 2) return parts;
  parts.count = count;
  parts.generation = std::wstring(rest.substr(space + 1));
  return parts;
}

// Target "alice.svc", generation "g", index 2 gives "alice.svc/g/2".
std::wstring part_target(const std::wstring& target, const std::wstring& generation, std::size_t index) {
  return target + L"/" + generation + L"/" + std::to_wstring(index);
}

// Continuations are numbered 1 to count - 1, index 0 being the head, so a single part deletes
// nothing.
void delete_continuations(const std::wstring& target, const Parts& parts) {
  for (std::size_t i = 1; i < parts.count; ++i) delete_quietly(part_target(target, parts.generation, i));
}

// Account first: account "alice", service "svc" gives "alice.svc".
std::wstring target_of(std::string_view service, std::string_view account) {
  return widen(std::string(account) + "." + std::string(service));
}

// Sixteen lowercase hex digits from 64 random bits, so a new save's continuation names are all but
// sure to differ from those it replaces.
std::wstring fresh_generation() {
  std::random_device source;
  const std::uint64_t value = (std::uint64_t(source()) << 32) ^ source();
  wchar_t text[17];
  // Most significant nibble first.
  for (int i = 15; i >= 0; --i) text[15 - i] = L"0123456789abcdef"[(value >> (4 * i)) & 15];
  text[16] = L'\0';
  return text;
}

enum class ReadOutcome { Done, Changed };

// One attempt at reading every part; Changed when a continuation vanished
// under a concurrent save.
Result<ReadOutcome> read_parts(const std::wstring& target, std::optional<std::string>& out) {
  auto first = read_one(target);
  if (!first) return std::unexpected(first.error());
  if (!*first) {
    out.reset();
    return ReadOutcome::Done;
  }
  const CREDENTIALW& head = **first;
  // The head's bytes are copied because the continuations are appended after them.
  std::vector<std::uint8_t> blob(head.CredentialBlob, head.CredentialBlob + head.CredentialBlobSize);
  const Parts parts = parts_of(head);
  for (std::size_t i = 1; i < parts.count; ++i) {
    auto part = read_one(part_target(target, parts.generation, i));
    if (!part) return std::unexpected(part.error());
    // The head named a generation whose parts a concurrent save has since deleted; the caller
    // rereads the head.
    if (!*part) return ReadOutcome::Changed;
    blob.insert(blob.end(), (*part)->CredentialBlob, (*part)->CredentialBlob + (*part)->CredentialBlobSize);
  }
  // An odd byte count cannot be whole UTF-16 units.
  if (blob.size() % 2 != 0) return fail("Data is not UTF-8 encoded");
  std::wstring wide(blob.size() / 2, L'\0');
  // Little-endian pairs: bytes 0x41, 0x00 give L'A'.
  for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = wchar_t(blob[2 * i] | (blob[2 * i + 1] << 8));
  // WC_ERR_INVALID_CHARS makes the size query fail on an unpaired surrogate, so such text is
  // refused rather than converted with replacements.
  if (!wide.empty() && WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr) == 0) {
    return fail("Data is not UTF-8 encoded");
  }
  out = narrow(wide);
  return ReadOutcome::Done;
}

}  // namespace

Result<std::optional<std::string>> credential_store_read(std::string_view service, std::string_view account) {
  const std::wstring target = target_of(service, account);
  std::optional<std::string> text;
  // Each retry rereads the head, which by then names the newer generation.
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto outcome = read_parts(target, text);
    if (!outcome) return std::unexpected(outcome.error());
    if (*outcome == ReadOutcome::Done) return text;
  }
  return store_failure("a part of the credential is missing");
}

Result<void> credential_store_write(std::string_view service, std::string_view account, std::string_view secret) {
  const std::wstring target = target_of(service, account);
  const std::wstring user = widen(account);
  const std::wstring wide = widen(secret);
  std::vector<std::uint8_t> blob;
  // Low byte first, matching what read_parts decodes.
  blob.reserve(wide.size() * 2);
  for (wchar_t unit : wide) {
    blob.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    blob.push_back(static_cast<std::uint8_t>((unit >> 8) & 0xFF));
  }

  // The old head is read first so its continuations can be deleted once the new head is in place.
  auto previous = read_one(target);
  if (!previous) return std::unexpected(previous.error());
  const Parts old_parts = *previous ? parts_of(**previous) : Parts{};

  Parts parts;
  // Rounds up: 6,000 bytes gives (6,000 + 2,559) / 2,560 = 3; an empty secret is one part with an
  // empty blob.
  parts.count = blob.empty() ? 1 : (blob.size() + kPartBytes - 1) / kPartBytes;
  std::wstring comment;
  if (parts.count > 1) {
    parts.generation = fresh_generation();
    comment = std::wstring(kPartsTag) + std::to_wstring(parts.count) + L" " + parts.generation;
    // Written before the head, so until the head changes readers still follow the old comment to
    // the old generation.
    for (std::size_t i = 1; i < parts.count; ++i) {
      const std::size_t begin = i * kPartBytes;
      // For 6,000 bytes part 2 starts at 5,120 and takes the last 880.
      const std::size_t size = std::min(kPartBytes, blob.size() - begin);
      auto written = write_one(part_target(target, parts.generation, i), user, L"", blob.data() + begin, size);
      if (!written) {
        // Only parts 1 to i - 1 exist yet; the old head and its parts stay untouched.
        Parts done = parts;
        done.count = i;
        delete_continuations(target, done);
        return written;
      }
    }
  }
  auto written = write_one(target, user, comment, blob.data(), std::min(kPartBytes, blob.size()));
  if (!written) {
    // The old head still names the old generation, so only the new continuations are dropped.
    delete_continuations(target, parts);
    return written;
  }
  // Old parts go only after the head points at the new generation; a reader holding the old head
  // then sees a missing part and retries.
  delete_continuations(target, old_parts);
  return {};
}

Result<bool> credential_store_remove(std::string_view service, std::string_view account) {
  const std::wstring target = target_of(service, account);
  // The head is read first to learn which continuations to remove.
  auto existing = read_one(target);
  if (!existing) return std::unexpected(existing.error());
  if (!*existing) return false;
  const Parts parts = parts_of(**existing);
  // The head goes before its parts, so no reader follows its comment to half-deleted parts;
  // ERROR_NOT_FOUND from a concurrent removal still counts as removed.
  if (!CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0)) {
    const DWORD code = GetLastError();
    if (code != ERROR_NOT_FOUND) return display_error(code);
  }
  delete_continuations(target, parts);
  return true;
}

}  // namespace tavro::platform
