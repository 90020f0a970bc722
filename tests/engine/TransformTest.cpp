/*
 * Checks how a transform's world placement derives from its local values and the chain of parents
 * above it. Most tests build a small hierarchy inside a quiet App, change or reparent it, and
 * compare the results with values worked out by hand. The App is created first in each test,
 * because the transforms are references to objects created through it.
 */
#include <gtest/gtest.h>

#include "support/Recorder.hpp"

using namespace engine;
using testing_support::QuietConfig;

namespace {

// Compares each component on its own, so a failure names the axis that is off.
void ExpectVec(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// A parent at x 10, turned right and scaled by 2, with a child one unit ahead of it.
struct ParentAndChild {
  Transform& parent;
  Transform& child;
  explicit ParentAndChild(App& app)
      : parent(app.CreateObject("p").transform()), child(app.CreateObject("c").transform()) {
    parent.SetPosition({10, 0, 0});
    parent.SetRotation(Quaternion::Euler(0, 90, 0));
    parent.SetLocalScale({2, 2, 2});
    // With false the child's local values are kept as they are, so the parent's turn and scale
    // apply to them.
    child.SetParent(&parent, false);
    child.SetLocalPosition({0, 0, 1});
  }
};

TEST(Transform, WorldAndLocalPlacement) {
  App app(QuietConfig());
  auto [parent, child] = ParentAndChild(app);
  ExpectVec(child.position(), {12, 0, 0});  // forward of the parent is world right, scaled by 2
  ExpectVec(child.forward(), {1, 0, 0});
  // Scale comes first, then rotation, then position: (0, 1, 1) becomes (0, 2, 2), turns to (2, 2,
  // 0) and lands at (12, 2, 0).
  ExpectVec(parent.TransformPoint({0, 1, 1}), {12, 2, 0});
  ExpectVec(parent.InverseTransformPoint({12, 2, 0}), {0, 1, 1});
  // Directions are only rotated: with the scale the result would be (2, 0, 0).
  ExpectVec(parent.TransformDirection({0, 0, 1}), {1, 0, 0});
  ExpectVec(parent.InverseTransformDirection({1, 0, 0}), {0, 0, 1});
  ExpectVec(child.lossyScale(), {2, 2, 2});
}

TEST(Transform, ReparentingKeepsTheWorldPlacementOrTheLocalValuesWhenAsked) {
  App app(QuietConfig());
  auto [parent, child] = ParentAndChild(app);
  child.SetParent(nullptr, true);
  ExpectVec(child.position(), {12, 0, 0});
  ExpectVec(child.localScale(), {2, 2, 2});
  child.SetParent(&parent, true);
  ExpectVec(child.position(), {12, 0, 0});
  // The local position is worked back from the world: the offset (2, 0, 0) turned back is (0, 0,
  // 2), halved by the parent's scale.
  ExpectVec(child.localPosition(), {0, 0, 1});
  // Without keeping the world placement, the local (0, 0, 1) becomes the world position.
  child.SetParent(nullptr, false);
  ExpectVec(child.position(), {0, 0, 1});
}

TEST(Transform, ATransformCannotBecomeItsOwnDescendantsChild) {
  App app(QuietConfig());
  auto [parent, child] = ParentAndChild(app);
  child.SetParent(nullptr, false);
  child.SetParent(&parent);
  // This would close a loop, so the call must leave the parent at the root.
  parent.SetParent(&child);
  EXPECT_EQ(parent.parent(), nullptr);
}

TEST(Transform, EulerRotateAndLookAt) {
  App app(QuietConfig());
  Transform& t = app.CreateObject("t").transform();
  t.SetEulerAngles({0, 45, 0});
  ExpectVec(t.eulerAngles(), {0, 45, 0}, 1e-3f);
  t.Rotate(Vector3::up(), 45);
  ExpectVec(t.eulerAngles(), {0, 90, 0}, 1e-3f);
  t.Rotate({10, 0, 0});  // own axes: pitch after yaw
  ExpectVec(t.eulerAngles(), {10, 90, 0}, 1e-3f);
  t.SetPosition({0, 0, 0});
  t.LookAt({0, 0, -5});
  ExpectVec(t.forward(), {0, 0, -1});
  ExpectVec(t.up(), {0, 1, 0});
  t.LookAt({1, 1, 0}, Vector3::up());
  ExpectVec(t.forward(), Vector3(1, 1, 0).normalized());
}

TEST(Transform, MovingChangesTheVersion) {
  App app(QuietConfig());
  Transform& t = app.CreateObject("t").transform();
  unsigned v = t.version();
  t.Translate({0, 0, 1});
  EXPECT_NE(t.version(), v);
}

TEST(Transform, WorldPlacementFollowsEveryChangeAboveIt) {
  App app(QuietConfig());
  ParentAndChild pc(app);
  Transform& grandchild = app.CreateObject("g").transform();
  grandchild.SetParent(&pc.child, false);
  grandchild.SetLocalPosition({0, 1, 0});
  // The child adds no scale, so the parent's 2 lifts the local height of 1 to 2.
  ExpectVec(grandchild.position(), {12, 2, 0});
  const unsigned seen = grandchild.version();
  // Two changes above it before the next read: the read sees both, and so does the version.
  pc.parent.SetPosition({0, 0, 0});
  pc.parent.SetLocalScale({1, 1, 1});
  // The quarter turn is still in place, so the child's local z points along world x.
  ExpectVec(pc.child.position(), {1, 0, 0});
  ExpectVec(grandchild.position(), {1, 1, 0});
  EXPECT_NE(grandchild.version(), seen);
  // The version was read: the next change shows again, though nobody read the placement between.
  const unsigned read = grandchild.version();
  pc.parent.SetRotation(Quaternion::identity());
  // Asked before any position is read, so version() itself has to notice the change above.
  EXPECT_NE(grandchild.version(), read);
  ExpectVec(grandchild.position(), {0, 1, 1});
  ExpectVec(grandchild.forward(), {0, 0, 1});
  ExpectVec(grandchild.lossyScale(), {1, 1, 1});
  // Reparented and detached: the world placement follows the new parents.
  grandchild.SetParent(&pc.parent, false);
  ExpectVec(grandchild.position(), {0, 1, 0});
  grandchild.SetParent(nullptr, false);
  ExpectVec(grandchild.position(), {0, 1, 0});
  pc.parent.SetPosition({5, 0, 0});
  // Once detached, the grandchild ignores the parent's move, while the child still follows it.
  ExpectVec(grandchild.position(), {0, 1, 0});
  ExpectVec(pc.child.position(), {5, 0, 1});
}

}  // namespace
