#pragma once
// A small stand-in for the player entity, for the spawning and cash scenarios: its template fills
// the fields the round controller reads, puts remote copies in the round controller's
// otherPlayers, has the master give a new object full health, and takes the round winner's
// announcement; the helpers play a team choice and a death the way the player layer and the
// scoreboard call the round controller.
#include <string>

#include "MatchWorld.hpp"
#include "match/KillReport.hpp"
#include "platform/rooms/NetworkView.hpp"
#include "player/PlayerNetwork.hpp"

namespace matchtest {

inline constexpr const char* kStartMoney = "StartMoney";
inline constexpr int kStartCash = 1600;

class StandInPlayer : public engine::Component, public platform::RoomCallbacks {
 public:
  void Awake() override {
    auto* view = GetComponent<platform::NetworkView>();
    view->AddRpc(wire::rpc::WonCT.name, *this, &StandInPlayer::WonCT);
    view->AddRpc(wire::rpc::WonT.name, *this, &StandInPlayer::WonT);
  }
  void OnNetworkInstantiate(const platform::MessageInfo& /*info*/) override {
    auto* view = GetComponent<platform::NetworkView>();
    auto* pn = GetComponent<PlayerNetwork>();
    auto* client = app().GetService<platform::RoomClient>();
    pn->playerID = view->ownerActor();
    if (auto owner = view->owner()) {
      pn->MeName = owner->nickname();
      pn->playerTeam = wire::TeamOf(*owner);
      if (client->isMasterClient())
        client->SetPlayerProperties(*owner, {{wire::player::PlayerHP, platform::ToValue(100)}});
    }
    if (!view->isMine())
      if (RoomController* rc = GameSettings::Get().rc.get()) rc->otherPlayers.emplace_back(pn);
  }
  void WonCT() { GameSettings::Get().WinTeam = GameSettings::Get().teamAName; }
  void WonT() { GameSettings::Get().WinTeam = GameSettings::Get().teamBName; }
};

// Every new client gets the stand-in under the round controller's player template name, and the
// lobby's stored settings: the start cash and the own padded name.
inline void UseStandInPlayers(MatchWorld& w) {
  w.setUpApp = [](engine::App& app) {
    app.templates.Register("Player", [](engine::GameObject& root) {
      root.AddComponent<platform::NetworkView>();
      root.AddComponent<PlayerNetwork>();
      root.AddComponent<StandInPlayer>();
    });
    app.prefs.SetInt(kStartMoney, kStartCash);
    app.prefs.SetString("JoinPlayerName", app.config().name);
  };
}

// The scoreboard's team button.
inline void ChooseTeam(Client& c, int team) {
  engine::App::Scope scope(*c.app);
  c.rc()->PrepareRespawn(team, true, false);
}

// `victim` dies by `killer` (itself for a fall) as the player layer plays it on each client: the
// master lowers the health and counts the kill; the victim's client marks its object dead and
// prepares the respawn; the killer's client reports the kill and takes its reward.
inline void Kill(MatchWorld& w, Client& master, Client& victim, Client& killer, const std::string& weapon,
                 int bodyPart) {
  const bool self = &victim == &killer;
  w.WritePlayer(master, w.Actor(victim),
                {{wire::player::PlayerHP, platform::ToValue(0)},
                 {wire::player::Deaths,
                  platform::ToValue(victim.rooms->localPlayer().Get<int32_t>(wire::player::Deaths).value_or(0) + 1)}});
  if (!self) {
    const int team = killer.rooms->localPlayer().Get<int32_t>(wire::player::Team).value_or(0);
    w.WritePlayer(master, w.Actor(killer),
                  {{wire::player::Kills,
                    platform::ToValue(killer.rooms->localPlayer().Get<int32_t>(wire::player::Kills).value_or(0) + 1)}});
    const std::string mode = master.rc()->currentGameMode;
    if (mode != wire::mode::FFA && (team == 1 || team == 2)) {
      platform::Table s;
      wire::PutIncrement(s, master.room(), team == 1 ? wire::room::TeamAScore : wire::room::TeamBScore);
      w.WriteRoom(master, s);
    }
  }
  {
    engine::App::Scope scope(*victim.app);
    RoomController* rc = victim.rc();
    if (rc->ourPlayer) {
      rc->ourPlayer->KillSay = 1;
      rc->ourPlayer->playerKilled = true;
    }
    rc->PrepareRespawn(-w.Actor(killer), false, false);
  }
  {
    engine::App::Scope scope(*killer.app);
    RoomController* rc = killer.rc();
    const wire::Team victimTeam = wire::TeamOf(victim.rooms->localPlayer());
    const KillReport r =
        KillReport::For(victim.name, victimTeam, self, weapon, self ? KillReport::kFallPart : bodyPart);
    rc->ReportKill(r.killedName, r.weaponName, r.killedTeam);
    if (!self) rc->AddKillCash(bodyPart);
  }
}

}  // namespace matchtest
