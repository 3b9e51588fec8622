// A program that starts as the shell does, sets detached workers hashing and
// ends while they still run: what closing the window during an upload does.
// Its own executable: the test binary loads a library that starts the crypto
// library before main.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/crypto_exit.hpp"
#include "base/md5.hpp"
#include "shell/worker_pool.hpp"

int main() {
  tavro::keep_crypto_until_exit();
  static tavro::WorkerPool pool(4, 4);
  static const std::string upload(1 << 16, 'x');
  for (int i = 0; i < 4; ++i) {
    pool.spawn([] {
      for (;;) tavro::md5_hex(upload);
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return EXIT_SUCCESS;
}
