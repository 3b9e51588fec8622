#include "shell/worker_pool.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tavro {

struct WorkerPool::State {
  std::mutex mutex;
  std::condition_variable ready;
  std::condition_variable ended;  // a thread ended
  std::deque<std::function<void()>> queue;
  std::size_t threads = 0;
  std::size_t idle = 0;
  bool stopping = false;
};

namespace {

// A thread beyond the standing ones ends after this long without work.
constexpr auto kSpareIdle = std::chrono::seconds(30);

}  // namespace

WorkerPool::WorkerPool(std::size_t threads, std::size_t most_threads)
    : state_(std::make_shared<State>()),
      threads_(threads ? threads : 1),
      most_threads_(most_threads > threads_ ? most_threads : threads_) {}

WorkerPool::~WorkerPool() {
  // A task still waiting on a remote service ends with the process, unanswered:
  // the workers are detached and only told to stop taking new work.
  std::lock_guard lock(state_->mutex);
  state_->stopping = true;
  state_->ready.notify_all();
}

void WorkerPool::finish() {
  std::deque<std::function<void()>> dropped;
  std::unique_lock lock(state_->mutex);
  state_->stopping = true;
  dropped.swap(state_->queue);
  state_->ready.notify_all();
  state_->ended.wait(lock, [&] { return state_->threads == 0; });
}

void WorkerPool::spawn(std::function<void()> task) {
  std::lock_guard lock(state_->mutex);
  if (state_->stopping) return;
  state_->queue.push_back(std::move(task));
  // A task never waits behind busy ones while the ceiling allows another
  // thread: a call stalled on a slow service (until its deadline) holds only
  // its own thread.
  if (state_->idle >= state_->queue.size() || state_->threads >= most_threads_) {
    state_->ready.notify_one();
    return;
  }
  ++state_->threads;
  std::thread([state = state_, standing = threads_] {
    std::unique_lock lock(state->mutex);
    for (;;) {
      ++state->idle;
      const bool woken =
          state->ready.wait_for(lock, kSpareIdle, [&] { return state->stopping || !state->queue.empty(); });
      --state->idle;
      if (state->stopping || (!woken && state->threads > standing)) {
        --state->threads;
        state->ended.notify_all();
        return;
      }
      if (!woken) continue;
      std::function<void()> next = std::move(state->queue.front());
      state->queue.pop_front();
      lock.unlock();
      // Tasks answer their own failures; this only keeps one that did not
      // from ending the program.
      try {
        next();
      } catch (...) {
      }
      next = nullptr;
      lock.lock();
    }
  }).detach();
}

}  // namespace tavro
