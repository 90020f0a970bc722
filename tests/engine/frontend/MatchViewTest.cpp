// A match seen in the real window under Xvfb: two players in a room (loopback room service), the
// viewer's window shows the other player's body where the camera projects it (in its team's
// colour) and lying low after its death fall, the own first-person weapon, a shot's tracer, and
// an explosion between them. The PNGs are kept
// in the build's window-shots folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "Screenshot.hpp"
#include "combat/CasingScript.hpp"
#include "combat/SoldierAnimation.hpp"
#include "content/Skins.hpp"
#include "content/ThrowableTemplates.hpp"
#include "content/Visuals.hpp"
#include "engine/ShapeRenderer.hpp"
#include "engine/frontend/Frontend.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "support/PlayerWorld.hpp"

namespace fs = std::filesystem;
using engine::Color;
using engine::Vector3;

namespace {

constexpr int kWidth = 1000, kHeight = 562;

// The share of the pixels within `r` of a screen point (origin bottom-left) that pass `test`.
template <class F>
float Share(const window_test::Image& img, Vector3 screen, int r, F test) {
  const int cx = static_cast<int>(screen.x), cy = img.height - 1 - static_cast<int>(screen.y);
  int hits = 0, all = 0;
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x, ++all)
      hits += test(img.At(std::clamp(x, 0, img.width - 1), std::clamp(y, 0, img.height - 1))) ? 1 : 0;
  return static_cast<float>(hits) / static_cast<float>(all);
}

// Hue tests on the lit colours.
bool Greenish(Color c) { return c.g > c.r + 0.08f && c.g > c.b + 0.08f; }
bool Orange(Color c) { return c.r > 0.45f && c.r > c.g + 0.1f && c.g > c.b; }
bool Pale(Color c) { return c.r > 0.7f && c.g > 0.65f && c.r > c.b + 0.15f; }
bool Dark(Color c) { return std::max({c.r, c.g, c.b}) < 0.3f; }
bool Brass(Color c) { return c.r > 0.35f && c.r > c.g && c.g > c.b * 1.6f; }
bool Pink(Color c) { return c.r > 0.35f && c.r > c.g * 1.6f && c.b > c.g * 1.2f; }

struct View {
  playertest::PlayerWorld w;
  matchtest::Client* me = nullptr;     // the viewer, with the window
  matchtest::Client* enemy = nullptr;  // team B, in front of the viewer
  engine::frontend::Frontend* window = nullptr;
  PlayerNetwork* enemyCopy = nullptr;

  // `skins`: the rifle skins both players equip before they spawn (stored-settings keys and indices).
  explicit View(const platform::Table& skins = {}) {
    w.setUpApp = [this](engine::App& app) {
      content::RegisterSkins(app);
      if (window) return;
      engine::frontend::FrontendConfig fc;
      fc.window.width = kWidth;
      fc.window.height = kHeight;
      window = &app.AddService<engine::frontend::Frontend>(app, fc);
    };
    me = &w.JoinFixture("Viewer", {wire::mode::TDM, 600});
    enemy = &w.JoinFixture("Enemy");
    if (!skins.empty())
      for (matchtest::Client* c : {me, enemy}) {
        engine::App::Scope scope(*c->app);
        c->rooms->SetLocalPlayerProperties(skins);  // as the menu publishes them; they reach the room before the team
      }
    w.ChooseTeam(*me, 1);
    w.ChooseTeam(*enemy, 2);
    w.Spawn(*me, {0, 0, 0});
    w.Spawn(*enemy, {0.6f, 0, 6}, 180);
    enemyCopy = w.CopyOf(*me, *enemy);
    w.Run(1.5f);  // the spawn shield, the remote pose settles
  }
  Vector3 Project(Vector3 world) {
    engine::App::Scope scope(*me->app);
    engine::Camera* cam = engine::Camera::main();
    return cam ? cam->WorldToScreenPoint(world) : Vector3();
  }
  window_test::Image Shot(const std::string& name) {
    const fs::path path = window_test::ShotDir() / name;
    fs::remove(path);
    bool ok = false;
    window->RequestScreenshot(path.string(), [&](bool done) { ok = done; });
    w.Step();
    w.Step();
    EXPECT_TRUE(ok) << path;
    return window_test::LoadPng(path);
  }
};

