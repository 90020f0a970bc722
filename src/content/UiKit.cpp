/*
 * Builds menu widgets as small object hierarchies, so that scene code can lay out a screen with
 * one call per widget. Element and Fill are the base: they create the object on the UI layer,
 * parent it and set its rectangle, and the other builders add graphics and behaviour on top. The
 * returned references point at components owned by the scene's objects. The GUI skin is a separate
 * matter: it is kept once per App and handed to each scene's style object.
 */
#include "content/UiKit.hpp"

#include "engine/App.hpp"
#include "engine/Texture.hpp"
#include "engine/gui/GUISkin.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/GraphicRaycaster.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Toggle.hpp"
#include "hud/SetupGUIStyles.hpp"

namespace content::kit {

using namespace engine;

GameObject& Canvas(Scene& scene, const std::string& name, int sortingOrder) {
  GameObject& o = scene.CreateObject(name);
  o.SetLayer(ui::kUILayer);
  o.AddComponent<ui::Canvas>().sortingOrder = sortingOrder;
  o.AddComponent<ui::CanvasScaler>();
  o.AddComponent<ui::GraphicRaycaster>();
  return o;
}

// Anchors and pivot all sit at the top-left corner, where the canvas's own y axis points up. The
// sign of y is therefore flipped: y = 40 becomes an anchored position of -40, which is 40 pixels
// down.
GameObject& Element(Scene& scene, Transform& parent, const std::string& name, float x, float y, float w, float h) {
  GameObject& o = scene.CreateObject(name);
  o.SetLayer(ui::kUILayer);
  o.transform().SetParent(&parent, false);
  auto& rt = ui::RectTransform::Of(o);
  rt.SetAnchors({0, 1}, {0, 1});
  rt.SetPivot({0, 1});
  rt.SetSizeDelta({w, h});
  rt.SetAnchoredPosition({x, -y});
  return o;
}

// The anchors span the whole parent and the size delta is zero, so the element takes the parent's
// size and follows it when it changes.
GameObject& Fill(Scene& scene, Transform& parent, const std::string& name) {
  GameObject& o = scene.CreateObject(name);
  o.SetLayer(ui::kUILayer);
  o.transform().SetParent(&parent, false);
  auto& rt = ui::RectTransform::Of(o);
  rt.SetAnchors({0, 0}, {1, 1});
  rt.SetPivot({0.5f, 0.5f});
  rt.SetSizeDelta({0, 0});
  rt.SetAnchoredPosition({0, 0});
  return o;
}

ui::Image& Panel(Scene& scene, Transform& parent, const std::string& name, float x, float y, float w, float h,
                 Color color) {
  auto& image = Element(scene, parent, name, x, y, w, h).AddComponent<ui::Image>();
  image.color = color;
  return image;
}

ui::Text& Label(Scene& scene, Transform& parent, const std::string& name, const std::string& text, float x, float y,
                float w, float h, int fontSize, gui::TextAnchor alignment, Color color) {
  auto& t = Element(scene, parent, name, x, y, w, h).AddComponent<ui::Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.alignment = alignment;
  t.color = color;
  // Text does not take pointer hits, so a label lying over a button or a toggle does not block the
  // click.
  t.raycastTarget = false;
  return t;
}

ui::Button& Button(Scene& scene, Transform& parent, const std::string& name, const std::string& caption, float x,
                   float y, float w, float h, std::function<void()> onClick, Color color) {
  GameObject& o = Element(scene, parent, name, x, y, w, h);
  o.AddComponent<ui::Image>().color = color;
  auto& b = o.AddComponent<ui::Button>();
  // An empty callback is not added, so a caller may pass none and add a listener later through the
  // returned button.
  if (onClick) b.onClick.AddListener(std::move(onClick));
  // Made before any other child, because callers may rely on the caption being the button's first
  // child.
  GameObject& textObject = Fill(scene, o.transform(), "Text");
  auto& t = textObject.AddComponent<ui::Text>();
  t.text = caption;
  t.fontSize = 15;
  t.fontStyle = gui::FontStyle::Bold;
  t.alignment = gui::TextAnchor::MiddleCenter;
  t.raycastTarget = false;
  return b;
}

ui::InputField& Field(Scene& scene, Transform& parent, const std::string& name, float x, float y, float w, float h,
                      int characterLimit) {
  GameObject& o = Element(scene, parent, name, x, y, w, h);
  o.AddComponent<ui::Image>().color = Color(0.92f, 0.93f, 0.95f, 1);
  auto& field = o.AddComponent<ui::InputField>();
  field.characterLimit = characterLimit;
  GameObject& textObject = Fill(scene, o.transform(), "Text");
  auto& t = textObject.AddComponent<ui::Text>();
  t.fontSize = 15;
  t.alignment = gui::TextAnchor::MiddleLeft;
  t.color = Color(0.08f, 0.08f, 0.1f, 1);
  t.raycastTarget = false;
  // The field needs this reference to know which Text shows what is typed.
  field.textComponent = Ref<ui::Text>(t);
  return field;
}

// The parts fit a 90 by 22 row: the 18-pixel box is centred with 2 above and below, the 12-pixel
// mark sits 3 inside it, and the label fills 24 to 90.
ui::Toggle& Toggle(Scene& scene, Transform& parent, const std::string& name, const std::string& caption, float x,
                   float y) {
  GameObject& o = Element(scene, parent, name, x, y, 90, 22);
  auto& box = Panel(scene, o.transform(), "Background", 0, 2, 18, 18, Color(0.9f, 0.9f, 0.9f, 1));
  auto& mark = Panel(scene, box.transform(), "Checkmark", 3, 3, 12, 12, Color(0.15f, 0.6f, 0.25f, 1));
  auto& toggle = o.AddComponent<ui::Toggle>();
  toggle.targetGraphic = Ref<ui::Graphic>(box);
  toggle.checkmark = Ref<ui::Graphic>(mark);
  // Sets the starting state without telling listeners.
  toggle.SetIsOnWithoutNotify(false);
  Label(scene, o.transform(), "Label", caption, 24, 0, 66, 22, 14);
  return toggle;
}

// With spacing 2 and rows 30 high, the rows land at y = 0, -32 and -64. Hidden rows and rows
// already marked destroyed are skipped and leave no gap. Rows must be anchored at the top, as
// Element makes them, for the offsets to count from there.
void VerticalStack::LateUpdate() {
  float y = 0;
  for (Transform* child : transform().children()) {
    GameObject& o = child->gameObject();
    if (!o.activeSelf() || o.destroyed()) continue;
    auto& rt = ui::RectTransform::Of(o);
    rt.SetAnchoredPosition({0, -y});
    y += rt.sizeDelta().y + spacing;
  }
}

namespace {
// A type of its own, so that the App's globals can hold the skin under it; it stays empty until
// Skin() is first called.
struct SkinSlot {
  std::shared_ptr<gui::GUISkin> skin;
};
}  // namespace

// Needs a current App. The skin is a copy of the default made on first use, and later calls share
// that same copy, so a change to it shows wherever it is used.
std::shared_ptr<gui::GUISkin> Skin() {
  SkinSlot& slot = App::Current().Global<SkinSlot>();
  if (!slot.skin) slot.skin = std::make_shared<gui::GUISkin>(gui::GUISkin::Default());
  return slot.skin;
}

void AddGuiStyles(Scene& scene) {
  // First in its scene, so that the styles are set before any component of the scene draws.
  auto& styles = scene.CreateObject("GUIStyles").AddComponent<SetupGUIStyles>();
  styles.guiSkin = Skin();
  styles.closeIcon = Texture2D::Solid("closeIcon", 28, 29, Color(0.78f, 0.2f, 0.2f, 1));
  styles.closeIconHover = Texture2D::Solid("closeIconHover", 28, 29, Color(0.95f, 0.35f, 0.35f, 1));
}

}  // namespace content::kit
