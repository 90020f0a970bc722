/*
 * Keeps yaw and pitch as plain angles and rebuilds the rotation from them each frame, so no roll
 * builds up. Start takes them from the transform; Update applies mouse and keys, then moves along
 * the freshly turned axes.
 */
#include "content/demo/FlyCamera.hpp"

#include "engine/App.hpp"

namespace content::demo {

using namespace engine;

void FlyCamera::Start() {
  Vector3 e = transform().eulerAngles();
  yaw_ = e.y;
  // Angles above 180 become negative, so 350 turns into -10 and fits the clamp in Update.
  pitch_ = e.x > 180 ? e.x - 360 : e.x;
}

void FlyCamera::Update() {
  const Input& in = app().input;
  const float dt = app().time.deltaTime;
  // The press decides who owns the drag, so one begun on the GUI does not become the camera's on
  // leaving it.
  if (in.GetMouseButtonDown(0)) dragging_ = !(blocked && blocked(Vector2(in.mousePosition())));
  if (!in.GetMouseButton(0)) dragging_ = false;
  if (dragging_ || in.GetMouseButton(1)) {
    Vector2 d = in.mouseDelta();
    yaw_ += d.x * mouseDegrees;
    pitch_ -= d.y * mouseDegrees;  // pointer up looks up (a positive x turn looks down)
  }
  if (in.GetKey(KeyCode::LeftArrow)) yaw_ -= keyDegrees * dt;
  if (in.GetKey(KeyCode::RightArrow)) yaw_ += keyDegrees * dt;
  if (in.GetKey(KeyCode::UpArrow)) pitch_ -= keyDegrees * dt;
  if (in.GetKey(KeyCode::DownArrow)) pitch_ += keyDegrees * dt;
  pitch_ = Mathf::Clamp(pitch_, -89.0f, 89.0f);
  transform().SetRotation(Quaternion::Euler(pitch_, yaw_, 0));

  Vector3 move;
  if (in.GetKey(KeyCode::W)) move += transform().forward();
  if (in.GetKey(KeyCode::S)) move -= transform().forward();
  if (in.GetKey(KeyCode::D)) move += transform().right();
  if (in.GetKey(KeyCode::A)) move -= transform().right();
  if (in.GetKey(KeyCode::E)) move += Vector3::up();
  if (in.GetKey(KeyCode::Q)) move -= Vector3::up();
  if (move.sqrMagnitude() > 0) {
    float s = speed * ((in.GetKey(KeyCode::LeftShift) || in.GetKey(KeyCode::RightShift)) ? fastFactor : 1.0f);
    // Normalizing makes a diagonal as fast as a straight move.
    transform().SetPosition(transform().position() + move.normalized() * (s * dt));
  }
}

}  // namespace content::demo
