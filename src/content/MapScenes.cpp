/*
 * Turns map files into scenes in two stages. The text is first parsed into a plain MapDefinition,
 * and every check on its content happens there by throwing; LoadMaps turns such a throw into a log
 * line and goes on with the next file. RegisterMaps then hands each definition to a scene builder,
 * and BuildMap creates the light, geometry and reference points from it without reading files or
 * checking again. A new rule for map content therefore belongs in ParseMap.
 */
#include "content/MapScenes.hpp"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "account/QVPlayer.hpp"
#include "content/Visuals.hpp"
#include "engine/App.hpp"
#include "engine/Light.hpp"
#include "engine/ShapeRenderer.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "match/Wire.hpp"

namespace content {

using nlohmann::json;

namespace {

// Applies to each list by itself: "boxes", "ladders" and "water" may hold this many apiece.
constexpr size_t kMaxBoxes = 4096;
constexpr size_t kMaxPoints = 256;

// Needs exactly n numbers, so a colour with a fourth value is refused. `out` must have room for n;
// it may be partly written when a later element throws.
void Floats(const json& j, const char* what, float* out, size_t n) {
  if (!j.is_array() || j.size() != n)
    throw std::runtime_error(std::string(what) + ": " + std::to_string(n) + " numbers");
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) throw std::runtime_error(std::string(what) + ": numbers only");
    out[i] = j[i].get<float>();
  }
}

// Returns a reference into `j`, so the parsed document must outlive its use. A value that is not
// an object finds nothing and gives the same "missing" error.
const json& Need(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end()) throw std::runtime_error(std::string("missing \"") + key + "\"");
  return *it;
}

// A name or tag that is absent or not a string falls back to the default, while center and size
// are required. A colour may be left out, but a malformed one throws.
MapBox Box(const json& j, const std::string& defaultName, const std::string& tag, bool trigger) {
  if (!j.is_object()) throw std::runtime_error(defaultName + ": an object");
  MapBox b;
  b.name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : defaultName;
  b.tag = j.contains("tag") && j["tag"].is_string() ? j["tag"].get<std::string>() : tag;
  b.trigger = trigger;
  Floats(Need(j, "center"), "center", b.center, 3);
  Floats(Need(j, "size"), "size", b.size, 3);
  if (j.contains("color")) Floats(j["color"], "color", b.color, 3);
  return b;
}

// `exactly` 0 accepts any count up to kMaxPoints, an empty list included.
std::vector<MapPoint> Points(const json& refs, const char* key, size_t exactly = 0) {
  const json& list = Need(refs, key);
  if (!list.is_array() || list.size() > kMaxPoints) throw std::runtime_error(std::string(key) + ": a list");
  if (exactly && list.size() != exactly)
    throw std::runtime_error(std::string(key) + ": " + std::to_string(exactly) + " points");
  std::vector<MapPoint> out;
  for (const json& p : list) {
    if (!p.is_array() || (p.size() != 3 && p.size() != 4))
      throw std::runtime_error(std::string(key) + ": [x, y, z, yaw]");
    MapPoint m;
    // Zero-filled so that a three-number point faces yaw 0: [1, 0, 5] gives position (1, 0, 5) and
    // yaw 0, and [1, 0, 5, 90] the same place with yaw 90.
    float v[4]{};
    Floats(p, key, v, p.size());
    std::copy(v, v + 3, m.position);
    m.yaw = v[3];
    out.push_back(m);
  }
  return out;
}

// The position and rotation are local to `parent`; with a null parent the object stays at the top
// of the scene.
engine::GameObject& Child(engine::Scene& scene, engine::Transform* parent, const std::string& name, engine::Vector3 pos,
                          engine::Quaternion rot = {}) {
  engine::GameObject& o = scene.CreateObject(name);
  if (parent) o.transform().SetParent(parent, false);
  o.transform().SetLocalPosition(pos);
  o.transform().SetLocalRotation(rot);
  return o;
}

engine::Vector3 V(const float* f) { return {f[0], f[1], f[2]}; }

}  // namespace

