/*
 * Fits a root screen-space canvas to the screen and supplies what that fit depends on: pixel size,
 * scale factor and whether another canvas sits above.
 */
#include "engine/ui/Canvas.hpp"

#include "engine/App.hpp"
#include "engine/ui/CanvasService.hpp"
#include "engine/ui/RectTransform.hpp"

namespace engine::ui {

void Canvas::Awake() {
  RectTransform::Of(gameObject());
  CanvasService::Ensure(app());
}

float Canvas::scaleFactor() const {
  auto* s = gameObject().GetComponent<CanvasScaler>();
  // A missing scaler or a factor of zero or below counts as 1, so Drive can divide by the result.
  return s && s->scaleFactor > 0 ? s->scaleFactor : 1.0f;
}

bool Canvas::isRootCanvas() const {
  for (const Transform* t = transform().parent(); t; t = t->parent())
    if (t->gameObject().GetComponent<Canvas>()) return false;
  return true;
}

Rect Canvas::pixelRect() const {
  const Screen& s = app().screen;
  return {0, 0, static_cast<float>(s.width()), static_cast<float>(s.height())};
}

void Canvas::Drive(RectTransform& rt) const {
  if (renderMode == RenderMode::WorldSpace || !isRootCanvas()) return;
  Rect pr = pixelRect();
  float f = scaleFactor();
  // On a 1920 by 1080 screen, factor 2 gives a size of 960 by 540 centred at (960, 540); the scale
  // of 2 stretches it back over the screen.
  rt.DriveAsCanvas({pr.width / f, pr.height / f}, {pr.width / 2, pr.height / 2}, f);
}

void SetLayerRecursively(GameObject& root, int layer) {
  root.SetLayer(layer);
  for (Transform* c : root.transform().children()) SetLayerRecursively(c->gameObject(), layer);
}

}  // namespace engine::ui
