/*
 * Initialises OpenSSL with the no-atexit flag, so it skips exit-time cleanup.
 */
#include "base/crypto_exit.hpp"

#include <openssl/crypto.h>

namespace tavro {

void keep_crypto_until_exit() { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); }

}  // namespace tavro
