#include "shell/uploads.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/main_loop.hpp"

namespace tavro {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The window closes while files are still coming in pieces: the main loop
// ends, is closed, and the uploads go as the shell takes them down. Writes
// still waiting for a piece give up and take their temporary files with
// them, a finished one stays whole, and nothing answers once the loop is
// closed, on the main thread or on a write's own.
TEST(Uploads, EndingWhileWritesWaitForPiecesLeavesWholeFilesOnly) {
  std::string pattern = (fs::temp_directory_path() / "tavro-uploads.XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  const std::string piece(1 << 20, 'p');

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int taken = 0;
  bool closed = false;
  int answered_after_close = 0;
  {
    Uploads uploads;
    const auto start = [&](const std::string& name) {
      return &uploads.start(
          name,
          [path = folder / (name + ".png")](const ByteSource& body) {
            auto written = write_file_atomic(path, body);
            return written ? Answer{true, "null"} : Answer{false, written.error().message};
          },
          1h);
    };
    // Each answer reaches the main loop the way the bridge hands it over.
    const auto reply = [&](Answer, bool) {
      on_main_loop([&] {
        if (closed) ++answered_after_close;
        if (++taken == 5) g_main_loop_quit(loop);
      });
    };
    for (const char* name : {"first", "second", "third"}) {
      Uploads::Upload* upload = start(name);
      upload->pieces->add(piece, false, reply);
      upload->next = 1;
    }
    Uploads::Upload* whole = start("whole");
    whole->pieces->add(piece, false, reply);
    whole->complete = true;
    whole->pieces->add(piece, true, reply);
    g_main_loop_run(loop);
    EXPECT_EQ(taken, 5);

    close_main_loop();
    closed = true;
    uploads.clear();
    // What was still queued for the loop would now only be let go.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  g_main_loop_unref(loop);
  EXPECT_EQ(answered_after_close, 0);
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"whole.png"});
  EXPECT_EQ(fs::file_size(folder / "whole.png"), 2 * piece.size());
  fs::remove_all(folder);
}

}  // namespace
}  // namespace tavro
