/*
 * Keeps a list of named states and moves their weights and times forward once a frame. Play,
 * CrossFade, Blend and Stop only set fields on the states: a fade is a target weight plus a speed,
 * which Advance then works off step by step. Update feeds Advance the frame's delta. A state
 * counts as playing while it is enabled, and StopState is the one way back to rest, clearing time,
 * weight and fade together.
 */
#include "engine/anim/Animation.hpp"

#include <algorithm>
#include <cmath>

#include "engine/App.hpp"

namespace engine {

std::shared_ptr<AnimationClip> AnimationClip::Make(std::string name, float length, WrapMode mode) {
  auto c = std::make_shared<AnimationClip>();
  c->name = std::move(name);
  c->length = length;
  c->wrapMode = mode;
  return c;
}

float AnimationState::normalizedTime() const {
  float len = length();
  return len > 0 ? time / len : 0.0f;
}

void AnimationState::AddMixingTransform(Transform& mix, bool recursive) { mixingNodes_.push_back({&mix, recursive}); }

// Adding does not check for duplicates, so this drops every entry for the transform, whatever its
// recursive flag.
void AnimationState::RemoveMixingTransform(Transform& mix) {
  std::erase_if(mixingNodes_, [&](auto& p) { return p.first == &mix; });
}

// With no mixing transforms this is false for every bone, so a caller must check
// mixingTransformCount() to tell an unrestricted state from an excluded bone.
bool AnimationState::HasMixingTransform(const Transform& t) const {
  for (auto& [node, recursive] : mixingNodes_) {
    if (node == &t) return true;
    if (recursive && t.IsChildOf(*node)) return true;
  }
  return false;
}

void Animation::AddClip(std::shared_ptr<const AnimationClip> c, std::string name) {
  if (!c) return;
  // A known name keeps its state object and only swaps the clip, so time, weight, layer and
  // pointers from GetState survive.
  if (AnimationState* s = GetState(name)) {
    s->clip = std::move(c);
    return;
  }
  auto s = std::make_unique<AnimationState>();
  s->name = std::move(name);
  s->clip = std::move(c);
  states_.push_back(std::move(s));
}

// Destroys the state, so pointers to it from GetState or states() must not be used afterwards.
// Adding clips leaves them valid, because each state has its own allocation.
void Animation::RemoveClip(std::string_view name) {
  std::erase_if(states_, [&](auto& s) { return s->name == name; });
}

AnimationState* Animation::GetState(std::string_view name) {
  for (auto& s : states_)
    if (s->name == name) return s.get();
  return nullptr;
}

const AnimationState* Animation::GetState(std::string_view name) const {
  for (auto& s : states_)
    if (s->name == name) return s.get();
  return nullptr;
}

std::vector<AnimationState*> Animation::states() {
  std::vector<AnimationState*> out;
  for (auto& s : states_) out.push_back(s.get());
  return out;
}

// The state's own mode wins, then the component's, then the clip's. With Default everywhere the
// result is Once, so Advance never has to handle Default.
WrapMode Animation::EffectiveWrap(const AnimationState& s) const {
  if (s.wrapMode != WrapMode::Default) return s.wrapMode;
  if (wrapMode != WrapMode::Default) return wrapMode;
  if (s.clip && s.clip->wrapMode != WrapMode::Default) return s.clip->wrapMode;
  return WrapMode::Once;
}

void Animation::StopState(AnimationState& s) {
  s.enabled = false;
  s.time = 0.0f;
  s.weight = 0.0f;
  s.fadeSpeed_ = 0.0f;
  s.stopWhenFaded_ = false;
}

bool Animation::Play(PlayMode mode) {
  if (!clip) return false;
  // The default clip is registered under its own name on first use; without that the lookup by
  // name would fail.
  if (!GetState(clip->name)) AddClip(clip);
  return Play(clip->name, mode);
}

bool Animation::Play(std::string_view name, PlayMode mode) {
  AnimationState* target = GetState(name);
  if (!target) return false;
  for (auto& s : states_) {
    if (s.get() == target) continue;
    if (mode == PlayMode::StopAll || s->layer == target->layer) StopState(*s);
  }
  target->enabled = true;
  // Time is left alone, so a state paused by hand resumes where it was. Clearing the fade fields
  // matters: a fade-out left running would pull the weight down again and stop the state.
  target->weight = 1.0f;
  target->fadeSpeed_ = 0.0f;
  target->stopWhenFaded_ = false;
  return true;
}

void Animation::CrossFade(std::string_view name, float fadeLength, PlayMode mode) {
  AnimationState* target = GetState(name);
  if (!target) return;
  // The speed covers the full 0 to 1 range: a fade of 0.5 s gives 2 per second, so a state at
  // weight 0.5 reaches 0 after 0.25 s. Zero or negative lengths switch at once.
  float speed = fadeLength > 0 ? 1.0f / fadeLength : 0.0f;
  for (auto& s : states_) {
    if (s.get() == target || !s->enabled) continue;
    if (mode == PlayMode::StopAll || s->layer == target->layer) {
      if (speed == 0.0f) {
        StopState(*s);
      } else {
        s->targetWeight_ = 0.0f;
        s->fadeSpeed_ = speed;
        s->stopWhenFaded_ = true;
      }
    }
  }
  target->enabled = true;
  // The target may itself be fading out from an earlier call; it then turns round from its current
  // weight instead of stopping.
  target->stopWhenFaded_ = false;
  if (speed == 0.0f) {
    target->weight = 1.0f;
    target->fadeSpeed_ = 0.0f;
  } else {
    target->targetWeight_ = 1.0f;
    target->fadeSpeed_ = speed;
  }
}

void Animation::Blend(std::string_view name, float targetWeight, float fadeLength) {
  AnimationState* s = GetState(name);
  if (!s) return;
  s->enabled = true;
  // A state blended to weight 0 stays enabled and its time runs on, unlike one faded out by
  // CrossFade.
  s->stopWhenFaded_ = false;
  if (fadeLength <= 0) {
    s->weight = targetWeight;
    s->fadeSpeed_ = 0.0f;
  } else {
    s->targetWeight_ = targetWeight;
    s->fadeSpeed_ = 1.0f / fadeLength;
  }
}

void Animation::Stop() {
  for (auto& s : states_) StopState(*s);
}

void Animation::Stop(std::string_view name) {
  if (AnimationState* s = GetState(name)) StopState(*s);
}

void Animation::Rewind() {
  for (auto& s : states_) s->time = 0.0f;
}

void Animation::Rewind(std::string_view name) {
  if (AnimationState* s = GetState(name)) s->time = 0.0f;
}

bool Animation::IsPlaying(std::string_view name) const {
  const AnimationState* s = GetState(name);
  return s && s->enabled;
}

bool Animation::isPlaying() const {
  return std::any_of(states_.begin(), states_.end(), [](auto& s) { return s->enabled; });
}

void Animation::Start() {
  if (playAutomatically && clip) Play();
}

void Animation::Update() { Advance(app().time.deltaTime); }

void Animation::Advance(float dt) {
  for (auto& sp : states_) {
    AnimationState& s = *sp;
    if (!s.enabled) continue;
    if (s.fadeSpeed_ > 0.0f) {
      s.weight = Mathf::MoveTowards(s.weight, s.targetWeight_, s.fadeSpeed_ * dt);
      // The exact comparison relies on MoveTowards landing on the target rather than overshooting
      // it.
      if (s.weight == s.targetWeight_) {
        s.fadeSpeed_ = 0.0f;
        if (s.stopWhenFaded_ && s.weight <= 0.0f) {
          StopState(s);
          // Skips the time step, which would otherwise move the state off the 0 that StopState has
          // just set.
          continue;
        }
      }
    }
    s.time += dt * s.speed;
    float len = s.length();
    switch (EffectiveWrap(s)) {
      case WrapMode::Loop:
      case WrapMode::PingPong:
        break;  // time runs on; the pose wraps it
      case WrapMode::ClampForever:
        // Holds the last frame and leaves the state enabled, so isPlaying() stays true until
        // something stops it.
        if (len > 0 && s.time > len) s.time = len;
        break;
      default:  // Once: stops and rewinds at the end
        // Played backwards, the end is time 0, so the caller must set a time above 0 first or the
        // state stops on its first step. A state without a clip has length 0 and stops at once
        // when its speed is not negative.
        if (s.speed >= 0 ? s.time >= len : s.time <= 0) StopState(s);
        break;
    }
  }
}

}  // namespace engine