TEST(MatchView, BodyWeaponAndExplosionShowWhereTheCameraPutsThem) {
  View v;
  ASSERT_NE(v.window, nullptr);
  ASSERT_NE(v.enemyCopy, nullptr);
  const Vector3 enemyAt = [&] {
    engine::App::Scope scope(*v.me->app);
    return v.enemyCopy->transform().position();
  }();
  window_test::Image img = v.Shot("match-body.png");
  ASSERT_EQ(img.width, kWidth);

  // The enemy's chest (team B's green shirt) where the camera projects it.
  const Vector3 chest = v.Project(enemyAt + Vector3(0, 1.25f, 0));
  ASSERT_GT(chest.z, 0);
  EXPECT_GT(Share(img, chest, 4, Greenish), 0.5f) << chest.x << "," << chest.y;
  // Beside the body, at the same height, no green: the shape is where the body is, not everywhere.
  EXPECT_LT(Share(img, v.Project(enemyAt + Vector3(2.5f, 1.25f, 0)), 4, Greenish), 0.2f);

  // The own first-person weapon: dark metal where its model projects.
  const Vector3 gun = [&] {
    engine::App::Scope scope(*v.me->app);
    PlayerNetwork* mine = v.me->rc()->ourPlayer.get();
    FPSWeapon* held = mine && mine->playerWeapons ? mine->playerWeapons->currentSelectedWeapon : nullptr;
    engine::Transform* model = held ? held->transform().Find("Model") : nullptr;
    return model ? model->TransformPoint(Vector3(0, 0.03f, 0.1f)) : Vector3();
  }();
  const Vector3 gunOnScreen = v.Project(gun);
  EXPECT_GT(Share(img, gunOnScreen, 2, Dark), 0.5f) << gunOnScreen.x << "," << gunOnScreen.y;

  // A shot: the tracer streak ahead of the muzzle while the flash shows.
  engine::GameObject* flash = [&] {
    engine::App::Scope scope(*v.me->app);
    PlayerNetwork* mine = v.me->rc()->ourPlayer.get();
    FPSWeapon* held = mine && mine->playerWeapons ? mine->playerWeapons->currentSelectedWeapon : nullptr;
    return held ? held->muzzleFlash : nullptr;
  }();
  ASSERT_NE(flash, nullptr);
  v.me->gs().input.mobileFiring = true;
  ASSERT_TRUE(v.w.StepUntil([&] { return flash->activeSelf(); }));
  const Vector3 ahead = [&] {
    engine::App::Scope scope(*v.me->app);
    return flash->transform().position() + flash->transform().parent()->forward() * 2;
  }();
  window_test::Image tracer = v.Shot("match-tracer.png");
  v.me->gs().input.mobileFiring = false;
  EXPECT_GT(Share(tracer, v.Project(ahead), 1, Pale), 0.3f);

  // The enemy's copy falls dead: the chest is no longer at standing height, the body lies low.
  {
    engine::App::Scope scope(*v.me->app);
    v.enemyCopy->soldierAnimation->PlayKillAnimation();
  }
  v.w.Run(1.5f);
  window_test::Image fallen = v.Shot("match-fallen.png");
  EXPECT_LT(Share(fallen, chest, 4, Greenish), 0.2f);
  EXPECT_GT(Share(fallen, v.Project(enemyAt + Vector3(0, 0.3f, 0)), 8, Greenish), 0.1f);

  // An explosion between the two players.
  const Vector3 blastAt = enemyAt * 0.5f + Vector3(-1, 1.5f, 0);
  {
    engine::App::Scope scope(*v.me->app);
    v.me->app->templates.Instantiate(content::kExplosionTemplate, blastAt, engine::Quaternion::identity());
  }
  window_test::Image blast = v.Shot("match-explosion.png");
  EXPECT_GT(Share(blast, v.Project(blastAt), 6, Orange), 0.5f);
}

