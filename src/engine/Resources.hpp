#pragma once
// Assets registered by path ("Skins/ak47_gold") and loaded by path or by folder, per App.
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

// A text asset (for example a language file loaded by name).
struct TextAsset {
  std::string name;
  std::string text;
};

class Resources {
 public:
  template <class T>
  void Register(std::string path, std::shared_ptr<T> asset) {
    Add(std::move(path), std::type_index(typeid(T)), std::static_pointer_cast<void>(std::move(asset)));
  }
  template <class T>
  std::shared_ptr<T> Load(std::string_view path) const {
    return std::static_pointer_cast<T>(Find(path, std::type_index(typeid(T))));
  }
  // Every asset of type T in `folder` and the folders below it, in registration order.
  template <class T>
  std::vector<std::shared_ptr<T>> LoadAll(std::string_view folder) const {
    std::vector<std::shared_ptr<T>> out;
    for (auto& e : entries_)
      if (e.type == std::type_index(typeid(T)) && InFolder(e.path, folder))
        out.push_back(std::static_pointer_cast<T>(e.asset));
    return out;
  }

  // The current App's resources.
  static Resources& Get();

 private:
  struct Entry {
    std::string path;
    std::type_index type;
    std::shared_ptr<void> asset;
  };
  void Add(std::string path, std::type_index type, std::shared_ptr<void> asset);
  std::shared_ptr<void> Find(std::string_view path, std::type_index type) const;
  static bool InFolder(std::string_view path, std::string_view folder);
  std::vector<Entry> entries_;
};

}  // namespace engine
