#pragma once
// What the window tests share about screenshots: where this run's PNGs go, reading one back, and
// comparing colours.
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Math.hpp"

namespace window_test {

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;  // rows from the top
  engine::Color At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, 1};
  }
};

inline Image LoadPng(const std::filesystem::path& path) {
  Image img;
  int n = 0;
  unsigned char* data = stbi_load(path.c_str(), &img.width, &img.height, &n, 4);
  if (!data) return img;
  img.rgba.assign(data, data + static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4);
  stbi_image_free(data);
  return img;
}

// The largest difference of the three channels.
inline float Distance(engine::Color a, engine::Color b) {
  return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

// `top` drawn over an opaque `under`.
inline engine::Color Over(engine::Color top, engine::Color under) {
  return {top.r * top.a + under.r * (1 - top.a), top.g * top.a + under.g * (1 - top.a),
          top.b * top.a + under.b * (1 - top.a), 1};
}

// Where the PNGs of this run go (they are kept for the docs).
inline std::filesystem::path ShotDir() {
  const char* bin = std::getenv("VANTRELL_BINARY_DIR");
  std::filesystem::path d = std::filesystem::path(bin ? bin : ".") / "window-shots";
  std::filesystem::create_directories(d);
  return d;
}

}  // namespace window_test
