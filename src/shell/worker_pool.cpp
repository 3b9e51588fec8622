#include "shell/worker_pool.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tavro {

struct WorkerPool::State {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::function<void()>> queue;
  bool stopping = false;
};

WorkerPool::WorkerPool(std::size_t threads) : state_(std::make_shared<State>()), threads_(threads ? threads : 1) {}

WorkerPool::~WorkerPool() {
  // A task still waiting on a remote service ends with the process, unanswered:
  // the workers are detached and only told to stop taking new work.
  std::lock_guard lock(state_->mutex);
  state_->stopping = true;
  state_->ready.notify_all();
}

void WorkerPool::spawn(std::function<void()> task) {
  if (!started_) {
    started_ = true;
    for (std::size_t i = 0; i < threads_; ++i) {
      std::thread([state = state_] {
        for (;;) {
          std::function<void()> next;
          {
            std::unique_lock lock(state->mutex);
            state->ready.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
            if (state->stopping) return;
            next = std::move(state->queue.front());
            state->queue.pop_front();
          }
          next();
        }
      }).detach();
    }
  }
  std::lock_guard lock(state_->mutex);
  state_->queue.push_back(std::move(task));
  state_->ready.notify_one();
}

}  // namespace tavro