MapDefinition ParseMap(const std::string& text) {
  // With exceptions off, malformed text gives a discarded value, which is not an object and so
  // fails the next check.
  const json j = json::parse(text, nullptr, false);
  if (!j.is_object()) throw std::runtime_error("not a JSON object");
  MapDefinition m;
  const json& name = Need(j, "name");
  if (!name.is_string() || name.get<std::string>().empty()) throw std::runtime_error("\"name\": a text");
  m.name = name.get<std::string>();
  // The floor may be left out and keeps the definition's defaults, but once present it must have a
  // size.
  if (j.contains("floor")) {
    Floats(Need(j["floor"], "size"), "floor size", m.floorSize, 2);
    if (j["floor"].contains("color")) Floats(j["floor"]["color"], "floor color", m.floorColor, 3);
  }
  // A missing list is fine. Unnamed entries are numbered by their place in the list, from 1: the
  // third ladder becomes "Ladder3" even if the first two have names of their own.
  auto boxes = [&](const char* key, const std::string& prefix, const std::string& tag, bool trigger) {
    if (!j.contains(key)) return;
    const json& list = j[key];
    if (!list.is_array() || list.size() > kMaxBoxes) throw std::runtime_error(std::string(key) + ": a list");
    for (size_t i = 0; i < list.size(); ++i)
      m.boxes.push_back(Box(list[i], prefix + std::to_string(i + 1), tag, trigger));
  };
  boxes("boxes", "Box", wire::scene::Metal, false);
  const json& sites = Need(j, "sites");
  for (const char* site : {wire::scene::BombSiteA, wire::scene::BombSiteB}) {
    MapBox b = Box(Need(sites, site), std::string("Site") + site, site, true);
    // Set again after Box, because a name or tag in the file would otherwise win, and BuildMap
    // recognises sites by tag.
    b.name = std::string("Site") + site;
    b.tag = site;
    m.boxes.push_back(b);
  }
  boxes("ladders", "Ladder", wire::scene::Ladder, true);
  boxes("water", "Sea", wire::scene::Sea, true);

  const json& refs = Need(j, "referencePoints");
  const json& cam = Need(refs, "welcomeCamera");
  Floats(Need(cam, "position"), "welcomeCamera position", m.welcomeCamera.position, 3);
  // Without a "rotation" the camera looks level: these zeros replace the definition's default
  // pitch of 20. The third number must be given but is not kept.
  float rot[3]{};
  if (cam.contains("rotation")) Floats(cam["rotation"], "welcomeCamera rotation", rot, 3);
  m.welcomePitch = rot[0];
  m.welcomeCamera.yaw = rot[1];
  m.hegrenades = Points(refs, "hegrenades");
  m.teamASpawns = Points(refs, "teamASpawns");
  m.teamBSpawns = Points(refs, "teamBSpawns");
  m.teamANormal = Points(refs, "teamANormal", 8);
  m.teamBNormal = Points(refs, "teamBNormal", 8);
  // Points lets an empty list through, so the minimum is checked here.
  if (m.teamASpawns.empty() || m.teamBSpawns.empty()) throw std::runtime_error("spawns: at least one a team");
  return m;
}

std::vector<MapDefinition> LoadMaps(engine::App& app, const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  // With an error code, a folder that cannot be opened gives an empty loop instead of a throw; the
  // error is logged and no maps are returned.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  if (ec) app.log.Error("maps: cannot read " + folder.string() + ": " + ec.message());
  // Directory order is unspecified. Sorting keeps the scene indices, which follow this order, the
  // same from run to run.
  std::sort(files.begin(), files.end());
  std::vector<MapDefinition> maps;
  for (const auto& f : files) {
    std::ifstream in(f);
    std::stringstream text;
    // A file that cannot be opened leaves the text empty, which ParseMap refuses like any other
    // bad map.
    text << in.rdbuf();
    try {
      MapDefinition m = ParseMap(text.str());
      // The first file in sorted order keeps a repeated name.
      const bool taken = std::any_of(maps.begin(), maps.end(), [&](const auto& o) { return o.name == m.name; });
      if (taken)
        app.log.Error("maps: " + f.string() + " repeats the map name \"" + m.name + "\"; skipped");
      else
        maps.push_back(std::move(m));
    } catch (const std::exception& e) {
      app.log.Error("maps: " + f.string() + ": " + e.what() + "; skipped");
    }
  }
  return maps;
}

