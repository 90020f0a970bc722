#pragma once
// One App with the HUD on a round-controller object (its RoomController switched off, so no match
// runs) and, when asked, a local player; touches are fed in screen pixels, origin bottom-left.
#include <gtest/gtest.h>

#include "content/HudArt.hpp"
#include "engine/App.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "hud/RoomUI.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"
#include "player/PlayerNetwork.hpp"
#include "support/QuietConfig.hpp"

struct HudWorld : ::testing::Test {
  engine::App app{testing_support::QuietConfig(1, "hud")};
  engine::App::Scope scope{app};
  RoomUI* ui = nullptr;
  RoomController* rc = nullptr;
  PlayerNetwork* player = nullptr;

  void Build(int w = 1000, int h = 562) {
    app.screen.SetResolution(w, h, false);
    engine::GameObject& o = app.CreateObject("RoomController");
    rc = &o.AddComponent<RoomController>();
    rc->SetEnabled(false);
    ui = &o.AddComponent<RoomUI>();
    content::AssignHudSprites(*ui);
    app.Step(0.02f);
  }
  // A bare local player (no weapons, no network view); its set-up runs first, as it reads its owner.
  PlayerNetwork& AddPlayer(int team, const std::string& name = "Me") {
    player = &app.CreateObject("Player").AddComponent<PlayerNetwork>();
    app.Step(0.02f);
    player->playerTeam = wire::ToTeam(team);
    player->MeName = name;
    rc->ourPlayer = engine::Ref<PlayerNetwork>(player);
    return *player;
  }
  void Frame(float dt = 0.02f) { app.Step(dt); }
  GameSettings& gs() { return GameSettings::Get(); }
};
