#pragma once
// ImGui fonts of DejaVu at every pixel size the canvas and the GUI ask for. Sizes are collected
// before a frame is drawn (Request) and baked into ImGui's atlas in one rebuild (Commit), so the
// first frame that shows a size already has it. Sizes follow stb_truetype's pixel height, as the
// GUI's text measurement does, so drawn text is as wide as measured.
#include <map>
#include <string>
#include <utility>

struct ImFont;

namespace engine::frontend {

class FontCache {
 public:
  static constexpr int kMinSize = 4;
  static constexpr int kMaxSize = 160;

  FontCache();
  void Request(const std::string& path, int size);
  // Rebuilds the atlas and its GL texture when new sizes were requested; true when it did.
  bool Commit();
  // The font for `path` at `size`, or the nearest baked one when that size is not baked yet.
  ImFont* Get(const std::string& path, int size) const;
  size_t fontCount() const { return fonts_.size(); }

  static int Clamp(int size);

 private:
  std::map<std::pair<std::string, int>, ImFont*> fonts_;
  std::map<std::pair<std::string, int>, bool> pending_;
};

}  // namespace engine::frontend
