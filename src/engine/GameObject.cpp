/*
 * Keeps an object's name, tag and active state in step with the App's indexes. A change of its own
 * flag or of its parent ends in PropagateActive, which works out the effective state, updates
 * index and components, then goes on into the children. Clone rebuilds a subtree through the App,
 * with one nested build bracket per object.
 */
#include "engine/GameObject.hpp"

#include "engine/App.hpp"

namespace engine {

GameObject::GameObject(App& app, Scene& scene, std::string name)
    : app_(app), scene_(&scene), name_(std::move(name)), serial_(app.nextObjectSerial_++) {}

GameObject::~GameObject() {
  app_.Unindex(*this);
  // Components go before the transform they point at.
  components_.clear();
}

void GameObject::SetLayer(int layer) {
  // 31 is accepted; 32 or -1 logs an error and leaves the old layer in place.
  if (layer < 0 || layer > 31) {
    app_.log.Error("layer " + std::to_string(layer) + " of \"" + name_ + "\" is outside 0 ... 31");
    return;
  }
  layer_ = layer;
}

void GameObject::SetName(std::string name) {
  if (name == name_) return;
  // The entry is filed under the old name, so it has to be removed before the assignment.
  if (indexed_) app_.names_.Remove(*this, name_);
  name_ = std::move(name);
  if (indexed_) app_.names_.Add(*this, name_);
}

void GameObject::SetTag(std::string tag) {
  if (tag == tag_) return;
  if (indexed_) app_.tags_.Remove(*this, tag_);
  tag_ = std::move(tag);
  if (indexed_) app_.tags_.Add(*this, tag_);
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active || destroyed()) return;
  activeSelf_ = active;
  PropagateActive();
}

void GameObject::HierarchyChanged() {
  // A new parent may live in another scene: the object follows it there.
  if (Transform* p = transform_.parent()) {
    Scene& target = p->gameObject().scene();
    if (&target != scene_) app_.scenes.MoveToScene(*this, target);
  }
  PropagateActive();
}

void GameObject::PropagateActive() {
  Transform* p = transform_.parent();
  // With its own flag on under an inactive parent the object gets false here, but activeSelf_
  // stays true, so it returns with the parent.
  bool now = activeSelf_ && (!p || p->gameObject().activeInHierarchy_) && !destroyed();
  if (now != activeInHierarchy_) {
    activeInHierarchy_ = now;
    if (now)
      app_.Index(*this);
    else
      app_.Unindex(*this);
    // The size is read again on each pass, so a component added meanwhile does not break the loop.
    for (size_t i = 0; i < components_.size(); ++i) {
      Component& c = *components_[i];
      if (c.destroyed()) continue;
      // Deactivation ends the object's tasks.
      if (!now) c.StopAllTasks();
      app_.Refresh(c);
    }
  }
  // Walks a copy of the list, so a child reparented on the way does not upset the iteration.
  auto children = transform_.children();
  for (Transform* c : children) c->gameObject().PropagateActive();
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component& ref = *c;
  // Set before Register, so the component can already reach its object from there.
  ref.owner_ = this;
  components_.push_back(std::move(c));
  app_.Register(ref);
}

GameObject& GameObject::Clone(std::string name, Transform* parent) const {
  app_.BeginBuild();
  GameObject& copy = app_.CreateObject(std::move(name));
  copy.SetTag(tag_);
  copy.layer_ = layer_;
  if (parent) copy.transform_.SetParent(parent, false);
  copy.transform_.SetLocalPosition(transform_.localPosition());
  copy.transform_.SetLocalRotation(transform_.localRotation());
  copy.transform_.SetLocalScale(transform_.localScale());
  for (const auto& c : components_)
    if (!c->destroyed()) c->CopyTo(copy);
  for (Transform* child : transform_.children())
    child->gameObject().Clone(child->gameObject().name(), &copy.transform_);
  // Comes last: the copy starts active, and an inactive source switches it off once its components
  // and children exist.
  copy.SetActive(activeSelf_);
  app_.EndBuild();
  return copy;
}

GameObject* GameObject::Find(std::string_view name) { return App::Current().Find(name); }
GameObject* GameObject::FindWithTag(std::string_view tag) { return App::Current().FindWithTag(tag); }
std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  return App::Current().FindGameObjectsWithTag(tag);
}

void GameObject::FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) {
  App::Current().FindGameObjectsWithTag(tag, out);
}
GameObject& GameObject::Create(std::string name) { return App::Current().CreateObject(std::move(name)); }

}  // namespace engine
