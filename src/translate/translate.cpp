#include "translate/translate.hpp"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/ascii.hpp"
#include "base/http_client.hpp"
#include "base/json_read.hpp"
#include "base/remote_addresses.hpp"
#include "storage/credential_vault.hpp"

namespace tavro {
namespace {

constexpr std::size_t kMaxTexts = 300;
constexpr std::size_t kQuotedBodyChars = 200;
// The Messages interface answers only when the whole reply is written, which
// for a long batch can take minutes; it cuts such requests off at ten.
constexpr int kClaudeStallSecs = 600;

using Texts = std::vector<std::string>;

// The first characters (Unicode scalar values) of valid UTF-8 text.
std::string first_chars(const std::string& text, std::size_t count) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == count) return text.substr(0, i);
  }
  return text;
}

// Full Unicode upper case ("straße" gives "STRASSE") whatever the process
// locale. g_utf8_strup reads the locale: a Turkish or Azerbaijani one maps
// "i" to "İ" (which DeepL refuses), a Lithuanian one drops a combining dot
// above after "i". Those two are the only characters it maps by locale, so
// they (and NUL, which would end its answer) are written here and the runs
// between them go through it.
std::string upper_case(std::string_view text) {
  constexpr std::string_view kDotAbove = "\xCC\x87";
  std::string out;
  std::size_t run = 0;
  const auto flush = [&](std::size_t end) {
    if (end == run) return;
    std::unique_ptr<gchar, decltype(&g_free)> upper(g_utf8_strup(text.data() + run, gssize(end - run)), g_free);
    out += upper ? std::string_view(upper.get()) : text.substr(run, end - run);
  };
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t kept = text[i] == 'i' || text[i] == '\0' ? 1 : text.substr(i).starts_with(kDotAbove) ? 2 : 0;
    if (kept == 0) {
      ++i;
      continue;
    }
    flush(i);
    out += text[i] == 'i' ? std::string_view("I") : text.substr(i, kept);
    i += kept;
    run = i;
  }
  flush(text.size());
  return out;
}

// DeepL takes a region or a script only for the variants it names and refuses
// any other regional code, so the rest go as the language alone; a Chinese or
// English region goes to the variant its readers use, and a Chinese script
// decides over the region after it. Subtags are split at "-" or "_" (a code
// written the POSIX way) and matched without regard to case: project codes
// carry the region in either case.
std::string deepl_target(std::string_view code) {
  std::vector<std::string> tags;
  for (std::size_t start = 0;;) {
    const std::size_t end = code.find_first_of("-_", start);
    tags.push_back(ascii_lower(std::string(code.substr(start, end - start))));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const std::string& language = tags.front();
  std::size_t next = 1;
  const bool has_script =
      tags.size() > next && tags[next].size() == 4 && std::all_of(tags[next].begin(), tags[next].end(), is_ascii_alpha);
  const std::string script = has_script ? tags[next++] : "";
  const std::string region = tags.size() > next ? tags[next] : "";
  if (language == "zh") {
    if (script == "hant") return "ZH-HANT";
    if (script == "hans") return "ZH-HANS";
    if (region == "cn" || region == "sg") return "ZH-HANS";
    if (region == "tw" || region == "hk" || region == "mo") return "ZH-HANT";
    return "ZH";
  }
  if (language == "en") {
    if (region == "us") return "EN-US";
    return tags.size() > 1 ? "EN-GB" : "EN";
  }
  if (language == "pt" && region == "br") return "PT-BR";
  if (language == "pt" && region == "pt") return "PT-PT";
  if (language == "no" || language == "nb") return "NB";
  return upper_case(code.substr(0, language.size()));
}

bool is_white_space(gunichar c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    const gunichar c = g_utf8_get_char(text.data());
    if (!is_white_space(c)) break;
    text.remove_prefix(g_utf8_skip[static_cast<unsigned char>(text.front())]);
  }
  while (!text.empty()) {
    const char* last = g_utf8_find_prev_char(text.data(), text.data() + text.size());
    if (!last || !is_white_space(g_utf8_get_char(last))) break;
    text.remove_suffix(std::size_t(text.data() + text.size() - last));
  }
  return text;
}

