// The hand grenade's fuse and blast: two damage rings and the friendly-fire rule.
#include "combat/Grenade.hpp"

#include "engine/App.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "match/GameSettings.hpp"
#include "match/modes/GameMode.hpp"
#include "player/PlayerNetwork.hpp"
#include "player/PlayersAmong.hpp"

// The name is compared whole, "(Clone)" suffix included, so a name matching neither string spares
// nobody. In a team mode "Grenade1(Clone)" skips team A and hurts team B.
bool Grenade::Hurts(const std::string& grenadeName, const std::string& mode, wire::Team team) {
  if (!modes::Find(mode).teams()) return true;
  if (grenadeName == "Grenade1(Clone)" && team == wire::Team::A) return false;
  if (grenadeName == "Grenade2(Clone)" && team == wire::Team::B) return false;
  return true;
}

void Grenade::Start() {
  rb = GetComponent<engine::Rigidbody>();
  if (GrenadeTp) {
    GrenadeTp->SetActive(true);
    engine::GameObject* model = GrenadeTp;
    // With the default 2.5 s fuse the model disappears about 0.2 s after the blast.
    Invoke("HideModel", 2.7f, [model] { model->SetActive(false); });
  }
}

void Grenade::Update() {
  engine::Physics::IgnoreLayerCollision(kIgnoreLayerA, kIgnoreLayerB, true);
  timeLeft -= app().time.deltaTime;
  if (timeLeft <= 0) Detonate();
}

void Grenade::Detonate() {
  const engine::Vector3 at = transform().position();
  if (!particleEffect.empty() && app().templates.Has(particleEffect))
    if (auto* fx = app().templates.Instantiate(particleEffect, at, transform().rotation())) engine::Destroy(fx, 0.75f);
  if (BomBsound)
    if (auto* source = GetComponent<engine::AudioSource>()) source->PlayOneShot(BomBsound);
  if (rb) rb->Stop();
  // The outer sphere encloses the inner one, so a player whose collider is 4 units away gets both
  // damage calls, and one 9 units away gets just BombDmgLong.
  ArroundNear = engine::Physics::OverlapSphere(at, kInnerRadius);
  Arround = engine::Physics::OverlapSphere(at, kOuterRadius);
  const std::string& mode = GameSettings::Get().currentGameMode;
  const std::string name = gameObject().name();
  // Inside the inner ring a player takes both.
  for (PlayerNetwork* p : PlayersAmong(ArroundNear))
    if (Hurts(name, mode, p->playerTeam)) p->BombDmg(kilrID);
  for (PlayerNetwork* p : PlayersAmong(Arround))
    if (Hurts(name, mode, p->playerTeam)) p->BombDmgLong(kilrID);
  engine::Destroy(&gameObject(), 1.68f);
  // Update keeps counting during the 1.68 s before the object is destroyed, and 1.85 outlasts
  // that; a value left at or below zero would detonate again on the next frame.
  timeLeft = 1.85f;  // no second blast before it is gone
}
