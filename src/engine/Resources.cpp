/*
 * Keeps assets in one list searched from the front, with path and type together as the key, so
 * assets of different types can share a path.
 */
#include "engine/Resources.hpp"

#include "engine/App.hpp"

namespace engine {

Resources& Resources::Get() { return App::Current().Global<Resources>(); }

void Resources::Add(std::string path, std::type_index type, std::shared_ptr<void> asset) {
  for (auto& e : entries_) {
    // Registering again replaces the asset but keeps its place in the order; whoever holds the
    // earlier pointer keeps the earlier asset.
    if (e.path == path && e.type == type) {
      e.asset = std::move(asset);
      return;
    }
  }
  entries_.push_back({std::move(path), type, std::move(asset)});
}

std::shared_ptr<void> Resources::Find(std::string_view path, std::type_index type) const {
  for (const auto& e : entries_)
    if (e.type == type && e.path == path) return e.asset;
  return nullptr;
}

bool Resources::InFolder(std::string_view path, std::string_view folder) {
  while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  if (folder.empty()) return true;
  // The slash test keeps "Skins2/a" out of the folder "Skins".
  return path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/';
}

}  // namespace engine
