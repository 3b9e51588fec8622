#pragma once
// The asynchronous runtime of the network commands: a fixed set of worker
// threads, started on first use. Tasks are independent; nobody waits for one.
#include <cstddef>
#include <functional>
#include <memory>

namespace tavro {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void spawn(std::function<void()> task);

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::size_t threads_;
  bool started_ = false;
};

}  // namespace tavro
