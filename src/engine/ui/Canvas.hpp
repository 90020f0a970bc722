#pragma once
// The root of a canvas tree. A screen-space overlay canvas covers the screen: its rectangle is the
// screen divided by its scaler's scale factor, its pivot sits at the screen centre and its scale is
// the scale factor, so child positions at factor 1 are screen pixels (origin bottom-left).
#include "engine/Component.hpp"
#include "engine/Math.hpp"

namespace engine::ui {

class RectTransform;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

// The user-interface layer every canvas element is put on.
inline constexpr int kUILayer = 5;

class Canvas : public Component {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  bool pixelPerfect = false;
  int sortingOrder = 0;  // canvases draw in rising order

  void Awake() override;
  // The screen rectangle the canvas covers, in pixels (Wc × Hc).
  Rect pixelRect() const;
  float scaleFactor() const;
  bool isRootCanvas() const;
  // Keeps the canvas's own rectangle on the screen (called by its RectTransform's reads).
  void Drive(RectTransform& rt) const;

  Component* CopyTo(GameObject& target) const override { return CopyAs(*this, target); }
};

// Scale of an overlay canvas. Constant pixel size only: the factor is applied as set.
class CanvasScaler : public Component {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize, ConstantPhysicalSize };
  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  float scaleFactor = 1.0f;
  float referencePixelsPerUnit = 100.0f;

  Component* CopyTo(GameObject& target) const override { return CopyAs(*this, target); }
};

// Puts every object of the subtree on `layer` (the user-interface layer by default).
void SetLayerRecursively(GameObject& root, int layer = kUILayer);

}  // namespace engine::ui
