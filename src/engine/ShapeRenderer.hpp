#pragma once
// A visible shape for the 3D view: a box, sphere or capsule in the object's space with a flat
// colour. Headless it is only data; the window frontend draws every live one.
#include "engine/Component.hpp"
#include "engine/Math.hpp"

namespace engine {

class ShapeRenderer : public Component {
 public:
  enum class Shape { Box, Sphere, Capsule };

  Shape shape = Shape::Box;
  Vector3 center;                 // offset in the object's space
  Vector3 size = Vector3::one();  // box: edge lengths; sphere: diameter in x; capsule: diameter x, height y
  Color color = Color::gray();
  bool visible = true;

  Component* CopyTo(GameObject& target) const override { return CopyAs(*this, target); }
};

}  // namespace engine
