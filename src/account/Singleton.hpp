#pragma once
// A single-instance component base: the first live instance of T wins; a later one destroys its own
// object at creation. The slot is the App's (several Apps in one process keep one each). It does not
// make the object survive scene loads.
#include "engine/App.hpp"
#include "engine/Component.hpp"
#include "engine/GameObject.hpp"

namespace GameFramework {

template <class T>
class Singleton : public engine::Component {
 public:
  static T* Instance() {
    engine::App* app = engine::App::CurrentOrNull();
    return app ? app->Global<Slot>().instance.get() : nullptr;
  }

  void Awake() override {
    Slot& slot = app().template Global<Slot>();
    if (slot.instance && slot.instance.get() != this) {
      engine::Destroy(&gameObject());
      return;
    }
    slot.instance = engine::Ref<T>(static_cast<T*>(this));
  }
  void OnDestroy() override {
    Slot& slot = app().template Global<Slot>();
    if (slot.instance.get() == this) slot.instance.reset();
  }

 private:
  struct Slot {
    engine::Ref<T> instance;
  };
};

}  // namespace GameFramework
