// ai_translate against fakes of DeepL (free and standard hosts) and the
// Anthropic Messages interface on 127.0.0.1, with the key in the session's
// real keyring.
#include "translate/translate.hpp"

#include <gtest/gtest.h>

#include <glib.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/http_client.hpp"
#include "commands/command_table.hpp"
#include "fake_service.hpp"
#include "session_credential.hpp"

namespace tavro {
namespace {

namespace fake = tavro::testing;

// A DeepL that answers "[TARGET] text" for every text it was sent.
fake::Reply echo_deepl(const fake::Received& r) {
  const Json request = Json::parse(r.body);
  Json translations = Json::array();
  for (const auto& text : request["text"]) {
    translations.push_back(
        {{"detected_source_language", "EN"},
         {"text", "[" + request["target_lang"].get<std::string>() + "] " + text.get<std::string>()}});
  }
  return {200, Json{{"translations", translations}}.dump()};
}

fake::Reply claude_text(const std::string& text) {
  return {200, Json{{"id", "msg_1"},
                    {"type", "message"},
                    {"role", "assistant"},
                    {"content", Json::array({{{"type", "text"}, {"text", text}}})},
                    {"stop_reason", "end_turn"}}
                   .dump()};
}

class Translation : public ::testing::Test {
 public:
  void SetUp() override {
    TAVRO_REQUIRE_TEST_SESSION();
    if (!turn) turn.emplace("translate");
    ::setenv("TAVRO_DEEPL_FREE_URL", service.url("/free").c_str(), 1);
    ::setenv("TAVRO_DEEPL_PRO_URL", service.url("/pro").c_str(), 1);
    ::setenv("TAVRO_ANTHROPIC_URL", service.url("/anthropic").c_str(), 1);
    responder = echo_deepl;
  }
  void TearDown() override {
    for (const char* name : {"TAVRO_DEEPL_FREE_URL", "TAVRO_DEEPL_PRO_URL", "TAVRO_ANTHROPIC_URL"}) ::unsetenv(name);
    if (fake::in_throwaway_session()) fake::forget_credential("translate");
  }

  void use(const std::string& provider, const std::string& key) {
    fake::store_credential("translate", Json{{"provider", provider}, {"key", key}}.dump());
  }

  static Answer translate(const std::vector<std::string>& texts, const std::string& source,
                          const std::vector<std::string>& targets) {
    return run_command("ai_translate", Json{{"texts", texts}, {"source", source}, {"targets", targets}}.dump(),
                       AppHandle{});
  }

  // Each project code is asked once under the code DeepL takes and answered
  // under its own.
  void expect_deepl_targets(std::span<const std::pair<const char*, const char*>> cases) {
    std::vector<std::string> targets;
    for (const auto& [code, sent] : cases) targets.push_back(code);
    use("deepl", "key");
    Answer answer = translate({"Hi"}, "en", targets);
    ASSERT_TRUE(answer.ok) << answer.text;
    const Json members = Json::parse(answer.text);
    const auto received = service.received();
    ASSERT_EQ(received.size(), cases.size());
    ASSERT_EQ(members.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const auto& [code, sent] = cases[i];
      EXPECT_EQ(Json::parse(received[i].body)["target_lang"], std::string(sent)) << code;
      EXPECT_EQ(members.value(code, Json()), Json::array({std::string("[") + sent + "] Hi"})) << code;
    }
  }

