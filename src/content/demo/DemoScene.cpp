/*
 * Assembles the whole demo between BeginBuild and EndBuild: map, light, camera, canvas and the
 * immediate-mode window. The parts are tied together by two callbacks set at the end. The window
 * plays clips by name through the camera's audio source, and the fly camera asks whether a point
 * lies over the window. The caller gets back a plain pointer to the window component.
 */
#include "content/demo/DemoScene.hpp"

#include "content/demo/DemoMap.hpp"
#include "content/demo/DemoWindow.hpp"
#include "content/demo/FlyCamera.hpp"
#include "content/demo/PointerImage.hpp"
#include "engine/App.hpp"
#include "engine/Camera.hpp"
#include "engine/Light.hpp"
#include "engine/ShapeRenderer.hpp"
#include "engine/Texture.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/gui/GuiService.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Outline.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

namespace content::demo {

using namespace engine;

namespace {

// Creates a canvas element pinned to a single point of its parent. Both anchors are the same, so
// the size delta is the element's full size, and the position is the offset from that point to the
// pivot.
GameObject& Element(App& app, const char* name, Transform& parent, Vector2 anchor, Vector2 pivot, Vector2 position,
                    Vector2 size) {
  GameObject& o = app.CreateObject(name);
  o.transform().SetParent(&parent, false);
  auto& rt = ui::RectTransform::Of(o);
  rt.SetAnchors(anchor, anchor);
  rt.SetPivot(pivot);
  rt.SetSizeDelta(size);
  rt.SetAnchoredPosition(position);
  return o;
}

}  // namespace

DemoObjects BuildDemo(App& app) {
  App::Scope scope(app);
  app.BeginBuild();
  DemoObjects out;

  BuildDemoMap(app);

  GameObject& sun = app.CreateObject("Sun");
  sun.transform().SetRotation(Quaternion::Euler(50, 30, 0));
  sun.AddComponent<Light>().intensity = 1.0f;

  GameObject& camObj = app.CreateObject("Main Camera");
  camObj.SetTag("MainCamera");
  camObj.transform().SetPosition({-6, 22, -36});
  camObj.transform().SetRotation(Quaternion::Euler(28, 0, 0));
  auto& cam = camObj.AddComponent<Camera>();
  cam.fieldOfView = 60;
  auto& fly = camObj.AddComponent<FlyCamera>();
  auto& audio = camObj.AddComponent<AudioSource>();

  // Shared, because the window's play callback keeps its own reference and needs the clips long
  // after this function has returned.
  auto clips = std::make_shared<AudioClips>();
  clips->Register(AudioClip::Click());
  clips->Register(AudioClip::Beep());
  clips->Register(AudioClip::Shot());

  // The canvas: a panel at the top left with a shadowed title and a hint, and the pointer image.
  GameObject& canvasObj = app.CreateObject("DemoCanvas");
  canvasObj.AddComponent<ui::Canvas>();
  canvasObj.AddComponent<ui::CanvasScaler>();
  Transform& root = canvasObj.transform();

  // Anchor and pivot {0, 1} are the top left corner and y grows upwards, so {16, -16} sets the
  // panel 16 in from the left and 16 down from the top.
  GameObject& panel = Element(app, "Panel", root, {0, 1}, {0, 1}, {16, -16}, {330, 96});
  panel.AddComponent<ui::Image>().color = Color(0.05f, 0.07f, 0.1f, 0.75f);

  GameObject& title = Element(app, "Title", panel.transform(), {0, 1}, {0, 1}, {14, -10}, {310, 34});
  auto& titleText = title.AddComponent<ui::Text>();
  titleText.text = "Vantrell Ops";
  titleText.fontSize = 28;
  titleText.fontStyle = gui::FontStyle::Bold;
  titleText.color = Color(1.0f, 0.8f, 0.2f, 1);
  auto& shadow = title.AddComponent<ui::Outline>();
  shadow.effectColor = Color(0, 0, 0, 0.9f);
  shadow.effectDistance = {2, -2};

  GameObject& hint = Element(app, "Hint", panel.transform(), {0, 1}, {0, 1}, {14, -50}, {310, 40});
  auto& hintText = hint.AddComponent<ui::Text>();
  hintText.text = "W/A/S/D move, Q/E down/up\nright mouse or drag turns";
  hintText.fontSize = 14;
  hintText.fontStyle = gui::FontStyle::Italic;
  hintText.color = Color(0.85f, 0.9f, 1.0f, 1);

  // Measured from the bottom left corner: centred at -100 with a size of 18, the image starts
  // wholly outside the canvas.
  GameObject& pointer = Element(app, "Pointer", root, {0, 0}, {0.5f, 0.5f}, {-100, -100}, {18, 18});
  auto& pointerImage = pointer.AddComponent<ui::Image>();
  pointerImage.sprite = Sprite::Of(Texture2D::Solid("pointer", 4, 4, Color(1.0f, 0.45f, 0.1f, 0.85f)));
  // The image follows the pointer, so as a raycast target it would lie over whatever is being
  // pointed at.
  pointerImage.raycastTarget = false;
  pointer.AddComponent<PointerImage>();
  // Runs after the last element is attached, because elements parented later would not be covered
  // by this call.
  ui::SetLayerRecursively(canvasObj);

  GameObject& guiObj = app.CreateObject("DemoGUI");
  auto& window = guiObj.AddComponent<DemoWindow>();
  // Holds the audio source by reference, so the camera object must live as long as the window can
  // play. A name without a clip is ignored.
  window.play = [&audio, clips](const std::string& name) {
    if (auto c = clips->Get(name)) audio.PlayOneShot(c);
  };
  out.window = &window;

  fly.blocked = [&app](Vector2 p) {
    Rect r = DemoWindow::WindowRect(static_cast<float>(app.screen.width()));
    // The point's y counts from the bottom and the GUI's from the top, so it is flipped: on a
    // screen 720 high, y 700 becomes 20. The rectangle is worked out anew on each call and so
    // follows a change of screen width.
    Vector2 gui(p.x, static_cast<float>(app.screen.height()) - p.y);
    return r.Contains(gui);
  };

  gui::GuiService::Install(app);
  app.EndBuild();
  return out;
}

}  // namespace content::demo
