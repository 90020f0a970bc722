/*
 * Keeps one pointer list per key, sorted by serial(), so that Add and Remove find an object's
 * place by binary search.
 */
#include "engine/ObjectIndex.hpp"

#include <algorithm>

#include "engine/GameObject.hpp"

namespace engine {

namespace {
bool Earlier(const GameObject* a, const GameObject* b) { return a->serial() < b->serial(); }
}  // namespace

void ObjectIndex::Add(GameObject& o, std::string_view key) {
  auto it = byKey_.find(key);
  if (it == byKey_.end()) it = byKey_.emplace(std::string(key), std::vector<GameObject*>{}).first;
  auto& list = it->second;
  // Objects mostly become active in creation order: the end is the usual place.
  auto at = std::upper_bound(list.begin(), list.end(), &o, Earlier);
  // upper_bound lands just past an equal serial, so a repeat sits one before: adding 5 to 3, 5, 9
  // stops at 9 and finds 5.
  if (at != list.begin() && at[-1] == &o) return;
  list.insert(at, &o);
}

void ObjectIndex::Remove(GameObject& o, std::string_view key) {
  auto it = byKey_.find(key);
  if (it == byKey_.end()) return;
  auto& list = it->second;
  auto at = std::lower_bound(list.begin(), list.end(), &o, Earlier);
  // An emptied list keeps its map entry for later use.
  if (at != list.end() && *at == &o) list.erase(at);
}

const std::vector<GameObject*>& ObjectIndex::Of(std::string_view key) const {
  static const std::vector<GameObject*> kNone;
  auto it = byKey_.find(key);
  return it == byKey_.end() ? kNone : it->second;
}

}  // namespace engine
