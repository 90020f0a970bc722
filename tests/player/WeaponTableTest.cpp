// The shipped weapon table and the refusal of a malformed one, naming the entry and the field.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "content/WeaponTable.hpp"

namespace {

using content::WeaponTable;
using content::WeaponTableError;
using nlohmann::json;

// Tests the weapon table loader from two sides: the shipped file must load and hold certain
// entries at fixed indexes, and damaged copies must be refused. This function reads the same file
// as plain JSON, past the loader, so a case can erase or retype a field freely. The damaged copy
// is turned back into text and handed to Parse, whose error text is then compared. Both tests
// depend on the real file, so changing its entries or their order can fail them.
json Shipped() {
  std::ifstream in(WeaponTable::DefaultPath());
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str());
}

TEST(WeaponTable, TheShippedTableKeepsTheIndexConventions) {
  const WeaponTable t = WeaponTable::Load(WeaponTable::DefaultPath());
  // The fixed indexes used further down reach 15 in this list, hence 16 entries. The loader holds
  // the same minimum, as the short list case below shows.
  EXPECT_GE(t.primary.size(), 16u);
  EXPECT_GE(t.secondary.size(), 5u);
  EXPECT_EQ(t.special[0].name, "KNIFE");
  EXPECT_EQ(t.special[0].fireType, FireType::Knife);
  EXPECT_EQ(t.grenade[1].fireType, FireType::GRENADE_LAUNCHER);
  EXPECT_EQ(t.flashbang[2].fireType, FireType::FlashBang);
  EXPECT_EQ(t.bomb[0].fireType, FireType::C4);
  EXPECT_EQ(t.primary[7].name, "SG-552");
  EXPECT_EQ(t.primary[8].name, "STEYR-AUG");
  for (size_t i : {9, 10}) EXPECT_EQ(t.primary[i].fireType, FireType::Shotgun) << i;
  EXPECT_EQ(t.primary[9].torsoDamage, 50);  // 8 a pellet
  // The kill feed's weapon tags are the entries' names.
  std::vector<std::string> names;
  for (const auto* list : {&t.primary, &t.secondary, &t.special})
    for (const auto& e : *list) names.push_back(e.name);
  // The tags are looked up by name across the three lists, so an entry may change its place
  // without failing here, but not its name.
  for (const char* tag :
       {"USP-45", "P-228", "FIVESEVEN", "D-EAGLE", "ELITE",   "AK47",  "M4A1",   "SG-552", "M249",  "MAC-10",
        "P-90",   "MP5",   "STEYR-AUG", "M3",      "XM-1014", "SCOUT", "SG-550", "AWP",    "FAMAS", "KNIFE"})
    EXPECT_NE(std::find(names.begin(), names.end(), tag), names.end()) << tag;
  // The four skinnable rifles name the skins they wear; nothing else wears one.
  std::vector<std::pair<std::string, std::string>> skins;
  for (const auto* list : {&t.primary, &t.secondary, &t.special})
    for (const auto& e : *list)
      if (!e.skin.empty()) skins.emplace_back(e.name, e.skin);
  // Comparing whole vectors makes order count as well: entries come in list order and then by
  // index, so AK47 at 5 and M4A1 at 6 precede STEYR-AUG at 8.
  EXPECT_EQ(skins, (std::vector<std::pair<std::string, std::string>>{
                       {"AK47", "ak47"}, {"M4A1", "m4a1"}, {"STEYR-AUG", "aug"}, {"FAMAS", "famas"}}));
  // The buy groups hold what their names say.
  for (size_t i : {2, 3, 4, 15}) EXPECT_LT(t.primary[i].price, 6000) << i;
  for (size_t i : {11, 12, 13})
    EXPECT_TRUE(t.primary[i].fireType == FireType::SniperRifle || t.primary[i].fireType == FireType::SniperRifleAuto);
}

TEST(WeaponTable, AMalformedTableIsRefusedNamingTheEntryAndTheField) {
  struct Case {
    const char* what;
    // Damages one thing in a fresh copy of the shipped table.
    std::function<void(json&)> spoil;
    // A part of the expected error, not the whole: the file name in front is checked separately.
    const char* message;
  };
  // The entry numbers and names in the messages are those of the shipped file. The short list case
  // erases index 15 and expects a count of 15, so it relies on that list having exactly 16
  // entries.
  const Case cases[] = {
      {"missing field", [](json& j) { j["primary"][4].erase("fireRate"); },
       R"(primary entry 4 ("P-90"), field "fireRate": missing)"},
      {"wrong type", [](json& j) { j["secondary"][1]["headDamage"] = "lots"; },
       R"(secondary entry 1 ("P-228"), field "headDamage": must be a whole number)"},
      {"negative", [](json& j) { j["primary"][5]["torsoDamage"] = -1; },
       R"(primary entry 5 ("AK47"), field "torsoDamage": must be at least 0)"},
      {"zero rate", [](json& j) { j["primary"][6]["fireRate"] = 0; }, R"(("M4A1"), field "fireRate": must be)"},
      {"unknown type", [](json& j) { j["primary"][3]["fireType"] = "Laser"; },
       R"(primary entry 3 ("MP5"), field "fireType": unknown value "Laser")"},
      {"no name", [](json& j) { j["bomb"][0].erase("name"); }, R"(bomb entry 0, field "name": missing)"},
      {"twice", [](json& j) { j["secondary"][2]["name"] = "AK47"; },
       R"(secondary entry 2 ("AK47"), field "name": used by another entry)"},
      {"short list", [](json& j) { j["primary"].erase(15); }, R"(list "primary" needs at least 16 entries, has 15)"},
      {"missing list", [](json& j) { j.erase("flashbang"); }, R"(list "flashbang" missing)"},
      {"convention", [](json& j) { j["primary"][10]["fireType"] = "MachineGun"; },
       R"(primary entry 10 ("XM-1014"), field "fireType": must be Shotgun)"},
      {"not an entry", [](json& j) { j["special"][0] = 3; }, R"(special entry 0: must be an object)"},
      {"unknown skin", [](json& j) { j["primary"][5]["skin"] = "galil"; },
       R"(primary entry 5 ("AK47"), field "skin": unknown rifle "galil")"},
      {"skin on a pistol", [](json& j) { j["secondary"][0]["skin"] = "ak47"; },
       R"(secondary entry 0 ("USP-45"), field "skin": only a MachineGun model wears rifle skins)"},
  };
  for (const Case& c : cases) {
    // Parsed anew for each case, so that damage from one cannot cause the error of the next.
    json j = Shipped();
    c.spoil(j);
    try {
      WeaponTable::Parse(j.dump(), "weapons.json");
      // Reached only when Parse did not throw. The failure is recorded and the remaining cases
      // still run.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const WeaponTableError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
      // Searching backwards from position 0 can match only at the very start, so this checks a
      // prefix.
      EXPECT_EQ(std::string(e.what()).rfind("weapons.json: ", 0), 0u) << e.what();
    }
  }
  // Text that is not JSON must surface as the table's own error type, not as the JSON library's
  // exception.
  EXPECT_THROW(WeaponTable::Parse("{ not json", "weapons.json"), WeaponTableError);
  EXPECT_THROW(WeaponTable::Load("/nonexistent/weapons.json"), WeaponTableError);
}

}  // namespace
