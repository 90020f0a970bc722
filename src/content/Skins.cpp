/*
 * Reads the rifle skins from a JSON file, checks them completely and only then registers one
 * SOCWeapon per rifle with the App's resources. Each rifle is parsed into a local slot chosen by
 * its key, so the order in the file does not matter. An error is logged and ends the function
 * before the registration loop, which leaves the resources untouched.
 */
#include "content/Skins.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "account/QVCustomWeapon.hpp"
#include "account/SOCWeapon.hpp"
#include "content/Assets.hpp"
#include "engine/App.hpp"
#include "engine/Resources.hpp"

namespace content {

namespace {

// "#rrggbb" -> colour; false for anything else.
bool ParseColor(const nlohmann::json& j, engine::Color& out) {
  if (!j.is_string()) return false;
  const std::string s = j.get<std::string>();
  if (s.size() != 7 || s[0] != '#') return false;
  unsigned v = 0;
  for (std::size_t i = 1; i < 7; ++i) {
    const char c = s[i];
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) return false;
    // Each hex digit shifts the value by four bits, so after six digits red is in bits 16 to 23,
    // green in 8 to 15 and blue in 0 to 7. "#ff8000" gives red 255/255 = 1, green 128/255 = about
    // 0.5 and blue 0.
    v = v * 16 + static_cast<unsigned>(d);
  }
  out = engine::Color(((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1);
  return true;
}

// Returns null when the colour does not parse; the caller decides whether that is an error (view)
// or a reason to fall back (world).
std::shared_ptr<const Quorvel::SkinMaterial> Material(const std::string& name, const nlohmann::json& j) {
  auto m = std::make_shared<Quorvel::SkinMaterial>();
  m->name = name;
  if (!ParseColor(j, m->color)) return nullptr;
  return m;
}

}  // namespace

void RegisterSkins(engine::App& app, const std::filesystem::path& file) {
  const auto path = file.empty() ? AssetsFolder() / "skins" / "skins.json" : file;
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, bad JSON yields a discarded value that is not an object. A file
  // that can't be opened leaves the text empty and ends in the same error below.
  const auto j = nlohmann::json::parse(text.str(), nullptr, false);
  if (!j.is_object() || !j.contains("rifles") || !j["rifles"].is_array()) {
    app.log.Error("skins: " + path.string() + " holds no \"rifles\" list");
    return;
  }
  std::vector<std::shared_ptr<Quorvel::SOCWeapon>> rifles(4);
  for (const auto& r : j["rifles"]) {
    if (!r.is_object() || !r.contains("name") || !r["name"].is_string() || !r.contains("skins") ||
        !r["skins"].is_array()) {
      app.log.Error("skins: a rifle needs a \"name\" and a \"skins\" list");
      return;
    }
    auto rifle = std::make_shared<Quorvel::SOCWeapon>();
    rifle->name = r["name"].get<std::string>();
    for (const auto& s : r["skins"]) {
      Quorvel::CWeapon skin;
      if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("view") ||
          !s["view"].is_array()) {
        app.log.Error("skins: " + rifle->name + ": a skin needs a \"name\" and a \"view\" list");
        return;
      }
      skin.name = s["name"].get<std::string>();
      for (const auto& v : s["view"]) {
        auto m = Material(rifle->name + "_" + skin.name + "_view", v);
        if (!m) {
          app.log.Error("skins: " + rifle->name + "/" + skin.name + ": colours are \"#rrggbb\"");
          return;
        }
        skin.materials.push_back(std::move(m));
      }
      // A world colour is optional: a missing key becomes JSON null, which fails to parse, and the
      // skin then takes its first view material. With an empty view list as well, the world
      // material stays null.
      skin.world = Material(rifle->name + "_" + skin.name + "_world", s.value("world", nlohmann::json()));
      if (!skin.world) skin.world = skin.materials.empty() ? nullptr : skin.materials.front();
      rifle->weapons.push_back(std::move(skin));
    }
    const std::string key = rifle->name;
    // The ak47 index returned for any other key is taken as the sign of an unknown rifle.
    const int index = Quorvel::QVCustomWeapon::KeyToIndex(key);
    if (key != Quorvel::QVCustomWeapon::keyAk47 && index == Quorvel::QVCustomWeapon::indexAk47) {
      app.log.Error("skins: unknown rifle \"" + key + "\"");
      return;
    }
    // The index must be from 0 to 3. If a rifle is listed twice, the later entry replaces the
    // earlier one.
    rifles[index] = std::move(rifle);
  }
  for (std::size_t i = 0; i < rifles.size(); ++i) {
    if (!rifles[i]) {
      app.log.Error("skins: every rifle needs its skins (ak47, aug, famas, m4a1)");
      return;
    }
  }
  // Registration order is the loading order: the rifles' index order.
  engine::Resources& resources = app.Global<engine::Resources>();
  // The slot number goes in front of the name, so the ak47 in slot 0 ends in "0_ak47".
  for (std::size_t i = 0; i < rifles.size(); ++i)
    resources.Register(
        std::string(Quorvel::SOCWeapon::kResourceFolder) + "/" + std::to_string(i) + "_" + rifles[i]->name, rifles[i]);
}

}  // namespace content
