// The planted bomb: fuse, beeps, the controlling copy's "Explode" and "Difuse2", the blast spheres
// and the hand-over of the master role when the explosion is late.
#include "player/C4.hpp"

#include "engine/App.hpp"
#include "engine/Light.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Physics.hpp"
#include "match/GameSettings.hpp"
#include "match/Wire.hpp"
#include "platform/rooms/NetworkView.hpp"
#include "platform/rooms/RoomClient.hpp"
#include "player/PlayerNetwork.hpp"
#include "player/PlayersAmong.hpp"

namespace {

struct BeepPhase {
  float low, high;  // bombTime band (the first band has no upper bound)
  float dark, light;
  const char* task;
};
// Neighbouring bands overlap by 0.01 so that no value falls between them, and Update takes the
// first that fits: 0.555 matches the first two rows and gets "OnOff40". At 0.01 and below nothing
// matches, so the last 0.45 s start no new beep.
constexpr BeepPhase kPhases[] = {{0.55f, 2, 2, 0.15f, "OnOff40"},
                                 {0.31f, 0.56f, 1, 0.15f, "OnOff20"},
                                 {0.17f, 0.32f, 0.35f, 0.1f, "OnOff10"},
                                 {0.1f, 0.18f, 0.225f, 0.1f, "OnOff05"},
                                 {0.01f, 0.11f, 0.07f, 0.07f, "OnOff0"}};

void PlayOnce(engine::GameObject& o, const C4::Clip& clip) {
  if (!clip) return;
  if (auto* source = o.GetComponent<engine::AudioSource>()) source->PlayOneShot(clip);
}

}  // namespace

// The handlers are registered here, ahead of Start, where the view takes its fixed id.
void C4::Awake() {
  view_ = GetComponent<platform::NetworkView>();
  if (view_) {
    view_->AddRpc(wire::rpc::Explode.name, *this, &C4::Explode);
    view_->AddRpc(wire::rpc::Difuse2.name, *this, &C4::Difuse2);
  }
}

// Keeps the turn about the vertical axis and drops any tilt. Update repeats it each frame, so the
// bomb cannot stay tipped over.
void C4::KeepUpright() {
  const engine::Vector3 e = transform().eulerAngles();
  transform().SetRotation(engine::Quaternion::Euler(0, e.y, 0));
}

void C4::Start() {
  KeepUpright();
  if (view_) view_->SetViewId(wire::kBombView);
  GameSettings& gs = GameSettings::Get();
  // Both settings take the carried box off the players: PlayerNetwork::UpdateTeamLooks hides it
  // while C4on is set, and an empty C4Who no longer names a carrier.
  gs.C4on = true;
  gs.C4Who = "";
  // Its own lamp first: another bomb's (one still on its way out) would be freed under this one's blink.
  if (engine::Transform* lamp = transform().Find(wire::scene::BombLight))
    fadeLight = &lamp->gameObject();
  else
    fadeLight = engine::GameObject::Find(wire::scene::BombLight);
  c4point = fadeLight ? fadeLight->GetComponent<engine::Light>() : nullptr;
  PlayOnce(gameObject(), bombpl);
  // Lets the first Update start a beep cycle.
  pip1 = true;
  if (fadeLight) fadeLight->SetActive(true);
  if (C4Tp) C4Tp->SetActive(true);
  diffuse = false;
}

bool C4::Controlling() const { return view_ && view_->isMine(); }

engine::Task C4::Beep(float darkHold, float lightHold) {
  if (c4point) c4point->intensity -= 1;
  co_await engine::Seconds(darkHold);
  PlayOnce(gameObject(), pip);
  if (c4point) c4point->intensity += 1;
  co_await engine::Seconds(lightHold);
  pip1 = true;
}

void C4::Update() {
  if (stopped_) return;
  bombTime -= app().time.deltaTime / kFuseSeconds;
  if (pip1) {
    for (const BeepPhase& p : kPhases) {
      // The first band's upper value of 2 marks it as open, since bombTime starts at 1; the other
      // bands test both ends.
      if (bombTime > p.low && (p.high > 1 || bombTime < p.high)) {
        pip1 = false;
        StartTask(p.task, Beep(p.dark, p.light));
        break;
      }
    }
  }
  if (Controlling()) {
    if (bombTime < 0) view_->RPC(wire::rpc::Explode.name, platform::RpcTarget::All);
    // The explosion should have stopped this copy by now: let the next player's copy decide.
    if (!stopped_ && bombTime < kLateExplosion) {
      // Without a next player the role stays here, and the explosion is sent again on the next
      // frame.
      if (auto* client = app().GetService<platform::RoomClient>())
        if (auto next = client->NextPlayer(client->localPlayer())) client->SetMasterClient(*next);
    }
    // PlayerNetwork::DiffuseC4Now raises the flag on every client, but just the controlling copy
    // turns it into a call. Difuse2 lowers it again, which stops the sending.
    if (!stopped_ && GameSettings::Get().C4Diffuse) view_->RPC(wire::rpc::Difuse2.name, platform::RpcTarget::All);
  }
  if (diffuse) engine::Destroy(&gameObject(), 0.25f);
  KeepUpright();
}

void C4::AreaOfEffectDamage(PlayerNetwork& player) { player.C4Dmg(); }
void C4::AreaOfEffectLongDamage(PlayerNetwork& player) { player.C4DmgLong(); }

void C4::Explode() {
  // The controlling copy may send the call in several frames, and after a hand-over two copies may
  // have sent it; damage and effect must happen once.
  if (stopped_) return;
  PlayOnce(gameObject(), explode);
  const engine::Vector3 at = transform().position();
  if (!particleEffect.empty() && app().templates.Has(particleEffect))
    if (auto* fx = app().templates.Instantiate(particleEffect, at, transform().rotation())) engine::Destroy(fx, 1.5f);
  ArroundNear = engine::Physics::OverlapSphere(at, kInnerRadius);
  Arround = engine::Physics::OverlapSphere(at, kOuterRadius);
  // Players in both spheres take both; the first kills.
  for (PlayerNetwork* p : PlayersAmong(ArroundNear)) AreaOfEffectDamage(*p);
  for (PlayerNetwork* p : PlayersAmong(Arround)) AreaOfEffectLongDamage(*p);
  // The 2 s keep the object's audio source alive, so that the explosion sound started above is not
  // cut off at once.
  engine::Destroy(&gameObject(), 2);
  GameSettings& gs = GameSettings::Get();
  gs.WinTeam = gs.teamBName;
  if (C4Tp) C4Tp->SetActive(false);
  if (fadeLight) fadeLight->SetActive(false);
  gs.C4on = false;
  stopped_ = true;
  SetEnabled(false);
}

void C4::Difuse2() {
  if (stopped_) return;
  GameSettings& gs = GameSettings::Get();
  gs.WinTeam = gs.teamAName;
  if (C4Tp) C4Tp->SetActive(false);
  if (fadeLight) fadeLight->SetActive(false);
  gs.C4on = false;
  gs.Diffuse = true;
  gs.C4Diffuse = false;
  // The removal itself is left to the next Update, which destroys the object 0.25 s later.
  diffuse = true;
}
