/*
 * Bakes fonts into ImGui's shared atlas in batches. Request clamps the size and notes the pair as
 * pending, Commit adds the pending pairs and rebuilds atlas and texture once, and Get only reads
 * what was baked. Commit must run outside NewFrame ... Render, when ImGui has the atlas locked,
 * and with the GL context current.
 */
#include "engine/frontend/FontCache.hpp"

#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/gui/Font.hpp"

namespace engine::frontend {

namespace {

// Latin with its extensions (Turkish, German, French, Swedish), Greek, Cyrillic, Arabic.
const ImWchar kRanges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x0370, 0x03FF, 0x0400, 0x04FF,
                           0x0600, 0x06FF, 0x2000, 0x206F, 0x20AC, 0x20AC, 0};

}  // namespace

FontCache::FontCache() { Request(gui::Font::kRegularPath, gui::kDefaultGuiFontSize); }

int FontCache::Clamp(int size) { return std::clamp(size, kMinSize, kMaxSize); }

void FontCache::Request(const std::string& path, int size) {
  auto key = std::make_pair(path, Clamp(size));
  if (!fonts_.count(key)) pending_[key] = true;
}

bool FontCache::Commit() {
  if (pending_.empty()) return false;
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  for (auto& [key, unused] : pending_) {
    std::string path = key.first;
    // A missing file is baked from the regular face but stored under the requested key, so Request
    // does not queue it again.
    if (!std::filesystem::exists(path)) path = gui::Font::kRegularPath;
    ImFontConfig cfg;
    cfg.OversampleH = 2;
    cfg.OversampleV = 1;
    cfg.PixelSnapH = false;
    ImFont* f = atlas->AddFontFromFileTTF(path.c_str(), static_cast<float>(key.second), &cfg, kRanges);
    if (!f) f = atlas->AddFontDefault();
    fonts_[key] = f;
  }
  pending_.clear();
  atlas->Build();
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
  return true;
}

ImFont* FontCache::Get(const std::string& path, int size) const {
  size = Clamp(size);
  auto it = fonts_.find({path, size});
  if (it != fonts_.end()) return it->second;
  ImFont* best = nullptr;
  int bestDiff = 1 << 30;
  for (const auto& [key, font] : fonts_) {
    // A different path costs 1000, more than the widest size gap (160 - 4 = 156), so the same path
    // at a far size still beats another path at the exact size.
    int diff = std::abs(key.second - size) + (key.first == path ? 0 : 1000);
    if (diff < bestDiff) {
      bestDiff = diff;
      best = font;
    }
  }
  return best ? best : ImGui::GetFont();
}

}  // namespace engine::frontend
