#pragma once
// The planted bomb ("C4n(Clone)"): every client holds its own copy under the fixed view 166, runs
// the 45-second fuse and the beeps, and executes "Explode" and "Difuse2" when they arrive; only the
// room master's copy decides the explosion, and hands the master role on if its explosion is late.
#include <memory>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Task.hpp"

namespace engine {
class Collider;
class Light;
struct AudioClip;
}  // namespace engine
namespace platform {
class NetworkView;
}
class PlayerNetwork;

class C4 : public engine::Component {
 public:
  using Clip = std::shared_ptr<const engine::AudioClip>;

  std::vector<engine::Collider*> ArroundNear;  // within 15 units at the explosion
  std::vector<engine::Collider*> Arround;      // within 30 units
  std::string particleEffect;                  // explosion effect template
  Clip pip, explode, bombpl, c4armed, c4_plant;
  float bombTime = 1;                       // the fuse: falls by 1 in 45 s; explodes below 0
  engine::GameObject* fadeLight = nullptr;  // the scene's "C4Point"
  engine::Light* c4point = nullptr;
  engine::GameObject* C4Tp = nullptr;  // the visible bomb model
  bool diffuse = false;
  bool pip1 = false;  // no beep cycle runs; a new one may start

  static constexpr float kFuseSeconds = 45;
  static constexpr float kInnerRadius = 15, kOuterRadius = 30;
  // Past the fuse's end by this fraction (2.25 s) a master whose explosion has not stopped the bomb
  // hands the role on.
  static constexpr float kLateExplosion = -0.05f;

  void Awake() override;
  void Start() override;
  void Update() override;

  void Explode();
  void Difuse2();
  static void AreaOfEffectDamage(PlayerNetwork& player);
  static void AreaOfEffectLongDamage(PlayerNetwork& player);

 private:
  engine::Task Beep(float darkHold, float lightHold);
  void KeepUpright();
  bool Controlling() const;
  platform::NetworkView* view_ = nullptr;
  bool stopped_ = false;
};
