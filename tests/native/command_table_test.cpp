#include "commands/command_table.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "base/json_text.hpp"

namespace tavro {
namespace {

Answer run(std::string_view name, std::string args) {
  return run_command(name, CallArgs(std::move(args)), AppHandle{});
}

TEST(CommandTable, HoldsTheTwentyFiveCommandsWithWhereTheyRun) {
  const std::vector<std::pair<std::string_view, Runs>> expected = {
      {"read_asset", Runs::Main},
      {"save_asset", Runs::Main},
      {"claim_autosave", Runs::Main},
      {"read_autosave", Runs::Main},
      {"write_autosave", Runs::Main},
      {"clear_autosave", Runs::Main},
      {"set_aside_autosave", Runs::Main},
      {"save_user_template", Runs::Main},
      {"list_user_templates", Runs::Main},
      {"delete_user_template", Runs::Main},
      {"scan_capture_dir", Runs::Main},
      {"import_capture_files", Runs::Main},
      {"list_emulators", Runs::Main},
      {"capture_emulator", Runs::Main},
      {"capture_emulator_themed", Runs::Main},
      {"emulator_diagnostics", Runs::Main},
      {"save_credential", Runs::Main},
      {"load_credential", Runs::Main},
      {"has_credential", Runs::Main},
      {"clear_credential", Runs::Main},
      {"ai_translate", Runs::Worker},
      {"asc_list_apps", Runs::Worker},
      {"asc_upload_screenshot", Runs::Worker},
      {"play_validate", Runs::Worker},
      {"play_upload_screenshots", Runs::Worker},
  };
  const auto& table = command_table();
  ASSERT_EQ(table.size(), expected.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].name, expected[i].first);
    EXPECT_EQ(table[i].runs, expected[i].second) << table[i].name;
  }
}

struct ErrorCase {
  const char* name;
  const char* args;
  const char* error;
};

TEST(CommandTable, AnswersBadCallsWithTheirExactTexts) {
  const ErrorCase cases[] = {
      {"Read_asset", R"({"reference":"x"})", "Command Read_asset not found"},
      {"read_asset ", R"({"reference":"x"})", "Command read_asset  not found"},
      {"", "{}", "Command  not found"},
      {"plugin:fs|read_text_file", "{}", "Command plugin:fs|read_text_file not found"},
      {"save_asset", "{}",
       "invalid args `data` for command `save_asset`: command save_asset missing required key data"},
      {"save_asset", R"({"data":"AA=="})",
       "invalid args `ext` for command `save_asset`: command save_asset missing required key ext"},
      {"read_asset", R"({"reference":5})",
       "invalid args `reference` for command `read_asset`: invalid type: number 5, expected a string"},
      {"read_asset", R"({"reference":null})",
       "invalid args `reference` for command `read_asset`: invalid type: null, expected a string"},
      {"read_asset", R"({"reference":{"a":1}})",
       "invalid args `reference` for command `read_asset`: invalid type: object, expected a string"},
      {"read_asset", R"({"reference":true})",
       "invalid args `reference` for command `read_asset`: invalid type: boolean true, expected a string"},
      {"read_asset", R"({"reference":1.5})",
       "invalid args `reference` for command `read_asset`: invalid type: number 1.5, expected a string"},
      {"read_asset", "[]",
       "invalid args `reference` for command `read_asset`: command read_asset missing required key reference"},
      {"read_asset", "not json",
       "invalid args `reference` for command `read_asset`: command read_asset missing required key reference"},
      {"import_capture_files", R"({"dir":"/x","rels":"a.png"})",
       "invalid args `rels` for command `import_capture_files`: invalid type: string, expected a list of strings"},
      {"import_capture_files", R"({"dir":"/x","rels":["a.png",3]})",
       "invalid args `rels` for command `import_capture_files`: invalid type: number 3 at index 1, expected a "
       "string"},
      {"import_capture_files", R"({"rels":[]})",
       "invalid args `dir` for command `import_capture_files`: command import_capture_files missing required key "
       "dir"},
      {"ai_translate", R"({"texts":["a"],"targets":["de"]})",
       "invalid args `source` for command `ai_translate`: command ai_translate missing required key source"},
      {"play_upload_screenshots", R"({"packageName":"p","language":"en-US","imageType":"phoneScreenshots"})",
       "invalid args `images` for command `play_upload_screenshots`: command play_upload_screenshots missing "
       "required key images"},
      // A lone UTF-16 surrogate is named where it is; the other members read as sent.
      {"save_asset", R"({"data":"\ud800","ext":"png"})",
       "invalid args `data` for command `save_asset`: invalid value: not valid text (a lone UTF-16 surrogate)"},
      {"save_asset", R"({"ext":"p\udc00ng","data":"AA=="})",
       "invalid args `ext` for command `save_asset`: invalid value: not valid text (a lone UTF-16 surrogate)"},
      {"save_asset", R"({"data":"AA==","ext":"\ud83d\ud83d\ude00"})",
       "invalid args `ext` for command `save_asset`: invalid value: not valid text (a lone UTF-16 surrogate)"},
      {"import_capture_files", R"({"dir":"/x","rels":["a.png","\udbff"]})",
       "invalid args `rels` for command `import_capture_files`: invalid value: not valid text (a lone UTF-16 "
       "surrogate)"},
      {"read_asset", R"({"extra":"\ud800","reference":5})",
       "invalid args `reference` for command `read_asset`: invalid type: number 5, expected a string"},
      {"read_asset", R"({"other":"\ud800"})",
       "invalid args `reference` for command `read_asset`: command read_asset missing required key reference"},
  };
  for (const auto& c : cases) {
    const Answer answer = run(c.name, c.args);
    EXPECT_FALSE(answer.ok) << c.name << " " << c.args;
    EXPECT_EQ(answer.text, c.error) << c.name << " " << c.args;
  }
}

