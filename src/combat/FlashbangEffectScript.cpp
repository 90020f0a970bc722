/*
 * Turns the isBlinded flag, raised by a detonating flashbang, into a white overlay and camera blur
 * that fade with frame time. Start finds the overlay, camera and sound source, and whatever is not
 * found is skipped later. Update shows the two strengths, lowers them and starts the task that
 * raises them, with routineStarted keeping a second task from running beside it.
 */
#include "combat/FlashbangEffectScript.hpp"

#include <algorithm>

#include "combat/PlayerWeapons.hpp"
#include "engine/App.hpp"
#include "engine/Camera.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "match/Wire.hpp"
#include "player/PlayerNetwork.hpp"

void FlashbangEffectScript::Start() {
  if (!pn) pn = GetComponentInParent<PlayerNetwork>();
  if (auto* overlay = engine::GameObject::Find(wire::scene::FlashBang))
    flashbangImage = overlay->GetComponent<engine::ui::CanvasGroup>();
  if (!effectCamera && pn && pn->playerWeapons) effectCamera = pn->playerWeapons->mainPlayerCamera;
  if (auto* molvek = engine::GameObject::Find(wire::scene::Announcer))
    flashbangAudio = molvek->GetComponent<engine::AudioSource>();
  if (flashbangImage) flashbangImage->alpha = 0;
  if (effectCamera) effectCamera->motionBlur = 0;
}

void FlashbangEffectScript::Update() {
  if (pn && pn->playerKilled) {
    imageAlphaValue = motionBlurValue = 0;
    if (flashbangImage) flashbangImage->alpha = 0;
    if (effectCamera) effectCamera->motionBlur = 0;
    // Update no longer runs once disabled, so the zeros have to reach the overlay and camera
    // before this.
    SetEnabled(false);
    return;
  }
  if (effectCamera) effectCamera->motionBlur = motionBlurValue;
  if (flashbangImage) flashbangImage->alpha = imageAlphaValue;
  const float dt = app().time.deltaTime;
  // At the default rates the overlay clears in 1 / 0.15, about 6.7 s, but the blur needs 0.92 /
  // 0.05 = 18.4 s and so outlasts the 10 s task.
  motionBlurValue = std::max(0.0f, motionBlurValue - dt * blurTransitionMultiplier);
  imageAlphaValue = std::max(0.0f, imageAlphaValue - dt * alphaTransitionMultiplier);
  if (isBlinded && !routineStarted) {
    routineStarted = true;
    StartTask("FlashbangEffect", FlashbangEffect());
  }
}

engine::Task FlashbangEffectScript::FlashbangEffect() {
  if (flashbangAudio && FlashBang) flashbangAudio->PlayOneShot(FlashBang);
  imageAlphaValue = 1;
  motionBlurValue = 0.92f;
  co_await engine::Seconds(effectTimer);
  // Dropped together with routineStarted, otherwise Update would start the effect again at once; a
  // flash that came during the wait is forgotten here.
  isBlinded = false;
  routineStarted = false;
}
