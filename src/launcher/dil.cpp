/*
 * Holds the menu labels in a compiled table and picks the language from the stored choice and the
 * device language. The constructor splits the table into one map per language; the static entry
 * points fetch the current App's instance and settings and hand them to the methods with explicit
 * inputs. Labels and visuals follow different rules when no choice is stored.
 */
#include "launcher/dil.hpp"

#include <string>

#include "engine/App.hpp"
#include "engine/Log.hpp"
#include "engine/Prefs.hpp"

namespace {

// One label in both languages; a row always carries both, so the two maps have the same keys.
struct Entry {
  int key;
  const char* german;
  const char* english;
};

// Exactly as the menu scenes expect them, trailing blanks included.
constexpr Entry kEntries[] = {
    {0, "Servername Verbinden", "Server Name Connect"},
    {1, "Keine Internetverbindung", "NO INTERNET CONNECTION"},
    {2, "SPIELEN", "PLAY GAME"},
    {3, "PROFIL", "PROFILE"},
    {4, "BESTENLISTE", "LEADERBOARD"},
    {5, "BEWERTE UNS", "RATE US"},
    {6, "MEHR SPIELE", "MORE GAMES"},
    {7, "SHOP", "SHOP"},
    {8, "Vantrell Ops", "Vantrell Ops"},
    {9, "* SERVERLISTE", "* SERVER LIST"},
    {10, "* MIT SERVER NAMEN VERBINDEN", "* CONNECT SERVER NAME"},
    {11, "* SERVER ERSTELLEN", "* CONNECT SERVER"},
    {12, "* ZURÜCK", "* BACK MENU"},
    {13, "* SOZIALE MEDIEN", "* SOCIAL MEDIA"},
    {14, "SPIELERNAME :", "PLAYER NAME : "},
    {15, "SPEICHERN", "SAVE"},
    {16, "BEREIT", "READY"},
    {17, "Tägliches Geschenk", "Daily Gift"},
    {18, "Anzeige ansehen", "WATCH ADS"},
    {19, "Einstellungen", "Settings"},
    {20, "Allgemeines", "General"},
    {21, "Qualität", "Quality"},
    {22, "Niedrig", "Low"},
    {23, "Mittel", "Medium"},
    {24, "Hoch", "High"},
    {25, "Bestenliste", "Leader Board"},
    {26, "RANG", "RANKING"},
    {27, "SPIELER", "PLAYER"},
    {28, "ABSCHÜSSE", "KILL"},
    {29, "Servername Verbinden", "Server Name Connect"},
    {30, "VERBINDEN", "CONNECT"},
    {31, "Server durchsuchen", "Browse Rooms "},
    {32, "Servername", "Server Name"},
    {33, "Modus", "Mode"},
    {34, "Karte", "Map"},
    {35, "SERVER ERSTELLEN", "CREATE ROOM"},
    {36, "AKTUALISIEREN", "REFRESH"},
    {37, "ERSTELLEN", "CREATE"},
    {38, "VERLASSEN", "EXIT"},
    {39, "Spielerlimit", "Player limit"},
    {40, "MÜNZEN KAUFEN", "BUY COIN"},
    {41, "GEWEHR", "RIFLE"},
    {42, "ANWENDEN", "APPLY"},
};

}  // namespace

dil::dil() {
  for (const Entry& e : kEntries) {
    // emplace does not overwrite: if a key were listed twice, the first row would win in both
    // maps.
    sozluk[kGerman].emplace(e.key, e.german);
    sozluk[kEnglish].emplace(e.key, e.english);
  }
}

// Any stored value other than 1 or 2, including the default 0, follows the device. A French device
// with choice 0 gets English.
int dil::MenuLanguage(const engine::Prefs& prefs, engine::SystemLanguage device) {
  const int choice = prefs.GetInt(kChoiceKey, 0);
  if (choice == 1) return kGerman;
  if (choice == 2) return kEnglish;
  return device == engine::SystemLanguage::German ? kGerman : kEnglish;
}

// The device language plays no part here. On a German device with choice 0 the labels are German,
// yet this returns 1 for the English visuals.
int dil::Visuals(const engine::Prefs& prefs) { return prefs.GetInt(kChoiceKey, 0) == 1 ? kGerman : kEnglish; }

std::string dil::Text(int anahtar, const engine::Prefs& prefs, engine::SystemLanguage device) const {
  const auto& table = sozluk[MenuLanguage(prefs, device)];
  auto it = table.find(anahtar);
  if (it == table.end()) {
    // A label set to a key the table lacks shows nothing instead of failing its object.
    engine::LogError("dil: no menu text for key " + std::to_string(anahtar));
    return {};
  }
  return it->second;
}

// Looks up the language anew on each call, so a changed choice takes effect the next time a label
// asks for its text.
std::string dil::dilSecici(int anahtar) {
  engine::App& app = engine::App::Current();
  return app.Global<dil>().Text(anahtar, app.prefs, app.device.systemLanguage());
}

int dil::deger() { return Visuals(engine::App::Current().prefs); }
