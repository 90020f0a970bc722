/*
 * Keeps one pointer list per tag, sorted by serial(); the object's own indexed_ flag tells whether
 * it is listed, so a repeated Add or Remove does nothing.
 */
#include "engine/TagIndex.hpp"

#include <algorithm>

#include "engine/GameObject.hpp"

namespace engine {

namespace {
bool Earlier(const GameObject* a, const GameObject* b) { return a->serial() < b->serial(); }
}  // namespace

void TagIndex::Add(GameObject& o) {
  if (o.indexed_) return;
  auto it = byTag_.find(std::string_view(o.tag()));
  if (it == byTag_.end()) it = byTag_.emplace(o.tag(), std::vector<GameObject*>{}).first;
  auto& list = it->second;
  // Objects mostly become active in creation order: the end is the usual place.
  list.insert(std::upper_bound(list.begin(), list.end(), &o, Earlier), &o);
  o.indexed_ = true;
}

void TagIndex::Remove(GameObject& o) {
  if (!o.indexed_) return;
  o.indexed_ = false;
  // The list is found by the tag held now, so a tag change must come after Remove and before the
  // next Add.
  auto it = byTag_.find(std::string_view(o.tag()));
  if (it == byTag_.end()) return;
  auto& list = it->second;
  auto at = std::lower_bound(list.begin(), list.end(), &o, Earlier);
  if (at != list.end() && *at == &o) list.erase(at);
}

const std::vector<GameObject*>& TagIndex::Of(std::string_view tag) const {
  // Lets an unknown tag return a reference without adding a map entry.
  static const std::vector<GameObject*> kNone;
  auto it = byTag_.find(tag);
  return it == byTag_.end() ? kNone : it->second;
}

}  // namespace engine
