#pragma once
// Bytes from the system's secure generator (libsodium), for seeds and per-install secrets.
#include <cstddef>

namespace engine {

void SecureRandomBytes(void* out, size_t size);

}  // namespace engine
