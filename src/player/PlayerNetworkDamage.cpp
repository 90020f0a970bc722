// PlayerNetwork: hits, damage values, explosions and death. Hits are found on the attacker's
// client and reported to all; health lives in the victim's "PlayerHP", written by the room master
// alone; the master announces a death and every client plays its part of it.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "combat/FPSController.hpp"
#include "combat/FPSMouseLook.hpp"
#include "combat/FPSWeapon.hpp"
#include "combat/PlayerWeapons.hpp"
#include "combat/SoldierAnimation.hpp"
#include "engine/App.hpp"
#include "engine/audio/AudioSource.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"
#include "match/Wire.hpp"
#include "match/modes/GameMode.hpp"
#include "platform/rooms/NetworkView.hpp"
#include "platform/rooms/RoomClient.hpp"
#include "player/PlayerNetwork.hpp"

using platform::RpcTarget;
using platform::ToValue;

namespace {

constexpr float kHitSlowDown = 0.5f;
constexpr int kBlastDirection = 2;  // explosions light the bottom edge

int ClampToInt(int64_t v) {
  return static_cast<int>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Report and its reception

void PlayerNetwork::ApplyDamage(const std::array<int, 3>& values) {
  GameSettings& gs = GameSettings::Get();
  if (playerKilled) return;
  // No damage between teammates outside "FFA"; a player's damage to himself always counts.
  if (playerTeam == gs.ourTeam && !isMine() && !modes::Find(gs.currentGameMode).freeForAll()) return;
  platform::RoomClient* client = Client();
  if (!view_ || !client) return;
  view_->RPC(wire::rpc::DamageRemote.name, RpcTarget::All, platform::IntArray{values[0], values[1], values[2]},
             static_cast<int32_t>(client->localPlayer().actorNumber()));
}

void PlayerNetwork::DamageRemote(platform::IntArray values, int32_t attacker, const platform::MessageInfo& info) {
  if (values.size() != 3) return;  // not a damage report
  ShowOwnHit(values[2]);
  if (playerKilled) return;

  if (IsLocalPlayer(attacker)) {
    RoomController* rc = Rc();
    PlayerNetwork* own = rc ? rc->ourPlayer.get() : nullptr;
    FPSWeapon* held = own && own->playerWeapons ? own->playerWeapons->currentSelectedWeapon : nullptr;
    lastWeaponName = held ? held->weaponName : std::string();
    lastBodyPart = values[1];
  }

  // The master applies a report only from the attacker it names; a raw damage (a fall) only from
  // the victim's own client.
  platform::RoomClient* client = Client();
  if (!client || !client->isMasterClient() || !view_) return;
  if (!info.sender || info.sender->actorNumber() != attacker) return;
  const int weapons = playerWeapons ? static_cast<int>(playerWeapons->totalWeapons.size()) : 0;
  const bool raw = values[0] < 0 || values[0] >= weapons;
  if (raw && attacker != view_->ownerActor()) return;
  MasterApplyDamage(GetDMG(values[0], values[1]), attacker);
}

void PlayerNetwork::MasterApplyDamage(int damage, int killer) {
  platform::RoomClient* client = Client();
  platform::RoomPlayerPtr owner = view_ ? view_->owner() : nullptr;
  if (!client || !owner) return;
  int hp = owner->Get<int32_t>(wire::player::PlayerHP).value_or(kFullHealth);
  // The table shows this client's write only once the server reports it back, so a second hit in
  // the same frame would read the health from before the first and undo it. Health never rises
  // during a life: the lower of the table and this copy's last write is the current one.
  if (writtenHP_ && *writtenHP_ < hp) hp = *writtenHP_;
  const int left = ClampToInt(static_cast<int64_t>(hp) - damage);
  writtenHP_ = left;
  client->SetPlayerProperties(*owner, {{wire::player::PlayerHP, ToValue(left)}});
  if (left <= 0) {
    view_->RPC(wire::rpc::KillPlayer.name, RpcTarget::All, static_cast<int32_t>(killer));
    playerKilled = true;  // further reports of this frame find him dead
  }
}

void PlayerNetwork::ShowOwnHit(int direction) {
  if (isMine()) {
    if (RoomController* rc = Rc()) rc->DoHitDetector(direction);
    if (fpsController) fpsController->fallSlowDown = kHitSlowDown;
    PlayHitSound();
  } else if (soldierAnimation) {
    soldierAnimation->DoHitMovement();
  }
}

int PlayerNetwork::GetDMG(int weaponIndex, int bodyPart) const {
  const auto& list = playerWeapons ? playerWeapons->totalWeapons : std::vector<WeaponSetPtr>{};
  if (weaponIndex < 0 || weaponIndex >= static_cast<int>(list.size()) || !list[weaponIndex])
    return ClampToInt(weaponIndex < 0 ? -static_cast<int64_t>(weaponIndex) : weaponIndex);
  const WeaponSet& w = *list[static_cast<size_t>(weaponIndex)];
  const int base = bodyPart == 0 ? w.headDamage : bodyPart == 1 ? w.torsoDamage : w.limbsDamage;
  return w.fireType == FireType::Shotgun ? base / 6 : base;
}

// ---------------------------------------------------------------------------------------------
// Explosions

void PlayerNetwork::ExplosionDamage(int damage, int killer, const char* weaponName, bool setLastHit) {
  ShowOwnHit(kBlastDirection);
  if (playerKilled) return;
  if (setLastHit) {
    lastWeaponName = weaponName;
    lastBodyPart = 2;
  }
  if (platform::RoomClient* client = Client(); client && client->isMasterClient()) MasterApplyDamage(damage, killer);
}

void PlayerNetwork::BombDmg(int killerID) {
  ExplosionDamage(kBlastInner, killerID, "GRENADE", IsLocalPlayer(killerID));
}

void PlayerNetwork::BombDmgLong(int killerID) {
  ExplosionDamage(kBlastOuter, killerID, "GRENADE", IsLocalPlayer(killerID));
}

void PlayerNetwork::C4Dmg() { ExplosionDamage(kBlastInner, view_ ? view_->ownerActor() : 0, "C4", true); }

void PlayerNetwork::C4DmgLong() { ExplosionDamage(kBlastOuter, view_ ? view_->ownerActor() : 0, "C4", true); }

void PlayerNetwork::PlayHitSound() {
  if (!playerAudio) return;
  playerAudio->Stop();
  if (playerAudio->clip != hitSound) playerAudio->clip = hitSound;
  playerAudio->Play();
}

// ---------------------------------------------------------------------------------------------
// Death

void PlayerNetwork::KillPlayer(int32_t killer, const platform::MessageInfo& info) {
  platform::RoomClient* client = Client();
  if (!client || !info.sender || info.sender->actorNumber() != client->masterActor()) return;
  if (playerKilled) return;  // a life ends once
  GameSettings& gs = GameSettings::Get();
  RoomController* rc = Rc();
  const bool wasCarrier = modes::Find(gs.currentGameMode).bombRounds() && playerTeam == wire::Team::B &&
                          (MeName == gs.C4Who || (fpsController && fpsController->C4XTG));

  // 1.
  KillSay = 1;
  playerKilled = true;

  // 2. The victim's own client: the body falls, the camera goes to the death view.
  if (isMine()) {
    if (thirdPersonView) thirdPersonView->SetActive(true);
    if (firstPersonView) firstPersonView->SetActive(false);
    if (localMouseLook) localMouseLook->SetEnabled(false);
    if (playerWeapons) {
      playerWeapons->SetEnabled(false);
      playerWeapons->isFiring = false;
    }
    if (rc) rc->PrepareRespawn(-killer, false, false);
  }

  // 3. The master keeps the score.
  platform::RoomPlayerPtr owner = view_ ? view_->owner() : nullptr;
  if (client->isMasterClient() && owner) {
    platform::Table deaths;
    wire::PutIncrement(deaths, owner->customProperties(), wire::player::Deaths);
    client->SetPlayerProperties(*owner, deaths);
    if (killer != owner->actorNumber()) {
      if (platform::RoomPlayerPtr k = client->GetPlayer(killer)) {
        platform::Table kills;
        wire::PutIncrement(kills, k->customProperties(), wire::player::Kills);
        client->SetPlayerProperties(*k, kills);
        const char* key = modes::Find(gs.currentGameMode).KillScoreKey(wire::TeamOf(*k));
        if (key && client->currentRoom()) {
          platform::Table score;
          wire::PutIncrement(score, client->currentRoom()->customProperties(), key);
          client->SetRoomProperties(score);
        }
      }
    }
  }

  // 4. The killer's client reports the kill and takes the reward.
  if (IsLocalPlayer(killer) && rc) {
    std::string weaponText = std::string(15, ' ') + "[" + lastWeaponName + "]";
    std::string victim = MeName;
    wire::Team victimTeam = owner ? wire::TeamOf(*owner) : playerTeam;
    if (lastBodyPart == kFallBodyPart) {
      allPlayer = static_cast<int>(client->players().size());
      client->SetRoomProperties({{wire::room::HowPlayer, ToValue(allPlayer)}});
      weaponText = std::string(22, ' ') + "[SK]";
      victimTeam = wire::Team::None;
    } else if (lastBodyPart == 0) {
      weaponText += "Hd";
    }
    const bool self = owner && owner->actorNumber() == killer;
    rc->ReportKill(self ? "  " : victim, weaponText, victimTeam);
    if (!self) rc->AddKillCash(lastBodyPart);
  }

  // 5. The fall; only the killer's client knows a head shot.
  if (soldierAnimation) {
    if (lastBodyPart == 0)
      soldierAnimation->PlayKillAnimationHead();
    else
      soldierAnimation->PlayKillAnimation();
  }

  // 6. A fallen carrier drops the bomb.
  if (wasCarrier && !gs.C4on && gs.WinTeam.empty() && !gs.TimeOff && view_)
    view_->RPC(wire::rpc::BoxC4Fire.name, RpcTarget::Others);
}
