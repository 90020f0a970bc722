// Remote copies: the snapshot buffer and its interpolation, the spawn shield, the name tag and the
// step sounds, with two and three clients on the fixture map.
#include <cmath>
#include <set>

#include "combat/SoldierAnimation.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "support/PlayerWorld.hpp"

namespace {

using engine::Vector3;
using playertest::PlayerWorld;
using State = PlayerNetwork::State;

// One stream record as the owner writes it, read on `copy` as if sent at `sentAt`.
void Feed(PlayerNetwork& copy, Vector3 pos, double sentAt) {
  engine::App::Scope scope(copy.app());
  platform::ValueList v{platform::ToValue(pos), platform::ToValue(Vector3(0, 1.7f, 100)),
                        platform::ToValue(int32_t(16)), platform::ToValue(false), platform::ToValue(int32_t(0))};
  auto stream = platform::RoomStream::ForReading(std::move(v));
  platform::MessageInfo info;
  info.timestamp = sentAt;
  copy.OnSerializeView(stream, info);
}

TEST(Interpolate, PicksTheSnapshotPairAroundTheRenderTime) {
  std::array<State, PlayerNetwork::kBufferSize> b{};
  // Nothing received: the all-zero record puts the copy at the origin.
  EXPECT_EQ(PlayerNetwork::Interpolate(b, 0, 5.0), Vector3::zero());
  // One snapshot, newer than the render time: it stands there.
  b[0] = {10.0, {3, 0, 4}, {}};
  EXPECT_EQ(PlayerNetwork::Interpolate(b, 1, 9.63), Vector3(3, 0, 4));
  // Two: halfway between them; past the newest: the newest, no extrapolation.
  b[1] = b[0];
  b[0] = {10.2, {3, 0, 6}, {}};
  EXPECT_EQ(PlayerNetwork::Interpolate(b, 2, 10.1), Vector3(3, 0, 5));
  EXPECT_EQ(PlayerNetwork::Interpolate(b, 2, 11.0), Vector3(3, 0, 6));
  // Older than everything held: the oldest.
  EXPECT_EQ(PlayerNetwork::Interpolate(b, 2, 1.0), Vector3(3, 0, 4));
}

TEST(RemoteCopy, FollowsTheOwnerAndStandsAtItsSnapshots) {
  PlayerWorld w;
  auto& a = w.JoinFixture("Ace");
  auto& b = w.JoinFixture("Bob");
  w.ChooseTeam(a, 1);
  w.ChooseTeam(b, 1);
  PlayerNetwork* own = w.Spawn(a, {-20, 0, 2});
  ASSERT_NE(own, nullptr);
  PlayerNetwork* copy = w.CopyOf(b, a);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->isMine());
  EXPECT_EQ(copy->gameObject().name(), "Ace");
  EXPECT_EQ(copy->gameObject().layer(), 2);
  EXPECT_EQ(copy->TeamName, "CT");

  // The owner walks along +z; the copy follows about 0.37 s behind and never runs ahead.
  for (int i = 0; i < 100; ++i) {
    {
      engine::App::Scope s(*a.app);
      own->transform().SetPosition({-20, 0, 2 + 0.05f * i});
    }
    w.Step();
    const float lag = own->transform().position().z - copy->transform().position().z;
    if (i > 40) {
      EXPECT_GT(lag, 0.3f * 2.5f * 0.5f) << i;
      EXPECT_LT(lag, 0.6f * 2.5f) << i;
    }
  }
  w.Run(1);
  EXPECT_NEAR(copy->transform().position().z, own->transform().position().z, 0.01f);
  EXPECT_GE(copy->m_TimestampCount, 10);
  EXPECT_EQ(copy->m_TimestampCount <= PlayerNetwork::kBufferSize, true);

  // Stop the owner's stream; with the buffer emptied the copy goes to the origin, and one
  // snapshot then puts it exactly there.
  {
    engine::App::Scope s(*a.app);
    own->GetComponent<platform::NetworkView>()->SetSynchronization(platform::ViewSynchronization::Off);
  }
  w.Run(0.5f);
  copy->m_BufferedState = {};
  copy->m_TimestampCount = 0;
  w.Step();
  EXPECT_EQ(copy->transform().position(), Vector3::zero());
  Feed(*copy, {-30, 0, 7}, w.Clock(b));
  w.Step();
  EXPECT_EQ(copy->transform().position(), Vector3(-30, 0, 7));
  w.Run(1);
  EXPECT_EQ(copy->transform().position(), Vector3(-30, 0, 7));
}

TEST(RemoteCopy, LateAndRepeatedSnapshotsNeverMoveItBackInTime) {
  PlayerWorld w;
  auto& a = w.JoinFixture("Ace");
  auto& b = w.JoinFixture("Bob");
  w.ChooseTeam(a, 1);
  PlayerNetwork* own = w.Spawn(a, {-20, 0, 2});
  {
    engine::App::Scope s(*a.app);
    own->GetComponent<platform::NetworkView>()->SetSynchronization(platform::ViewSynchronization::Off);
  }
  w.Run(0.3f);
  PlayerNetwork* copy = w.CopyOf(b, a);
  copy->m_BufferedState = {};
  copy->m_TimestampCount = 0;
  b.app->log.Clear();

  // Snapshots 0.1 s apart along z = t, then an old one (z far behind) and a repeat of the newest.
  const double t0 = w.Clock(b);
  for (int i = 0; i < 5; ++i) Feed(*copy, {0, 0, float(i)}, t0 + 0.1 * i);
  Feed(*copy, {0, 0, -50}, t0 + 0.15);
  Feed(*copy, {0, 0, -60}, t0 + 0.4);
  Feed(*copy, {0, std::nanf(""), 9}, t0 + 0.5);  // not a position at all
  EXPECT_EQ(copy->m_TimestampCount, 5);
  EXPECT_EQ(copy->m_BufferedState[0].pos, Vector3(0, 0, 4));
  EXPECT_TRUE(b.app->log.Contains("State inconsistent"));

  // Rendered 0.37 s back, the copy's z only ever grows.
  float last = -1000;
  for (int i = 0; i < 60; ++i) {
    w.Step();
    const float z = copy->transform().position().z;
    EXPECT_GE(z, last) << i;
    EXPECT_GE(z, 0.0f) << i;
    last = z;
  }
  EXPECT_EQ(last, 4.0f);
}

