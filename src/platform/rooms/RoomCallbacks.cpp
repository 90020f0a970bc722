/*
 * Keeps an App's list of room callbacks in step with the lifetimes of the objects in it.
 * Constructing a RoomCallbacks, copies included, enters it in the current App's registry, or in
 * none when there is no current App, and destroying it takes it out. Removal leaves a null hole so
 * that indices hold during a walk, and Compact closes the holes later.
 */
#include "platform/rooms/RoomCallbacks.hpp"

#include "engine/App.hpp"
#include "engine/Component.hpp"

namespace platform {

namespace {

RoomCallbackRegistry* CurrentRegistry() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? &app->Global<RoomCallbackRegistry>() : nullptr;
}

}  // namespace

RoomCallbacks::RoomCallbacks() : registry_(CurrentRegistry()) {
  if (registry_) registry_->Add(*this);
}

RoomCallbacks::RoomCallbacks(const RoomCallbacks&) : RoomCallbacks() {}

RoomCallbacks::~RoomCallbacks() {
  if (registry_) registry_->Remove(*this);
}

engine::Component* RoomCallbacks::component() {
  if (!resolved_) {
    component_ = dynamic_cast<engine::Component*>(this);
    resolved_ = true;
  }
  return component_;
}

void RoomCallbackRegistry::Add(RoomCallbacks& cb) {
  cb.slot_ = entries_.size();
  entries_.push_back(&cb);
}

void RoomCallbackRegistry::Remove(RoomCallbacks& cb) {
  if (cb.slot_ >= entries_.size() || entries_[cb.slot_] != &cb) return;
  entries_[cb.slot_] = nullptr;
  ++holes_;
  // With 10 entries the sixth hole triggers this; during a walk it is left to the end of
  // ForEachLive.
  if (walking_ == 0 && holes_ > entries_.size() / 2) Compact();
}

bool RoomCallbackRegistry::IsLive(RoomCallbacks& cb) {
  engine::Component* c = cb.component();
  return c && c->isActiveAndEnabled();
}

void RoomCallbackRegistry::Compact() {
  size_t out = 0;
  for (RoomCallbacks* cb : entries_)
    if (cb) {
      cb->slot_ = out;
      entries_[out++] = cb;
    }
  entries_.resize(out);
  holes_ = 0;
}

}  // namespace platform
