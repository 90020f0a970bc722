#pragma once
// The device: a unique identifier (a random per-install secret kept in the stored settings, never
// a hardware id, never logged), the device language, and opening links.
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Prefs;

enum class SystemLanguage {
  Afrikaans,
  Arabic,
  Basque,
  Belarusian,
  Bulgarian,
  Catalan,
  Chinese,
  Czech,
  Danish,
  Dutch,
  English,
  Estonian,
  Faroese,
  Finnish,
  French,
  German,
  Greek,
  Hebrew,
  Hungarian,
  Icelandic,
  Indonesian,
  Italian,
  Japanese,
  Korean,
  Latvian,
  Lithuanian,
  Norwegian,
  Polish,
  Portuguese,
  Romanian,
  Russian,
  SerboCroatian,
  Slovak,
  Slovenian,
  Spanish,
  Swedish,
  Thai,
  Turkish,
  Ukrainian,
  Vietnamese,
  ChineseSimplified,
  ChineseTraditional,
  Unknown
};

// The language's name as the engine prints it ("English", "German", ...).
const char* SystemLanguageName(SystemLanguage l);
// From a locale such as "de_DE.UTF-8" or "tr"; Unknown when not recognised.
SystemLanguage LanguageFromLocale(const std::string& locale);

class Device {
 public:
  explicit Device(Prefs& prefs) : prefs_(prefs) {}

  // Created on first use: 32 hex digits from the secure generator, kept in the stored settings.
  const std::string& deviceUniqueIdentifier();
  SystemLanguage systemLanguage() const { return language_; }
  void SetSystemLanguage(SystemLanguage l) { language_ = l; }

  // Records the link and hands it to the desktop handler when a frontend installed one.
  void OpenURL(const std::string& url);
  const std::vector<std::string>& openedUrls() const { return opened_; }
  std::function<void(const std::string&)> urlHandler;

  static constexpr const char* kIdKey = "engine.deviceUniqueIdentifier";

 private:
  Prefs& prefs_;
  std::string id_;
  SystemLanguage language_ = SystemLanguage::English;
  std::vector<std::string> opened_;
};

}  // namespace engine
