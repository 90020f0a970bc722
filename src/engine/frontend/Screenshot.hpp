#pragma once
// PNG files of what the window shows.
#include <string>
#include <vector>

namespace engine::frontend {

// Writes RGBA8 rows from the top as a PNG; false when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba);

}  // namespace engine::frontend
