/*
 * Turns the JSON text of the weapon table into six checked lists, or throws a WeaponTableError
 * that says where reading stopped. Load reads the file whole and passes its text to Parse, which
 * walks the lists in a set order and has ReadEntry build each entry through an EntryReader.
 * Entries keep their order from the file, since their index carries meaning. Checks on single
 * fields come first, then names are compared across all lists, and last the entry classes at
 * certain indexes. The first failure ends the parse, so a caller never gets a half-filled table.
 */
#include "content/WeaponTable.hpp"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace content {

namespace {

using nlohmann::json;

// Pairs a spelling accepted in the JSON with the number that ReadEntry casts to the enum.
struct Named {
  const char* name;
  int value;
};
// The numbers are cast straight to FireType, so they must stay equal to that enum's values; a
// changed enum would silently load weapons as another class.
constexpr Named kFireTypes[] = {{"MachineGun", 0},    {"Pistol", 1},
                                {"Shotgun", 2},       {"SniperRifle", 3},
                                {"Knife", 4},         {"GRENADE_LAUNCHER", 5},
                                {"MachinePistol", 6}, {"SniperRifleAuto", 7},
                                {"Dual", 8},          {"m246", 9},
                                {"C4", 10},           {"FlashBang", 11}};
constexpr Named kAimTypes[] = {{"None", 0}, {"CameraOnly", 1}, {"CameraAndIronsights", 2}};

// Reads one entry; every failure names where it happened.
class EntryReader {
 public:
  // Keeps a reference to the JSON value, so the reader must not outlive the parsed document; the
  // location text is its own copy.
  EntryReader(const json& j, std::string where) : j_(j), where_(std::move(where)) {}

  // Never returns, which lets the callers go on without a branch for the failed case and lets Enum
  // end without a return value.
  [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
    throw WeaponTableError(where_ + ", field \"" + field + "\": " + what);
  }
  const json& Field(const char* field) const {
    auto it = j_.find(field);
    if (it == j_.end()) Fail(field, "missing");
    return *it;
  }
  std::string String(const char* field) const {
    const json& v = Field(field);
    if (!v.is_string() || v.get<std::string>().empty()) Fail(field, "must be a non-empty text");
    return v.get<std::string>();
  }
  int Int(const char* field, int min) const {
    const json& v = Field(field);
    if (!v.is_number_integer()) Fail(field, "must be a whole number");
    // Read as 64 bits and compared before narrowing, so 3000000000 is refused here instead of
    // wrapping to a negative int.
    const auto n = v.get<int64_t>();
    if (n < min || n > std::numeric_limits<int32_t>::max()) Fail(field, "must be at least " + std::to_string(min));
    return static_cast<int>(n);
  }
  float Float(const char* field, float min, bool above) const {
    const json& v = Field(field);
    if (!v.is_number()) Fail(field, "must be a number");
    const double d = v.get<double>();
    // With `above` the minimum itself is refused: a fireRate of 0 fails, while a clipOutTime of 0
    // passes. Values over 1e6 are refused too, and the test runs on the double before it is
    // narrowed to float.
    if (!std::isfinite(d) || (above ? d <= min : d < min) || d > 1e6)
      Fail(field, std::string("must be a finite number ") + (above ? "above " : "of at least ") + Trim(min));
    return static_cast<float>(d);
  }
  // Matches the exact spelling, case included: "GRENADE_LAUNCHER" gives 5, "Grenade_Launcher"
  // fails. The failure message lists the accepted spellings, built from the same table, so a new
  // row shows up there by itself.
  template <size_t N>
  int Enum(const char* field, const Named (&names)[N]) const {
    const std::string s = String(field);
    for (const Named& n : names)
      if (s == n.name) return n.value;
    std::string known;
    for (const Named& n : names) known += std::string(known.empty() ? "" : ", ") + n.name;
    Fail(field, "unknown value \"" + s + "\" (one of " + known + ")");
  }

