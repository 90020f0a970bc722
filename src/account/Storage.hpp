#pragma once
// Small records kept in stored settings: the record's JSON text (its field names as keys), as
// UTF-16 little-endian bytes, as Base64 text. A record type needs nlohmann to_json/from_json.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/App.hpp"

namespace GameFramework {

class Storage {
 public:
  template <class T>
  static bool Write(const std::string& key, const T& obj, bool /*encrypt*/ = true) {
    // The encoded form is written whatever `encrypt` says: readers always decode.
    engine::App::Current().prefs.SetString(
        key, ToEncodedJSON(nlohmann::json(obj).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
    return true;
  }

  template <class T>
  static bool Read(const std::string& key, T& value, bool encrypt = true) {
    engine::App& app = engine::App::Current();
    if (!app.prefs.HasKey(key)) {
      app.log.Error("Storage : the given key's value pair does not exist! key:  " + key);
      return false;
    }
    const std::string stored = app.prefs.GetString(key);
    std::optional<std::string> text = encrypt ? FromEncodedJSON(stored) : std::optional<std::string>(stored);
    if (text) {
      const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
      if (!j.is_discarded()) {
        try {
          value = j.get<T>();
          return true;
        } catch (const nlohmann::json::exception&) {
        }
      }
    }
    app.log.Error("Storage : operation failed while trying to read!");
    return false;
  }

  // UTF-8 JSON text -> Base64 of its UTF-16LE bytes.
  static std::string ToEncodedJSON(std::string_view json);
  // The reverse; nothing for text that is not Base64 of well-formed UTF-16LE.
  static std::optional<std::string> FromEncodedJSON(std::string_view encoded);
};

}  // namespace GameFramework
