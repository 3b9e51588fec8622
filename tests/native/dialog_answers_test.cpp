/*
 * Checks the dialog-answers hook. An environment variable names a file whose lines, each a JSON
 * value, answer successive open and save dialogs in order. Each request is appended as one JSON
 * line to a sibling file with a .requests suffix. Running out of lines, a missing file, and the
 * line after a rejected one all read as a cancelled dialog, the JSON null.
 */
#include "shell/dialog_answers.hpp"

#include <gtest/gtest.h>

#include "fake_adb.hpp"

namespace tavro {
namespace {

using testing::EnvOverride;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(DialogAnswers, AreOffUnlessTheVariableNamesAFile) {
  EnvOverride env;
  env.unset("TAVRO_DIALOG_ANSWERS");
  // Unset and empty both mean off; only a non-empty value gives a path.
  EXPECT_FALSE(dialog_answers_file());
  env.set("TAVRO_DIALOG_ANSWERS", "");
  EXPECT_FALSE(dialog_answers_file());
  env.set("TAVRO_DIALOG_ANSWERS", "/tmp/answers");
  EXPECT_EQ(dialog_answers_file(), std::filesystem::path("/tmp/answers"));
}

TEST(DialogAnswers, AnswerLineByLineAndRecordEachRequest) {
  TempDir dir;
  const auto file = dir.path() / "answers";
  write_file(file, "\"/home/me/captures\"\nnull\n[\"/a.png\",\"/b.png\"]");

  EXPECT_EQ(take_dialog_answer(file, "open", R"({"title":"Choose folder","directory":true})"), "\"/home/me/captures\"");
  EXPECT_EQ(take_dialog_answer(file, "save", R"({"defaultPath":"slide-1.tavrotemplate"})"), "null");
  // The last line has no trailing newline and is still taken whole.
  EXPECT_EQ(take_dialog_answer(file, "open", "{}"), R"(["/a.png","/b.png"])");
  // Once the lines run out every dialog reads as cancelled.
  EXPECT_EQ(take_dialog_answer(file, "open", "{}"), "null");

  // Every call is logged, even the one past the last line, with its arguments written compactly
  // under "operation" then "args".
  EXPECT_EQ(read_file(dir.path() / "answers.requests"),
            R"({"operation":"open","args":{"title":"Choose folder","directory":true}})"
            "\n"
            R"({"operation":"save","args":{"defaultPath":"slide-1.tavrotemplate"}})"
            "\n"
            R"({"operation":"open","args":{}})"
            "\n"
            R"({"operation":"open","args":{}})"
            "\n");
}

TEST(DialogAnswers, RefuseALineThatIsNoJsonValue) {
  TempDir dir;
  const auto file = dir.path() / "answers";
  write_file(file, "/home/me/unquoted\nnull\n");
  const auto taken = take_dialog_answer(file, "open", "{}");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().message, "dialog answers: not a JSON value: /home/me/unquoted");
  // The rejected line is still consumed, so the next call gets the line after it.
  EXPECT_EQ(take_dialog_answer(file, "open", "{}"), "null");
}

TEST(DialogAnswers, ReadAMissingFileAsCancelled) {
  TempDir dir;
  EXPECT_EQ(take_dialog_answer(dir.path() / "none", "open", "{}"), "null");
}

}  // namespace
}  // namespace tavro
