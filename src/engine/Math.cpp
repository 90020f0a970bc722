/*
 * Does the longer vector, rotation, angle and colour calculations. The scalar helpers carry the
 * rest: Clamp01 bounds the blends, Repeat wraps angles, and clamping guards the inverse cosines
 * against rounding. Rotations are built from an axis and angle or from a basis, then combined by
 * quaternion product. Vectors too short to have a direction are caught by thresholds before a
 * division, and normalising one gives zero or the identity.
 */
#include "engine/Math.hpp"

#include <algorithm>

namespace engine {

float Mathf::MoveTowards(float current, float target, float maxDelta) {
  // Landing exactly on the target prevents overshoot: from 0 to 10 in steps of 3 the values are 3,
  // 6, 9, 10.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

// Floor, unlike a cut-off, wraps negative input upwards: -30 with length 360 has floor -1 and
// gives 330. The clamp catches rounding just outside the range.
float Mathf::Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }

float Mathf::PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  // Folds the second half of a double-length cycle back down: with length 3, t = 4 gives 3 - |4 -
  // 3| = 2.
  return length - std::fabs(t - length);
}

float Mathf::DeltaAngle(float current, float target) {
  float d = Repeat(target - current, 360.0f);
  // From 10 to 350 the wrapped difference is 340, which becomes -20, the short way round.
  if (d > 180.0f) d -= 360.0f;
  return d;
}

float Mathf::LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

bool Mathf::Approximately(float a, float b) {
  // The tolerance grows with the larger value. The tiny Epsilon term lets two zeros compare equal,
  // since the strict comparison would fail against a tolerance of 0.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                        float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  // Approximates e^-x without calling the exponential: x = 1 gives 1 / 2.715, about 0.368. The
  // result stays between 0 and 1 for any positive x, so long frames still decay.
  float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTo = target;
  float maxChange = maxSpeed * smoothTime;
  // Limiting the remaining distance limits the speed. The working target moves along with it,
  // while originalTo keeps the real one for the overshoot test.
  change = Clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * exp;
  float output = target + (change + temp) * exp;
  // When rising, an output above the real target has passed it; when falling, one at or below it
  // has. Either way the output is pinned to the target.
  if ((originalTo - current > 0.0f) == (output > originalTo)) {
    output = originalTo;
    velocity = (output - originalTo) / deltaTime;
  }
  return output;
}

// ---- Vector2 ----

Vector2 Vector2::normalized() const {
  float m = magnitude();
  return m > 1e-5f ? Vector2(x / m, y / m) : Vector2();
}

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) {
  t = Mathf::Clamp01(t);
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDelta) {
  Vector2 d = target - current;
  float dist = d.magnitude();
  // The zero test matters when maxDelta is negative: equal points would otherwise divide zero by
  // zero.
  if (dist <= maxDelta || dist == 0.0f) return target;
  return current + d / dist * maxDelta;
}

Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
  // Comparing squares saves the square root for vectors already short enough.
  return v.sqrMagnitude() > maxLength * maxLength ? v.normalized() * maxLength : v;
}

