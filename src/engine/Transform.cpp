/*
 * Converts between a transform's local placement and its world placement, and keeps the tree of
 * parents and children that links them. Setters store local values and mark the subtree stale;
 * world reads recompute lazily, parents first, and cache the result. World setters convert into
 * the parent's space and end in the local setters. Point and vector conversions use the cache when
 * scales are uniform up to the root, and otherwise climb one parent at a time.
 */
#include "engine/Transform.hpp"

#include <algorithm>

#include "engine/GameObject.hpp"

namespace engine {

namespace {
// Divides per axis; a zero scale gives 0 rather than infinity or NaN, so 6 / 2 is 3 but 6 / 0 is
// 0.
Vector3 SafeDivide(Vector3 v, Vector3 s) {
  auto d = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
  return {d(v.x, s.x), d(v.y, s.y), d(v.z, s.z)};
}

// True when every scale from `t` up is uniform: its world placement is then a rotation, one scale
// factor and a shift, and points map through the cached world values in one step. Skewing
// (non-uniform) scales go the long way, through every parent.
bool Similar(const Transform* t) {
  for (; t; t = t->parent()) {
    const Vector3 s = t->localScale();
    // The comparison is exact and uses local scales, so it also works on a stale transform.
    if (s.x != s.y || s.y != s.z) return false;
  }
  return true;
}
}  // namespace

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

void Transform::Changed() {
  // Without a world read in between, several changes bump the version once.
  if (worldDirty_) return;
  worldDirty_ = true;
  ++version_;
  for (Transform* c : children_) c->Changed();
}

void Transform::Resolve() const {
  if (parent_) {
    if (parent_->worldDirty_) parent_->Resolve();
    // Both branches need the parent links; the short one also needs the parent's cache, refreshed
    // just above. With no rotation, a parent at x 10 with scale 2 puts local x 3 at 16.
    worldPosition_ = Similar(parent_)
                         ? parent_->worldPosition_ + parent_->worldRotation_ * (localPosition_ * parent_->worldScale_.x)
                         : parent_->TransformPoint(localPosition_);
    worldRotation_ = parent_->worldRotation_ * localRotation_;
    worldScale_ = Vector3::Scale(parent_->worldScale_, localScale_);
  } else {
    worldPosition_ = localPosition_;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  worldDirty_ = false;
}

void Transform::RemoveChild(Transform* c) {
  children_.erase(std::remove(children_.begin(), children_.end(), c), children_.end());
}

bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // A transform cannot hang below itself.
  if (parent && parent->IsChildOf(*this)) return;
  // Read the world values before relinking, since they depend on the old parent. Reading also
  // clears the stale flag, so Changed() below does not return early.
  Vector3 wp = position();
  Quaternion wr = rotation();
  Vector3 ws = lossyScale();
  if (parent_) parent_->RemoveChild(this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    if (parent_) {
      localPosition_ = parent_->InverseTransformPoint(wp);
      localRotation_ = (Quaternion::Inverse(parent_->rotation()) * wr).normalized();
      // A world scale of 2 under a parent scale of 4 becomes 0.5 locally.
      localScale_ = SafeDivide(ws, parent_->lossyScale());
    } else {
      localPosition_ = wp;
      localRotation_ = wr;
      localScale_ = ws;
    }
  }
  Changed();
  owner_.HierarchyChanged();
}

// Walks one name per level, taking the first child that matches and never backtracking: with two
// children "a", "a/b" searches only the first. An empty path gives null, and a trailing slash is
// ignored.
Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : t->children_) {
      if (c->owner_.name() == part) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    t = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return t == this ? nullptr : const_cast<Transform*>(t);
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::find(s.begin(), s.end(), this));
  // Clamped after the removal, so the index is the final place: in A, B, C, moving A to 5 clamps
  // to 2 and gives B, C, A.
  index = std::clamp(index, 0, static_cast<int>(s.size()));
  s.insert(s.begin() + index, this);
}

void Transform::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

void Transform::DetachChildren() {
  // SetParent erases from children_, so the loop needs a copy.
  auto copy = children_;
  for (Transform* c : copy) c->SetParent(nullptr, true);
}

Vector3 Transform::position() const {
  if (worldDirty_) Resolve();
  return worldPosition_;
}

Quaternion Transform::rotation() const {
  if (worldDirty_) Resolve();
  return worldRotation_;
}

Vector3 Transform::lossyScale() const {
  if (worldDirty_) Resolve();
  return worldScale_;
}

void Transform::SetPosition(Vector3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

void Transform::SetRotation(Quaternion q) {
  SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
}

Vector3 Transform::TransformPoint(Vector3 p) const {
  if (Similar(this)) {
    if (worldDirty_) Resolve();
    return worldPosition_ + worldRotation_ * (p * worldScale_.x);
  }
  Vector3 local = localRotation_ * Vector3::Scale(localScale_, p) + localPosition_;
  return parent_ ? parent_->TransformPoint(local) : local;
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const {
  if (Similar(this)) {
    if (worldDirty_) Resolve();
    const Vector3 unscaled = Quaternion::Inverse(worldRotation_) * (p - worldPosition_);
    return SafeDivide(unscaled, Vector3::one() * worldScale_.x);
  }
  // Undoes the outermost parent first, then this transform's shift, rotation and scale, the
  // reverse of TransformPoint.
  Vector3 inParent = parent_ ? parent_->InverseTransformPoint(p) : p;
  return SafeDivide(Quaternion::Inverse(localRotation_) * (inParent - localPosition_), localScale_);
}

Vector3 Transform::TransformVector(Vector3 v) const {
  if (Similar(this)) {
    if (worldDirty_) Resolve();
    return worldRotation_ * (v * worldScale_.x);
  }
  Vector3 local = localRotation_ * Vector3::Scale(localScale_, v);
  return parent_ ? parent_->TransformVector(local) : local;
}

void Transform::Translate(Vector3 d, Space space) {
  // Only rotation is applied to a Self move, so scale does not stretch the distance.
  SetPosition(position() + (space == Space::Self ? TransformDirection(d) : d));
}

void Transform::Rotate(Vector3 euler, Space space) {
  Quaternion q = Quaternion::Euler(euler);
  // Multiplying on the right turns about the own axes, on the left about the world axes.
  if (space == Space::Self)
    SetLocalRotation(localRotation_ * q);
  else
    SetRotation(q * rotation());
}

void Transform::Rotate(Vector3 axis, float degrees, Space space) {
  if (space == Space::Self)
    SetLocalRotation(localRotation_ * Quaternion::AngleAxis(degrees, axis));
  else
    SetRotation(Quaternion::AngleAxis(degrees, axis) * rotation());
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
  Quaternion q = Quaternion::AngleAxis(degrees, axis);
  SetPosition(point + q * (position() - point));
  SetRotation(q * rotation());
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
  Vector3 f = worldPosition - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation is kept.
  if (f.sqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(f, worldUp));
}

}  // namespace engine
