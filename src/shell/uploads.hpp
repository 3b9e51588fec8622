#pragma once
// The raw bodies that are arriving in pieces (see BodyPieces), by the
// bridge's name for each. On the main loop only.
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "shell/body_pieces.hpp"

namespace tavro {

class Uploads {
 public:
  struct Upload {
    std::unique_ptr<BodyPieces> pieces;
    std::size_t next = 0;   // the index of the piece to come
    bool complete = false;  // the last piece came
  };

  Uploads() = default;
  // Every write still waiting for a piece gives up (removing its temporary
  // file) and its thread is joined. Its answers are let go: by now the main
  // loop is closed (close_main_loop), so none runs, here or on that thread.
  ~Uploads() = default;
  Uploads(const Uploads&) = delete;
  Uploads& operator=(const Uploads&) = delete;

  Upload* find(const std::string& name);
  // Starts the operation that takes the body. Its entry goes once the
  // operation is done and its last piece came, or `patience` after it was
  // done if that piece is still to come.
  Upload& start(const std::string& name, BodyPieces::Operation operation, std::chrono::milliseconds patience);
  void erase(const std::string& name);
  // Ends them all, as the destructor does.
  void clear();

 private:
  std::map<std::string, Upload> uploads_;
};

}  // namespace tavro
