#pragma once
// The App's objects by a text key (one index for tags, one for names): per key, the objects active
// in the hierarchy that carry it, in creation order, so that a search costs the objects found
// rather than the scene. The App lists an object in both while it is active and not destroyed.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class GameObject;

class ObjectIndex {
 public:
  void Add(GameObject& o, std::string_view key);
  // Nothing happens when `o` is not listed under `key`.
  void Remove(GameObject& o, std::string_view key);
  // The listed objects under this key (empty when none).
  const std::vector<GameObject*>& Of(std::string_view key) const;

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::vector<GameObject*>, Hash, std::equal_to<>> byKey_;
};

}  // namespace engine