  std::function<fake::Reply(const fake::Received&)> responder;
  std::optional<fake::CredentialTurn> turn;
  fake::FakeService service{[this](const fake::Received& r) { return responder(r); }};
};

TEST_F(Translation, NothingToTranslateNeedsNoKey) {
  fake::forget_credential("translate");
  EXPECT_EQ(translate({}, "en", {"de"}).text, "{}");
  EXPECT_EQ(translate({"Hello"}, "en", {}).text, "{}");
  EXPECT_EQ(translate({"Hello"}, "en", {"de"}).text, "no translation API key configured");
  EXPECT_TRUE(service.received().empty());
}

TEST_F(Translation, AtMost300Texts) {
  fake::forget_credential("translate");
  EXPECT_EQ(translate(std::vector<std::string>(301, "x"), "en", {"de"}).text, "too many texts (max 300)");
  use("deepl", "key");
  Answer answer = translate(std::vector<std::string>(300, "x"), "en", {"de"});
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(Json::parse(answer.text)["de"].size(), 300u);
  ASSERT_EQ(service.received().size(), 1u);
}

TEST_F(Translation, MalformedCredentialsAndUnknownProviders) {
  const std::pair<std::string, std::string> cases[] = {
      {"not json", "translate credential is malformed"},
      {"[]", "translate credential is malformed"},
      {R"({"provider":"deepl"})", "translate credential is malformed"},
      {R"({"provider":"deepl","key":5})", "translate credential is malformed"},
      {R"({"key":"k"})", "translate credential is malformed"},
      {R"({"provider":"DeepL","key":"k"})", "unknown provider: DeepL"},
      {R"({"provider":"gpt","key":"k"})", "unknown provider: gpt"},
  };
  for (const auto& [stored, error] : cases) {
    fake::store_credential("translate", stored);
    EXPECT_EQ(translate({"Hello"}, "en", {"de"}).text, error) << stored;
  }
  EXPECT_TRUE(service.received().empty());
}

TEST_F(Translation, DeeplRequestsPerTargetOnTheHostTheKeyBelongsTo) {
  use("deepl", "abc:fx");
  Answer answer = translate({"Hello", "Line\nbreak \"quoted\""}, "en", {"pt-BR", "zh-Hans", "pt-BR"});
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(
      answer.text,
      R"({"pt-BR":["[PT-BR] Hello","[PT-BR] Line\nbreak \"quoted\""],"zh-Hans":["[ZH-HANS] Hello","[ZH-HANS] Line\nbreak \"quoted\""]})");
  const auto received = service.received();
  ASSERT_EQ(received.size(), 3u);
  for (const auto& r : received) {
    EXPECT_EQ(r.line(), "POST /free/v2/translate");
    EXPECT_EQ(r.header("Authorization"), "DeepL-Auth-Key abc:fx");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
  }
  EXPECT_EQ(received[0].body, R"({"target_lang":"PT-BR","text":["Hello","Line\nbreak \"quoted\""]})");
  EXPECT_EQ(received[1].body, R"({"target_lang":"ZH-HANS","text":["Hello","Line\nbreak \"quoted\""]})");

  // Upper case by full Unicode mapping; the suffix counts only as written.
  use("deepl", "abc:FX");
  answer = translate({"Hi"}, "",
                     {"stra\xc3\x9f"
                      "e"});
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(service.received().back().line(), "POST /pro/v2/translate");
  EXPECT_EQ(service.received().back().body, R"({"target_lang":"STRASSE","text":["Hi"]})");
}

// DeepL refuses a region it does not name ("de-DE").
TEST_F(Translation, DeeplGetsTheCodesItAccepts) {
  const std::pair<const char*, const char*> cases[] = {
      {"en-US", "EN-US"},     {"en-GB", "EN-GB"},     {"pt-BR", "PT-BR"},     {"pt-PT", "PT-PT"},
      {"zh-Hans", "ZH-HANS"}, {"zh-Hant", "ZH-HANT"}, {"zh-hans", "ZH-HANS"}, {"en-us", "EN-US"},
      {"pt-br", "PT-BR"},     {"zh-CN", "ZH-HANS"},   {"zh-SG", "ZH-HANS"},   {"zh-TW", "ZH-HANT"},
      {"zh-HK", "ZH-HANT"},   {"zh-mo", "ZH-HANT"},   {"zh-MY", "ZH"},        {"en-AU", "EN-GB"},
      {"en-CA", "EN-GB"},     {"en-in", "EN-GB"},     {"no", "NB"},           {"nb", "NB"},
      {"nb-NO", "NB"},        {"de-DE", "DE"},        {"fr-CA", "FR"},        {"es-MX", "ES"},
      {"nl-NL", "NL"},        {"pt-AO", "PT"},        {"de", "DE"},           {"en", "EN"},
      {"pt", "PT"},           {"zh", "ZH"},           {"ja", "JA"},
  };
  expect_deepl_targets(cases);
}

