#pragma once
// A libFuzzer seed corpus made at start-up: with no corpus directory on the command line, the seeds
// are written to a fresh temporary directory that is appended to the arguments and removed at exit.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fuzz_support {

inline std::string& SeedDir() {
  static std::string dir;
  return dir;
}

inline void UseSeedCorpus(int* argc, char*** argv, const char* name, const std::vector<std::string>& seeds) {
  for (int i = 1; i < *argc; ++i)
    if ((*argv)[i][0] != '-') return;  // a corpus directory was given
  std::string pattern = std::string("/tmp/") + name + ".XXXXXX";
  if (!mkdtemp(pattern.data())) return;
  SeedDir() = pattern;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(SeedDir(), ec);
  });
  for (std::size_t i = 0; i < seeds.size(); ++i)
    std::ofstream(SeedDir() + "/seed" + std::to_string(i), std::ios::binary) << seeds[i];
  static std::vector<char*> args(*argv, *argv + *argc);
  args.push_back(SeedDir().data());
  args.push_back(nullptr);
  *argv = args.data();
  *argc = static_cast<int>(args.size()) - 1;
}

}  // namespace fuzz_support
