/*
 * Recomputes the shape's colour from its light in LateUpdate, and leaves it alone while either
 * pointer is null.
 */
#include "content/LightBlink.hpp"

#include <algorithm>

#include "engine/Light.hpp"
#include "engine/ShapeRenderer.hpp"

namespace content {

void LightBlink::LateUpdate() {
  if (!light || !shape) return;
  // Intensity 0.5 with a dark share of 0.2 gives 0.6.
  const float k = darkShare + (1 - darkShare) * std::clamp(light->intensity, 0.0f, 1.0f);
  shape->color = engine::Color(lit.r * k, lit.g * k, lit.b * k, lit.a);
}

}  // namespace content
