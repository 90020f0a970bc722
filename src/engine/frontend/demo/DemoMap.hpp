#pragma once
// The demo's map: the physics fixture map, every collider given a visible shape.
namespace engine {
class App;
}

namespace engine::frontend::demo {

void BuildDemoMap(App& app);

}  // namespace engine::frontend::demo
