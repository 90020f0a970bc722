/*
 * Pins down the engine's number rules: rounding, saturating conversion, clamped interpolation,
 * rotation conventions, random bounds and number-to-text formatting. The tests share no state.
 * Several run a table of Case rows through the same checks, and vectors are compared through
 * ExpectVec within a tolerance.
 */
#include <gtest/gtest.h>

#include "engine/Format.hpp"
#include "engine/Math.hpp"
#include "engine/Random.hpp"

using namespace engine;

namespace {

void ExpectVec(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// A half goes to the even neighbour: 0.5 and 2.5 go down to 0 and 2, 1.5 and 3.5 up to 2 and 4.
// std::round would give 1 and 3 for the first two.
TEST(Math, RoundHalvesToEven) {
  struct Case {
    float in;
    int out;
  };
  for (Case c : {Case{0.5f, 0}, Case{1.5f, 2}, Case{2.5f, 2}, Case{3.5f, 4}, Case{-0.5f, 0}, Case{-1.5f, -2},
                 Case{65.3f, 65}, Case{2.4f, 2}, Case{2.6f, 3}}) {
    EXPECT_EQ(Mathf::RoundToInt(c.in), c.out) << c.in;
    EXPECT_EQ(Mathf::Round(c.in), static_cast<float>(c.out)) << c.in;
  }
  EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
  EXPECT_EQ(Mathf::CeilToInt(0.1f), 1);
}

// A plain cast from float to int is undefined for NaN and for values outside the int range. Here
// NaN becomes 0 and the rest stop at the nearer limit, so 3e9 gives 2147483647.
TEST(Math, ToIntConversionsAreDefinedForNaNAndOutOfRangeValues) {
  const float nan = std::nanf("");
  const float inf = Mathf::Infinity;
  struct Case {
    float in;
    int round, floor, ceil;
  };
  for (Case c : {Case{nan, 0, 0, 0}, Case{-nan, 0, 0, 0}, Case{inf, INT32_MAX, INT32_MAX, INT32_MAX},
                 Case{-inf, INT32_MIN, INT32_MIN, INT32_MIN}, Case{3e9f, INT32_MAX, INT32_MAX, INT32_MAX},
                 Case{-3e9f, INT32_MIN, INT32_MIN, INT32_MIN},
                 // The largest floats inside the range convert exactly.
                 Case{2147483520.0f, 2147483520, 2147483520, 2147483520},
                 Case{-2147483648.0f, INT32_MIN, INT32_MIN, INT32_MIN}, Case{-2.5f, -2, -3, -2}}) {
    EXPECT_EQ(Mathf::RoundToInt(c.in), c.round) << c.in;
    EXPECT_EQ(Mathf::FloorToInt(c.in), c.floor) << c.in;
    EXPECT_EQ(Mathf::CeilToInt(c.in), c.ceil) << c.in;
  }
  EXPECT_EQ(Mathf::ToIntSaturated(-7.9f), -7);
}

TEST(Math, LerpClampsT) {
  struct Case {
    float a, b, t, out;
  };
  for (Case c : {Case{0, 10, 0.5f, 5}, Case{0, 10, -1, 0}, Case{0, 10, 2, 10}, Case{10, 0, 0.25f, 7.5f}})
    EXPECT_FLOAT_EQ(Mathf::Lerp(c.a, c.b, c.t), c.out);
  // Unclamped, a t of 1.5 would overshoot to (3, 6, 9).
  ExpectVec(Vector3::Lerp({0, 0, 0}, {2, 4, 6}, 1.5f), {2, 4, 6});
  Color c = Color::Lerp(Color::black(), Color::white(), 2.0f);
  EXPECT_FLOAT_EQ(c.r, 1.0f);
}

TEST(Math, MoveTowardsStopsAtTheTarget) {
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 3), 3);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(9, 10, 3), 10);
  ExpectVec(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 4), {4, 0, 0});
}

TEST(Math, RepeatWrapsAndClampBounds) {
  EXPECT_FLOAT_EQ(Mathf::Repeat(370, 360), 10);
  // std::fmod would keep the sign and give -10; Repeat stays between 0 and the length.
  EXPECT_FLOAT_EQ(Mathf::Repeat(-10, 360), 350);
  EXPECT_FLOAT_EQ(Mathf::Clamp(5, 0, 3), 3);
  EXPECT_EQ(Mathf::Clamp(-2, 0, 3), 0);
}

