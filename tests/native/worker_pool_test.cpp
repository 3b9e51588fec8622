#include "shell/worker_pool.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

namespace tavro {
namespace {

// Busy tasks (a call stalled on a slow service) do not hold back a new one,
// up to the ceiling; past it, tasks wait their turn and still all run.
TEST(WorkerPool, ANewTaskRunsWhileEarlierOnesAreBusyUpToTheCeiling) {
  struct Case {
    std::size_t standing, most, busy;
    bool runs_at_once;
  };
  const Case cases[] = {
      {4, 32, 4, true},
      {1, 8, 7, true},
      {2, 2, 2, false},
      // The program's own pool: 31 stalled calls leave room, 32 do not.
      {kStandingWorkers, kMostWorkers, kMostWorkers - 1, true},
      {kStandingWorkers, kMostWorkers, kMostWorkers, false},
  };
  for (const auto& c : cases) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::promise<void>> busy_done(c.busy);
    {
      WorkerPool pool(c.standing, c.most);
      for (auto& done : busy_done) {
        pool.spawn([released, &done] {
          released.wait();
          done.set_value();
        });
      }
      std::promise<void> ran;
      pool.spawn([&ran] { ran.set_value(); });
      auto fresh = ran.get_future();
      const auto status = fresh.wait_for(std::chrono::seconds(c.runs_at_once ? 30 : 1));
      EXPECT_EQ(status == std::future_status::ready, c.runs_at_once) << c.standing << "/" << c.most;
      release.set_value();
      fresh.wait();
      for (auto& done : busy_done) done.get_future().wait();
    }
  }
}

// What the shell does with its encoders as it ends: the encode under way
// ends first (its file is written whole), the ones not begun never start.
TEST(WorkerPool, FinishWaitsForTheTasksUnderWayAndDropsTheRest) {
  WorkerPool pool(1, 1);
  std::promise<void> started, release;
  std::atomic<bool> done{false}, queued_ran{false};
  pool.spawn([&] {
    started.set_value();
    release.get_future().wait();
    done = true;
  });
  pool.spawn([&] { queued_ran = true; });
  started.get_future().wait();
  auto finished = std::async(std::launch::async, [&] { pool.finish(); });
  EXPECT_EQ(finished.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  release.set_value();
  finished.get();
  EXPECT_TRUE(done);
  pool.spawn([&] { queued_ran = true; });
  EXPECT_FALSE(queued_ran);
}

TEST(WorkerPool, ATaskThatThrowsLeavesTheWorkerRunning) {
  WorkerPool pool(1, 1);
  pool.spawn([] { throw std::runtime_error("escaped"); });
  std::promise<void> ran;
  pool.spawn([&ran] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

// Closing the window returns from the main loop while detached workers may
// still be hashing an upload: the process must end cleanly, not crash on its
// way out under them (about one such exit in four did).
TEST(WorkerPool, TheProgramEndsCleanlyWhileWorkersStillUseTheCryptoLibrary) {
  // A teardown under the workers may also leave the process hanging.
  const std::string command = std::string("timeout 60 ") + TAVRO_EXIT_WHILE_HASHING;
  for (int round = 0; round < 12; ++round) {
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "round " << round << ": ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "round " << round;
  }
}

}  // namespace
}  // namespace tavro
