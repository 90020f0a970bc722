#include "content/TestMap.hpp"

#include <string_view>

#include "combat/BuyMenu.hpp"
#include "combat/FPSMouseLook.hpp"
#include "content/HudArt.hpp"
#include "content/PlayerTemplate.hpp"
#include "engine/App.hpp"
#include "engine/Camera.hpp"
#include "engine/audio/AudioSource.hpp"
#include "hud/MultiplayerChat.hpp"
#include "hud/OptionsSettings.hpp"
#include "hud/RoomUI.hpp"
#include "hud/Scoreboard.hpp"
#include "launcher/LanguageFile.hpp"
#include "launcher/xmlReader.hpp"
#include "match/RoomController.hpp"
#include "platform/rooms/NetworkView.hpp"

namespace content {

namespace {

engine::GameObject& Child(engine::Scene& scene, engine::GameObject& parent, std::string name, engine::Vector3 pos,
                          engine::Quaternion rot = {}) {
  engine::GameObject& o = scene.CreateObject(std::move(name));
  o.transform().SetParent(&parent.transform(), false);
  o.transform().SetLocalPosition(pos);
  o.transform().SetLocalRotation(rot);
  return o;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool IsNormalPoint(std::string_view name, std::string_view team) {
  for (char digit = '1'; digit <= '8'; ++digit)
    if (StartsWith(name, std::string(team) + digit)) return true;
  return false;
}

engine::Transform* FindPoints(engine::Transform& refs, const char* name) {
  if (engine::Transform* t = refs.Find(name)) return t;
  engine::GameObject* o = engine::GameObject::Find(name);
  return o ? &o->transform() : nullptr;
}

}  // namespace

void RegisterRoomControllerTemplate(engine::App& app) {
  app.templates.Register(kRoomControllerTemplate, [](engine::GameObject& root) {
    root.AddComponent<platform::NetworkView>();
    RoomController& rc = root.AddComponent<RoomController>();
    AssignHudSprites(root.AddComponent<RoomUI>());
    AssignChatTextures(root.AddComponent<MultiplayerChat>());
    auto& board = root.AddComponent<Scoreboard>();
    AssignScoreboardTextures(board);
    board.SetEnabled(false);
    root.AddComponent<BuyMenu>().SetEnabled(false);
    root.AddComponent<OptionsSettings>().SetEnabled(false);
    root.AddComponent<xmlReader>().dictonary = LoadLanguageFile();
    root.AddComponent<engine::AudioSource>();

    engine::GameObject& cam = root.scene().CreateObject("WelcomeCamera");
    cam.transform().SetParent(&root.transform(), false);
    rc.welcomeCamera = engine::Ref<engine::Camera>(cam.AddComponent<engine::Camera>());
    cam.AddComponent<FPSMouseLook>().axes = FPSMouseLook::RotationAxes::MouseOrbit;
    rc.playerPrefab = "Player";
  });
}

void RegisterTestMap(engine::App& app, int buildIndex, const std::string& name) {
  RegisterRoomControllerTemplate(app);
  RegisterPlayerTemplate(app);
  app.scenes.Register(buildIndex, name, [](engine::Scene& scene) {
    engine::GameObject& refs = scene.CreateObject("_ReferencePoints");
    Child(scene, refs, "WelcomeCamera", {0, 12, -30}, engine::Quaternion::Euler(20, 0, 0));
    engine::GameObject& grenades = Child(scene, refs, "Hegrenades", {});
    Child(scene, grenades, "Hegrenade1", {-8, 0, 4});
    Child(scene, grenades, "Hegrenade2", {8, 0, 4});

    engine::GameObject& spawns = Child(scene, refs, "SpawnPoints", {});
    for (int i = 1; i <= 3; ++i) {
      Child(scene, spawns, "TeamASpawn" + std::to_string(i), {-20.0f, 0, 4.0f * i},
            engine::Quaternion::Euler(0, 90, 0));
      Child(scene, spawns, "TeamBSpawn" + std::to_string(i), {20.0f, 0, 4.0f * i},
            engine::Quaternion::Euler(0, -90, 0));
    }
    engine::GameObject& normal = Child(scene, refs, "SpawnPointsNormal", {});
    for (int i = 1; i <= 4; ++i) {
      Child(scene, normal, "TeamANormal" + std::to_string(i), {-24.0f, 0, 3.0f * i});
      Child(scene, normal, "TeamBNormal" + std::to_string(i), {24.0f, 0, 3.0f * i});
    }
    Child(scene, normal, "TeamANormal9", {0, 0, 0});  // outside 1...8: left out of the lists

    // Bomb sites and a floor, for the layers that walk and plant.
    Child(scene, refs, "A", {-10, 0, 20}).SetTag("A");
    Child(scene, refs, "B", {10, 0, 20}).SetTag("B");
  });
}

RoomController* SetUpMap(engine::App& app) {
  engine::GameObject* refs = engine::GameObject::Find("_ReferencePoints");
  if (!refs) return nullptr;
  engine::Transform* cam = refs->transform().Find("WelcomeCamera");
  engine::Vector3 pos = cam ? cam->position() : engine::Vector3{};
  engine::Quaternion rot = cam ? cam->rotation() : engine::Quaternion{};
  engine::GameObject* object = app.templates.Instantiate(kRoomControllerTemplate, pos, rot);
  RoomController* rc = object ? object->GetComponent<RoomController>() : nullptr;
  if (!rc) return nullptr;

  if (engine::Transform* spawns = FindPoints(refs->transform(), "SpawnPoints")) {
    for (engine::Transform* t : spawns->children()) {
      const std::string& n = t->gameObject().name();
      if (StartsWith(n, "TeamASpawn"))
        rc->teamASpawnPoints.push_back(t);
      else if (StartsWith(n, "TeamBSpawn"))
        rc->teamBSpawnPoints.push_back(t);
    }
  }
  if (engine::Transform* normal = FindPoints(refs->transform(), "SpawnPointsNormal")) {
    for (engine::Transform* t : normal->children()) {
      const std::string& n = t->gameObject().name();
      if (IsNormalPoint(n, "TeamANormal"))
        rc->teamANormalPoints.push_back(t);
      else if (IsNormalPoint(n, "TeamBNormal"))
        rc->teamBNormalPoints.push_back(t);
    }
  }
  return rc;
}

}  // namespace content
