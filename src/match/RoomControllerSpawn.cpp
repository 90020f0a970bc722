// The round controller's spawning: the team choice, the death camera, the respawn countdown, the
// spawn at a spawn point with its purchase and shield countdowns, and the follow camera through
// which a dead "NORMAL" player watches his living teammates. Everything here acts on the local
// player only; the other players' objects arrive through network instantiation.
#include <algorithm>

#include "combat/BuyMenu.hpp"
#include "combat/FPSMouseLook.hpp"
#include "engine/App.hpp"
#include "engine/Camera.hpp"
#include "engine/audio/AudioSource.hpp"
#include "hud/MultiplayerChat.hpp"
#include "hud/RoomUI.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"
#include "match/SpawnDraw.hpp"
#include "match/Wire.hpp"
#include "platform/rooms/NetworkView.hpp"
#include "platform/rooms/RoomClient.hpp"
#include "player/PlayerNetwork.hpp"

using platform::ToValue;
using wire::Team;

// ---------------------------------------------------------------------------------------------
// Team choice and death

void RoomController::PrepareRespawn(int team, bool wasSwitched, bool ResetOn) {
  const bool normal = mode().bombRounds();
  if (wasSwitched) {
    showScoreBoard = showBuyMenu = showOptions = false;
  } else {
    if (MolvekX && KillNormalDie) {
      MolvekX->clip = KillNormalDie;
      MolvekX->Play();
    }
    if (bm) bm->ResetSelectedWeapons();
  }

  // `team` carries two meanings: zero or more is a team number to take, while a negative value is
  // a death with the killer's playerID negated, so -7 makes PointDeathCamera look for player 7.
  if (team >= 0) {
    meTeam = wire::ToTeam(team);
    DestroyOurPlayer();
    PutWelcomeCameraBack();
    WriteLocalPlayer({{wire::player::Team, ToValue(team)}});
    if (normal && !ResetOn) {
      // Out of play until the next round: the elimination check counts the player as dead.
      WriteLocalPlayer({{wire::player::Team, ToValue(team)}, {wire::player::PlayerHP, ToValue(-1)}});
      howPlayer = TeamCount();
      WriteRoom({{wire::room::HowPlayer, ToValue(howPlayer)}});
      // DestroyOurPlayer has just cleared ourPlayer, so UpdateFollowCamera cannot see a killed
      // body; this flag lets it past its gate instead.
      StartFollow = true;
    }
  } else if (!normal) {
    PointDeathCamera(-team);
  } else if (welcomeCamera) {
    welcomeCamera->gameObject().SetActive(true);  // the follow camera takes it from here
  }

  if (currentGameStatus == wire::RoundStatus::Playing) {
    // In "NORMAL" the dead wait for the next round, unless nobody else is there to end it. The
    // lists are as last refreshed and do not hold this choice yet.
    if (!normal || TeamCount() <= 1) RestartTask(kRespawnTask, PrepareRespawnCoroutine());
  }
  if (wasSwitched) JoinedTeam(wire::ToTeam(team));
}

// Moves the welcome camera to where the own body lies and turns it towards the killer.
// PutWelcomeCameraBack undoes the move.
void RoomController::PointDeathCamera(int killer) {
  PruneOtherPlayers();
  PlayerNetwork* killerObject = nullptr;
  // Searched from the back, so if two entries share a playerID the later one in the list is taken.
  for (auto it = otherPlayers.rbegin(); it != otherPlayers.rend() && !killerObject; ++it)
    if ((*it)->playerID == killer) killerObject = it->get();
  PlayerNetwork* own = ourPlayer.get();
  if (own && welcomeCameraTransform) welcomeCameraTransform->SetPosition(own->transform().position());
  // A fall (or any death without a killer here) looks at the own body.
  PlayerNetwork* target = killerObject ? killerObject : own;
  if (welcomeCamera) welcomeCamera->gameObject().SetActive(true);
  if (cameraMouseLook) cameraMouseLook->AssignTarget(target ? &target->transform() : nullptr);
}

// Counts down in whole seconds and spawns on reaching 1, not 0: a wait of 5 steps through 4, 3, 2
// and 1 and spawns after four seconds. A wait of 1 or less spawns at once. The team is read after
// the wait, so a change made meanwhile counts.
engine::Task RoomController::PrepareRespawnCoroutine() {
  currentRespawnTime = waitBeforeRespawn;
  while (currentRespawnTime > 1) {
    --currentRespawnTime;
    co_await engine::Seconds(1);
  }
  SpawnPlayer(LocalTeam());
}

