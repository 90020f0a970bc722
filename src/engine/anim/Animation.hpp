#pragma once
// The clip player: named clips with wrap modes, layers, speeds and weights; play, cross-fade,
// blend, rewind, stop and sample. It advances in its Update; the poses themselves are drawn
// elsewhere, so the state here is what the game and the tests read.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.hpp"

namespace engine {

enum class WrapMode { Default, Once, Loop, PingPong, ClampForever };
enum class PlayMode { StopSameLayer, StopAll };
enum class AnimationBlendMode { Blend, Additive };

struct AnimationClip {
  std::string name;
  float length = 1.0f;
  WrapMode wrapMode = WrapMode::Default;
  float frameRate = 30.0f;
  static std::shared_ptr<AnimationClip> Make(std::string name, float length, WrapMode mode = WrapMode::Default);
};

class AnimationState {
 public:
  std::string name;
  std::shared_ptr<const AnimationClip> clip;
  bool enabled = false;
  float time = 0.0f;
  float speed = 1.0f;
  float weight = 0.0f;
  int layer = 0;
  WrapMode wrapMode = WrapMode::Default;
  AnimationBlendMode blendMode = AnimationBlendMode::Blend;

  float length() const { return clip ? clip->length : 0.0f; }
  float normalizedTime() const;
  void SetNormalizedTime(float t) { time = t * length(); }
  float normalizedSpeed() const { return length() > 0 ? speed / length() : 0.0f; }
  // Limits the state to this bone and (when recursive) the bones below it.
  void AddMixingTransform(Transform& mix, bool recursive = true);
  void RemoveMixingTransform(Transform& mix);
  const std::vector<std::pair<Ref<Component>, bool>>& mixingTransforms() const { return mixing_; }
  size_t mixingTransformCount() const { return mixingNodes_.size(); }
  bool HasMixingTransform(const Transform& t) const;

 private:
  friend class Animation;
  std::vector<std::pair<Ref<Component>, bool>> mixing_;
  std::vector<std::pair<const Transform*, bool>> mixingNodes_;
  float targetWeight_ = 0.0f;
  float fadeSpeed_ = 0.0f;  // weight per second; 0: no fade running
  bool stopWhenFaded_ = false;
};

class Animation : public Component {
 public:
  std::shared_ptr<const AnimationClip> clip;  // the default clip
  bool playAutomatically = true;
  WrapMode wrapMode = WrapMode::Default;
  bool animatePhysics = false;

  void AddClip(std::shared_ptr<const AnimationClip> clip, std::string name);
  void AddClip(std::shared_ptr<const AnimationClip> clip) {
    auto n = clip->name;
    AddClip(std::move(clip), n);
  }
  void RemoveClip(std::string_view name);
  int GetClipCount() const { return static_cast<int>(states_.size()); }
  AnimationState* operator[](std::string_view name) { return GetState(name); }
  AnimationState* GetState(std::string_view name);
  const AnimationState* GetState(std::string_view name) const;
  std::vector<AnimationState*> states();

  // Plays at full weight without blending; stops the others of its layer (or all). Playing a
  // state that already plays keeps its time. False for an unknown name.
  bool Play(PlayMode mode = PlayMode::StopSameLayer);
  bool Play(std::string_view name, PlayMode mode = PlayMode::StopSameLayer);
  // Fades this state in and the others of its layer (or all) out over `fadeLength` seconds.
  void CrossFade(std::string_view name, float fadeLength = 0.3f, PlayMode mode = PlayMode::StopSameLayer);
  // Fades this state's weight towards `targetWeight` without touching the others.
  void Blend(std::string_view name, float targetWeight = 1.0f, float fadeLength = 0.3f);
  // Stopping rewinds too.
  void Stop();
  void Stop(std::string_view name);
  void Rewind();
  void Rewind(std::string_view name);
  // Applies the current state now (counted, for tests: the pose itself is drawn elsewhere).
  void Sample() { ++samples_; }
  int sampleCount() const { return samples_; }
  bool IsPlaying(std::string_view name) const;
  bool isPlaying() const;

  void Start() override;
  void Update() override;
  // Advances every playing state by `dt` seconds (Update calls it with the frame's delta).
  void Advance(float dt);

 private:
  WrapMode EffectiveWrap(const AnimationState& s) const;
  void StopState(AnimationState& s);
  std::vector<std::unique_ptr<AnimationState>> states_;
  int samples_ = 0;
};

}  // namespace engine