float Vector2::Angle(Vector2 a, Vector2 b) {
  float den = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
  if (den < 1e-15f) return 0.0f;
  // Rounding can push the ratio slightly past 1, where acos would return NaN.
  return std::acos(Mathf::Clamp(Dot(a, b) / den, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

// ---- Vector3 ----

Vector3 Vector3::normalized() const {
  float m = magnitude();
  return m > 1e-5f ? Vector3(x / m, y / m, z / m) : Vector3();
}

float Vector3::Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Vector3 Vector3::LerpUnclamped(Vector3 a, Vector3 b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// Turns the direction by a share of the angle and blends the length linearly: halfway from (1,0,0)
// to (0,3,0) lies at 45 degrees with length 2.
Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) {
  t = Mathf::Clamp01(t);
  float ma = a.magnitude(), mb = b.magnitude();
  if (ma < 1e-6f || mb < 1e-6f) return LerpUnclamped(a, b, t);
  Vector3 na = a / ma, nb = b / mb;
  float angle = Angle(na, nb);
  Vector3 axis = Cross(na, nb);
  // Parallel and opposite vectors give no usable turning axis, so they blend in a straight line;
  // opposite ones pass through zero on the way.
  if (axis.sqrMagnitude() < 1e-12f) return LerpUnclamped(a, b, t);
  Vector3 dir = Quaternion::AngleAxis(angle * t, axis) * na;
  return dir * (ma + (mb - ma) * t);
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
  Vector3 d = target - current;
  float dist = d.magnitude();
  if (dist <= maxDelta || dist == 0.0f) return target;
  return current + d / dist * maxDelta;
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
  float sq = Dot(onNormal, onNormal);
  // A normal this short projects to zero, so ProjectOnPlane then returns its vector unchanged.
  // Dividing by the squared length lets the normal be of any other length.
  if (sq < 1e-15f) return zero();
  return onNormal * (Dot(v, onNormal) / sq);
}

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) { return v - Project(v, planeNormal); }

Vector3 Vector3::Reflect(Vector3 d, Vector3 n) { return d - n * (2.0f * Dot(d, n)); }

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
  return v.sqrMagnitude() > maxLength * maxLength ? v.normalized() * maxLength : v;
}

float Vector3::Angle(Vector3 from, Vector3 to) {
  float den = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (den < 1e-15f) return 0.0f;
  return std::acos(Mathf::Clamp(Dot(from, to) / den, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  float a = Angle(from, to);
  // Forward to right about up gives +90, and right to forward gives -90.
  return Dot(axis, Cross(from, to)) < 0.0f ? -a : a;
}

Vector3 Vector3::Min(Vector3 a, Vector3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
Vector3 Vector3::Max(Vector3 a, Vector3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

// ---- Vector4 ----

Vector4 Vector4::Lerp(Vector4 a, Vector4 b, float t) {
  t = Mathf::Clamp01(t);
  return a + (b - a) * t;
}

bool Vector4::operator==(Vector4 o) const {
  Vector4 d = *this - o;
  return d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w < 1e-10f;
}

// ---- Quaternion ----

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  Vector3 n = axis.normalized();
  if (n.sqrMagnitude() == 0.0f) return identity();
  // A quaternion holds half the angle because rotating a vector applies it twice: 90 degrees about
  // up gives y = w = 0.7071.
  float h = degrees * Mathf::Deg2Rad * 0.5f;
  float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion Quaternion::Euler(float x, float y, float z) {
  // eulerAngles extracts its angles for this same order of factors, so the two must change
  // together.
  return AngleAxis(y, Vector3::up()) * AngleAxis(x, Vector3::right()) * AngleAxis(z, Vector3::forward());
}

namespace {
// Quaternion of the rotation whose matrix has columns c0, c1, c2.
Quaternion FromBasis(Vector3 c0, Vector3 c1, Vector3 c2) {
  // In mRC, R is the row and C the column. The columns must be perpendicular unit vectors whose
  // third is the cross product of the first two.
  float m00 = c0.x, m10 = c0.y, m20 = c0.z;
  float m01 = c1.x, m11 = c1.y, m21 = c1.z;
  float m02 = c2.x, m12 = c2.y, m22 = c2.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
  // Each branch derives a large component first, so s stays well away from zero. A half turn about
  // X has trace -1, which would make s zero here; the next branch gives s = 4 and (1, 0, 0, 0).
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}
}  // namespace

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards) {
  Vector3 z = forward.normalized();
  if (z.sqrMagnitude() == 0.0f) return identity();
  Vector3 x = Vector3::Cross(upwards, z);
  if (x.sqrMagnitude() < 1e-12f) {
    // Forward parallel to up: the turn from the plain forward is as good as any.
    return FromToRotation(Vector3::forward(), z);
  }
  x = x.normalized();
  // Recomputing up from z and x makes the basis perpendicular even when upwards leans towards
  // forward.
  Vector3 y = Vector3::Cross(z, x);
  return FromBasis(x, y, z);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  Vector3 a = from.normalized(), b = to.normalized();
  float d = Vector3::Dot(a, b);
  if (d > 1.0f - 1e-7f) return identity();
  // For opposite directions the cross product and 1 + d both vanish, so any perpendicular axis
  // serves. Up replaces right when the direction itself lies along right.
  if (d < -1.0f + 1e-7f) {
    Vector3 axis = Vector3::Cross(Vector3::right(), a);
    if (axis.sqrMagnitude() < 1e-8f) axis = Vector3::Cross(Vector3::up(), a);
    return AngleAxis(180.0f, axis);
  }
  Vector3 c = Vector3::Cross(a, b);
  // Normalising the cross product with 1 + d yields the half angle without trigonometry: right to
  // up gives (0, 0, 1, 1), a 90 degree turn about Z.
  return Quaternion(c.x, c.y, c.z, 1.0f + d).normalized();
}

Quaternion Quaternion::normalized() const {
  float m = std::sqrt(x * x + y * y + z * z + w * w);
  if (m < 1e-12f) return identity();
  return {x / m, y / m, z / m, w / m};
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  t = Mathf::Clamp01(t);
  float d = Dot(a, b);
  // q and -q are the same rotation; flipping one makes the blend take the shorter way.
  if (d < 0.0f) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // For nearly equal rotations sin(theta) approaches zero and the division would lose precision.
  if (d > 0.9995f) return Lerp(a, b, t);
  float theta = std::acos(d);
  float s = std::sin(theta);
  float wa = std::sin((1.0f - t) * theta) / s, wb = std::sin(t * theta) / s;
  return Quaternion(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb).normalized();
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
  t = Mathf::Clamp01(t);
  if (Dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
  return Quaternion(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t)
      .normalized();
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  float d = std::min(std::fabs(Dot(a, b)), 1.0f);
  // The dot product is the cosine of half the angle, hence the doubling. Nearly equal rotations
  // give exactly 0, which RotateTowards tests before dividing.
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Vector3 Quaternion::operator*(Vector3 v) const {
  Vector3 q(x, y, z);
  // Expanded form of q * v * inverse(q), valid for unit quaternions only.
  Vector3 t = Vector3::Cross(q, v) * 2.0f;
  return v + t * w + Vector3::Cross(q, t);
}

Vector3 Quaternion::eulerAngles() const {
  Quaternion q = normalized();
  float m02 = 2 * (q.x * q.z + q.w * q.y);
  float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
  float m10 = 2 * (q.x * q.y + q.w * q.z);
  float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
  float m12 = 2 * (q.y * q.z - q.w * q.x);
  float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
  float m20 = 2 * (q.x * q.z - q.w * q.y);
  float sx = Mathf::Clamp(-m12, -1.0f, 1.0f);
  float ex = std::asin(sx);
  float ey, ez;
  // With x near 90 or -90 degrees, y and z turn about the same axis, so z is set to 0 and y takes
  // the whole turn.
  if (std::fabs(sx) < 0.99999f) {
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    ey = std::atan2(-m20, m00);
    ez = 0.0f;
  }
  auto wrap = [](float rad) {
    float d = rad * Mathf::Rad2Deg;
    d = Mathf::Repeat(d, 360.0f);
    // Rounding can turn 0 into a tiny negative angle, which would wrap to almost 360; this returns
    // 0 instead.
    return d >= 360.0f - 1e-4f ? 0.0f : d;
  };
  return {wrap(ex), wrap(ey), wrap(ez)};
}

// ---- Color ----

Color Color::Lerp(Color a, Color b, float t) {
  t = Mathf::Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

bool Color::operator==(Color o) const { return Vector4(r, g, b, a) == Vector4(o.r, o.g, o.b, o.a); }

}  // namespace engine
