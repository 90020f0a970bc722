/*
 * Each late update sets the streak's visibility from its flash; no flash hides it.
 */
#include "content/TracerLook.hpp"

#include "engine/GameObject.hpp"
#include "engine/ShapeRenderer.hpp"

namespace content {

void TracerLook::LateUpdate() {
  if (streak) streak->visible = flash && flash->activeSelf();
}

}  // namespace content