 private:
  static std::string Trim(float v) {
    std::ostringstream o;
    o << v;
    return o.str();
  }
  const json& j_;
  std::string where_;
};

// Reads the fields in a fixed order and stops at the first bad one. All are required except skin,
// so the defaults in WeaponEntry never stand in for a missing field.
WeaponEntry ReadEntry(const json& j, const std::string& where) {
  if (!j.is_object()) throw WeaponTableError(where + ": must be an object");
  EntryReader r(j, where);
  WeaponEntry e;
  e.name = r.String("name");
  e.price = r.Int("price", 0);
  e.fireType = static_cast<FireType>(r.Enum("fireType", kFireTypes));
  e.timeToDeploy = r.Float("timeToDeploy", 0, true);
  e.reloadTime = r.Float("reloadTime", 0, true);
  e.fireRate = r.Float("fireRate", 0, true);
  e.clipOutTime = r.Float("clipOutTime", 0, false);
  e.clipInTime = r.Float("clipInTime", 0, false);
  e.clipPullTime = r.Float("clipPullTime", 0, false);
  e.bulletsPerClip = r.Int("bulletsPerClip", 0);
  e.reserveBullets = r.Int("reserveBullets", 0);
  e.headDamage = r.Int("headDamage", 0);
  e.torsoDamage = r.Int("torsoDamage", 0);
  e.limbsDamage = r.Int("limbsDamage", 0);
  e.aimType = static_cast<AimType>(r.Enum("aimType", kAimTypes));
  e.aimFOV = r.Float("aimFOV", 0, true);
  e.highestBulletSpread = r.Float("highestBulletSpread", 0, false);
  e.timeToSpreadCooldown = r.Float("timeToSpreadCooldown", 0, true);
  // A missing skin leaves the text empty, meaning none; a skin that is present but empty is
  // refused by String. The class test relies on fireType having been read above.
  if (j.contains("skin")) {
    e.skin = r.String("skin");
    if (e.skin != "ak47" && e.skin != "aug" && e.skin != "famas" && e.skin != "m4a1")
      r.Fail("skin", "unknown rifle \"" + e.skin + "\" (one of ak47, aug, famas, m4a1)");
    if (e.fireType != FireType::MachineGun) r.Fail("skin", "only a MachineGun model wears rifle skins");
  }
  return e;
}

// Indexes the list without a bounds check, so it may run only after Parse has enforced the minimum
// sizes.
void RequireType(const std::vector<WeaponEntry>& list, const char* listName, size_t index, FireType type,
                 const std::string& source, const char* why) {
  const WeaponEntry& e = list[index];
  if (e.fireType != type)
    throw WeaponTableError(source + ": " + listName + " entry " + std::to_string(index) + " (\"" + e.name +
                           "\"), field \"fireType\": " + why);
}

}  // namespace

WeaponTable WeaponTable::Parse(std::string_view text, const std::string& source) {
  // With exceptions turned off, a syntax error comes back as a discarded value, which the next
  // line turns into the table's own error type.
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded()) throw WeaponTableError(source + ": not valid JSON");
  if (!root.is_object()) throw WeaponTableError(source + ": must be an object of weapon lists");

  WeaponTable table;
  const std::pair<const char*, std::vector<WeaponEntry>*> lists[] = {
      {"primary", &table.primary}, {"secondary", &table.secondary}, {"special", &table.special},
      {"grenade", &table.grenade}, {"flashbang", &table.flashbang}, {"bomb", &table.bomb}};
  // Runs parallel to `lists`: the same position must mean the same list in both arrays.
  const size_t minimum[] = {kMinPrimary, kMinSecondary, kMinSpecial, kMinGrenade, kMinFlash, kMinBomb};
  std::vector<std::string> names;
  for (size_t l = 0; l < std::size(lists); ++l) {
    const auto& [listName, out] = lists[l];
    auto it = root.find(listName);
    if (it == root.end()) throw WeaponTableError(source + ": list \"" + listName + "\" missing");
    if (!it->is_array()) throw WeaponTableError(source + ": list \"" + listName + "\" must be an array");
    if (it->size() < minimum[l])
      throw WeaponTableError(source + ": list \"" + listName + "\" needs at least " + std::to_string(minimum[l]) +
                             " entries, has " + std::to_string(it->size()));
    for (size_t i = 0; i < it->size(); ++i) {
      std::string where = source + ": " + listName + " entry " + std::to_string(i);
      const json& j = (*it)[i];
      // The name is added to the location before the entry is checked, so later messages can quote
      // it; an entry without a text name is known by its index alone.
      if (j.is_object())
        if (auto n = j.find("name"); n != j.end() && n->is_string()) where += " (\"" + n->get<std::string>() + "\")";
      WeaponEntry e = ReadEntry(j, where);
      // The seen names span all six lists, so a pistol may not share its name with a rifle either.
      for (const std::string& seen : names)
        if (seen == e.name) throw WeaponTableError(where + ", field \"name\": used by another entry");
      names.push_back(e.name);
      out->push_back(std::move(e));
    }
  }

  // The index conventions the game relies on.
  for (size_t i : {9, 10}) RequireType(table.primary, "primary", i, FireType::Shotgun, source, "must be Shotgun");
  for (size_t i : {11, 12, 13}) {
    const FireType t = table.primary[i].fireType;
    // Either sniper class is accepted. RequireType is reached only when the type is neither, so
    // here it always throws and serves to build the message.
    if (t != FireType::SniperRifle && t != FireType::SniperRifleAuto)
      RequireType(table.primary, "primary", i, FireType::SniperRifle, source, "must be SniperRifle or SniperRifleAuto");
  }
  RequireType(table.special, "special", 0, FireType::Knife, source, "must be Knife");
  RequireType(table.grenade, "grenade", 1, FireType::GRENADE_LAUNCHER, source, "must be GRENADE_LAUNCHER");
  RequireType(table.flashbang, "flashbang", 2, FireType::FlashBang, source, "must be FlashBang");
  RequireType(table.bomb, "bomb", 0, FireType::C4, source, "must be C4");
  return table;
}

WeaponTable WeaponTable::Load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw WeaponTableError(path.string() + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str(), path.string());
}

std::filesystem::path WeaponTable::DefaultPath() {
  // A variable that is set but empty counts as unset, and the compiled-in folder is used.
  const char* assets = std::getenv("VANTRELL_ASSETS_DIR");
  const std::filesystem::path folder =
      assets && *assets ? std::filesystem::path(assets) : std::filesystem::path(VANTRELL_DEFAULT_ASSETS_DIR);
  return folder / "weapons.json";
}

}  // namespace content
