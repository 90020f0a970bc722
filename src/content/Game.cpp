/*
 * Turns the client's JSON settings into a ClientSettings and sets up an app from it. Load reads a
 * file and leaves all checking to Parse. RegisterGame registers the templates and skins, loads the
 * maps, and uses that one list both for the menu's choices and for the map scenes, which are
 * registered after the launcher and the menu.
 */
#include "content/Game.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "account/Bridge.hpp"
#include "content/Assets.hpp"
#include "content/LauncherScene.hpp"
#include "content/MapScenes.hpp"
#include "content/MenuScene.hpp"
#include "content/PlayerTemplate.hpp"
#include "content/RoomControllerTemplate.hpp"
#include "content/Skins.hpp"
#include "engine/App.hpp"
#include "engine/Texture.hpp"

namespace content {

ClientSettings ClientSettings::Parse(const std::string& text) {
  // With exceptions turned off, malformed text yields a discarded value, which is not an object,
  // so bad syntax and a wrong top-level type end in the same error below.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) throw std::runtime_error("client settings: not a JSON object");
  ClientSettings s;
  // A missing key keeps the struct's default, while a present key of another type, null included,
  // throws.
  auto str = [&](const char* key, std::string& out) {
    if (!j.contains(key)) return;
    if (!j[key].is_string()) throw std::runtime_error(std::string("client settings: \"") + key + "\" must be a text");
    out = j[key].get<std::string>();
  };
  str("titleId", s.titleId);
  str("region", s.region);
  str("geolocationUrl", s.geolocationUrl);
  if (j.contains("signIn")) {
    const auto& si = j["signIn"];
    if (!si.is_object()) throw std::runtime_error("client settings: \"signIn\" must be an object");
    if (si.contains("localIssuer")) {
      if (!si["localIssuer"].is_boolean())
        throw std::runtime_error("client settings: \"signIn.localIssuer\": true/false");
      s.localSignIn = si["localIssuer"].get<bool>();
    }
    if (si.contains("codeLifetimeSeconds")) {
      // The type test comes first, so get runs only on an integer: 600 passes, while 0, -5 and
      // 600.0 throw.
      if (!si["codeLifetimeSeconds"].is_number_integer() || si["codeLifetimeSeconds"].get<long long>() <= 0)
        throw std::runtime_error("client settings: \"signIn.codeLifetimeSeconds\": a positive whole number");
      s.signInCodeLifetimeSeconds = si["codeLifetimeSeconds"].get<long long>();
    }
  }
  return s;
}

ClientSettings ClientSettings::Load(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::stringstream text;
  text << in.rdbuf();
  return Parse(text.str());
}

void RegisterGame(engine::App& app, const ClientSettings& settings, const std::filesystem::path& mapsFolder) {
  engine::App::Scope scope(app);
  Quorvel::Bridge::Get().titleId = settings.titleId;
  RegisterRoomControllerTemplate(app);
  RegisterPlayerTemplate(app);
  RegisterRoomRowTemplate(app);
  RegisterSkins(app);

  const auto maps = LoadMaps(app, mapsFolder.empty() ? AssetsFolder() / "maps" : mapsFolder);
  MenuSettings menu;
  // A map's preview is a swatch of its ground until maps ship pictures.
  for (const MapDefinition& m : maps)
    menu.maps.push_back(AvailableMaps{
        m.name, engine::Texture2D::Solid(m.name + "Preview", 4, 4,
                                         engine::Color(m.floorColor[0], m.floorColor[1], m.floorColor[2], 1))});
  menu.region = settings.region;
  menu.fullScreen = settings.fullScreen;
  menu.refreshOnOpen = settings.refreshOnOpen;
  LauncherSettings launcher{settings.geolocationUrl};

  // The builders capture their settings by value, since these locals are gone once this function
  // returns.
  app.scenes.Register(0, "Launcher", [launcher](engine::Scene& scene) { BuildLauncherScene(scene, launcher); });
  app.scenes.Register(1, "Menu", [menu](engine::Scene& scene) { BuildMenuScene(scene, menu); });
  // Indexes 0 and 1 are taken above, so the maps start at 2.
  RegisterMaps(app, maps, 2);
}

}  // namespace content