TEST(CallTexts, LoneSurrogatesAreFoundEscapeByEscape) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"a":"\ud800"})", true},       {R"({"a":"\uDFFF"})", true},   {R"({"a":"\ud83d\ude00"})", false},  // a pair
      {R"({"a":"\ude00\ud83d"})", true},  // a pair the wrong way round
      {R"({"a":"\\ud800"})", false},      // an escaped backslash, then text
      {R"({"a":"\\\ud800"})", true},     {R"({"a":"\ud800\n"})", true}, {R"({"a":"\u00e9\ud7ff\ue000"})", false},
      {R"({"a":"\ud8"})", false},  // not an escape of four digits
  };
  for (const auto& [json, lone] : cases) EXPECT_EQ(has_lone_surrogate(json), lone) << json;
  EXPECT_EQ(replace_lone_surrogates(R"(["\ud800x","\\ud800","\ud83d\ude00\udc00"])", "\\uFFFD"),
            R"(["\uFFFDx","\\ud800","\ud83d\ude00\uFFFD"])");
}

TEST(CallTexts, CallNamesArriveExactlyAsSent) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {R"("read_autosave")", "read_autosave"},
      {R"("read_autosave\n")", "read_autosave\n"},
      {R"("\nread_autosave")", "\nread_autosave"},
      {R"("a\u0000b")", std::string("a\0b", 3)},
      {R"("caf\u00e9 \ud83d\ude00")", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
      {R"("x\ud800")", "x\xef\xbf\xbd"},
      {R"("")", ""},
      {"read_autosave", std::nullopt},
      {R"("open)", std::nullopt},
      {R"(["read_autosave"])", std::nullopt},
  };
  for (const auto& [json, name] : cases) EXPECT_EQ(decode_call_name(json), name) << json;
}

TEST(CommandTable, ReportsABytesPayloadForTheFirstKeyRead) {
  const Answer answer = run_command("save_asset", CallArgs(std::vector<std::uint8_t>{1, 2, 3}), AppHandle{});
  EXPECT_EQ(answer.text,
            "invalid args `data` for command `save_asset`: command save_asset expected a value for key data but the "
            "IPC call used a bytes payload");
  // A command without arguments reads no key, so a bytes payload does not matter to it.
  const Answer none = run_command("emulator_diagnostics", CallArgs(std::vector<std::uint8_t>{1}), AppHandle{});
  EXPECT_EQ(none.text.find("invalid args"), std::string::npos) << none.text;
}

TEST(CommandTable, IgnoresMembersTheCommandDoesNotRead) {
  const Answer answer = run("delete_user_template", R"({"id":"x","extra":[1,{"a":null}],"more":5})");
  EXPECT_EQ(answer.text.find("invalid args"), std::string::npos) << answer.text;
}

TEST(CommandTable, RunsMainCommandsInPlaceAndNetworkCommandsAsTasks) {
  std::vector<std::function<void()>> tasks;
  const Spawn spawn = [&](std::function<void()> task) { tasks.push_back(std::move(task)); };
  std::optional<Answer> answered;

  Call main_call{"save_asset", CallArgs(std::string("{}")), [&](Answer a) { answered = std::move(a); }};
  EXPECT_TRUE(dispatch_command(main_call, AppHandle{}, spawn));
  ASSERT_TRUE(answered);
  EXPECT_TRUE(tasks.empty());

  answered.reset();
  Call worker_call{"asc_upload_screenshot", CallArgs(std::string(R"({"appId":"1"})")),
                   [&](Answer a) { answered = std::move(a); }};
  EXPECT_TRUE(dispatch_command(worker_call, AppHandle{}, spawn));
  EXPECT_FALSE(answered) << "a network command is answered from its task, not in place";
  ASSERT_EQ(tasks.size(), 1u);
  tasks.front()();
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->text,
            "invalid args `locale` for command `asc_upload_screenshot`: command asc_upload_screenshot missing "
            "required key locale");

  Call unknown{"nope", CallArgs(std::string("{}")), [&](Answer) { FAIL() << "the shell answers unknown names"; }};
  EXPECT_FALSE(dispatch_command(unknown, AppHandle{}, spawn));
  EXPECT_EQ(not_found_error("nope"), "Command nope not found");
}

}  // namespace
}  // namespace tavro