void BuildMap(engine::Scene& scene, const MapDefinition& m) {
  namespace names = wire::scene;
  engine::GameObject& sun = scene.CreateObject("Sun");
  sun.transform().SetRotation(engine::Quaternion::Euler(50, 30, 0));
  sun.AddComponent<engine::Light>().intensity = 1.0f;

  engine::GameObject& geometry = scene.CreateObject(m.name);
  // The slab is 1 thick and centred at -0.5, so its top lies at y = 0.
  engine::GameObject& floor = Child(scene, &geometry.transform(), "Floor", {0, -0.5f, 0});
  floor.SetTag(names::Metal);
  floor.AddComponent<engine::BoxCollider>(engine::Vector3(m.floorSize[0], 1, m.floorSize[1]));
  auto& floorShape = floor.AddComponent<engine::ShapeRenderer>();
  floorShape.size = {m.floorSize[0], 1, m.floorSize[1]};
  floorShape.color = engine::Color(m.floorColor[0], m.floorColor[1], m.floorColor[2], 1);
  AddSurfaceLook(floor, floorShape.size, floorShape.color, true, false);
  for (const MapBox& b : m.boxes) {
    engine::GameObject& o = Child(scene, &geometry.transform(), b.name, V(b.center));
    if (!b.tag.empty()) o.SetTag(b.tag);
    o.AddComponent<engine::BoxCollider>(V(b.size), engine::Vector3::zero(), b.trigger);
    auto& shape = o.AddComponent<engine::ShapeRenderer>();
    shape.size = V(b.size);
    shape.color = engine::Color(b.color[0], b.color[1], b.color[2], b.trigger ? 0.35f : 1.0f);
    // Sites show faintly; ladders and water show as what they are.
    shape.visible = b.tag != names::BombSiteA && b.tag != names::BombSiteB;
    // Water has a fixed colour, whatever the file gives.
    if (b.tag == names::Sea) shape.color = engine::Color(0.15f, 0.35f, 0.6f, 0.8f);
    if (!b.trigger) AddSurfaceLook(o, shape.size, shape.color, b.tag == names::Metal, true);
  }

  // The local player's kills in this match go into the score the menu posts to the leaderboard.
  scene.CreateObject("QVPlayer").AddComponent<Quorvel::QVPlayer>();

  engine::GameObject& refs = scene.CreateObject(names::ReferencePoints);
  Child(scene, &refs.transform(), names::WelcomeCamera, V(m.welcomeCamera.position),
        engine::Quaternion::Euler(m.welcomePitch, m.welcomeCamera.yaw, 0));
  engine::GameObject& grenades = Child(scene, &refs.transform(), names::Hegrenades, {});
  for (size_t i = 0; i < m.hegrenades.size(); ++i)
    Child(scene, &grenades.transform(), "Hegrenade" + std::to_string(i + 1), V(m.hegrenades[i].position),
          engine::Quaternion::Euler(0, m.hegrenades[i].yaw, 0));
  // Names count from 1, so the first entry becomes the prefix followed by 1.
  auto points = [&](engine::GameObject& parent, const std::vector<MapPoint>& list, const std::string& prefix) {
    for (size_t i = 0; i < list.size(); ++i)
      Child(scene, &parent.transform(), prefix + std::to_string(i + 1), V(list[i].position),
            engine::Quaternion::Euler(0, list[i].yaw, 0));
  };
  engine::GameObject& spawns = Child(scene, &refs.transform(), names::SpawnPoints, {});
  points(spawns, m.teamASpawns, names::TeamASpawn);
  points(spawns, m.teamBSpawns, names::TeamBSpawn);
  engine::GameObject& normal = Child(scene, &refs.transform(), names::SpawnPointsNormal, {});
  points(normal, m.teamANormal, names::TeamANormal);
  points(normal, m.teamBNormal, names::TeamBNormal);
}

void RegisterMaps(engine::App& app, const std::vector<MapDefinition>& maps, int firstIndex) {
  // The index follows the place in the list: from 2, the third map gets 4. Each builder captures
  // its own copy of the definition, so `maps` need not outlive this call.
  int index = firstIndex;
  for (const MapDefinition& m : maps)
    app.scenes.Register(index++, m.name, [m](engine::Scene& scene) { BuildMap(scene, m); });
}

}  // namespace content