void RoomController::JoinedTeam(Team team) {
  GameSettings& gs = GameSettings::Get();
  const std::string teamName = team == Team::A   ? gs.teamAName
                               : team == Team::B ? gs.teamBName
                                                 : std::string("Spectators");
  const int colour = team == Team::A ? wire::colour::TeamA : team == Team::B ? wire::colour::TeamB : wire::colour::HUD;
  // The left text is empty; name and label go in the middle, and the team name on the right takes
  // the team's colour. The casts keep both colours the 32-bit ints that the call's parameter list
  // names.
  if (view_)
    view_->RPC(wire::rpc::PostActivityRemote.name, platform::RpcTarget::All, std::string(), LocalName() + Label(73),
               teamName, static_cast<int32_t>(wire::colour::HUD), static_cast<int32_t>(colour));
}

// ---------------------------------------------------------------------------------------------
// Spawn

void RoomController::SpawnPlayer(Team team) {
  GameSettings& gs = GameSettings::Get();
  // Must come before ourPlayer is overwritten below, since DestroyOurPlayer finds the old object
  // through it.
  DestroyOurPlayer();
  SoundBas = 0;
  if (mode().bombRounds()) ClearRoundBombState();

  // Stays null for a player without a team, a missing spawn point, no client or a failed
  // instantiation; all of these end at the welcome camera below.
  engine::GameObject* object = nullptr;
  if (wire::InTeam(team)) {
    if (engine::Transform* point = ChooseSpawnPoint(team)) {
      // The room service says why when it cannot (no room, no such template).
      if (platform::RoomClient* client = Client())
        object = client->Instantiate(playerPrefab, point->position(), point->rotation());
    } else {
      engine::LogError("No spawn point for team " + std::to_string(wire::Number(team)) + " in mode \"" +
                       currentGameMode + "\"; staying with the welcome camera");
    }
  } else {
    // Spectators and unknown team numbers both become None, which the property write at the end
    // then publishes.
    team = Team::None;
  }

  ourPlayer = object ? object->GetComponent<PlayerNetwork>() : nullptr;
  if (!object) {
    PutWelcomeCameraBack();
    if (cameraMouseLook) cameraMouseLook->AssignTarget(nullptr);
  } else {
    if (bm) {
      bm->lastSelectedWeapon = 1;
      // The delayed call runs after this method has returned, so it captures a copy of the pointer
      // rather than a reference to a local.
      BuyMenu* menu = bm;
      bm->Invoke(kApplyWeaponsInvoke, kApplyWeaponsDelay, [menu] { menu->ApplySelectedWeapons(); });
    }
    if (welcomeCamera) welcomeCamera->gameObject().SetActive(false);
    RestartTask(kPurchaseTask, PurchaseTimer());
    RestartTask(kShieldTask, ShieldTimer());
    // ClearRoundBombState sets MoveOn to true in bomb rounds, so it has to run before this line.
    // Without a player object the flag keeps that value.
    gs.MoveOn = false;
  }

  // Written only when the team differs from the published one, which spares a property update on
  // an ordinary respawn.
  if (LocalTeam() != team) WriteLocalPlayer({{wire::player::Team, ToValue(team)}});
  currentRespawnTime = -1;
}

void RoomController::ClearRoundBombState() {
  GameSettings& gs = GameSettings::Get();
  if (engine::GameObject* bomb = engine::GameObject::Find(wire::object::C4n)) {
    engine::Destroy(bomb);
    gs.C4on = false;
  }
  engine::Destroy(engine::GameObject::Find(wire::object::C4Box));
  // Clearing StartFollow and FollowCamera ends the follow view of the last round and lets
  // UpdateFollowCamera pick a target again in the next.
  DiffuseCreateUI = C4XTag = StartFollow = FollowCamera = C4Tag = DiffuseTag = false;
  gs.C4CreateUI = gs.input.mobileFiring = gs.input.mobileCrounch = gs.C4on = gs.Diffuse = gs.C4idle = gs.AnimOn =
      gs.TimeOff = gs.C4Diffuse = false;
  gs.MoveOn = true;
  gs.WinTeam.clear();
  CashOn = false;
  if (ru) ru->C4Create = ru->DiffuseCreate = 0;
}

