#pragma once
// The popup dialog's object (Report): a canvas above everything, its panel "WrappedObject" (first
// child, hidden until shown) with header, message, coin icon, button and close control.
namespace engine {
class Scene;
}

namespace content {

void AddPopup(engine::Scene& scene);

}  // namespace content