// A project file may carry a script and a region, or a code written the POSIX
// way: the script decides Chinese whatever region follows, "_" counts as "-",
// and what follows a named variant does not change it.
TEST_F(Translation, DeeplReadsScriptsAndUnderscores) {
  const std::pair<const char*, const char*> cases[] = {
      {"zh-Hant-TW", "ZH-HANT"}, {"zh-Hant-HK", "ZH-HANT"}, {"zh-Hans-CN", "ZH-HANS"}, {"zh-Hans-TW", "ZH-HANS"},
      {"zh-hant-cn", "ZH-HANT"}, {"zh_TW", "ZH-HANT"},      {"zh_Hans", "ZH-HANS"},    {"zh-Latn", "ZH"},
      {"pt_BR", "PT-BR"},        {"pt-BR-x", "PT-BR"},      {"pt-Latn-BR", "PT-BR"},   {"en_GB", "EN-GB"},
      {"en_US", "EN-US"},        {"en-US-x", "EN-US"},      {"en-Latn-US", "EN-US"},   {"de_DE", "DE"},
      {"sr-Latn", "SR"},         {"sr-Cyrl-RS", "SR"},      {"no_NO", "NB"},           {"pt_PT", "PT-PT"},
  };
  expect_deepl_targets(cases);
}

// A Turkish system language, built for the test into a temporary folder.
class TurkishLocale {
 public:
  TurkishLocale() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavro-locale.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    folder_ = pattern;
    const std::string build = "localedef -i tr_TR -f UTF-8 '" + (folder_ / "tr_TR.UTF-8").string() + "' 2>/dev/null";
    if (std::system(build.c_str()) != 0) return;
    previous_ = std::setlocale(LC_ALL, nullptr);
    ::setenv("LOCPATH", folder_.c_str(), 1);
    active_ = std::setlocale(LC_ALL, "tr_TR.UTF-8") != nullptr;
  }
  ~TurkishLocale() {
    std::setlocale(LC_ALL, previous_.c_str());
    ::unsetenv("LOCPATH");
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  bool active() const { return active_; }

 private:
  std::filesystem::path folder_;
  std::string previous_ = "C";
  bool active_ = false;
};

TEST_F(Translation, DeeplCodesDoNotFollowTheSystemLanguage) {
  use("deepl", "abc:fx");
  TurkishLocale turkish;
  ASSERT_TRUE(turkish.active()) << "localedef could not build tr_TR.UTF-8 (Debian package locales)";
  // The locale is in force: the library's own mapping now dots the capital I.
  std::unique_ptr<gchar, decltype(&g_free)> dotted(g_utf8_strup("i", -1), g_free);
  ASSERT_STREQ(dotted.get(), "\xc4\xb0");

  const std::pair<const char*, const char*> cases[] = {
      {"it", "IT"},
      {"fi", "FI"},
      {"id", "ID"},
      {"az", "AZ"},
      {"pt-BR", "PT-BR"},
      {"zh-Hans", "ZH-HANS"},
      {"it-IT", "IT"},
      {"en-IN", "EN-GB"},
      {"stra\xc3\x9f"
       "e",
       "STRASSE"},
      {"\xc4\xb1", "I"},
  };
  for (const auto& [code, sent] : cases) {
    Answer answer = translate({"Hi"}, "en", {code});
    ASSERT_TRUE(answer.ok) << code << ": " << answer.text;
    EXPECT_EQ(Json::parse(service.received().back().body)["target_lang"], sent) << code;
  }
}

