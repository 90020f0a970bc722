#pragma once
// The whole game on an App: the launcher (scene 0), the menu (scene 1), the maps of assets/maps
// (scenes 2 and up), the templates they need, and the client settings of assets/client. The
// services (backend client, room client, sign-in) are the program's to add.
#include <filesystem>
#include <string>

namespace engine {
class App;
}

namespace content {

struct ClientSettings {
  std::string titleId = "VANTRELL";
  std::string region = "eu";
  std::string geolocationUrl;  // empty: no country lookup
  bool localSignIn = false;    // the desktop's local sign-in issuer (its secret comes from the backend side)
  long long signInCodeLifetimeSeconds = 300;
  bool fullScreen = true;     // the lobby's full-screen switch
  bool refreshOnOpen = true;  // the menu lists the rooms when it opens

  // Reads assets/client/client.json-style text; throws std::runtime_error naming a bad key.
  static ClientSettings Parse(const std::string& text);
  static ClientSettings Load(const std::filesystem::path& path);
};

// Registers scenes and templates; nothing loads until the program loads scene 0.
void RegisterGame(engine::App& app, const ClientSettings& settings, const std::filesystem::path& mapsFolder = {});

}  // namespace content
