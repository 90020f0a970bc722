#pragma once
// The rectangle of a canvas element, kept beside the object's Transform: anchors in the parent's
// rectangle, pivot, size delta and anchored position. The Transform's local position is the pivot's
// position relative to the parent's pivot, so the world position of an element on an overlay
// canvas at scale 1 is the screen pixel of its pivot (origin bottom-left).
//
// The anchored position is the source of truth; the Transform's local position follows it. When
// game code moves the Transform itself (position, local position, re-parenting that keeps the
// world placement), the anchored position is taken back from it at the next read.
#include "engine/Component.hpp"
#include "engine/Math.hpp"

namespace engine::ui {

class RectTransform : public Component {
 public:
  enum class Axis { Horizontal, Vertical };

  // The element's RectTransform, added when the object has none yet.
  static RectTransform& Of(GameObject& object);

  Vector2 anchorMin() const { return anchorMin_; }
  Vector2 anchorMax() const { return anchorMax_; }
  Vector2 pivot() const { return pivot_; }
  Vector2 sizeDelta() const { return sizeDelta_; }
  Vector2 anchoredPosition() const;
  // Offsets of the lower-left and upper-right corners from their anchors.
  Vector2 offsetMin() const;
  Vector2 offsetMax() const;

  // Each setter keeps the other values (a new anchor or pivot keeps the anchored position and the
  // size delta, so the rectangle moves with it).
  void SetAnchorMin(Vector2 v);
  void SetAnchorMax(Vector2 v);
  void SetAnchors(Vector2 min, Vector2 max) {
    SetAnchorMin(min);
    SetAnchorMax(max);
  }
  void SetPivot(Vector2 v);
  void SetSizeDelta(Vector2 v);
  void SetAnchoredPosition(Vector2 v);
  void SetOffsetMin(Vector2 v);
  void SetOffsetMax(Vector2 v);
  // Sets the size along one axis as the anchors stand (the size delta absorbs the difference).
  void SetSizeWithCurrentAnchors(Axis axis, float size);

  // The rectangle in the element's own space: its corner relative to the pivot, and its size.
  Rect rect() const;
  // The rectangle on the screen (pixels, origin bottom-left), ignoring rotation: the world pivot
  // minus pivot × size × world scale.
  Rect screenRect() const;
  // World corners after rotation and scale: bottom-left, top-left, top-right, bottom-right.
  void GetWorldCorners(Vector3 out[4]) const;
  // Brings the local position up to date with the anchored position and the parent's rectangle
  // (called by every read; the canvas walk calls it from the root down).
  void Sync() const;

  Component* CopyTo(GameObject& target) const override;

 private:
  friend class Canvas;
  // A root canvas's rectangle: `size` centred on `centre`, scaled by `scale`.
  void DriveAsCanvas(Vector2 size, Vector2 centre, float scale);
  Vector2 AnchorReference() const;  // where the anchored position counts from, in the parent's space
  void Apply() const;

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
  mutable Vector2 anchored_;
  // What Sync last saw, to tell its own writes from game code's.
  mutable Vector3 lastLocal_;
  mutable const Transform* lastParent_ = nullptr;
  mutable bool seen_ = false;
};

}  // namespace engine::ui
