/*
 * Turns the named objects of a loaded map scene into the round controller's starting data.
 * SetUpMap creates the controller first, because the spawn points go straight into its lists;
 * without it no grenade spot is placed either. Each group of points is looked up through
 * FindPoints, and a group that is not found is skipped.
 */
#include "lobby/MapSetUp.hpp"

#include "engine/App.hpp"
#include "match/RoomController.hpp"
#include "match/Wire.hpp"

namespace lobby {

namespace {

// substr stops at the end of a shorter name, which then simply compares unequal.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Looks under the reference object first, then by name in the whole scene.
engine::Transform* FindPoints(engine::Transform& refs, const char* name) {
  if (engine::Transform* t = refs.Find(name)) return t;
  engine::GameObject* o = engine::GameObject::Find(name);
  return o ? &o->transform() : nullptr;
}

}  // namespace

// Only the character right after the team is tested: "TeamANormal3b" and "TeamANormal12" match,
// "TeamANormal9" does not.
bool IsNormalPoint(std::string_view name, std::string_view team) {
  for (char digit = '1'; digit <= '8'; ++digit)
    if (StartsWith(name, std::string(team) + digit)) return true;
  return false;
}

MapSetUpResult SetUpMap(engine::App& app, const std::string& roomControllerTemplate,
                        const std::string& grenadeSpotTemplate) {
  namespace names = wire::scene;
  MapSetUpResult out;
  engine::GameObject* refs = engine::GameObject::Find(names::ReferencePoints);
  if (!refs) return out;
  engine::Transform* cam = refs->transform().Find(names::WelcomeCamera);
  // Without the camera the controller is created at the default pose instead of being left out.
  const engine::Vector3 pos = cam ? cam->position() : engine::Vector3{};
  const engine::Quaternion rot = cam ? cam->rotation() : engine::Quaternion{};
  engine::GameObject* object = app.templates.Instantiate(roomControllerTemplate, pos, rot);
  RoomController* rc = object ? object->GetComponent<RoomController>() : nullptr;
  if (!rc) return out;
  out.roomController = rc;

  if (engine::Transform* grenades = FindPoints(refs->transform(), names::Hegrenades)) {
    for (engine::Transform* t : grenades->children())
      if (app.templates.Has(grenadeSpotTemplate))
        if (engine::GameObject* spot = app.templates.Instantiate(grenadeSpotTemplate, t->position(), t->rotation()))
          out.grenadeSpots.push_back(spot);
  }
  if (engine::Transform* spawns = FindPoints(refs->transform(), names::SpawnPoints)) {
    // The lists keep pointers to the scene's own transforms, so they must not be used after that
    // scene is unloaded.
    for (engine::Transform* t : spawns->children()) {
      const std::string& n = t->gameObject().name();
      if (StartsWith(n, names::TeamASpawn))
        rc->teamASpawnPoints.push_back(t);
      else if (StartsWith(n, names::TeamBSpawn))
        rc->teamBSpawnPoints.push_back(t);
    }
  }
  if (engine::Transform* normal = FindPoints(refs->transform(), names::SpawnPointsNormal)) {
    for (engine::Transform* t : normal->children()) {
      const std::string& n = t->gameObject().name();
      if (IsNormalPoint(n, names::TeamANormal))
        rc->teamANormalPoints.push_back(t);
      else if (IsNormalPoint(n, names::TeamBNormal))
        rc->teamBNormalPoints.push_back(t);
    }
  }
  return out;
}

}  // namespace lobby
