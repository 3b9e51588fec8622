#include "shell/services.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "lib/files.hpp"

namespace tavro {
namespace {

namespace fs = std::filesystem;

class PlainServices : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("tavro-services-" + std::to_string(::getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_);
    const char* old = std::getenv("HOME");
    saved_home_ = old ? old : "";
    ::setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    ::setenv("HOME", saved_home_.c_str(), 1);
    fs::remove_all(home_);
  }
  Answer call(const std::string& name, const std::string& args,
              std::optional<std::string_view> payload = std::nullopt) {
    auto parsed = parse_service_name(name);
    EXPECT_TRUE(parsed) << name;
    auto answer = run_plain_service(context_, *parsed, args, payload);
    EXPECT_TRUE(answer) << name;
    return answer.value_or(Answer{false, "not a plain service"});
  }
  std::string quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

  AppContext context_ = build_app_context(AssetTable{}, {});
  fs::path home_;
  std::string saved_home_;
};

TEST_F(PlainServices, WritesAndReadsFilesInsideHome) {
  const fs::path dir = home_ / "export" / "A" / "en";
  EXPECT_TRUE(call("plugin:fs|mkdir", "{\"path\":" + quoted(dir) + ",\"options\":{\"recursive\":true}}").ok);
  EXPECT_TRUE(fs::is_directory(dir));

  const Answer text = call("plugin:fs|write_text_file", "{\"path\":" + quoted(dir / "a.json") + ",\"data\":\"{}\"}");
  EXPECT_TRUE(text.ok) << text.text;
  EXPECT_EQ(call("plugin:fs|read_text_file", "{\"path\":" + quoted(dir / "a.json") + "}").text, "\"{}\"");

  const Answer bytes = call("plugin:fs|write_file", "{\"path\":" + quoted(dir / "a.png") + ",\"data\":\"iVBORw==\"}");
  EXPECT_TRUE(bytes.ok) << bytes.text;
  EXPECT_EQ(*read_whole_file(dir / "a.png"), "\x89PNG");
  EXPECT_EQ(call("plugin:fs|read_file", "{\"path\":" + quoted(dir / "a.png") + "}").text, "\"iVBORw==\"");
}

TEST_F(PlainServices, RefusesBeforeTouchingAnythingOutsideHome) {
  const fs::path outside = home_.parent_path() / ("tavro-outside-" + std::to_string(::getpid()));
  const Answer write = call("plugin:fs|write_text_file", "{\"path\":" + quoted(outside) + ",\"data\":\"x\"}");
  EXPECT_FALSE(write.ok);
  EXPECT_EQ(write.text, "forbidden path: " + outside.string());
  EXPECT_FALSE(fs::exists(outside));

  const Answer climb = call("plugin:fs|mkdir", "{\"path\":" + quoted(home_ / ".." / "x") + "}");
  EXPECT_FALSE(climb.ok);
  EXPECT_FALSE(fs::exists(home_.parent_path() / "x"));

  const Answer bad = call("plugin:fs|write_file", "{\"path\":" + quoted(home_ / "a.png") + ",\"data\":\"iVBORw=\"}");
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.text.rfind("base64 decode: ", 0), 0u) << bad.text;
  EXPECT_FALSE(fs::exists(home_ / "a.png"));

  EXPECT_FALSE(call("plugin:fs|read_text_file", "{}").ok);
}

TEST_F(PlainServices, WritesRawBytesAsTheyCameUnderTheSameRules) {
  // Every byte value, none of it base64 or text.
  std::string bytes;
  for (int i = 0; i < 256 * 4; ++i) bytes.push_back(static_cast<char>(i % 256));
  const fs::path file = home_ / "raw.png";
  const Answer written = call("plugin:fs|write_file", "{\"path\":" + quoted(file) + "}", bytes);
  EXPECT_TRUE(written.ok) << written.text;
  EXPECT_EQ(*read_whole_file(file), bytes);

  // The bytes win over a `data` text; an empty body writes an empty file.
  EXPECT_TRUE(call("plugin:fs|write_file", "{\"path\":" + quoted(file) + ",\"data\":\"iVBORw==\"}", "").ok);
  EXPECT_EQ(*read_whole_file(file), "");

  const fs::path outside = home_.parent_path() / ("tavro-outside-raw-" + std::to_string(::getpid()));
  const Answer refused = call("plugin:fs|write_file", "{\"path\":" + quoted(outside) + "}", bytes);
  EXPECT_EQ(refused.text, "forbidden path: " + outside.string());
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_EQ(call("plugin:fs|write_file", "{}", bytes).text, "invalid args: missing `path`");
}

TEST_F(PlainServices, JoinsPathsAndAnswersTheVersion) {
  EXPECT_EQ(call("plugin:path|join", R"({"paths":["/home/u/out","spring-sale","pt-BR","01.png"]})").text,
            "\"/home/u/out/spring-sale/pt-BR/01.png\"");
  EXPECT_EQ(call("plugin:app|version", "{}").text, "\"0.1.3\"");
  EXPECT_EQ(call("plugin:app|name", "{}").text, "\"Tavro\"");
}

TEST(ServiceNames, ParseOnlyTheServiceForm) {
  EXPECT_TRUE(parse_service_name("plugin:fs|read_text_file"));
  for (const char* name : {"read_asset", "plugin:fs", "plugin:|x", "plugin:fs|", "plugins:fs|x"}) {
    EXPECT_FALSE(parse_service_name(name)) << name;
  }
}

}  // namespace
}  // namespace tavro
