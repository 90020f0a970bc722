#pragma once
// A loaded scene: its objects in creation order and per-scene extensions (the physics world).
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace engine {

class App;
class GameObject;

// A per-scene facility created on first use (for example the physics world). The frame loop
// calls FixedStep after every FixedUpdate pass, for every loaded scene.
class SceneExtension {
 public:
  virtual ~SceneExtension() = default;
  virtual void FixedStep(float /*dt*/) {}
};

class Scene {
 public:
  Scene(App& app, int buildIndex, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  App& app() const { return app_; }
  int buildIndex() const { return buildIndex_; }
  const std::string& name() const { return name_; }

  // A new, active, empty object in this scene.
  GameObject& CreateObject(std::string name);
  // Objects still alive, in creation order (children included).
  std::vector<GameObject*> objects() const;
  std::vector<GameObject*> GetRootGameObjects() const;
  size_t objectCount() const { return objects_.size(); }

  template <class T>
  T& Extension() {
    for (auto& [type, ext] : extensions_)
      if (type == std::type_index(typeid(T))) return static_cast<T&>(*ext);
    auto ext = std::make_unique<T>(*this);
    T& ref = *ext;
    extensions_.emplace_back(std::type_index(typeid(T)), std::move(ext));
    return ref;
  }
  template <class T>
  T* FindExtension() const {
    for (auto& [type, ext] : extensions_)
      if (type == std::type_index(typeid(T))) return static_cast<T*>(ext.get());
    return nullptr;
  }

 private:
  friend class App;
  friend class GameObject;
  friend class SceneManager;
  App& app_;
  int buildIndex_;
  std::string name_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<std::pair<std::type_index, std::unique_ptr<SceneExtension>>> extensions_;
};

}  // namespace engine
