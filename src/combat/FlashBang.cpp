// The flashbang's fuse and its blinding test.
#include "combat/FlashBang.hpp"

#include "combat/FlashbangEffectScript.hpp"
#include "engine/App.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "player/PlayerNetwork.hpp"
#include "player/PlayersAmong.hpp"

using engine::Vector3;

bool FlashBang::Blinds(Vector3 flash, Vector3 player, Vector3 forward) {
  // Only the line test differs between the four points. The angle is always taken from the player
  // to the flash itself, so turning away defeats all of them at once: a flash straight ahead gives
  // 0 degrees and one at the side 90, both under 110, while one directly behind gives 180.
  const Vector3 samples[4] = {flash, flash + Vector3(0.75f, 0.5f, 0), flash + Vector3(-0.75f, 0.5f, 0),
                              flash + Vector3(0, 0.5f, -0.75f)};
  bool blinded = false;
  for (const Vector3& s : samples) {
    if (engine::Physics::Linecast(s, player)) {
      engine::App::Current().log.Info("Blocked");
    } else if (Vector3::Angle(forward, flash - player) < kViewAngle) {
      blinded = true;
    }
  }
  return blinded;
}

void FlashBang::Start() {
  rb = GetComponent<engine::Rigidbody>();
  for (engine::GameObject* part : {FlashTP, FlashDw})
    if (part) {
      part->SetActive(true);
      // Counted from Start, so with the default 1.6 s fuse the parts vanish about 0.65 s after the
      // blast.
      Invoke(std::string("Hide") + part->name(), 2.25f, [part] { part->SetActive(false); });
    }
}

void FlashBang::Update() {
  engine::Physics::IgnoreLayerCollision(kIgnoreLayerA, kIgnoreLayerB, true);
  timeLeft -= app().time.deltaTime;
  if (timeLeft <= 0) Detonate();
}

void FlashBang::Detonate() {
  const Vector3 at = transform().position();
  if (!particleEffect.empty() && app().templates.Has(particleEffect))
    if (auto* fx = app().templates.Instantiate(particleEffect, at, transform().rotation())) engine::Destroy(fx, 0.75f);
  if (rb) rb->Stop();
  Arround = engine::Physics::OverlapSphere(at, kRadius);
  for (PlayerNetwork* p : PlayersAmong(Arround)) {
    if (!Blinds(at, p->transform().position(), p->transform().forward())) continue;
    // Only raises the flag; the player's effect script starts the white-out in its own Update.
    if (auto* effect = p->gameObject().GetComponentInChildren<FlashbangEffectScript>(true)) effect->isBlinded = true;
  }
  engine::Destroy(&gameObject(), 1.1f);
  // Update keeps counting until the object is removed 1.1 s later, so the refilled fuse must
  // outlast that; about 1.15 s remain and Detonate does not run twice.
  timeLeft = 2.25f;
}
