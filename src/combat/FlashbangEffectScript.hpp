#pragma once
// The local player's white-out and motion blur after a flashbang reached him: both jump up, then
// fade; a second flashbang while the effect runs (10 s) does not restart it.
#include <memory>

#include "engine/Component.hpp"
#include "engine/Task.hpp"

namespace engine {
class AudioSource;
class Camera;
struct AudioClip;
namespace ui {
class CanvasGroup;
}
}  // namespace engine
class PlayerNetwork;

class FlashbangEffectScript : public engine::Component {
 public:
  bool isBlinded = false;
  bool routineStarted = false;
  PlayerNetwork* pn = nullptr;
  float effectTimer = 10;
  float alphaTransitionMultiplier = 0.15f;
  float imageAlphaValue = 0;
  float blurTransitionMultiplier = 0.05f;
  float motionBlurValue = 0;
  engine::Camera* effectCamera = nullptr;
  engine::AudioSource* flashbangAudio = nullptr;
  engine::ui::CanvasGroup* flashbangImage = nullptr;
  std::shared_ptr<const engine::AudioClip> FlashBang;

  void Start() override;
  void Update() override;

 private:
  engine::Task FlashbangEffect();
};