engine::Transform* RoomController::ChooseSpawnPoint(Team team) {
  engine::Random& random = app().random;
  if (mode().freeForAll()) {
    // With 3 and 2 points, n runs from -3 to 2 and k from 0 to 3; k = 3 lands on the first point
    // of team B's list.
    const SpawnDraw::Pick pick =
        SpawnDraw::Ffa(static_cast<int>(teamASpawnPoints.size()), static_cast<int>(teamBSpawnPoints.size()), random);
    if (!pick.valid()) return nullptr;
    return (pick.list == 0 ? teamASpawnPoints : teamBSpawnPoints)[static_cast<size_t>(pick.index)];
  }
  const bool normal = mode().bombRounds();
  // Every team but A reads team B's lists, so callers check InTeam first, as SpawnPlayer does.
  const auto& points = team == Team::A ? (normal ? teamANormalPoints : teamASpawnPoints)
                                       : (normal ? teamBNormalPoints : teamBSpawnPoints);
  const int index = SpawnDraw::TeamIndex(static_cast<int>(points.size()), random);
  // The sign is tested before the cast, because a negative index would turn into a huge size_t.
  return index < 0 ? nullptr : points[static_cast<size_t>(index)];
}

// Decrements before it waits: a start of 10 reads 9 at once and 0 after nine seconds, and the task
// ends a second later.
engine::Task RoomController::PurchaseTimer() {
  timeToPurchase = kPurchaseSeconds;
  while (timeToPurchase > 0) {
    --timeToPurchase;
    co_await engine::Seconds(1);
  }
}

// Counts in the same way as PurchaseTimer, but in its own task and field, so neither countdown
// disturbs the other.
engine::Task RoomController::ShieldTimer() {
  timeToShield = kShieldSeconds;
  while (timeToShield > 0) {
    --timeToShield;
    co_await engine::Seconds(1);
  }
}

// May be called repeatedly: the reference is cleared even without a client, and a second call
// finds nothing to destroy.
void RoomController::DestroyOurPlayer() {
  if (ourPlayer)
    if (auto* c = Client()) c->Destroy(&ourPlayer->gameObject());
  ourPlayer = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Cameras

void RoomController::PutWelcomeCameraBack() {
  if (welcomeCameraTransform) welcomeCameraTransform->SetPositionAndRotation(defaultCamPos, defaultCamRot);
  if (welcomeCamera) welcomeCamera->gameObject().SetActive(true);
}

// Drops references whose object is gone, so that the loops over otherPlayers can dereference every
// entry.
void RoomController::PruneOtherPlayers() {
  std::erase_if(otherPlayers, [](const engine::Ref<PlayerNetwork>& p) { return !p; });
}

// Works in two steps: first it brings FollowCam, the names of living teammates, up to date, then
// it aims the camera if the own player is out of play.
void RoomController::UpdateFollowCamera() {
  // The living teammates to watch, in team-list order; the own name (as the lobby stored it) never.
  const auto& team = meTeam == Team::A ? teamAPlayers : teamBPlayers;
  if (!wire::InTeam(meTeam)) {
    // No team chosen: nobody to watch.
  } else if (team.empty()) {
    FollowCam.clear();
  } else {
    const std::string ownName = app().prefs.GetString(playerNameJoinPrefsName);
    for (const auto& mate : team) {
      auto hp = mate->Get<int32_t>(wire::player::PlayerHP);
      const std::string& name = mate->nickname();
      if (hp && *hp > 0) {
        // The duplicate check is needed because the list survives between calls. New names go to
        // the end, so existing positions hold.
        if (name != ownName && std::find(FollowCam.begin(), FollowCam.end(), name) == FollowCam.end())
          FollowCam.push_back(name);
      } else {
        // An absent PlayerHP counts as dead too. Removal shifts later names down: if the second of
        // three goes, index 1 then means the former third.
        std::erase(FollowCam, name);
      }
    }
  }

  if (!((ourPlayer && ourPlayer->playerKilled) || StartFollow)) return;
  if (FollowCam.empty() || otherPlayers.empty()) {
    if (welcomeCameraTransform) welcomeCameraTransform->SetPositionAndRotation(defaultCamPos, defaultCamRot);
    return;
  }
  // Once a target is assigned, later calls keep it until FollowCamera is cleared.
  if (FollowCamera) return;
  PruneOtherPlayers();
  const int chosen = mc ? mc->CameraFollow : 0;
  if (chosen < 0 || chosen >= static_cast<int>(FollowCam.size())) return;  // beyond the list: nobody
  const std::string& name = FollowCam[static_cast<size_t>(chosen)];
  for (auto it = otherPlayers.rbegin(); it != otherPlayers.rend(); ++it) {
    if ((*it)->MeName != name) continue;
    FollowCamera = true;
    if (cameraMouseLook) cameraMouseLook->AssignTarget(&(*it)->transform());
    // If no object carries the chosen name, FollowCamera stays false and the next call searches
    // again.
    return;
  }
}
