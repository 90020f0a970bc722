// The walking grid of a shipped map: boxes, walls and water are not walkable, the way from a spawn
// to a bomb site goes round them, and the same query gives the same path.
#include <gtest/gtest.h>

#include "bots/NavGrid.hpp"
#include "content/Game.hpp"
#include "engine/App.hpp"
#include "support/QuietConfig.hpp"

namespace {

using engine::Vector3;

class DepotGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::App::Scope scope(app);
    content::ClientSettings settings;
    settings.fullScreen = false;
    content::RegisterGame(app, settings);
    app.scenes.LoadScene("Depot");
    app.Step(0.02f);
    grid.Build();
  }
  engine::App app{testing_support::QuietConfig(3)};
  bots::NavGrid grid;
};

TEST_F(DepotGrid, BoxesWallsAndWaterAreNotWalkable) {
  engine::App::Scope scope(app);
  ASSERT_TRUE(grid.built());
  struct Case {
    Vector3 at;
    bool free;
  };
  const Case cases[] = {
      {{-26, 0, 0}, true},     // a team A spawn
      {{26, 0, 0}, true},      // a team B spawn
      {{-20, 0, 20}, true},    // bomb site A: a trigger, walkable
      {{0, 0, 0}, false},      // inside the crates
      {{-12, 0, -12}, false},  // inside the office
      {{-20, 0, -22}, false},  // the water
      {{30.7f, 0, 0}, false},  // in the east wall
      {{0, 0, 45}, false},     // outside the map
  };
  for (const Case& c : cases) EXPECT_EQ(grid.Free(c.at), c.free) << c.at.x << ", " << c.at.z;
}

TEST_F(DepotGrid, APathGoesRoundTheBoxesAndIsTheSameTwice) {
  engine::App::Scope scope(app);
  const Vector3 from(26, 0, 0), to(-20, 0, 20);
  const auto path = grid.Path(from, to);
  ASSERT_GT(path.size(), 40u);
  for (size_t i = 0; i < path.size(); ++i) {
    EXPECT_TRUE(grid.Free(path[i])) << i;
    if (i > 0) {
      EXPECT_LE((path[i] - path[i - 1]).magnitude(), 1.5f) << i;  // neighbours only
    }
  }
  EXPECT_LT((path.front() - from).magnitude(), 1.0f);
  EXPECT_LT((path.back() - to).magnitude(), 1.0f);
  const auto again = grid.Path(from, to);
  ASSERT_EQ(again.size(), path.size());
  for (size_t i = 0; i < path.size(); ++i) EXPECT_EQ((again[i] - path[i]).magnitude(), 0.0f);
  // Nowhere to go: a goal inside a box leads to the nearest free cell beside it.
  const auto toCrates = grid.Path(from, Vector3(0, 0, 0));
  ASSERT_FALSE(toCrates.empty());
  EXPECT_TRUE(grid.Free(toCrates.back()));
}

}  // namespace
