#include "shell/uploads.hpp"

#include <utility>

#include "shell/main_loop.hpp"

namespace tavro {

Uploads::Upload* Uploads::find(const std::string& name) {
  const auto found = uploads_.find(name);
  return found == uploads_.end() ? nullptr : &found->second;
}

Uploads::Upload& Uploads::start(const std::string& name, BodyPieces::Operation operation,
                                std::chrono::milliseconds patience) {
  // A write that ends before its last piece (a full disk) has told the
  // bridge to send the next one already: that piece is to get the answer,
  // so the upload stays until it comes, or for as long as one would wait.
  auto finished = [this, name, patience] {
    on_main_loop([this, name, patience] {
      Upload* ended = find(name);
      if (!ended) return;
      if (ended->complete) {
        erase(name);
      } else {
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(patience).count();
        after_seconds(static_cast<guint>(seconds), [this, name] { erase(name); });
      }
    });
  };
  return uploads_
      .emplace(name, Upload{std::make_unique<BodyPieces>(std::move(operation), patience, std::move(finished))})
      .first->second;
}

void Uploads::erase(const std::string& name) { uploads_.erase(name); }

void Uploads::clear() { uploads_.clear(); }

}  // namespace tavro
