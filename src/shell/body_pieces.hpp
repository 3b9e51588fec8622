#pragma once
// A raw body that the page's bridge sends as several requests, one piece
// each (a large file's content): the web view holds every request body
// twice while it hands it over, so one request for a whole 1 GiB file cost
// the window 2 GiB. The operation that takes the body runs on a thread of
// its own and reads the pieces in order as they arrive; a piece is answered
// as soon as it is taken, which is when the bridge sends the next one. So
// neither side holds more than two pieces, and the window is not held while
// the file is written.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/files.hpp"
#include "commands/command_table.hpp"

namespace tavro {

class BodyPieces {
 public:
  // Answers one piece, exactly once, from any thread: `more` when its bytes
  // were taken and the next piece is wanted; otherwise with the operation's
  // answer.
  using Reply = std::function<void(Answer answer, bool more)>;
  using Operation = std::function<Answer(const ByteSource& body)>;

  // Starts the operation. Its read of the body fails once `patience` passes
  // without the next piece (the page went away), or when this is destroyed
  // first; `finished` is called from the operation's thread after the
  // operation and every answer are done.
  BodyPieces(Operation operation, std::chrono::milliseconds patience, std::function<void()> finished);
  ~BodyPieces();
  BodyPieces(const BodyPieces&) = delete;
  BodyPieces& operator=(const BodyPieces&) = delete;

  // The next piece; `last` ends the body. A piece that comes after the
  // operation has answered gets that answer.
  void add(std::string bytes, bool last, Reply reply);

  // Whether the operation has given its answer.
  bool answered();

 private:
  struct Piece {
    std::string bytes;
    bool last;
    Reply reply;
  };
  Result<std::size_t> read(std::span<char> into);
  void run(const Operation& operation, const std::function<void()>& finished);

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Piece> waiting_;
  std::optional<Answer> answered_;
  bool abandoned_ = false;
  std::chrono::milliseconds patience_;
  // Read by the operation's thread only.
  std::string current_;
  std::size_t offset_ = 0;
  bool ended_ = false;
  Reply last_reply_;
  std::thread thread_;
};

}  // namespace tavro
