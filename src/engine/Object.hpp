#pragma once
// Base of everything a scene holds (objects and components) and the weak handle to it: a handle
// reads null from the moment its target is destroyed, so "the object no longer exists" is a cheap,
// safe test.
#include <cassert>
#include <memory>

namespace engine {

class Object {
 public:
  struct Life {
    Object* object;
  };

  Object() : life_(std::make_shared<Life>(Life{this})) {}
  // A copy is a new object with an identity of its own.
  Object(const Object&) : Object() {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() { life_->object = nullptr; }

  const std::shared_ptr<Life>& life() const { return life_; }
  // True once destroyed: the object no longer exists for game code, though its memory may stay
  // until the end of the frame.
  bool destroyed() const { return life_->object == nullptr; }

 protected:
  void MarkDestroyed() { life_->object = nullptr; }

 private:
  std::shared_ptr<Life> life_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : life_(p ? p->life() : nullptr) {}
  Ref(T& p) : life_(p.life()) {}
  template <class U>
  Ref(const Ref<U>& o) : life_(o.life_) {
    static_assert(std::is_base_of_v<T, U>);
  }

  T* get() const { return life_ && life_->object ? static_cast<T*>(life_->object) : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const {
    T* p = get();
    assert(p && "handle to a destroyed object");
    return p;
  }
  T& operator*() const { return *operator->(); }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  void reset() { life_.reset(); }

 private:
  template <class U>
  friend class Ref;
  std::shared_ptr<Object::Life> life_;
};

}  // namespace engine
