#pragma once
// An object of a scene: name, tag, layer, active flag, transform and components in the order
// added. Created through a Scene or the App; destroyed with Destroy / DestroyImmediate.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "engine/Transform.hpp"

namespace engine {

class App;
class Scene;

class GameObject final : public Object {
 public:
  ~GameObject() override;
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string name);
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag);
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  // 0 ... 31; other values are refused with an error line.
  void SetLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // Order of creation within the App (searches report objects in this order).
  uint64_t serial() const { return serial_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return *scene_; }
  App& app() const { return app_; }

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    ref.hooks_ = Component::HooksOf<T>();
    Attach(std::move(c));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto p = dynamic_cast<T*>(c.get()); p && !p->destroyed()) return p;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto p = dynamic_cast<T*>(c.get()); p && !p->destroyed()) out.push_back(p);
    return out;
  }
  // This object first, then its children depth first; inactive objects only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* p = GetComponent<T>()) return p;
    for (Transform* child : transform_.children())
      if (T* p = child->gameObject().GetComponentInChildren<T>(includeInactive)) return p;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
      if (T* p = t->gameObject().GetComponent<T>()) return p;
    return nullptr;
  }
  size_t componentCount() const { return components_.size(); }
  Component& GetComponentAt(size_t i) const { return *components_.at(i); }

  // Copies this object and its children (with every copyable component) under `parent`, the copy
  // named `name`; the copy keeps the local placement.
  GameObject& Clone(std::string name, Transform* parent) const;

  // ---- lookups on the current App ----
  // The active object with this name, in creation order.
  static GameObject* Find(std::string_view name);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
  // The same into `out` (cleared first), which keeps its capacity for a per-frame search.
  static void FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out);
  // A new, active, empty object in the current App's target scene.
  static GameObject& Create(std::string name);

 private:
  friend class App;
  friend class Scene;
  friend class Transform;
  friend class Component;
  friend class SceneManager;
  GameObject(App& app, Scene& scene, std::string name);

  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& c : components_)
      if (auto p = dynamic_cast<T*>(c.get()); p && !p->destroyed()) out.push_back(p);
    for (Transform* child : transform_.children()) child->gameObject().CollectInChildren<T>(out, includeInactive);
  }
  void Attach(std::unique_ptr<Component> c);
  void HierarchyChanged();
  void PropagateActive();

  App& app_;
  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool dying_ = false;
  bool indexed_ = false;  // listed in the App's tag and name indexes
  uint64_t serial_;
  Transform transform_{*this};
  std::vector<std::unique_ptr<Component>> components_;
};

// Destroys at the end of this frame, or `delay` seconds (scaled) from now. Null is ignored.
void Destroy(GameObject* object, float delay = 0.0f);
void Destroy(Component* component, float delay = 0.0f);
// Destroys now: hooks run and handles read null at once; memory goes at the end of the frame.
void DestroyImmediate(GameObject* object);
void DestroyImmediate(Component* component);
// The root of this object moves to the App's survivor scene and outlives scene loads.
void DontDestroyOnLoad(GameObject* object);

// ---- Component's lookups, defined here where GameObject is complete ----
template <class T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool inc) const {
  return owner_->GetComponentInChildren<T>(inc);
}
template <class T>
T* Component::GetComponentInParent() const {
  return owner_->GetComponentInParent<T>();
}
template <class T>
std::vector<T*> Component::GetComponents() const {
  return owner_->GetComponents<T>();
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool inc) const {
  return owner_->GetComponentsInChildren<T>(inc);
}
template <class T>
Component* Component::CopyAs(const T& self, GameObject& target) {
  return &target.AddComponent<T>(self);
}

}  // namespace engine
