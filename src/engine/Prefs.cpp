/*
 * Keeps typed settings in a map and mirrors them to one JSON file. The constructor reads the file,
 * later lookups and edits touch only the map, and Save writes the whole map back. dirty_ ties
 * these together: an edit that really changes the map sets it, a successful Save clears it, and
 * without it neither Save nor the destructor writes. Each value is stored as an object whose one
 * member is named after its type, such as {"float": 0.5}, so int and float stay apart after a
 * reload.
 */
#include "engine/Prefs.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "engine/Log.hpp"

namespace engine {

namespace fs = std::filesystem;

namespace {
// JSON has no NaN or infinity (they would be written as null and make the whole file unreadable),
// so those go as names.
nlohmann::json FloatText(float f) {
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
  return f;
}
// The reverse of FloatText. The caller must have checked that j is a string, as get_ref throws on
// any other type; an unknown word gives nullopt, which Load treats as a bad entry.
std::optional<float> NonFinite(const nlohmann::json& j) {
  const auto& s = j.get_ref<const std::string&>();
  if (s == "NaN") return std::numeric_limits<float>::quiet_NaN();
  if (s == "Infinity") return std::numeric_limits<float>::infinity();
  if (s == "-Infinity") return -std::numeric_limits<float>::infinity();
  return std::nullopt;
}
}  // namespace

Prefs::Prefs(fs::path file, Log* log) : file_(std::move(file)), log_(log) { Load(); }

Prefs::~Prefs() {
  if (dirty_) Save();
}

int Prefs::GetInt(const std::string& key, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (auto p = std::get_if<int>(&it->second)) return *p;
  return defaultValue;
}

// Numbers are not converted between types: with int 3 stored under the key, a default of 1.5 comes
// back as 1.5.
float Prefs::GetFloat(const std::string& key, float defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (auto p = std::get_if<float>(&it->second)) return *p;
  return defaultValue;
}

std::string Prefs::GetString(const std::string& key, const std::string& defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (auto p = std::get_if<std::string>(&it->second)) return *p;
  return defaultValue;
}

void Prefs::Set(const std::string& key, Value v) {
  auto it = values_.find(key);
  // Variants compare by type first, then by value, so storing the same value again causes no
  // write, while int 1 over float 1 counts as a change.
  if (it != values_.end() && it->second == v) return;
  values_[key] = std::move(v);
  dirty_ = true;
}

void Prefs::DeleteKey(const std::string& key) {
  if (values_.erase(key)) dirty_ = true;
}

void Prefs::DeleteAll() {
  // Must be tested before the clear, which would leave nothing to tell whether the map had
  // changed.
  if (!values_.empty()) dirty_ = true;
  values_.clear();
}

void Prefs::Load() {
  if (file_.empty()) return;
  std::error_code ec;
  if (!fs::exists(file_, ec)) return;
  std::ifstream in(file_, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  // The false turns exceptions off: a syntax error gives a discarded value, which is tested below.
  nlohmann::json doc = nlohmann::json::parse(ss.str(), nullptr, false);
  // Drops the entries read so far, so one bad entry never leaves a half-filled store. dirty_ stays
  // false, so the file on disk is left alone until a setting changes.
  auto corrupt = [&](const char* why) {
    values_.clear();
    if (log_)
      log_->Error("stored settings " + file_.filename().string() + " are unreadable (" + why + "); starting empty");
  };
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("values") || !doc["values"].is_object()) {
    corrupt("not a settings document");
    return;
  }
  for (auto& [key, entry] : doc["values"].items()) {
    if (!entry.is_object() || entry.size() != 1) return corrupt("bad entry");
    if (entry.contains("int") && entry["int"].is_number_integer()) {
      values_[key] = entry["int"].get<int>();
    } else if (entry.contains("float") && entry["float"].is_number()) {
      // is_number also accepts integers, so {"float": 2} loads as 2.0.
      values_[key] = entry["float"].get<float>();
    } else if (entry.contains("float") && entry["float"].is_string() && NonFinite(entry["float"])) {
      values_[key] = *NonFinite(entry["float"]);
    } else if (entry.contains("string") && entry["string"].is_string()) {
      values_[key] = entry["string"].get<std::string>();
    } else {
      return corrupt("bad entry");
    }
  }
}

bool Prefs::Save() {
  if (!dirty_) return true;
  if (file_.empty()) {
    dirty_ = false;
    return true;
  }
  nlohmann::json values = nlohmann::json::object();
  for (const auto& [key, v] : values_) {
    if (auto i = std::get_if<int>(&v))
      values[key] = {{"int", *i}};
    else if (auto f = std::get_if<float>(&v))
      values[key] = {{"float", FloatText(*f)}};
    else
      values[key] = {{"string", std::get<std::string>(v)}};
  }
  nlohmann::json doc = {{"version", 1}, {"values", values}};
  std::string text = doc.dump(1);
  std::error_code ec;
  // ec is not looked at: if the folder could not be made, the open below fails and reports it.
  fs::create_directories(file_.parent_path(), ec);
  fs::path tmp = file_;
  // Appends to the file name itself, so the temp file sits in the same folder and therefore on the
  // same file system, which rename requires.
  tmp += ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool ok = fd >= 0;
  size_t done = 0;
  // write may take fewer bytes than asked. With 100 bytes and a first write of 60, done becomes 60
  // and the next turn offers the last 40.
  while (ok && done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a power cut could leave the real name on an
  // incomplete file.
  if (ok && ::fsync(fd) != 0) ok = false;
  if (fd >= 0) ::close(fd);
  if (ok && ::rename(tmp.c_str(), file_.c_str()) != 0) ok = false;
  // The real file has not been replaced here. dirty_ stays true, so a later Save tries again.
  if (!ok) {
    fs::remove(tmp, ec);
    if (log_) log_->Error("could not write stored settings " + file_.string());
    return false;
  }
  dirty_ = false;
  return true;
}

// A variable that is set but empty counts as unset and the next one is tried; the temp folder is
// the last resort.
fs::path DefaultDataFolder() {
  if (const char* d = std::getenv("VANTRELL_DATA_DIR"); d && *d) return d;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "vantrell";
  if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".local" / "share" / "vantrell";
  return fs::temp_directory_path() / "vantrell";
}

}  // namespace engine
