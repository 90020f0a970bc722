#pragma once
// A behaviour attached to a GameObject. The frame loop calls its hooks (see App.hpp for the
// order); it starts timed tasks and delayed calls by name.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Object.hpp"
#include "engine/Task.hpp"

namespace engine {

class App;
class GameObject;
class Transform;
class Collider;
struct Collision;

class Component : public Object {
 public:
  Component() = default;
  // A copy is a new, detached component with the same settings (see CopyTo).
  Component(const Component& o) : Object(o), enabled_(o.enabled_) {}
  Component& operator=(const Component&) = delete;
  ~Component() override = default;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  App& app() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Enabled, on an object active in the hierarchy, and awake.
  bool isActiveAndEnabled() const { return live_; }

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

  // ---- hooks ----
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnGUI() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionExit(const Collision& /*collision*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
  // After a scene load finished, on every live component (survivors included).
  virtual void OnSceneLoaded(int /*buildIndex*/) {}

  // A copy of this component added to `target` (used when a whole object tree is copied), or null
  // when this kind of component cannot be copied. Copyable kinds return CopyAs(*this, target).
  virtual Component* CopyTo(GameObject& /*target*/) const { return nullptr; }

  // ---- timed tasks ----
  // Runs `task` at once up to its first wait. Tasks end with their component and stop when its
  // object goes inactive; disabling the component alone does not stop them. On an inactive object
  // the task is not started (an error line says so).
  void StartTask(std::string name, Task task);
  void StopTask(std::string_view name);
  // Stops the running task of that name on this component, then starts `task`.
  void RestartTask(std::string name, Task task);
  void StopAllTasks();
  bool IsTaskRunning(std::string_view name) const;

  // ---- delayed calls (scaled time; they go on while the object is inactive) ----
  void Invoke(std::string name, float delay, std::function<void()> fn);
  void InvokeRepeating(std::string name, float firstDelay, float period, std::function<void()> fn);
  void CancelInvoke();
  void CancelInvoke(std::string_view name);
  bool IsInvoking() const;
  bool IsInvoking(std::string_view name) const;

 protected:
  template <class T>
  static Component* CopyAs(const T& self, GameObject& target);

  // The per-frame hooks a kind of component implements: the frame's phases walk only those.
  enum : uint8_t { kFixedUpdateHook = 1, kUpdateHook = 2, kLateUpdateHook = 4, kOnGuiHook = 8, kAllHooks = 15 };
  template <class T>
  static constexpr uint8_t HooksOf() {
    // A hook not redeclared below Component names Component's own; one that cannot be named from
    // here (private, overloaded) is taken as implemented.
#define VANTRELL_HOOK_BIT(hook, bit)                                                \
  ([] {                                                                             \
    if constexpr (requires { &T::hook; })                                           \
      return std::is_same_v<decltype(&T::hook), void (Component::*)()> ? 0 : (bit); \
    else                                                                            \
      return (bit);                                                                 \
  }())
    return static_cast<uint8_t>(VANTRELL_HOOK_BIT(FixedUpdate, kFixedUpdateHook) |
                                VANTRELL_HOOK_BIT(Update, kUpdateHook) |
                                VANTRELL_HOOK_BIT(LateUpdate, kLateUpdateHook) | VANTRELL_HOOK_BIT(OnGUI, kOnGuiHook));
#undef VANTRELL_HOOK_BIT
  }

 private:
  friend class GameObject;
  friend class App;
  friend class PhaseList;
  GameObject* owner_ = nullptr;
  size_t appIndex_ = 0;
  uint64_t serial_ = 0;  // creation order within the App
  uint8_t hooks_ = kAllHooks;
  bool inPhases_ = false;  // listed in the App's phase lists
  bool enabled_ = true;
  bool awoken_ = false;
  bool live_ = false;  // OnEnable called and not yet OnDisable
  bool started_ = false;
  bool startQueued_ = false;
  bool destroying_ = false;  // DestroyImmediate is running its hooks
};

}  // namespace engine

#include "engine/GameObject.hpp"
