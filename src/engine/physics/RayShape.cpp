/*
 * Intersects a ray with a box, sphere or capsule by solving in the shape's own frame. Each branch
 * sets the distance and a local normal or returns false, and the shared tail turns the normal back
 * to world space.
 */
#include "engine/physics/RayShape.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/physics/BulletMath.hpp"

namespace engine {

bool RayShape(const Collider::ShapeSpec& s, const btTransform& frame, Vector3 origin, Vector3 d, float& t,
              Vector3& normal) {
  // The ray in the shape's own frame, where the primitive is centred and axis-aligned.
  Vector3 o = FromBt(frame.invXform(ToBt(origin)));
  // The transpose undoes a pure rotation and keeps lengths, so a distance found here also holds in
  // world space.
  Vector3 v = FromBt(frame.getBasis().transpose() * ToBt(d));
  Vector3 n;
  auto sphere = [](Vector3 o, Vector3 v, Vector3 centre, float r, float& t) {
    Vector3 m = o - centre;
    // With v of unit length the quadratic's leading term is 1. Starting 5 from the centre with r =
    // 1 and aimed at it, b = -5, cc = 24, disc = 1 and t = 4.
    float b = Vector3::Dot(m, v), cc = m.sqrMagnitude() - r * r;
    if (cc <= 0 || b > 0) return false;  // inside, or pointing away
    float disc = b * b - cc;
    if (disc < 0) return false;
    t = -b - std::sqrt(disc);
    return true;
  };
  switch (s.kind) {
    case Collider::Kind::Box: {
      float tmin = -Mathf::Infinity, tmax = Mathf::Infinity;
      int axis = -1;
      for (int i = 0; i < 3; ++i) {
        float h = s.halfExtents[i];
        if (std::fabs(v[i]) < 1e-12f) {
          if (o[i] < -h || o[i] > h) return false;
          continue;
        }
        float t1 = (-h - o[i]) / v[i], t2 = (h - o[i]) / v[i];
        if (t1 > t2) std::swap(t1, t2);
        // The face hit belongs to the slab entered last, so its axis gives the normal.
        if (t1 > tmin) {
          tmin = t1;
          axis = i;
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
      }
      if (axis < 0 || tmin < 0) return false;  // inside, or behind
      t = tmin;
      n[axis] = v[axis] > 0 ? -1.0f : 1.0f;
      break;
    }
    case Collider::Kind::Sphere:
      if (!sphere(o, v, Vector3::zero(), s.radius, t)) return false;
      n = (o + v * t) / s.radius;
      break;
    case Collider::Kind::Capsule: {
      const int a = s.axis;
      // A height below the diameter leaves half at 0, and the capsule acts as a sphere.
      const float r = s.radius, half = std::max(0.0f, s.height * 0.5f - r);
      Vector3 axisPoint;
      axisPoint[a] = Mathf::Clamp(o[a], -half, half);
      if ((o - axisPoint).sqrMagnitude() <= r * r) return false;  // starts inside
      bool found = false;
      float best = Mathf::Infinity;
      // The side: the ray against the infinite cylinder, kept where it lies between the caps.
      Vector3 o2 = o, v2 = v;
      o2[a] = 0;
      v2[a] = 0;
      float qa = v2.sqrMagnitude(), qb = Vector3::Dot(o2, v2), qc = o2.sqrMagnitude() - r * r;
      // An origin within the infinite cylinder but outside the capsule can enter only through an
      // end cap, so the side is skipped.
      if (qa > 1e-12f && qc > 0) {
        float disc = qb * qb - qa * qc;
        if (disc >= 0) {
          float tc = (-qb - std::sqrt(disc)) / qa;
          float along = o[a] + v[a] * tc;
          if (tc >= 0 && along >= -half && along <= half) {
            best = tc;
            found = true;
            n = (o2 + v2 * tc) / r;
          }
        }
      }
      for (float end : {-half, half}) {
        Vector3 centre;
        centre[a] = end;
        float ts;
        if (sphere(o, v, centre, r, ts) && ts < best) {
          best = ts;
          found = true;
          n = (o + v * ts - centre) / r;
        }
      }
      if (!found) return false;
      t = best;
      break;
    }
  }
  normal = FromBt(frame.getBasis() * ToBt(n)).normalized();
  return true;
}

}  // namespace engine
