/*
 * Supplies the install's identifier, the mapping between languages, names and locale codes, and
 * the opening of links. The identifier is looked up in memory, then in the stored settings, and is
 * generated only when neither has a usable one. Language lookups walk one table and take the first
 * match.
 */
#include "engine/Device.hpp"

#include <cctype>
#include <cstdio>

#include "engine/Prefs.hpp"
#include "engine/SecureRandom.hpp"

namespace engine {

namespace {
struct LangEntry {
  SystemLanguage lang;
  const char* name;
  const char* code;
};
// Each language needs a row here, or its name comes out as "Unknown". An empty code means that no
// locale leads to that row.
constexpr LangEntry kLanguages[] = {
    {SystemLanguage::Afrikaans, "Afrikaans", "af"},
    {SystemLanguage::Arabic, "Arabic", "ar"},
    {SystemLanguage::Basque, "Basque", "eu"},
    {SystemLanguage::Belarusian, "Belarusian", "be"},
    {SystemLanguage::Bulgarian, "Bulgarian", "bg"},
    {SystemLanguage::Catalan, "Catalan", "ca"},
    {SystemLanguage::Chinese, "Chinese", "zh"},
    {SystemLanguage::Czech, "Czech", "cs"},
    {SystemLanguage::Danish, "Danish", "da"},
    {SystemLanguage::Dutch, "Dutch", "nl"},
    {SystemLanguage::English, "English", "en"},
    {SystemLanguage::Estonian, "Estonian", "et"},
    {SystemLanguage::Faroese, "Faroese", "fo"},
    {SystemLanguage::Finnish, "Finnish", "fi"},
    {SystemLanguage::French, "French", "fr"},
    {SystemLanguage::German, "German", "de"},
    {SystemLanguage::Greek, "Greek", "el"},
    {SystemLanguage::Hebrew, "Hebrew", "he"},
    {SystemLanguage::Hungarian, "Hungarian", "hu"},
    {SystemLanguage::Icelandic, "Icelandic", "is"},
    {SystemLanguage::Indonesian, "Indonesian", "id"},
    {SystemLanguage::Italian, "Italian", "it"},
    {SystemLanguage::Japanese, "Japanese", "ja"},
    {SystemLanguage::Korean, "Korean", "ko"},
    {SystemLanguage::Latvian, "Latvian", "lv"},
    {SystemLanguage::Lithuanian, "Lithuanian", "lt"},
    {SystemLanguage::Norwegian, "Norwegian", "nb"},
    {SystemLanguage::Polish, "Polish", "pl"},
    {SystemLanguage::Portuguese, "Portuguese", "pt"},
    {SystemLanguage::Romanian, "Romanian", "ro"},
    {SystemLanguage::Russian, "Russian", "ru"},
    {SystemLanguage::SerboCroatian, "SerboCroatian", "sr"},
    {SystemLanguage::Slovak, "Slovak", "sk"},
    {SystemLanguage::Slovenian, "Slovenian", "sl"},
    {SystemLanguage::Spanish, "Spanish", "es"},
    {SystemLanguage::Swedish, "Swedish", "sv"},
    {SystemLanguage::Thai, "Thai", "th"},
    {SystemLanguage::Turkish, "Turkish", "tr"},
    {SystemLanguage::Ukrainian, "Ukrainian", "uk"},
    {SystemLanguage::Vietnamese, "Vietnamese", "vi"},
    {SystemLanguage::ChineseSimplified, "ChineseSimplified", ""},
    {SystemLanguage::ChineseTraditional, "ChineseTraditional", ""},
    {SystemLanguage::Unknown, "Unknown", ""},
};
}  // namespace

const char* SystemLanguageName(SystemLanguage l) {
  for (const auto& e : kLanguages)
    if (e.lang == l) return e.name;
  return "Unknown";
}

// Only the leading letters count, in lower case: "de_DE.UTF-8" stops at the underscore and gives
// "de". Region and script are dropped, so "zh_TW" gives plain Chinese.
SystemLanguage LanguageFromLocale(const std::string& locale) {
  std::string code;
  for (char c : locale) {
    if (!std::isalpha(static_cast<unsigned char>(c))) break;
    code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // The general code and the Nynorsk code both lead to the single Norwegian row, which is listed
  // under "nb".
  if (code == "no" || code == "nn") code = "nb";
  // Rows without a code are skipped, so a locale that does not begin with a letter ends as Unknown
  // instead of matching one of them.
  for (const auto& e : kLanguages)
    if (*e.code && code == e.code) return e.lang;
  return SystemLanguage::Unknown;
}

const std::string& Device::deviceUniqueIdentifier() {
  if (!id_.empty()) return id_;
  id_ = prefs_.GetString(kIdKey);
  // A stored value is accepted by its length alone. One of another length, including a missing
  // one, is replaced below.
  if (id_.size() == 32) return id_;
  unsigned char bytes[16] = {};
  SecureRandomBytes(bytes, sizeof bytes);
  char hex[33];
  // Each call writes two digits and a terminator, which the next call overwrites. The last
  // terminator lands at index 32, hence the 33 chars. A byte of 10 becomes "0a", so the length
  // stays fixed.
  for (int i = 0; i < 16; ++i) std::snprintf(hex + i * 2, 3, "%02x", bytes[i]);
  id_.assign(hex, 32);
  prefs_.SetString(kIdKey, id_);
  // Saved at once, so that the new identifier does not depend on a later save.
  prefs_.Save();
  return id_;
}

void Device::OpenURL(const std::string& url) {
  // Recorded before the handler runs, and also when none is installed.
  opened_.push_back(url);
  if (urlHandler) urlHandler(url);
}

}  // namespace engine
