/*
 * Works out a graphic's final colour and visibility, and how canvas groups act on an object.
 * ForGroups climbs from the object to the root and hands each enabled group to a callback, which
 * can end the climb by returning false. The group queries differ only in what they gather.
 */
#include "engine/ui/Graphic.hpp"

#include "engine/GameObject.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasGroup.hpp"

namespace engine::ui {

Canvas* Graphic::canvas() const { return gameObject().GetComponentInParent<Canvas>(); }

Color Graphic::drawColor() const {
  Color c = color;
  c.a *= GroupAlpha(gameObject());
  return c;
}

bool Graphic::visible() const {
  if (!enabled() || !gameObject().activeInHierarchy()) return false;
  Canvas* c = canvas();
  return c && c->enabled();
}

namespace {
template <class F>
void ForGroups(const GameObject& object, F&& f) {
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    bool stop = false;
    for (CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      if (!f(*g)) return;
      // The climb stops after this object's groups, not before: a group that ignores its parents
      // still counts itself.
      stop = stop || g->ignoreParentGroups;
    }
    if (stop) return;
  }
}
}  // namespace

float GroupAlpha(const GameObject& object) {
  float a = 1;
  ForGroups(object, [&](CanvasGroup& g) {
    // Groups of 0.5 and 0.4 give 0.2; without groups the result stays 1.
    a *= g.alpha;
    return true;
  });
  return a;
}

bool GroupInteractable(const GameObject& object) {
  bool ok = true;
  ForGroups(object, [&](CanvasGroup& g) {
    ok = g.interactable;
    return ok;
  });
  return ok;
}

bool GroupBlocksRaycasts(const GameObject& object) {
  bool ok = true;
  ForGroups(object, [&](CanvasGroup& g) {
    ok = g.blocksRaycasts;
    return ok;
  });
  return ok;
}

}  // namespace engine::ui
