/*
 * Finds cameras and converts points between world, viewport and screen pixels. The viewport
 * functions do the perspective arithmetic with the half-angle tangent and the aspect; the screen
 * functions wrap them, mapping through the camera's rect and the screen size. Rays are built from
 * ViewportToWorldPoint.
 */
#include "engine/Camera.hpp"

#include <algorithm>

#include "engine/App.hpp"

namespace engine {

Camera* Camera::main() {
  for (GameObject* o : App::Current().TaggedObjects("MainCamera"))
    for (size_t i = 0; i < o->componentCount(); ++i)
      if (auto* cam = dynamic_cast<Camera*>(&o->GetComponentAt(i)); cam && cam->isActiveAndEnabled()) return cam;
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out = App::Current().FindObjectsOfType<Camera>();
  // The stable sort keeps cameras of equal depth in the order they were found.
  std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return out;
}

// At least 1, so aspect() never divides by zero.
int Camera::pixelWidth() const { return std::max(1, Mathf::ToIntSaturated(app().screen.width() * rect.width)); }
int Camera::pixelHeight() const { return std::max(1, Mathf::ToIntSaturated(app().screen.height() * rect.height)); }
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  const Transform& t = transform();
  Vector3 v = Quaternion::Inverse(t.rotation()) * (world - t.position());
  float tanHalf = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
  // Keeps the divisor off zero while preserving its sign, so points behind the camera still report
  // a negative z.
  if (std::fabs(v.z) < 1e-6f) v.z = v.z < 0 ? -1e-6f : 1e-6f;
  float x = 0.5f + 0.5f * v.x / (v.z * tanHalf * aspect());
  float y = 0.5f + 0.5f * v.y / (v.z * tanHalf);
  return {x, y, v.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector3 vp = WorldToViewportPoint(world);
  float w = static_cast<float>(app().screen.width()), h = static_cast<float>(app().screen.height());
  return {(rect.x + vp.x * rect.width) * w, (rect.y + vp.y * rect.height) * h, vp.z};
}

// With a 90 degree field of view the tangent is 1, so viewport y 1 at z 10 lies 10 units above the
// axis. At z 0 every point collapses onto the camera's position.
Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
  float tanHalf = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
  Vector3 local((viewport.x - 0.5f) * 2.0f * viewport.z * tanHalf * aspect(),
                (viewport.y - 0.5f) * 2.0f * viewport.z * tanHalf, viewport.z);
  return transform().position() + transform().rotation() * local;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  float w = static_cast<float>(app().screen.width()), h = static_cast<float>(app().screen.height());
  return ViewportToWorldPoint({(screen.x / w - rect.x) / rect.width, (screen.y / h - rect.y) / rect.height, screen.z});
}

// Ignores viewport.z. The near plane must not be at 0, as the direction is taken from the camera's
// position to the point on it.
Ray Camera::ViewportPointToRay(Vector3 viewport) const {
  Vector3 nearPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
  Vector3 origin = transform().position();
  return {nearPoint, (nearPoint - origin).normalized()};
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
  float w = static_cast<float>(app().screen.width()), h = static_cast<float>(app().screen.height());
  return ViewportPointToRay({(screen.x / w - rect.x) / rect.width, (screen.y / h - rect.y) / rect.height, 0});
}

}  // namespace engine