// A model often wraps its answer in a Markdown code fence.
std::string_view strip_fences(std::string_view text) {
  constexpr std::string_view kFence = "```";
  text = trim_white_space(text);
  while (text.starts_with("```json")) text.remove_prefix(7);
  while (text.starts_with(kFence)) text.remove_prefix(kFence.size());
  while (text.ends_with(kFence)) text.remove_suffix(kFence.size());
  return trim_white_space(text);
}

std::string describe(const JsonValue& value) {
  switch (value.type()) {
    case JsonValue::value_t::null:
      return "null";
    case JsonValue::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case JsonValue::value_t::string:
      return "string " + json_compact(value);
    case JsonValue::value_t::array:
      return "sequence";
    case JsonValue::value_t::object:
      return "map";
    default:
      return "number " + json_compact(value);
  }
}

// Reads a reply of the shape {list: [{text: "..."}, ...]} and names the
// record it expected when the reply has another shape.
Result<Texts> read_text_list(const std::string& body, const char* record, const char* list, const char* item_record) {
  auto reply = parse_json(body);
  if (!reply) return std::unexpected(reply.error());
  if (!reply->is_object()) return fail("invalid type: " + describe(*reply) + ", expected struct " + record);
  const JsonValue* items = json_member(*reply, list);
  if (!items) return fail(std::string("missing field `") + list + "` in struct " + record);
  if (!items->is_array()) {
    return fail("invalid type: " + describe(*items) + ", expected a sequence in field `" + list + "` of struct " +
                record);
  }
  Texts texts;
  for (const auto& item : *items) {
    if (!item.is_object()) return fail("invalid type: " + describe(item) + ", expected struct " + item_record);
    const JsonValue* text = json_member(item, "text");
    if (!text) return fail(std::string("missing field `text` in struct ") + item_record);
    if (!text->is_string()) {
      return fail("invalid type: " + describe(*text) + ", expected a string in field `text` of struct " + item_record);
    }
    texts.push_back(text->get<std::string>());
  }
  return texts;
}

// What differs between the providers around one request: their name in the
// error texts, the statuses with texts of their own and the reply's records.
struct Provider {
  const char* name;
  std::vector<std::pair<int, const char*>> status_texts;
  const char* record;
  const char* list;
  const char* item_record;
};

const Provider kDeepl = {"DeepL",
                         {{403, "DeepL: invalid API key"}, {456, "DeepL: quota exceeded"}},
                         "DeeplResp",
                         "translations",
                         "DeeplItem"};
const Provider kClaude = {"Claude",
                          {{401, "Claude: invalid API key"}, {429, "Claude: rate limited, try again shortly"}},
                          "ClaudeResp",
                          "content",
                          "ClaudeBlock"};

// One provider request; answers the texts of the reply's list.
Result<Texts> ask(HttpClient& client, const Provider& provider, const std::string& url, std::vector<HttpHeader> headers,
                  const JsonValue& body) {
  const std::string name = provider.name;
  const std::string text = json_compact(body);  // members in alphabetical order
  headers.push_back({"Content-Type", "application/json"});
  auto reply = client.send({"POST", url, std::move(headers), text});
  // A reply cut off after its status (a stall, the deadline, a body past its
  // limit) failed the request as much as one that never came.
  if (!reply) return fail(name + " request failed: " + reply.error().message);
  if (reply->body_error) return fail(name + " request failed: " + *reply->body_error);
  if (!reply->ok()) {
    for (const auto& [status, own_text] : provider.status_texts) {
      if (reply->status == status) return fail(own_text);
    }
    return fail(name + " error " + reply->status_line() + ": " + first_chars(reply->text(), kQuotedBodyChars));
  }
  auto texts = read_text_list(reply->text(), provider.record, provider.list, provider.item_record);
  if (!texts) return fail(name + " parse: " + texts.error().message);
  return texts;
}

Result<Texts> deepl_translate(HttpClient& client, const std::string& key, const Texts& texts,
                              const std::string& target) {
  const RemoteAddress host = key.ends_with(":fx") ? deepl_free_address() : deepl_pro_address();
  trust_override(client, host);
  const JsonValue body = {{"target_lang", deepl_target(target)}, {"text", texts}};
  return ask(client, kDeepl, host.url + "/v2/translate", {{"Authorization", "DeepL-Auth-Key " + key}}, body);
}

