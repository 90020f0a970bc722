#pragma once
// The App configuration every test starts from: a fixed seed, log lines captured for the test to
// read rather than printed.
#include <cstdint>
#include <string>

#include "engine/App.hpp"

namespace testing_support {

inline engine::AppConfig QuietConfig(uint64_t seed = 1, std::string name = {}) {
  engine::AppConfig c;
  if (!name.empty()) c.name = std::move(name);
  c.seed = seed;
  c.logToStderr = false;
  return c;
}

}  // namespace testing_support
