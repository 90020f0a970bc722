#include "launcher/LanguageFile.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/App.hpp"

std::filesystem::path LanguageFilePath() {
  const char* assets = std::getenv("VANTRELL_ASSETS_DIR");
  const std::filesystem::path folder = assets && *assets ? std::filesystem::path(assets) : VANTRELL_DEFAULT_ASSETS_DIR;
  return folder / "lang" / "languages.xml";
}

std::string ReadLanguageFile() {
  const std::filesystem::path path = LanguageFilePath();
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || text.str().empty()) {
    if (engine::App* app = engine::App::CurrentOrNull()) app->log.Error("Language file not readable: " + path.string());
    return {};
  }
  return text.str();
}
