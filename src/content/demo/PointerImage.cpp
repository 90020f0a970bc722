#include "content/demo/PointerImage.hpp"

#include "engine/App.hpp"
#include "engine/ui/RectTransform.hpp"

namespace content::demo {

using namespace engine;

void PointerImage::LateUpdate() {
  const Input& in = app().input;
  Vector2 p = in.touchCount() > 0 ? in.GetTouch(0).position : Vector2(in.mousePosition());
  // Anchored at the canvas's lower-left corner, so the anchored position is the screen pixel.
  ui::RectTransform::Of(gameObject()).SetAnchoredPosition(p);
}

}  // namespace content::demo
