#pragma once
// The asynchronous runtime of the network commands: worker threads started
// on demand. Up to `threads` stay once started; more are added while every
// thread is busy, up to `most_threads`, and end again when idle. Tasks are
// independent; nobody waits for one.
#include <cstddef>
#include <functional>
#include <memory>

namespace tavro {

// The program's pool for the network commands and the updater. Every request
// has an overall deadline, so a stalled call holds its thread for a bounded
// time; the ceiling bounds what a flood of calls can take: past 32 running
// calls a new one waits for the first of them to end.
// The interface itself makes one network call at a time.
inline constexpr std::size_t kStandingWorkers = 4;
inline constexpr std::size_t kMostWorkers = 32;

class WorkerPool {
 public:
  WorkerPool(std::size_t threads, std::size_t most_threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void spawn(std::function<void()> task);

  // Takes no more tasks, lets go of those not begun and waits for those under
  // way: for tasks that use what their owner is about to take down.
  void finish();

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::size_t threads_;
  std::size_t most_threads_;
};

}  // namespace tavro
