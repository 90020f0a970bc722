#include "engine/SecureRandom.hpp"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>

namespace engine {

void SecureRandomBytes(void* out, size_t size) {
  // sodium_init is safe to call again and from several threads; without it no secret can be made.
  if (sodium_init() < 0) {
    std::fprintf(stderr, "engine: the secure random generator could not start\n");
    std::abort();
  }
  randombytes_buf(out, size);
}

}  // namespace engine
