/*
 * Builds the loading screen in a single call: first the styles, camera and canvas, then a centred
 * block with title, caption and bar. The caption and bar are created before the GameLauncher
 * component because it is given references to them. With a geolocation URL a Locating component
 * gets four labels in the same way; without one neither it nor the labels exist.
 */
#include "content/LauncherScene.hpp"

#include "content/MenuFeatures.hpp"
#include "content/Popup.hpp"
#include "content/UiKit.hpp"
#include "engine/App.hpp"
#include "engine/Camera.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "launcher/GameLauncher.hpp"
#include "launcher/Locating.hpp"

namespace content {

using namespace engine;

void BuildLauncherScene(Scene& scene, const LauncherSettings& settings) {
  kit::AddGuiStyles(scene);
  GameObject& cam = scene.CreateObject("Main Camera");
  cam.SetTag("MainCamera");
  cam.AddComponent<Camera>();

  GameObject& canvas = kit::Canvas(scene, "LauncherCanvas");
  GameObject& backdrop = kit::Fill(scene, canvas.transform(), "Background");
  backdrop.AddComponent<ui::Image>().color = Color(0.06f, 0.08f, 0.12f, 1);
  Transform& root = canvas.transform();

  // Centred content: a title, the caption and the bar, laid out about the screen's middle.
  GameObject& middle = scene.CreateObject("Middle");
  middle.SetLayer(ui::kUILayer);
  middle.transform().SetParent(&root, false);
  auto& mrt = ui::RectTransform::Of(middle);
  // Anchors and pivot in the middle with a zero position keep the block centred at whatever size
  // the canvas has.
  mrt.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  mrt.SetPivot({0.5f, 0.5f});
  mrt.SetSizeDelta({640, 220});
  mrt.SetAnchoredPosition({0, 0});
  Transform& m = middle.transform();
  kit::Label(scene, m, "Title", "Vantrell Ops", 0, 0, 640, 70, 48, gui::TextAnchor::MiddleCenter,
             Color(1.0f, 0.8f, 0.2f, 1));
  auto& caption = kit::Label(scene, m, "Loading", "Loading", 20, 100, 600, 34, 22, gui::TextAnchor::MiddleLeft);
  // Back and bar share one rectangle and must be changed together; 600 wide from x 20 leaves 20 on
  // each side of the 640 block.
  kit::Panel(scene, m, "ProgressBack", 20, 150, 600, 18, Color(0.2f, 0.23f, 0.3f, 1));
  auto& bar = kit::Panel(scene, m, "Progress", 20, 150, 600, 18, Color(0.25f, 0.75f, 0.35f, 1));

  GameObject& launcherObject = scene.CreateObject("GameLauncher");
  auto& launcher = launcherObject.AddComponent<GameLauncher>();
  // The menu is registered as scene 1.
  launcher.levelIndex = 1;
  launcher.allowSceneActivation = true;
  launcher.loading = Ref<ui::Text>(caption);
  launcher.progress = Ref<ui::Image>(bar);

  if (!settings.geolocationUrl.empty()) {
    auto& locating = scene.CreateObject("Locating").AddComponent<Locating>();
    locating.serviceUrl = settings.geolocationUrl;
    // The labels start empty and hang on the canvas root, in rows 24 apart from y 16.
    locating.textState = Ref<ui::Text>(kit::Label(scene, root, "State", "", 16, 16, 400, 24, 14));
    locating.textContinent = Ref<ui::Text>(kit::Label(scene, root, "Continent", "", 16, 40, 400, 24, 14));
    locating.textCountry = Ref<ui::Text>(kit::Label(scene, root, "Country", "", 16, 64, 400, 24, 14));
    locating.textCity = Ref<ui::Text>(kit::Label(scene, root, "City", "", 16, 88, 400, 24, 14));
  }
  AddAdverts(scene);
  AddPopup(scene);
}

}  // namespace content
