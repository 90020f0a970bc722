/*
 * Owns the scene's objects and gives out raw pointers to them; destroyed ones can remain in
 * objects_, so both listings skip them.
 */
#include "engine/Scene.hpp"

#include "engine/App.hpp"

namespace engine {

Scene::Scene(App& app, int buildIndex, std::string name) : app_(app), buildIndex_(buildIndex), name_(std::move(name)) {}

Scene::~Scene() {
  // Objects (and their colliders) go before the extensions they registered with.
  objects_.clear();
  // Members are destroyed in reverse order of declaration, which would take extensions_ first;
  // hence the explicit clears.
  extensions_.clear();
}

GameObject& Scene::CreateObject(std::string name) {
  objects_.push_back(std::unique_ptr<GameObject>(new GameObject(app_, *this, std::move(name))));
  GameObject& o = *objects_.back();
  app_.Index(o);  // new objects are active
  return o;
}

std::vector<GameObject*> Scene::objects() const {
  // A snapshot: creating objects while walking it does not disturb the walk.
  std::vector<GameObject*> out;
  out.reserve(objects_.size());
  for (const auto& o : objects_)
    if (!o->destroyed()) out.push_back(o.get());
  return out;
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  for (const auto& o : objects_)
    if (!o->destroyed() && !o->transform().parent()) out.push_back(o.get());
  return out;
}

}  // namespace engine
