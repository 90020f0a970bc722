#pragma once
// Stored settings: int, float and string values by key. One file a profile in the data folder,
// written atomically (temp file, then rename) at the end of a frame that changed something, on
// Save() and when the App closes. A missing file is empty; a corrupt one reads as empty and logs
// an error. Without a path the store lives in memory only (tests).
#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace engine {

class Log;

class Prefs {
 public:
  using Value = std::variant<int, float, std::string>;

  Prefs() = default;
  // A store backed by `file`; reads it now. Errors go to `log`.
  Prefs(std::filesystem::path file, Log* log);
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // A value of another type under the key reads as the default, as the engine's store does.
  int GetInt(const std::string& key, int defaultValue = 0) const;
  float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
  std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
  void SetInt(const std::string& key, int value) { Set(key, value); }
  void SetFloat(const std::string& key, float value) { Set(key, value); }
  void SetString(const std::string& key, const std::string& value) { Set(key, value); }
  bool HasKey(const std::string& key) const { return values_.count(key) != 0; }
  void DeleteKey(const std::string& key);
  void DeleteAll();

  // Writes now if anything changed; false (and an error line) when the write failed.
  bool Save();
  bool dirty() const { return dirty_; }
  const std::filesystem::path& file() const { return file_; }
  const std::map<std::string, Value>& values() const { return values_; }

 private:
  void Set(const std::string& key, Value v);
  void Load();

  std::map<std::string, Value> values_;
  std::filesystem::path file_;
  Log* log_ = nullptr;
  bool dirty_ = false;
};

// The data folder: $VANTRELL_DATA_DIR, else $XDG_DATA_HOME/vantrell, else ~/.local/share/vantrell.
std::filesystem::path DefaultDataFolder();

}  // namespace engine
