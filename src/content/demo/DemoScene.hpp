#pragma once
// The desktop demo, built into the App's active scene: the physics fixture map with a visible
// shape on every collider, a fly camera ("Main Camera"), a light, a canvas ("DemoCanvas": a panel,
// a title with an outline for its shadow, a hint, an image that follows the pointer), the GUI
// window (DemoWindow) and the three synthesised clips (click, beep, shot) on an audio source.
namespace engine {
class App;
}

namespace content::demo {

class DemoWindow;

struct DemoObjects {
  DemoWindow* window = nullptr;
};

DemoObjects BuildDemo(engine::App& app);

}  // namespace content::demo
