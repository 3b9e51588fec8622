#pragma once
// The crypto library's state, kept until the process is gone.

namespace tavro {

// Asks the crypto library not to tear its tables down when the process ends.
// The workers are detached and may still be hashing an upload or signing a
// token while the main thread returns; a teardown under them ends the
// program with a crash on its way out. Call it first, before anything else
// uses the library: only the first initialisation decides.
void keep_crypto_until_exit();

}  // namespace tavro
