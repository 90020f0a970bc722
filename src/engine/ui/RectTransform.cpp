/*
 * Keeps a Transform's local position in step with the anchors, pivot, size and anchored position
 * under a parent rectangle. Sync first syncs the parents, then compares the local position with
 * the last one recorded; a difference means that game code moved the object, and is read back into
 * the anchored position. Apply then writes the position the anchors call for. Setters sync, change
 * their values and apply. A root canvas outside world space is driven from the screen instead. All
 * of this happens on demand, so a Transform read directly can lag until something syncs it.
 */
#include "engine/ui/RectTransform.hpp"

#include "engine/GameObject.hpp"
#include "engine/ui/Canvas.hpp"

namespace engine::ui {
namespace {

bool Same(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

const RectTransform* ParentRect(const Transform& t) {
  return t.parent() ? t.parent()->gameObject().GetComponent<RectTransform>() : nullptr;
}

}  // namespace

RectTransform& RectTransform::Of(GameObject& object) {
  if (auto* r = object.GetComponent<RectTransform>()) return *r;
  return object.AddComponent<RectTransform>();
}

Component* RectTransform::CopyTo(GameObject& target) const {
  // Syncing first takes any pending move of the Transform into anchored_ before the fields are
  // copied.
  Sync();
  auto& copy = static_cast<RectTransform&>(*CopyAs(*this, target));
  // The copy's Transform holds the same local placement; it follows the anchored position under
  // its own parent from its first read on.
  copy.seen_ = true;
  copy.lastLocal_ = target.transform().localPosition();
  copy.lastParent_ = lastParent_;
  return &copy;
}

void RectTransform::DriveAsCanvas(Vector2 size, Vector2 centre, float scale) {
  anchorMin_ = anchorMax_ = {0, 0};
  pivot_ = {0.5f, 0.5f};
  sizeDelta_ = size;
  anchored_ = centre;
  Vector3 want{centre.x, centre.y, 0};
  // Position, scale and rotation are written only when they differ, so a canvas already in place
  // leaves its Transform untouched.
  if (!Same(transform().localPosition(), want)) transform().SetLocalPosition(want);
  if (!Same(transform().localScale(), Vector3{scale, scale, 1})) transform().SetLocalScale({scale, scale, 1});
  if (!(transform().localRotation() == Quaternion::identity())) transform().SetLocalRotation(Quaternion::identity());
  // Recorded so that, if the canvas stops being driven, Sync does not take this placement for a
  // move by game code.
  lastLocal_ = transform().localPosition();
  lastParent_ = transform().parent();
  seen_ = true;
}

Vector2 RectTransform::AnchorReference() const {
  const RectTransform* p = ParentRect(transform());
  if (!p) return {0, 0};
  Rect pr = p->rect();
  // The reference is the point between the anchors at the pivot's fraction. In a parent rectangle
  // of (-100, -50, 200, 100), anchors (0, 0) and (1, 1) with a centred pivot give (0, 0); both
  // anchors at (1, 1) give (100, 50).
  Vector2 a{anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x,
            anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y};
  return {pr.x + pr.width * a.x, pr.y + pr.height * a.y};
}

void RectTransform::Sync() const {
  if (auto* canvas = gameObject().GetComponent<Canvas>();
      canvas && canvas->renderMode != RenderMode::WorldSpace && canvas->isRootCanvas()) {
    canvas->Drive(const_cast<RectTransform&>(*this));
    return;
  }
  if (const RectTransform* p = ParentRect(transform())) p->Sync();
  Vector3 local = transform().localPosition();
  const Transform* parent = transform().parent();
  if (!seen_ || !Same(local, lastLocal_)) {
    // First sight, or game code moved the Transform: read the anchored position back.
    Vector2 ref = AnchorReference();
    anchored_ = {local.x - ref.x, local.y - ref.y};
    seen_ = true;
  }
  lastParent_ = parent;
  // If only the parent changed, anchored_ is kept and the Transform moves. With both anchors on
  // the right edge and anchored x 10, a parent with a centred pivot growing from 200 to 300 wide
  // takes local x from 110 to 160.
  Apply();
}

void RectTransform::Apply() const {
  Vector2 ref = AnchorReference();
  Vector3 local = transform().localPosition();
  // The anchors govern x and y only; the local z stays as it was set.
  Vector3 want{ref.x + anchored_.x, ref.y + anchored_.y, local.z};
  if (!Same(local, want)) transform().SetLocalPosition(want);
  lastLocal_ = transform().localPosition();
}

Vector2 RectTransform::anchoredPosition() const {
  Sync();
  return anchored_;
}

Vector2 RectTransform::offsetMin() const {
  Vector2 ap = anchoredPosition();
  return {ap.x - sizeDelta_.x * pivot_.x, ap.y - sizeDelta_.y * pivot_.y};
}

Vector2 RectTransform::offsetMax() const {
  Vector2 ap = anchoredPosition();
  return {ap.x + sizeDelta_.x * (1 - pivot_.x), ap.y + sizeDelta_.y * (1 - pivot_.y)};
}

void RectTransform::SetAnchorMin(Vector2 v) {
  // Each setter syncs before its change, so that a move by game code is read back against the old
  // anchors and pivot, not the new ones.
  Sync();
  anchorMin_ = v;
  Apply();
}
void RectTransform::SetAnchorMax(Vector2 v) {
  Sync();
  anchorMax_ = v;
  Apply();
}
void RectTransform::SetPivot(Vector2 v) {
  Sync();
  pivot_ = v;
  Apply();
}
void RectTransform::SetSizeDelta(Vector2 v) {
  Sync();
  sizeDelta_ = v;
  Apply();
}
void RectTransform::SetAnchoredPosition(Vector2 v) {
  Sync();
  anchored_ = v;
  Apply();
}

void RectTransform::SetOffsetMin(Vector2 v) {
  Sync();
  // The opposite corner stays put. With pivot 0.5, size 100 and anchored 0, moving the minimum
  // from -50 to -30 is a change of 20: size 80, anchored 10, and the maximum is still 10 + 40 =
  // 50.
  Vector2 change{v.x - (anchored_.x - sizeDelta_.x * pivot_.x), v.y - (anchored_.y - sizeDelta_.y * pivot_.y)};
  sizeDelta_ -= change;
  anchored_ += Vector2{change.x * (1 - pivot_.x), change.y * (1 - pivot_.y)};
  Apply();
}

void RectTransform::SetOffsetMax(Vector2 v) {
  Sync();
  // Here the minimum corner stays: from the same start, moving the maximum from 50 to 70 gives
  // size 120 and anchored 10, so the minimum is still 10 - 60 = -50.
  Vector2 change{v.x - (anchored_.x + sizeDelta_.x * (1 - pivot_.x)),
                 v.y - (anchored_.y + sizeDelta_.y * (1 - pivot_.y))};
  sizeDelta_ += change;
  anchored_ += Vector2{change.x * pivot_.x, change.y * pivot_.y};
  Apply();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  Sync();
  const RectTransform* p = ParentRect(transform());
  Vector2 parentSize = p ? p->rect().size() : Vector2{0, 0};
  // The anchors already supply part of the size: in a parent 200 wide, anchors 0.25 and 0.75 span
  // 100, so a size of 150 needs a sizeDelta of 50.
  if (axis == Axis::Horizontal)
    sizeDelta_.x = size - parentSize.x * (anchorMax_.x - anchorMin_.x);
  else
    sizeDelta_.y = size - parentSize.y * (anchorMax_.y - anchorMin_.y);
  Apply();
}

Rect RectTransform::rect() const {
  Sync();
  const RectTransform* p = ParentRect(transform());
  Vector2 parentSize = p ? p->rect().size() : Vector2{0, 0};
  Vector2 size{parentSize.x * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
               parentSize.y * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
  // The origin is the pivot: a 200 by 100 element with a centred pivot gives (-100, -50, 200,
  // 100).
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Rect RectTransform::screenRect() const {
  Rect r = rect();
  Vector3 p = transform().position();
  Vector3 s = transform().lossyScale();
  // Scaled about the pivot but not rotated; GetWorldCorners includes the rotation.
  return {p.x + r.x * s.x, p.y + r.y * s.y, r.width * s.x, r.height * s.y};
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
  Rect r = rect();
  const Transform& t = transform();
  out[0] = t.TransformPoint({r.xMin(), r.yMin(), 0});
  out[1] = t.TransformPoint({r.xMin(), r.yMax(), 0});
  out[2] = t.TransformPoint({r.xMax(), r.yMax(), 0});
  out[3] = t.TransformPoint({r.xMax(), r.yMin(), 0});
}

}  // namespace engine::ui
