#pragma once
// Scene 0, the launcher: the "Loading" caption and bar of GameLauncher (which loads the menu
// scene and logs in), the country labels of Locating when a geolocation service is configured,
// the popup and the GUI styles.
#include <string>

namespace engine {
class Scene;
}

namespace content {

struct LauncherSettings {
  std::string geolocationUrl;  // empty: no country lookup
};

void BuildLauncherScene(engine::Scene& scene, const LauncherSettings& settings);

}  // namespace content
