#pragma once
// An upright capsule moved by Move(displacement): collide and slide against everything the world's
// layer matrix lets it meet (triggers excepted), climbing edges up to `stepOffset`, not walking up
// ground steeper than `slopeLimit`, keeping `skinWidth` clear of what it touches. The capsule's
// centre is the object's position plus `center` (neither rotation nor scale apply). Other bodies
// meet it as a kinematic capsule; it raises trigger events like a rigid body.
#include "engine/physics/Collider.hpp"

namespace engine {

enum class CollisionFlags : unsigned { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
inline CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) { return a = a | b; }
constexpr bool Any(CollisionFlags f) { return f != CollisionFlags::None; }

class CharacterController final : public Collider {
 public:
  static constexpr int kMaxSlideIterations = 4;

  CharacterController();
  CharacterController(const CharacterController&) = default;

  // Moves by `motion` (world units) as far as the world allows; returns where it touched.
  CollisionFlags Move(Vector3 motion);

  bool isGrounded() const { return Any(collisionFlags_ & CollisionFlags::Below); }
  CollisionFlags collisionFlags() const { return collisionFlags_; }
  // Displacement of the last move divided by the frame time it ran in.
  Vector3 velocity() const { return velocity_; }

  float height() const { return height_; }
  void SetHeight(float h);
  float radius() const { return radius_; }
  void SetRadius(float r);
  float slopeLimit() const { return slopeLimit_; }  // degrees
  void SetSlopeLimit(float degrees) { slopeLimit_ = Mathf::Clamp(degrees, 0.0f, 180.0f); }
  float stepOffset() const { return stepOffset_; }
  void SetStepOffset(float s) { stepOffset_ = s < 0 ? 0 : s; }
  float skinWidth() const { return skinWidth_; }
  void SetSkinWidth(float s) { skinWidth_ = s < 0.0001f ? 0.0001f : s; }

  Vector3 WorldCenter() const override;
  Quaternion WorldRotation() const override { return Quaternion::identity(); }
  ShapeSpec Spec() const override;
  Component* CopyTo(GameObject& target) const override { return CopyAs(*this, target); }

 private:
  float height_ = 2.0f;
  float radius_ = 0.5f;
  float slopeLimit_ = 45.0f;
  float stepOffset_ = 0.3f;
  float skinWidth_ = 0.02f;
  CollisionFlags collisionFlags_ = CollisionFlags::None;
  Vector3 velocity_;
};

}  // namespace engine
