#pragma once
// A light: its intensity and colour (the component's enabled flag switches it).
#include "engine/Component.hpp"
#include "engine/Math.hpp"

namespace engine {

class Light : public Component {
 public:
  enum class Type { Directional, Point, Spot };

  Type type = Type::Directional;
  float intensity = 1.0f;
  Color color = Color::white();
  float range = 10.0f;

  Component* CopyTo(GameObject& target) const override { return CopyAs(*this, target); }
};

}  // namespace engine
