/*
 * Stores builder functions by name and runs one on a newly created object to stamp out a copy. A
 * name registered twice keeps only the later builder.
 */
#include "engine/Templates.hpp"

#include "engine/App.hpp"

namespace engine {

void Templates::Register(std::string name, Builder builder) { builders_[std::move(name)] = std::move(builder); }

GameObject* Templates::Instantiate(const std::string& name, Vector3 position, Quaternion rotation, Transform* parent) {
  auto it = builders_.find(name);
  if (it == builders_.end()) {
    app_.log.Error("no template named \"" + name + "\"");
    return nullptr;
  }
  app_.BeginBuild();
  GameObject& root = app_.CreateObject(name + "(Clone)");
  // The parent is set before the builder runs; the placement below is in world space even under a
  // parent.
  if (parent) root.transform().SetParent(parent, false);
  root.transform().SetPositionAndRotation(position, rotation);
  it->second(root);
  // The placement asked for wins over whatever the builder set on the root.
  root.transform().SetPositionAndRotation(position, rotation);
  app_.EndBuild();
  return &root;
}

}  // namespace engine
