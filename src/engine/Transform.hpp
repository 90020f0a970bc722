#pragma once
// Placement of an object: local position, rotation and scale under an optional parent, and the
// world placement derived from them.
#include <string_view>
#include <vector>

#include "engine/Math.hpp"

namespace engine {

class GameObject;

enum class Space { World, Self };

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return owner_; }

  // ---- hierarchy ----
  Transform* parent() const { return parent_; }
  Transform& root();
  // Keeps the world placement when `worldPositionStays`, else keeps the local values.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }
  const std::vector<Transform*>& children() const { return children_; }
  // A direct child by name, or a path of names separated by '/'.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& other) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void DetachChildren();

  // ---- local placement ----
  Vector3 localPosition() const { return localPosition_; }
  Quaternion localRotation() const { return localRotation_; }
  Vector3 localScale() const { return localScale_; }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  // Setting the value a transform has already is no change (no version bump, nothing to follow).
  void SetLocalPosition(Vector3 p) {
    if (Same(p, localPosition_)) return;
    localPosition_ = p;
    Changed();
  }
  void SetLocalRotation(Quaternion q) {
    q = q.normalized();
    if (q.x == localRotation_.x && q.y == localRotation_.y && q.z == localRotation_.z && q.w == localRotation_.w)
      return;
    localRotation_ = q;
    Changed();
  }
  void SetLocalScale(Vector3 s) {
    if (Same(s, localScale_)) return;
    localScale_ = s;
    Changed();
  }
  void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }

  // ---- world placement ----
  Vector3 position() const;
  Quaternion rotation() const;
  // World scale as the product of the scales on the way up (exact without skewed parents).
  Vector3 lossyScale() const;
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetPosition(Vector3 p);
  void SetRotation(Quaternion q);
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
  void SetPositionAndRotation(Vector3 p, Quaternion q) {
    SetPosition(p);
    SetRotation(q);
  }

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  // Turns so that forward points along `f` (up stays world up).
  void SetForward(Vector3 f) { SetRotation(Quaternion::LookRotation(f, Vector3::up())); }

  // Local point to world point (position, rotation and scale) and back.
  Vector3 TransformPoint(Vector3 p) const;
  Vector3 InverseTransformPoint(Vector3 p) const;
  // Local direction to world direction (rotation only) and back.
  Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(rotation()) * d; }
  // Local vector to world vector (rotation and scale).
  Vector3 TransformVector(Vector3 v) const;

  void Translate(Vector3 d, Space space = Space::Self);
  // Euler turn: z, then x, then y degrees, about the own axes (Self) or the world axes.
  void Rotate(Vector3 euler, Space space = Space::Self);
  void Rotate(Vector3 axis, float degrees, Space space = Space::Self);
  void RotateAround(Vector3 point, Vector3 axis, float degrees);
  void LookAt(Vector3 worldPosition, Vector3 worldUp = Vector3::up());
  void LookAt(const Transform& target, Vector3 worldUp = Vector3::up()) { LookAt(target.position(), worldUp); }

  // Bumped whenever this transform or one of its parents changes, so that dependents (colliders)
  // can tell cheaply whether to follow.
  unsigned version() const {
    // Reading resolves: a later change then bumps it again (see Changed).
    if (worldDirty_) Resolve();
    return version_;
  }

 private:
  friend class GameObject;
  friend class App;
  static bool Same(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
  // Marks this subtree's world placement stale. A stale transform's subtree is stale already,
  // so the walk stops there: repeated changes in a frame cost one walk of what was read since.
  void Changed();
  // Recomputes the world placement from the parent's (resolving the parent first).
  void Resolve() const;
  void RemoveChild(Transform* c);

  GameObject& owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::one();
  // The world placement, valid while !worldDirty_. Invariant: below a stale transform every
  // transform is stale.
  mutable Vector3 worldPosition_;
  mutable Quaternion worldRotation_;
  mutable Vector3 worldScale_;
  mutable bool worldDirty_ = true;
  mutable unsigned version_ = 0;
};

}  // namespace engine
