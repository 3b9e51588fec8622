/*
 * Runs the operation on a thread of its own and feeds it the pieces that add queues from other
 * threads. The operation's read waits on the condition variable until a piece arrives, the
 * patience passes or the destructor abandons it. Each piece but the last is answered "more" as
 * soon as it is taken. run then gives the operation's answer to the last piece and to any still
 * queued, and calls finished.
 */
#include "shell/body_pieces.hpp"

#include <algorithm>
#include <utility>

namespace tavro {

BodyPieces::BodyPieces(Operation operation, std::chrono::milliseconds patience, std::function<void()> finished)
    : patience_(patience) {
  thread_ = std::thread(
      [this, operation = std::move(operation), finished = std::move(finished)] { run(operation, finished); });
}

BodyPieces::~BodyPieces() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so a read waiting for a piece wakes now and fails, instead of waiting out
    // its patience, before join waits for run and finished.
    abandoned_ = true;
  }
  arrived_.notify_all();
  thread_.join();
}

void BodyPieces::add(std::string bytes, bool last, Reply reply) {
  std::unique_lock lock(mutex_);
  if (answered_) {
    Answer answer = *answered_;
    // The reply runs outside the lock.
    lock.unlock();
    reply(std::move(answer), false);
    return;
  }
  waiting_.push_back(Piece{std::move(bytes), last, std::move(reply)});
  lock.unlock();
  arrived_.notify_one();
}

bool BodyPieces::answered() {
  std::lock_guard lock(mutex_);
  return answered_.has_value();
}

Result<std::size_t> BodyPieces::read(std::span<char> into) {
  while (offset_ == current_.size()) {
    if (ended_) return 0;
    // A piece read to its end is let go before the next one is waited for:
    // the next arrives, as the web view's request and as bytes of ours, while
    // this one would still be held.
    std::string().swap(current_);
    offset_ = 0;
    Piece piece;
    {
      std::unique_lock lock(mutex_);
      const bool ready = arrived_.wait_for(lock, patience_, [&] { return abandoned_ || !waiting_.empty(); });
      if (!ready || abandoned_) return fail("the page stopped sending the file");
      piece = std::move(waiting_.front());
      waiting_.pop_front();
    }
    current_ = std::move(piece.bytes);
    offset_ = 0;
    if (piece.last) {
      ended_ = true;
      last_reply_ = std::move(piece.reply);
    } else {
      // A taken piece is answered with `more` at once, which is what lets the bridge send the next
      // one.
      piece.reply(Answer{true, "null"}, true);
    }
  }
  // For example, a 65,536-byte buffer over a fresh 262,144-byte piece copies 65,536 bytes, and the
  // next read carries on from that offset.
  const std::size_t n = std::min(into.size(), current_.size() - offset_);
  std::copy_n(current_.data() + offset_, n, into.data());
  offset_ += n;
  return n;
}

void BodyPieces::run(const Operation& operation, const std::function<void()>& finished) {
  Answer answer;
  try {
    answer = operation([this](std::span<char> into) { return read(into); });
  } catch (...) {
    answer = Answer{false, escaped_error_text("the file's pieces")};
  }
  current_.clear();
  current_.shrink_to_fit();
  std::deque<Piece> untaken;
  {
    std::lock_guard lock(mutex_);
    answered_ = answer;
    untaken.swap(waiting_);
  }
  // The last piece's reply comes first, then every queued piece no read took; finished is called
  // only after all of them.
  if (last_reply_) last_reply_(answer, false);
  for (auto& piece : untaken) piece.reply(answer, false);
  finished();
}

}  // namespace tavro
