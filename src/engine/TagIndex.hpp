#pragma once
// The App's objects by tag: per tag, the objects active in the hierarchy that carry it, in creation
// order, so that a search by tag costs the objects found rather than the scene.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class GameObject;

class TagIndex {
 public:
  // Idempotent: an object is listed at most once, under its current tag.
  void Add(GameObject& o);
  void Remove(GameObject& o);
  // The listed objects with this tag (empty when none).
  const std::vector<GameObject*>& Of(std::string_view tag) const;

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::vector<GameObject*>, Hash, std::equal_to<>> byTag_;
};

}  // namespace engine
