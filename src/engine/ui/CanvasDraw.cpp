/*
 * Flattens the canvas trees into a list of draw items and answers queries about single elements.
 * CollectCanvasDraw takes the root canvases that are not in world space, sorts them, and lets Walk
 * go down each tree depth first. Walk appends an item for each enabled image or text that is not
 * fully transparent, so the order of the list is the order of painting. Inspect and FindElement
 * read the objects directly and do not use that list.
 */
#include "engine/ui/CanvasDraw.hpp"

#include <algorithm>

#include "engine/App.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasInspect.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Outline.hpp"
#include "engine/ui/Text.hpp"

namespace engine::ui {
namespace {

void Walk(const GameObject& o, std::vector<CanvasDrawItem>& out) {
  if (!o.activeInHierarchy()) return;
  auto* rt = o.GetComponent<RectTransform>();
  // Sync may move the Transform to match its anchors, so it runs even on objects without a
  // graphic, and before positions are read here or in the children.
  if (rt) rt->Sync();
  for (Graphic* g : o.GetComponents<Graphic>()) {
    if (!g->enabled() || !rt) continue;
    CanvasDrawItem item;
    item.object = &o;
    item.name = o.name();
    item.color = g->drawColor();
    // This alpha already includes the canvas groups. Only the graphic is skipped; the children are
    // still walked, since a group further down may ignore its parents' alpha.
    if (item.color.a <= 0) continue;
    item.rect = rt->screenRect();
    Vector3 c[4];
    rt->GetWorldCorners(c);
    for (int i = 0; i < 4; ++i) item.corners[static_cast<size_t>(i)] = {c[i].x, c[i].y};
    Vector3 p = o.transform().position();
    item.pivot = {p.x, p.y};
    float z = o.transform().eulerAngles().z;
    // Angles above 180 become negative turns: 350 gives -10, while 180 stays 180.
    item.rotation = z > 180 ? z - 360 : z;
    if (auto* img = dynamic_cast<Image*>(g)) {
      item.kind = CanvasDrawKind::Image;
      item.sprite = img->sprite;
    } else if (auto* t = dynamic_cast<Text*>(g)) {
      if (t->text.empty()) continue;
      item.kind = CanvasDrawKind::Text;
      item.text = t->text;
      auto font = t->font ? t->font : gui::Font::Default();
      item.fontName = font->name;
      item.fontPath = font->PathFor(t->fontStyle);
      item.fontSize = t->fontSize > 0 ? t->fontSize : gui::kDefaultCanvasFontSize;
      item.fontStyle = t->fontStyle;
      item.alignment = t->alignment;
      // Runs carry the colour before the groups' alpha; lay them out with it applied.
      item.lines = t->SharedLines(t->color.a > 0 ? item.color.a / t->color.a : 0);
    } else {
      continue;
    }
    // With effect alpha 0.5, graphic alpha 0.8 and groups at 0.5, the draw colour's alpha is 0.4.
    // The outline then gets 0.5 * 0.4 = 0.2 with useGraphicAlpha, or 0.5 * 0.5 = 0.25 without it.
    if (auto* ol = o.GetComponent<Outline>(); ol && ol->enabled()) {
      item.outline = true;
      item.outlineColor = ol->effectColor;
      // The groups' alpha fades the outline too; the graphic's own alpha only when asked.
      item.outlineColor.a *= ol->useGraphicAlpha ? item.color.a : GroupAlpha(o);
      item.outlineDistance = ol->effectDistance;
    }
    out.push_back(std::move(item));
  }
  for (Transform* child : o.transform().children()) Walk(child->gameObject(), out);
}

}  // namespace

std::vector<CanvasDrawItem> CollectCanvasDraw(App& app) {
  std::vector<Canvas*> canvases;
  for (Canvas* c : app.FindObjectsOfType<Canvas>())
    if (c->isRootCanvas() && c->renderMode != RenderMode::WorldSpace) canvases.push_back(c);
  // The sort is stable, so canvases with equal sortingOrder keep the order in which the search
  // returned them.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  std::vector<CanvasDrawItem> out;
  for (Canvas* c : canvases) Walk(c->gameObject(), out);
  return out;
}

ElementInfo Inspect(const GameObject& element) {
  ElementInfo info;
  info.name = element.name();
  if (auto* rt = element.GetComponent<RectTransform>()) info.rect = rt->screenRect();
  info.color = Color::white();
  if (auto* g = element.GetComponent<Graphic>()) {
    info.color = g->drawColor();
    info.visible = g->visible();
  } else {
    auto* c = element.GetComponentInParent<Canvas>();
    info.visible = element.activeInHierarchy() && c && c->enabled();
  }
  if (auto* t = element.GetComponent<Text>()) info.text = t->text;
  return info;
}

namespace {
GameObject* FindIn(Transform& t, const std::string& name) {
  // Parents are tested before their children, so of two objects with the same name the earlier in
  // the hierarchy wins. A match without a RectTransform is passed over, but its children are still
  // searched.
  if (t.gameObject().name() == name && t.gameObject().GetComponent<RectTransform>()) return &t.gameObject();
  for (Transform* c : t.children())
    if (GameObject* g = FindIn(*c, name)) return g;
  return nullptr;
}
}  // namespace

GameObject* FindElement(App& app, const std::string& name) {
  // Canvas trees are searched from their roots so that inactive elements are found too.
  for (Canvas* c : app.FindObjectsOfType<Canvas>())
    if (GameObject* g = FindIn(c->transform().root(), name)) return g;
  return nullptr;
}

}  // namespace engine::ui
