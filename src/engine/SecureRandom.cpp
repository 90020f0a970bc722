#include "engine/SecureRandom.hpp"

#ifdef __EMSCRIPTEN__
#include <unistd.h>  // getentropy: the browser's (or node's) crypto.getRandomValues
#else
#include <sodium.h>
#endif

#include <cstdio>
#include <cstdlib>

namespace engine {

void SecureRandomBytes(void* out, size_t size) {
#ifdef __EMSCRIPTEN__
  // getentropy gives at most 256 bytes a call.
  auto* bytes = static_cast<unsigned char*>(out);
  for (size_t done = 0; done < size;) {
    size_t n = size - done < 256 ? size - done : 256;
    if (getentropy(bytes + done, n) != 0) {
      std::fprintf(stderr, "engine: the secure random generator could not start\n");
      std::abort();
    }
    done += n;
  }
#else
  // sodium_init is safe to call again and from several threads; without it no secret can be made.
  if (sodium_init() < 0) {
    std::fprintf(stderr, "engine: the secure random generator could not start\n");
    std::abort();
  }
  randombytes_buf(out, size);
#endif
}

}  // namespace engine
