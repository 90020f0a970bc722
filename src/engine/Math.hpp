/*
 * Defines small value types, passed and returned by value, with the short operations inline. Mathf
 * supplies the scalar functions and the degree conversions that the other types build on. Default
 * construction gives zero vectors, the identity rotation, opaque black and an empty rectangle.
 * Equality of vectors, rotations and colours allows a small tolerance, so it is not transitive and
 * does not suit hashing; Rect compares exactly.
 */
#pragma once
// Vector, quaternion and colour types with the engine's semantics: left-handed, y up, z forward,
// metres, every angle in degrees. Lerp clamps t; Round halves to even.
#include <cmath>
#include <cstdint>

namespace engine {

// Stateless scalar helpers. SmoothDamp needs a value carried between calls, and the caller holds
// it.
struct Mathf {
  static constexpr float PI = 3.14159265358979323846f;
  // Angles are converted with this just before sine or cosine, and back with Rad2Deg after an
  // inverse function.
  static constexpr float Deg2Rad = PI / 180.0f;
  static constexpr float Rad2Deg = 180.0f / PI;
  // The smallest positive float, far below the rounding error of ordinary sums; use Approximately
  // to compare computed values.
  static constexpr float Epsilon = 1.401298e-45f;
  static constexpr float Infinity = INFINITY;

