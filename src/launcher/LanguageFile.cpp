/*
 * Finds the language file on disk and shares its text through the resource registry, so the disk
 * is read only when the registry has no entry.
 */
#include "launcher/LanguageFile.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/Log.hpp"

std::filesystem::path LanguageFilePath() {
  const char* assets = std::getenv("VANTRELL_ASSETS_DIR");
  const std::filesystem::path folder =
      assets && *assets ? std::filesystem::path(assets) : std::filesystem::path(VANTRELL_DEFAULT_ASSETS_DIR);
  return folder / "lang" / "languages.xml";
}

std::shared_ptr<const engine::TextAsset> LoadLanguageFile() {
  engine::Resources& resources = engine::Resources::Get();
  if (auto known = resources.Load<engine::TextAsset>(kLanguageFileResource)) return known;
  auto asset = std::make_shared<engine::TextAsset>();
  asset->name = "languages";
  const std::filesystem::path path = LanguageFilePath();
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  asset->text = text.str();
  if (asset->text.empty()) engine::LogError("Language file not readable: " + path.string());
  // Registered even when the text is empty, so later calls get the same empty asset instead of
  // trying the disk again.
  resources.Register(kLanguageFileResource, asset);
  return asset;
}
