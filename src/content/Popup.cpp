/*
 * Builds the popup dialog as a panel on its own canvas and connects it to a Report component on
 * the canvas root. The panel comes first, then the Report, then the widgets whose references the
 * Report is given, and both buttons call back into it. The panel is hidden once everything is in
 * place.
 */
#include "content/Popup.hpp"

#include "account/Report.hpp"
#include "content/UiKit.hpp"
#include "engine/App.hpp"
#include "engine/Texture.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

namespace content {

using namespace engine;

void AddPopup(Scene& scene) {
  GameObject& root = kit::Canvas(scene, "Report", 100);
  // The panel is the root's first child: built before the Report component looks for it.
  GameObject& panel = scene.CreateObject("WrappedObject");
  panel.SetLayer(ui::kUILayer);
  panel.transform().SetParent(&root.transform(), false);
  auto& rt = ui::RectTransform::Of(panel);
  rt.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rt.SetPivot({0.5f, 0.5f});
  rt.SetSizeDelta({440, 230});
  rt.SetAnchoredPosition({0, 0});
  panel.AddComponent<ui::Image>().color = Color(0.1f, 0.12f, 0.16f, 0.97f);
  Transform& p = panel.transform();

  auto& report = root.AddComponent<Quorvel::Report>();
  report.coinIcon = Sprite::Of(Texture2D::Solid("coin", 32, 32, Color(1.0f, 0.8f, 0.15f, 1)), "coin");
  report.labelHeader = Ref<ui::Text>(
      kit::Label(scene, p, "Header", "", 20, 12, 360, 36, 24, gui::TextAnchor::MiddleLeft, Color(1, 0.85f, 0.3f, 1)));
  report.labelMessage =
      Ref<ui::Text>(kit::Label(scene, p, "Message", "", 20, 56, 400, 100, 17, gui::TextAnchor::UpperLeft));
  auto& icon = kit::Panel(scene, p, "Icon", 384, 60, 36, 36, Color(1, 1, 1, 1));
  report.imageIcon = Ref<ui::Image>(icon);
  // Both button callbacks hold a copy of this Ref and test it before calling, so a click does
  // nothing once it no longer refers to a Report.
  Ref<Quorvel::Report> self(report);
  auto& ok = kit::Button(scene, p, "Button", "", 150, 172, 140, 40, [self] {
    if (self) self->OnPressedOkay();
  });
  // The caption is read from the button's first child, so this relies on kit::Button creating its
  // text child ahead of any other.
  report.labelButton =
      Ref<ui::Text>(ok.gameObject().transform().children().front()->gameObject().GetComponent<ui::Text>());
  kit::Button(
      scene, p, "Close", "X", 404, 6, 28, 28,
      [self] {
        if (self) self->OnPressedExit();
      },
      Color(0.78f, 0.2f, 0.2f, 1));
  // Only the panel is switched off; the root stays active and keeps its Report.
  panel.SetActive(false);
}

}  // namespace content