  // Expects lo <= hi. NaN fails both comparisons and so passes through unchanged.
  static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
  static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
  static float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
  static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
  // t outside 0 ... 1 extrapolates: from 0 to 10, t = 1.5 gives 15.
  static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
  // Equal ends give 0 instead of a division by zero. The ends may run downwards: a = 10, b = 0, v
  // = 2.5 gives 0.75.
  static float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
  // A negative maxDelta moves away from the target.
  static float MoveTowards(float current, float target, float maxDelta);
  // t wrapped into 0 <= result < length.
  static float Repeat(float t, float length);
  // Rises from 0 to length, then falls back to 0, and repeats every 2 * length.
  static float PingPong(float t, float length);
  // Shortest difference between two angles in degrees, in -180 ... 180.
  static float DeltaAngle(float current, float target);
  // Takes the shorter way round but does not wrap the result: halfway from 350 to 10 is 360.
  static float LerpAngle(float a, float b, float t);
  // Rounds halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
  static float Round(float v) { return std::nearbyint(v); }
  // Float to int, defined for every input: the fraction is cut off, NaN gives 0, and a value beyond
  // the int range (infinities included) gives the nearest end, INT_MIN or INT_MAX.
  static int ToIntSaturated(float v) {
    if (std::isnan(v)) return 0;
    // 2147483648 is exact as a float while INT32_MAX is not, so >= catches every value too large.
    // The test must precede the cast, which is undefined outside the int range.
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int>(v);
  }
  // Halves go to even here too, under the default floating-point rounding mode.
  static int RoundToInt(float v) { return ToIntSaturated(std::nearbyint(v)); }
  // Floors before converting, because the cast alone cuts towards zero: -1.5 gives -2 here, while
  // CeilToInt gives -1.
  static int FloorToInt(float v) { return ToIntSaturated(std::floor(v)); }
  static int CeilToInt(float v) { return ToIntSaturated(std::ceil(v)); }
  // Zero counts as positive, so the result is never 0.
  static float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
  // Relative comparison: near 1000 the tolerance is about 0.001, near 1 about 0.000001.
  static bool Approximately(float a, float b);
  // Eases towards a target that may itself move. Keep one velocity variable for each smoothed
  // value, usually starting at 0, and pass the same one every step; it is read and rewritten. A
  // smoothTime below 0.0001 is raised to that.
  static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                          float maxSpeed = INFINITY);
};

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }

  float magnitude() const { return std::sqrt(x * x + y * y); }
  // Enough for comparing lengths, without the square root: compare it with the square of the
  // limit.
  float sqrMagnitude() const { return x * x + y * y; }
  // A vector no longer than 1e-5 gives zero, so the result is not always of unit length.
  Vector2 normalized() const;

  static float Distance(Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y).magnitude(); }
  static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static Vector2 Lerp(Vector2 a, Vector2 b, float t);
  static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDelta);
  static Vector2 ClampMagnitude(Vector2 v, float maxLength);
  // Unsigned, 0 ... 180 degrees; gives 0 when either vector is close to zero length.
  static float Angle(Vector2 a, Vector2 b);

  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  // Does not check for zero; callers such as MoveTowards test the length first.
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vector2& operator-=(Vector2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  Vector2& operator*=(float s) {
    x *= s;
    y *= s;
    return *this;
  }
  // Equal when closer than 1e-5, as the engine's vectors compare.
  bool operator==(Vector2 o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
};
inline constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  // Implicit, so a Vector2 can be passed where a Vector3 is expected, with z = 0. The way back is
  // explicit because it drops z.
  constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}

  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 down() { return {0, -1, 0}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 left() { return {-1, 0, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 back() { return {0, 0, -1}; }

  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  float sqrMagnitude() const { return x * x + y * y + z * z; }
  // Unit vector, or zero for a vector too short to normalise.
  Vector3 normalized() const;
  void Normalize() { *this = normalized(); }
  explicit operator Vector2() const { return {x, y}; }

  static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Perpendicular to both inputs, and the order matters: right with up gives forward, up with
  // right gives back.
  static Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(Vector3 a, Vector3 b);
  static Vector3 Lerp(Vector3 a, Vector3 b, float t);
  static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t);
  // Blends direction and length separately, unlike Lerp, whose path cuts straight across and
  // shortens in between.
  static Vector3 Slerp(Vector3 a, Vector3 b, float t);
  static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta);
  // Multiplies component by component; there is no Vector3 * Vector3 operator, so the choice
  // between this, Dot and Cross is explicit.
  static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static Vector3 Project(Vector3 v, Vector3 onNormal);
  // Removes the part of v along the normal, leaving the part that lies in the plane.
  static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
  // The normal must have unit length, as nothing here divides by it. (1,-1,0) against the normal
  // (0,1,0) gives (1,1,0).
  static Vector3 Reflect(Vector3 direction, Vector3 normal);
  static Vector3 ClampMagnitude(Vector3 v, float maxLength);
  // Unsigned angle between two vectors in degrees, 0 ... 180.
  static float Angle(Vector3 from, Vector3 to);
  // Angle supplies the size, and the axis only the sign: negative when the cross product of from
  // and to points against it, otherwise positive.
  static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
  // Works on each component separately, so the result may equal neither input; with Max it gives
  // the corners of the box around two points.
  static Vector3 Min(Vector3 a, Vector3 b);
  static Vector3 Max(Vector3 a, Vector3 b);

  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vector3& operator-=(Vector3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  Vector3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  Vector3& operator/=(float s) {
    x /= s;
    y /= s;
    z /= s;
    return *this;
  }
  // Index 0 is x, 1 is y, and any other value selects z.
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  // Equal when closer than 1e-5, as the engine's vectors compare.
  bool operator==(Vector3 o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
};
inline constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr Vector4 operator+(Vector4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  constexpr Vector4 operator-(Vector4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  static Vector4 Lerp(Vector4 a, Vector4 b, float t);
  bool operator==(Vector4 o) const;
};

// Rotations are expected to have unit length: Inverse, Angle, equality and turning a vector all
// rely on it. The builders return normalised results.
struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
  // Turns z degrees about Z, then x about X, then y about Y.
  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
  // The axis may have any length, as it is normalised first; one too short to normalise gives the
  // identity. A turn of 90 degrees about up takes forward to right.
  static Quaternion AngleAxis(float degrees, Vector3 axis);
  // Rotation whose forward is `forward` and whose up is as close to `upwards` as it can be.
  static Quaternion LookRotation(Vector3 forward, Vector3 upwards = Vector3::up());
  // The lengths of the inputs do not matter. A zero vector on either side gives the identity.
  static Quaternion FromToRotation(Vector3 from, Vector3 to);
  // Negating the vector part inverts a unit quaternion only; normalise first if the length may
  // have drifted.
  static Quaternion Inverse(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }
  // Turns at an even rate over t. Lerp skips the trigonometry but its rate varies slightly, more
  // so for wide angles; both take the shorter way.
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  static Quaternion Lerp(Quaternion a, Quaternion b, float t);
  // Stops exactly at the target. 90 degrees apart with maxDegrees 30 gives a third of the way; a
  // negative maxDegrees leaves the rotation at from, since Slerp clamps t.
  static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees);
  static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  // Angle between two rotations in degrees, 0 ... 180.
  static float Angle(Quaternion a, Quaternion b);

  // Euler angles of this rotation in degrees, each in 0 ... 360.
  Vector3 eulerAngles() const;
  Quaternion normalized() const;

  // a * b applies b first and then a, so swapping them generally changes the result: parent *
  // local turns a local rotation into the parent's space.
  Quaternion operator*(Quaternion o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
            w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  Vector3 operator*(Vector3 v) const;
  // Tests the signed dot product, so q and -q compare unequal although they rotate alike; Angle
  // gives 0 between them.
  bool operator==(Quaternion o) const { return Dot(*this, o) > 1.0f - 1e-6f; }
};

// Channels are nominally 0 ... 1 but are not clamped, so sums and products can go beyond that.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  // A warmer shade than pure (1, 1, 0): the channels correspond to bytes 255, 235 and 4.
  static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
  static constexpr Color cyan() { return {0, 1, 1, 1}; }
  static constexpr Color magenta() { return {1, 0, 1, 1}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
  static constexpr Color grey() { return gray(); }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  // From 0 ... 255 channels.
  static constexpr Color FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    // Dividing by 255 rather than 256 makes a full byte exactly 1.
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
  static Color Lerp(Color a, Color b, float t);

  constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  // Scales alpha as well: opaque white times 0.5 is half transparent. Multiply by a Color with
  // alpha 1 to darken and keep the opacity.
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  bool operator==(Color o) const;
};

// A rectangle in pixels: x, y is its corner, width and height its extent.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
  constexpr Vector2 size() const { return {width, height}; }
  // The lower edges belong to the rectangle and the upper ones do not, so neighbours never both
  // claim a point on a shared edge: a 10 by 10 rectangle at the origin holds (0,0) but not (10,5).
  constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  // Strict comparisons mean rectangles that only touch along an edge do not overlap.
  constexpr bool Overlaps(Rect o) const { return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax(); }
  bool operator==(const Rect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

}  // namespace engine
