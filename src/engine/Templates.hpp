#pragma once
// Templates: builder functions registered by name that fill a new root object; instantiating one
// places the root at a position and rotation, named "<name>(Clone)".
#include <functional>
#include <string>
#include <unordered_map>

#include "engine/Math.hpp"

namespace engine {

class App;
class GameObject;
class Transform;

class Templates {
 public:
  using Builder = std::function<void(GameObject& root)>;

  explicit Templates(App& app) : app_(app) {}
  void Register(std::string name, Builder builder);
  bool Has(const std::string& name) const { return builders_.count(name) != 0; }

  // Null (and an error line) for an unknown name.
  GameObject* Instantiate(const std::string& name, Vector3 position = {}, Quaternion rotation = {},
                          Transform* parent = nullptr);

 private:
  App& app_;
  std::unordered_map<std::string, Builder> builders_;
};

}  // namespace engine