TEST(RemoteCopy, IsUnhittableForFiveSecondsAfterItAppears) {
  PlayerWorld w;
  auto& a = w.JoinFixture("Ace", {wire::mode::TDM, 600});
  auto& b = w.JoinFixture("Bob", {wire::mode::TDM, 600});
  w.ChooseTeam(a, 1);
  w.ChooseTeam(b, 2);
  // Bob stands in the shooting lane looking at where Ace will appear, 4 units ahead.
  PlayerNetwork* bob = w.Spawn(b, {content::FixtureMap::kShootLaneX, 0, 0});
  w.Run(1);  // his pistol is drawn
  w.Spawn(a, {content::FixtureMap::kShootLaneX, 0, 4}, 180);
  const double appeared = w.now;
  PlayerNetwork* aceOnBob = w.CopyOf(b, a);
  for (engine::Collider* c : aceOnBob->headHitBoxes) EXPECT_FALSE(c->enabled());

  // Shots in the first seconds pass through him.
  w.HoldFire(b, 0.6f);
  EXPECT_GT(bob->playerWeapons->currentSelectedWeapon->shotsFired, 0);
  EXPECT_EQ(w.HP(a, a), 100);

  ASSERT_TRUE(w.StepUntil([&] { return aceOnBob->headHitBoxes[0]->enabled(); }, 6));
  EXPECT_NEAR(w.now - appeared, 5.0, 0.05);
  EXPECT_EQ(aceOnBob->headHitBoxes[0]->gameObject().tag(), "Body");
  EXPECT_TRUE(aceOnBob->headHitBoxes[0]->isTrigger());
  // Now a head shot with the pistol kills.
  w.Run(0.5f);
  w.HoldFire(b, 0.05f);
  ASSERT_TRUE(w.StepUntil([&] { return w.HP(a, a) <= 0; }, 2));
  w.Run(0.2f);
  EXPECT_TRUE(w.CopyOf(a, a)->playerKilled);
  EXPECT_TRUE(aceOnBob->playerKilled);
  // The own copy never had hit areas switched on.
  for (engine::Collider* c : w.CopyOf(a, a)->torsoHitBoxes) EXPECT_FALSE(c->enabled());
}

TEST(RemoteCopy, NameTagShowsOnlyForTeammatesAndStepsSkipTheLastClip) {
  PlayerWorld w;
  auto& a = w.JoinFixture("Ace", {wire::mode::TDM, 600});
  auto& b = w.JoinFixture("Bob", {wire::mode::TDM, 600});
  auto& c = w.JoinFixture("Cid", {wire::mode::TDM, 600});
  w.ChooseTeam(a, 1);
  w.ChooseTeam(b, 1);
  w.ChooseTeam(c, 2);
  b.gs().ourTeam = wire::Team::A;  // as the round controller sets it after the team choice
  PlayerNetwork* ace = w.Spawn(a, {0, 0, 0});
  w.Spawn(c, {5, 0, 0});
  w.Spawn(b, {0, 0, -10});  // Bob's own camera is the main camera on his client

  PlayerNetwork* aceOnBob = w.CopyOf(b, a);
  PlayerNetwork* cidOnBob = w.CopyOf(b, c);
  // Three walking clips: only the first two are ever chosen.
  aceOnBob->walkingSounds = {engine::AudioClip::Click("w1"), engine::AudioClip::Click("w2"),
                             engine::AudioClip::Click("w3")};
  std::set<std::string> played;
  for (int i = 0; i < 250; ++i) {
    {
      engine::App::Scope s(*a.app);
      ace->transform().SetPosition({0, 0, 0.04f * i});
    }
    w.Step();
    if (aceOnBob->walkingAudio->clip) played.insert(aceOnBob->walkingAudio->clip->name);
  }
  EXPECT_EQ(played, (std::set<std::string>{"w1", "w2"}));
  EXPECT_NEAR(aceOnBob->stepLength, 3.5f / 9, 1e-5f);

  EXPECT_TRUE(aceOnBob->nameLabelTransform->gameObject().activeSelf());
  EXPECT_EQ(aceOnBob->nameLabel->text, "Ace");
  EXPECT_EQ(aceOnBob->nameLabel->color, b.gs().teamAColor);
  EXPECT_FALSE(cidOnBob->nameLabelTransform->gameObject().activeSelf());
  // In front of Bob's camera: inside the viewport, near its horizontal middle.
  const Vector3 tag = aceOnBob->nameLabelTransform->position();
  EXPECT_GT(tag.y, 0.5f);
  EXPECT_LT(tag.y, 1.0f);
  EXPECT_NEAR(tag.x, 0.5f, 0.1f);
}

}  // namespace
