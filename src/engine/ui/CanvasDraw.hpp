#pragma once
// The canvas trees of an App as the frontend draws them: every visible image and text of every
// live canvas, canvases in rising sort order, elements in hierarchy order (parents before
// children, siblings in order), so later items draw over earlier ones.
//
// Coordinates are the engine's screen pixels, origin bottom-left, y up. `rect` is the element's
// rectangle before its rotation and scale; `corners` are where its four corners really are
// (bottom-left, top-left, top-right, bottom-right) after rotation about the pivot and scale.
// Text lines are laid out in the unrotated, unscaled rectangle, relative to its top-left corner
// with y down (TextLayout's convention); map them through the corners to draw them rotated.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.hpp"
#include "engine/Texture.hpp"
#include "engine/gui/Font.hpp"
#include "engine/gui/TextLayout.hpp"

namespace engine {
class App;
class GameObject;
}  // namespace engine

namespace engine::ui {

enum class CanvasDrawKind { Image, Text };

struct CanvasDrawItem {
  CanvasDrawKind kind = CanvasDrawKind::Image;
  const GameObject* object = nullptr;
  std::string name;                      // the element's object name
  Rect rect;                             // screen pixels, origin bottom-left
  std::array<Vector2, 4> corners;        // bottom-left, top-left, top-right, bottom-right
  Vector2 pivot;                         // screen pixel of the pivot
  float rotation = 0;                    // degrees about the view axis, counter-clockwise (y up)
  Color color;                           // the graphic's colour times the canvas groups' alpha
  std::shared_ptr<const Sprite> sprite;  // images: null draws a flat swatch of `color`
  // Texts:
  std::string text;  // as set (tags included)
  std::string fontName;
  std::string fontPath;
  int fontSize = gui::kDefaultCanvasFontSize;
  gui::FontStyle fontStyle = gui::FontStyle::Normal;
  gui::TextAnchor alignment = gui::TextAnchor::UpperLeft;
  gui::TextLines lines;
  // Outline effect (texts and images): the graphic drawn four more times, offset by
  // (±distance.x, ±distance.y) in `outlineColor`, under the graphic itself. `outlineColor`'s alpha
  // is final: the canvas groups' alpha and (with useGraphicAlpha) the graphic's are in it.
  bool outline = false;
  Color outlineColor;
  Vector2 outlineDistance;
};

// Every visible canvas element of `app` in draw order.
std::vector<CanvasDrawItem> CollectCanvasDraw(App& app);

}  // namespace engine::ui
