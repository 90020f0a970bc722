#pragma once
// The fixed menu dictionary: two languages (0 German, 1 English), 43 numbered main-menu labels.
// One instance per App (`app.Global<dil>()`); the menu choice lives in the stored setting "DilAna"
// (0 = follow the device language, 1 = German, 2 = English).
#include <array>
#include <map>
#include <string>

#include "engine/Device.hpp"

namespace engine {
class Prefs;
}

class dil {
 public:
  dil();

  // Index 0 German, index 1 English; filled once at construction and never changed.
  std::array<std::map<int, std::string>, 2> sozluk;

  static constexpr const char* kChoiceKey = "DilAna";
  static constexpr int kGerman = 0;
  static constexpr int kEnglish = 1;

  // The menu text for `anahtar` in the current App's menu language.
  static std::string dilSecici(int anahtar);
  // 0 (German visuals) only when German was chosen explicitly, else 1.
  static int deger();

  // The same rules on explicit inputs, for callers that hold the App's parts.
  std::string Text(int anahtar, const engine::Prefs& prefs, engine::SystemLanguage device) const;
  static int MenuLanguage(const engine::Prefs& prefs, engine::SystemLanguage device);
  static int Visuals(const engine::Prefs& prefs);
};
