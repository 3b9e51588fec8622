#pragma once
// The asynchronous runtime of the network commands: worker threads started
// on demand. Up to `threads` stay once started; more are added while every
// thread is busy, up to `most_threads`, and end again when idle. Tasks are
// independent; nobody waits for one.
#include <cstddef>
#include <functional>
#include <memory>

namespace tavro {

class WorkerPool {
 public:
  WorkerPool(std::size_t threads, std::size_t most_threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void spawn(std::function<void()> task);

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::size_t threads_;
  std::size_t most_threads_;
};

}  // namespace tavro