TEST_F(Translation, DeeplFailures) {
  const std::string long_body =
      std::string(190, 'a') +
      "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9" + "tail";
  struct Case {
    fake::Reply reply;
    std::string error;
  };
  const Case cases[] = {
      {{403, R"({"message":"Wrong key"})"}, "DeepL: invalid API key"},
      {{456, R"({"message":"Quota exceeded"})"}, "DeepL: quota exceeded"},
      {{500, long_body, "text/plain"},
       "DeepL error 500 Internal Server Error: " + std::string(190, 'a') +
           "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
      {{529, "overloaded"}, "DeepL error 529 <unknown status code>: overloaded"},
      {{200, R"({"translations":[{"text":"a"},{"text":"b"}]})"}, "pt-BR: provider returned 2 texts for 3 inputs"},
      {{200, "{}"}, "DeepL parse: missing field `translations` in struct DeeplResp"},
      {{200, "[1]"}, "DeepL parse: invalid type: sequence, expected struct DeeplResp"},
      {{200, R"({"translations":{}})"},
       "DeepL parse: invalid type: map, expected a sequence in field `translations` of struct DeeplResp"},
      {{200, R"({"translations":[{"detected_source_language":"EN"}]})"},
       "DeepL parse: missing field `text` in struct DeeplItem"},
      {{200, R"({"translations":[{"text":7}]})"},
       "DeepL parse: invalid type: number 7, expected a string in field `text` of struct DeeplItem"},
      {{200, R"({"translations":["a"]})"}, "DeepL parse: invalid type: string \"a\", expected struct DeeplItem"},
      {{200, ""},
       "DeepL parse: [json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing "
       "value - unexpected end of input; expected '[', '{', or a literal"},
  };
  use("deepl", "key");
  for (const auto& c : cases) {
    responder = [&](const fake::Received&) { return c.reply; };
    Answer answer = translate({"a", "b", "c"}, "en", {"pt-BR"});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, c.error);
  }
}

TEST_F(Translation, ALaterTargetsFailureDropsEarlierAnswers) {
  use("deepl", "key");
  responder = [](const fake::Received& r) {
    return r.body.find("\"FR\"") != std::string::npos ? fake::Reply{503, "down"} : echo_deepl(r);
  };
  EXPECT_EQ(translate({"Hi"}, "en", {"de", "fr", "es"}).text, "DeepL error 503 Service Unavailable: down");
  EXPECT_EQ(service.received().size(), 2u);
}

TEST_F(Translation, AnUnreachableProviderNamesTheRequest) {
  std::string url;
  {
    fake::FakeService gone([](const fake::Received&) { return fake::Reply{}; });
    url = gone.url();
  }
  ::setenv("TAVRO_DEEPL_PRO_URL", url.c_str(), 1);
  use("deepl", "secret-key");
  Answer answer = translate({"Hi"}, "en", {"de"});
  EXPECT_TRUE(answer.text.starts_with("DeepL request failed: POST " + url + "/v2/translate: ")) << answer.text;
  EXPECT_EQ(answer.text.find("secret-key"), std::string::npos);
}

// However a request fails on its way, the text says which provider failed.
TEST_F(Translation, EveryTransportFailureCarriesTheProvidersPrefix) {
  std::string gone;
  {
    fake::FakeService stopped([](const fake::Received&) { return fake::Reply{}; });
    gone = stopped.url();
  }
  struct Case {
    std::string provider, variable, host, path, prefix;
  };
  const Case providers[] = {
      {"deepl", "TAVRO_DEEPL_PRO_URL", service.url("/pro"), "/v2/translate", "DeepL request failed: "},
      {"claude", "TAVRO_ANTHROPIC_URL", service.url("/anthropic"), "/v1/messages", "Claude request failed: "},
  };
  // A 200 whose body has no end: cut off after the status, as a stall or the
  // deadline cut it.
  responder = [](const fake::Received&) {
    return fake::Reply{200, std::string(64 << 10, ' '), "application/json", false, true};
  };
  for (const auto& c : providers) {
    use(c.provider, "key");
    ::setenv(c.variable.c_str(), gone.c_str(), 1);
    Answer unreachable = translate({"Hi"}, "en", {"de"});
    EXPECT_TRUE(unreachable.text.starts_with(c.prefix + "POST " + gone + c.path + ": ")) << unreachable.text;

    ::setenv(c.variable.c_str(), c.host.c_str(), 1);
    EXPECT_EQ(translate({"Hi"}, "en", {"de"}).text, c.prefix + "POST " + c.host + c.path +
                                                        ": the reply is larger than " +
                                                        std::to_string(kJsonReplyBytes) + " bytes");
  }
}

