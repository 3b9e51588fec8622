#include "shell/dialog_answers.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "lib/files.hpp"

namespace tavro {
namespace {

namespace fs = std::filesystem;

class DialogAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavro-dialog-answers-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path write(const std::string& text) {
    EXPECT_TRUE(write_file_atomic(file(), text));
    return file();
  }
  fs::path file() const { return dir_ / "answers.json"; }
  fs::path dir_;
};

TEST_F(DialogAnswers, TakesTheAnswersInOrderAndThenShowsTheRealDialog) {
  write(R"(["/home/u/out", null, ["/a", "/b"]])");
  EXPECT_EQ(take_dialog_answer(file()), R"("/home/u/out")");
  EXPECT_EQ(*read_whole_file(file()), R"([null,["/a","/b"]])");
  EXPECT_EQ(take_dialog_answer(file()), "null");
  EXPECT_EQ(take_dialog_answer(file()), R"(["/a","/b"])");
  EXPECT_EQ(take_dialog_answer(file()), std::nullopt);
}

TEST_F(DialogAnswers, ShowsTheRealDialogForNoFileOrNoList) {
  EXPECT_EQ(take_dialog_answer(dir_ / "missing.json"), std::nullopt);
  for (const char* text : {"", "{\"a\":1}", "\"/x\"", "[", "[]"}) {
    write(text);
    EXPECT_EQ(take_dialog_answer(file()), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace tavro