// The equipped rifle skin dresses the own first-person rifle (its view materials: a pink body on
// the "grafiti" AK47) and the rifle the other player's body carries (its world material); the
// rifle's shells fly out as small brass shapes.
TEST(MatchView, TheEquippedSkinDressesTheOwnRifleAndTheOneTheOtherBodyCarries) {
  View v({{"ak47", platform::ToValue(4)}});  // ak47 skin 4: "grafiti"
  ASSERT_NE(v.window, nullptr);
  ASSERT_NE(v.enemyCopy, nullptr);
  for (matchtest::Client* c : {v.me, v.enemy}) {
    engine::App::Scope scope(*c->app);
    PlayerWeapons* pw = c->rc()->ourPlayer->playerWeapons;
    pw->selectedPrimary = 5;  // AK47
    pw->GetWeaponToSelect(1);
  }
  v.w.Run(1.5f);  // drawn here, and shown by the other copy
  // The parts a skin tints: the own view model's and the other body's rifle.
  auto parts = [&](matchtest::Client& viewer, PlayerNetwork* owner, bool firstPerson) -> engine::Transform* {
    engine::App::Scope scope(*viewer.app);
    FPSWeapon* held = owner->playerWeapons->currentSelectedWeapon;
    if (!held || held->weaponName != "AK47" || held->isThirdPerson == firstPerson) return nullptr;
    engine::Transform* model = held->transform().Find("Model");
    return model ? model->Find(content::kSkinnedPartsName) : nullptr;
  };
  engine::Transform* mine = parts(*v.me, v.me->rc()->ourPlayer.get(), true);
  engine::Transform* theirs = parts(*v.me, v.enemyCopy, false);
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  {
    engine::App::Scope scope(*v.me->app);
    auto view = mine->gameObject().GetComponents<engine::ShapeRenderer>();
    ASSERT_EQ(view.size(), 3u);
    // The skin's three view colours, part by part (#ff4fa3, #35d0ff, #ffe14d).
    EXPECT_NEAR(view[0]->color.g, 0x4f / 255.0f, 1e-3f);
    EXPECT_NEAR(view[1]->color.r, 0x35 / 255.0f, 1e-3f);
    EXPECT_NEAR(view[2]->color.b, 0x4d / 255.0f, 1e-3f);
    for (auto* part : theirs->gameObject().GetComponents<engine::ShapeRenderer>())
      EXPECT_NEAR(part->color.b, 0xa3 / 255.0f, 1e-3f);  // the world colour on every part
  }
  const Vector3 ownBody = [&] {
    engine::App::Scope scope(*v.me->app);
    return mine->TransformPoint(Vector3(0, 0.04f, 0.38f));  // the body's top, clear of the fire button
  }();
  const Vector3 theirBody = [&] {
    engine::App::Scope scope(*v.me->app);
    return theirs->TransformPoint(Vector3(0, 0, 0.35f));
  }();
  window_test::Image img = v.Shot("match-skins.png");
  const Vector3 ownOnScreen = v.Project(ownBody), theirOnScreen = v.Project(theirBody);
  EXPECT_GT(Share(img, ownOnScreen, 3, Pink), 0.5f) << ownOnScreen.x << "," << ownOnScreen.y;
  EXPECT_GT(Share(img, theirOnScreen, 1, Pink), 0.5f) << theirOnScreen.x << "," << theirOnScreen.y;

  // A shot throws a brass shell out of the rifle's right side; held still where it flies, it shows
  // where the camera puts it.
  // One shot (a held trigger restarts the shell's wait with every shot, so a burst ejects its shell
  // at the end).
  v.me->gs().input.mobileFiring = true;
  v.w.Step();
  v.me->gs().input.mobileFiring = false;
  CasingScript* shell = nullptr;
  ASSERT_TRUE(v.w.StepUntil([&] {
    engine::App::Scope scope(*v.me->app);
    auto shells = v.me->app->FindObjectsOfType<CasingScript>();
    shell = shells.empty() ? nullptr : shells.front();
    return shell != nullptr;
  }));
  v.w.Run(0.06f);
  const Vector3 shellAt = [&] {
    engine::App::Scope scope(*v.me->app);
    shell->GetComponent<engine::Rigidbody>()->Stop();
    return shell->transform().position();
  }();
  window_test::Image casing = v.Shot("match-casing.png");
  const Vector3 shellOnScreen = v.Project(shellAt);
  EXPECT_GT(Share(casing, shellOnScreen, 1, Brass), 0.3f) << shellOnScreen.x << "," << shellOnScreen.y;
}

}  // namespace
