/*
 * Picks the data folder anew on each call; an empty variable counts as unset.
 */
#include "content/Assets.hpp"

#include <cstdlib>

namespace content {

std::filesystem::path AssetsFolder() {
  const char* assets = std::getenv("VANTRELL_ASSETS_DIR");
  return assets && *assets ? std::filesystem::path(assets) : std::filesystem::path(VANTRELL_DEFAULT_ASSETS_DIR);
}

}  // namespace content
