#pragma once
// Where the game's data lives: $VANTRELL_ASSETS_DIR when set, else the source tree's assets folder.
#include <filesystem>

namespace content {

std::filesystem::path AssetsFolder();

}  // namespace content
