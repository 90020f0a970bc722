/*
 * Hit-tests the graphics below a raycaster against a screen point, from the last drawn to the
 * first.
 */
#include "engine/ui/GraphicRaycaster.hpp"

#include <algorithm>

#include "engine/GameObject.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"

namespace engine::ui {

bool RectangleContainsScreenPoint(const GameObject& element, Vector2 screenPoint) {
  auto* rt = element.GetComponent<RectTransform>();
  if (!rt) return false;
  // rect() syncs the placement first, so the Transform used next is up to date.
  Rect r = rt->rect();
  // In the element's local space the rectangle is axis-aligned, so four comparisons suffice even
  // when it is rotated.
  Vector3 local = element.transform().InverseTransformPoint({screenPoint.x, screenPoint.y, 0});
  return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

namespace {
void Collect(const GameObject& o, std::vector<Graphic*>& out) {
  if (!o.activeInHierarchy()) return;
  for (Graphic* g : o.GetComponents<Graphic>()) out.push_back(g);
  for (Transform* c : o.transform().children()) Collect(c->gameObject(), out);
}
}  // namespace

std::vector<Graphic*> GraphicRaycaster::Raycast(Vector2 p) const {
  std::vector<Graphic*> all, hits;
  Collect(gameObject(), all);
  // Collect lists parents before children, as they are drawn, so reading backwards puts the
  // topmost graphic first.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    Graphic* g = *it;
    if (!g->raycastTarget || !g->visible() || !GroupBlocksRaycasts(g->gameObject())) continue;
    if (RectangleContainsScreenPoint(g->gameObject(), p)) hits.push_back(g);
  }
  return hits;
}

}  // namespace engine::ui