TEST_F(Translation, ClaudeGetsThePromptAndItsFencedArrayIsRead) {
  use("claude", "sk-ant-test");
  responder = [](const fake::Received&) { return claude_text("```json\n[\"Ol\xc3\xa1\", \"Mundo\\n!\"]\n```"); };
  Answer answer = translate({"Hello", "World\n!"}, "", {"pt-BR"});
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.text, "{\"pt-BR\":[\"Ol\xc3\xa1\",\"Mundo\\n!\"]}");
  const auto received = service.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].line(), "POST /anthropic/v1/messages");
  EXPECT_EQ(received[0].header("x-api-key"), "sk-ant-test");
  EXPECT_EQ(received[0].header("anthropic-version"), "2023-06-01");
  EXPECT_EQ(received[0].header("Content-Type"), "application/json");
  EXPECT_FALSE(received[0].has("Authorization"));
  const std::string prompt =
      "You are localizing short App Store screenshot captions for a mobile app.\n"
      "Translate each string in the JSON array below from the source language to pt-BR.\n"
      "Marketing tone: concise and natural, never word-for-word when it reads awkwardly.\n"
      "Keep line breaks (\\n) where they appear. Do not translate brand names.\n"
      "Reply with ONLY a JSON array of the translated strings, same order and length.\n"
      "\n"
      "[\"Hello\",\"World\\n!\"]";
  EXPECT_EQ(received[0].body, R"({"max_tokens":4096,"messages":[{"content":)" + Json(prompt).dump() +
                                  R"(,"role":"user"}],"model":"claude-sonnet-5"})");

  translate({"Hi"}, "en", {"de"});
  EXPECT_NE(service.received().back().body.find("from en to de."), std::string::npos);
}

TEST_F(Translation, ClaudeReplies) {
  auto blocks = [](Json content) { return fake::Reply{200, Json{{"content", content}, {"role", "assistant"}}.dump()}; };
  struct Case {
    const char* name;
    fake::Reply reply;
    std::string answer;
  };
  const Case cases[] = {
      {"plain array", claude_text(R"(  ["Hallo"]  )"), R"({"de":["Hallo"]})"},
      {"repeated fences", claude_text("```json```json\n[\"Hallo\"]\n``````"), R"({"de":["Hallo"]})"},
      {"only the first text block",
       blocks(Json::array({{{"type", "text"}, {"text", "[\"Hallo\"]"}}, {{"type", "text"}, {"text", "[\"Nein\"]"}}})),
       R"({"de":["Hallo"]})"},
      {"prose before the array", claude_text("Here you go: [\"Hallo\"]"), "Claude: reply was not a JSON array"},
      {"array of numbers", claude_text("[1]"), "Claude: reply was not a JSON array"},
      {"no blocks", blocks(Json::array()), "Claude: reply was not a JSON array"},
      {"a block without text", blocks(Json::array({{{"type", "tool_use"}, {"id", "t"}}})),
       "Claude parse: missing field `text` in struct ClaudeBlock"},
      {"no content", {200, R"({"type":"message"})"}, "Claude parse: missing field `content` in struct ClaudeResp"},
      {"two texts for one", claude_text(R"(["Hallo","Welt"])"), "de: provider returned 2 texts for 1 inputs"},
      {"unauthorized", {401, R"({"type":"error"})"}, "Claude: invalid API key"},
      {"rate limited", {429, R"({"type":"error"})"}, "Claude: rate limited, try again shortly"},
      {"overloaded",
       {529, R"({"type":"error","error":{"type":"overloaded_error"}})"},
       R"(Claude error 529 <unknown status code>: {"type":"error","error":{"type":"overloaded_error"}})"},
  };
  use("claude", "sk-ant-test");
  for (const auto& c : cases) {
    responder = [&](const fake::Received&) { return c.reply; };
    EXPECT_EQ(translate({"Hello"}, "en", {"de"}).text, c.answer) << c.name;
  }
}

}  // namespace
}  // namespace tavro