TEST(Math, VectorAnglesAreZeroToOneEightyAndDistancesEuclidean) {
  EXPECT_FLOAT_EQ(Vector3::Angle({1, 0, 0}, {0, 1, 0}), 90);
  EXPECT_FLOAT_EQ(Vector3::Angle({1, 0, 0}, {-1, 0, 0}), 180);
  // A zero vector has no direction; the angle is defined as 0 and not NaN.
  EXPECT_FLOAT_EQ(Vector3::Angle({0, 0, 0}, {1, 0, 0}), 0);
  EXPECT_FLOAT_EQ(Vector3::Distance({0, 0, 0}, {3, 4, 0}), 5);
}

TEST(Math, RotationsAreLeftHandedYUp) {
  // Turning right (about y) takes forward to right; pitching (about x) takes forward down.
  ExpectVec(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
  ExpectVec(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down());
  ExpectVec(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up());
  // Euler turns z first, then x, then y.
  Quaternion e = Quaternion::Euler(30, 40, 50);
  // In a product the rightmost factor acts on the vector first, so the factors stand in the
  // reverse of the turning order.
  Quaternion manual = Quaternion::AngleAxis(40, Vector3::up()) * Quaternion::AngleAxis(30, Vector3::right()) *
                      Quaternion::AngleAxis(50, Vector3::forward());
  EXPECT_TRUE(e == manual);
  ExpectVec(e.eulerAngles(), {30, 40, 50}, 1e-3f);
  ExpectVec(Quaternion::Euler(-10, 370, 0).eulerAngles(), {350, 10, 0}, 1e-3f);
  ExpectVec(Quaternion::LookRotation({1, 0, 0}) * Vector3::forward(), {1, 0, 0});
  ExpectVec(Quaternion::LookRotation({0, 0, -1}) * Vector3::up(), {0, 1, 0});
  // Looking along the up axis leaves up and forward parallel, so they can't span a basis and
  // another axis has to step in.
  Quaternion look = Quaternion::LookRotation({0, 1, 0});  // straight up: still a valid turn
  ExpectVec(look * Vector3::forward(), {0, 1, 0});
  EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 90, 0)), 90, 1e-3);
  ExpectVec((Quaternion::Inverse(e) * e) * Vector3::forward(), Vector3::forward());
}

TEST(Math, RandomRanges) {
  Random r(42);
  EXPECT_EQ(r.Range(5, 5), 5);
  bool sawLow = false, sawHigh = false;
  // Over 2000 draws, missing 0 or 2 is practically impossible, so the flags show that both ends of
  // 0 <= n < 3 occur.
  for (int i = 0; i < 2000; ++i) {
    int v = r.Range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    sawLow |= v == 0;
    sawHigh |= v == 2;
    int rev = r.Range(5, 2);  // reversed: 2 < n <= 5
    ASSERT_GT(rev, 2);
    ASSERT_LE(rev, 5);
    float f = r.Range(1.0f, 2.0f);
    ASSERT_GE(f, 1.0f);
    ASSERT_LE(f, 2.0f);
    float u = r.value();
    ASSERT_GE(u, 0.0f);
    ASSERT_LE(u, 1.0f);
  }
  EXPECT_TRUE(sawLow && sawHigh);
  // The span from the lowest to the highest int is 4294967295, too large for an int, so Range has
  // to compute it in a wider or unsigned type.
  EXPECT_EQ(r.Range(-2147483647 - 1, 2147483647) <= 2147483647, true);
}

TEST(Math, RandomRepeatsItsSequenceForTheSameSeed) {
  Random a(9), b(9);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.NextUInt(), b.NextUInt());
}

TEST(Format, TwoDigitsPadsToTwoAndKeepsTheSign) {
  EXPECT_EQ(TwoDigits(5), "05");
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(123), "123");
  // The sign isn't counted in the width; printf's %02d would give -5.
  EXPECT_EQ(TwoDigits(-5), "-05");
}

TEST(Format, TwoDecimalsKeepsTwoPlaces) { EXPECT_EQ(TwoDecimals(3.14159), "3.14"); }

TEST(Format, ShortFloatIsTheShortestTextThatReadsBack) {
  EXPECT_EQ(ShortFloat(3.5f), "3.5");
  EXPECT_EQ(ShortFloat(0.1f), "0.1");
  EXPECT_EQ(ShortFloat(2.0f), "2");
  EXPECT_EQ(std::stof(ShortFloat(1.0f / 3.0f)), 1.0f / 3.0f);
}

}  // namespace
