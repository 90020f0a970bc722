// The spawn-point draw as a table: team lists never give their last point, "FFA" maps its draw
// over both lists with the ends half as likely, and maps too small for the draw.
#include <gtest/gtest.h>

#include <array>

#include "engine/Random.hpp"
#include "match/SpawnDraw.hpp"

namespace {

using Pick = SpawnDraw::Pick;

TEST(SpawnDraw, TeamListsNeverGiveTheirLastPoint) {
  engine::Random random(11);
  EXPECT_EQ(SpawnDraw::TeamIndex(0, random), -1);
  for (int count : {1, 2, 3, 8}) {
    std::array<int, 8> seen{};
    for (int i = 0; i < 2000; ++i) {
      const int index = SpawnDraw::TeamIndex(count, random);
      ASSERT_GE(index, 0);
      ASSERT_LT(index, std::max(1, count - 1)) << count;
      ++seen[static_cast<size_t>(index)];
    }
    for (int i = 0; i < std::max(1, count - 1); ++i) EXPECT_GT(seen[static_cast<size_t>(i)], 0) << count << " " << i;
  }
}

struct PointCase {
  int k, sizeA, sizeB;
  Pick pick;
};

TEST(SpawnDraw, FfaIndexRunsThroughTheFirstListThenTheSecond) {
  const PointCase cases[] = {
      {0, 3, 3, {0, 0}}, {2, 3, 3, {0, 2}}, {3, 3, 3, {1, 0}}, {4, 3, 3, {1, 1}}, {5, 3, 3, {1, 2}},
      {6, 3, 3, {}},     {0, 0, 2, {1, 0}}, {1, 2, 0, {0, 1}}, {2, 2, 0, {}},     {-1, 3, 3, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SpawnDraw::FfaPoint(c.k, c.sizeA, c.sizeB), c.pick) << c.k << " in " << c.sizeA << "+" << c.sizeB;
}

TEST(SpawnDraw, FfaOverThreeAndThreePointsUsesZeroToFourWithTheEndsHalfAsOften) {
  engine::Random random(20240607);
  constexpr int kDraws = 80000;
  std::array<int, 6> counts{};
  for (int i = 0; i < kDraws; ++i) {
    const Pick p = SpawnDraw::Ffa(3, 3, random);
    ASSERT_TRUE(p.valid());
    ++counts[static_cast<size_t>(p.list * 3 + p.index)];
  }
  // [-4, 4) has eight values: 0 and 4 come from one each, 1 to 3 from two each.
  const double expected[] = {1 / 8.0, 2 / 8.0, 2 / 8.0, 2 / 8.0, 1 / 8.0, 0};
  for (size_t i = 0; i < counts.size(); ++i)
    EXPECT_NEAR(counts[i] / double(kDraws), expected[i], 0.01) << "combined index " << i;
  EXPECT_EQ(counts[5], 0);  // the last team B point never
}

TEST(SpawnDraw, FfaOnMapsWithFewPoints) {
  engine::Random random(5);
  for (int i = 0; i < 50; ++i) {
    // Two points: the draw's range [0, 0) is empty and gives its lower bound.
    EXPECT_EQ(SpawnDraw::Ffa(1, 1, random), (Pick{0, 0}));
    EXPECT_EQ(SpawnDraw::Ffa(0, 2, random), (Pick{1, 0}));
    // One point is simply taken (the reversed range would index past it); none gives none.
    EXPECT_EQ(SpawnDraw::Ffa(1, 0, random), (Pick{0, 0}));
    EXPECT_EQ(SpawnDraw::Ffa(0, 1, random), (Pick{1, 0}));
    EXPECT_FALSE(SpawnDraw::Ffa(0, 0, random).valid());
  }
}

}  // namespace
