/*
 * Move-only owner of one POSIX descriptor: a negative value means none, and release() hands the
 * descriptor out and leaves -1, so the destructor then closes nothing.
 */
#pragma once
// Owns one file descriptor and closes it.
#include <unistd.h>

#include <utility>

namespace tavro {

class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace tavro