std::string claude_prompt(const Texts& texts, const std::string& source, const std::string& target) {
  return "You are localizing short App Store screenshot captions for a mobile app.\n"
         "Translate each string in the JSON array below from " +
         (source.empty() ? std::string("the source language") : source) + " to " + target +
         ".\n"
         "Marketing tone: concise and natural, never word-for-word when it reads awkwardly.\n"
         "Keep line breaks (\\n) where they appear. Do not translate brand names.\n"
         "Reply with ONLY a JSON array of the translated strings, same order and length.\n"
         "\n" +
         json_compact(JsonValue(texts));
}

Result<Texts> claude_translate(HttpClient& client, const std::string& key, const Texts& texts,
                               const std::string& source, const std::string& target) {
  const RemoteAddress host = anthropic_address();
  trust_override(client, host);
  const JsonValue body = {
      {"max_tokens", 4096},
      {"messages", JsonValue::array({{{"content", claude_prompt(texts, source, target)}, {"role", "user"}}})},
      {"model", "claude-sonnet-5"}};
  auto blocks =
      ask(client, kClaude, host.url + "/v1/messages", {{"x-api-key", key}, {"anthropic-version", "2023-06-01"}}, body);
  if (!blocks) return std::unexpected(blocks.error());
  const std::string first = blocks->empty() ? std::string() : blocks->front();

  auto array = parse_json(strip_fences(first));
  if (!array || !array->is_array()) return fail("Claude: reply was not a JSON array");
  Texts translated;
  for (const auto& item : *array) {
    if (!item.is_string()) return fail("Claude: reply was not a JSON array");
    translated.push_back(item.get<std::string>());
  }
  return translated;
}

struct TranslateCred {
  std::string provider;
  std::string key;
};

Result<TranslateCred> read_translate_cred(const std::string& text) {
  auto parsed = parse_secret_json(text);
  if (!parsed) return fail("translate credential is malformed");
  auto provider = json_string_member(*parsed, "provider");
  auto key = json_string_member(*parsed, "key");
  if (!provider || !key) return fail("translate credential is malformed");
  return TranslateCred{*provider, *key};
}

Result<TranslateResult> translate_texts(const Texts& texts, const std::string& source, const Texts& targets) {
  TranslateResult result;
  if (texts.empty() || targets.empty()) return result;
  if (texts.size() > kMaxTexts) return fail("too many texts (max " + std::to_string(kMaxTexts) + ")");
  auto stored = read_credential("translate");
  if (!stored) return std::unexpected(stored.error());
  if (!*stored) return fail("no translation API key configured");
  auto credential = read_translate_cred(**stored);
  if (!credential) return std::unexpected(credential.error());

  HttpClientOptions options;
  if (credential->provider == "claude") {
    options.stall_timeout_secs = kClaudeStallSecs;
    options.deadline_secs = kClaudeStallSecs + 60;
  }
  HttpClient client(std::move(options));
  for (const auto& target : targets) {
    Result<Texts> translated = fail("unknown provider: " + credential->provider);
    if (credential->provider == "deepl") translated = deepl_translate(client, credential->key, texts, target);
    if (credential->provider == "claude") {
      translated = claude_translate(client, credential->key, texts, source, target);
    }
    if (!translated) return std::unexpected(translated.error());
    if (translated->size() != texts.size()) {
      return fail(target + ": provider returned " + std::to_string(translated->size()) + " texts for " +
                  std::to_string(texts.size()) + " inputs");
    }
    auto same = std::find_if(result.by_language.begin(), result.by_language.end(),
                             [&](const auto& entry) { return entry.first == target; });
    if (same != result.by_language.end()) {
      same->second = std::move(*translated);
    } else {
      result.by_language.emplace_back(target, std::move(*translated));
    }
  }
  return result;
}

}  // namespace

void to_json(Json& out, const TranslateResult& result) {
  out = Json::object();
  for (const auto& [language, texts] : result.by_language) out[language] = texts;
}

Result<TranslateResult> ai_translate(std::vector<std::string> texts, std::string source,
                                     std::vector<std::string> targets) {
  return translate_texts(texts, source, targets);
}

}  // namespace tavro
