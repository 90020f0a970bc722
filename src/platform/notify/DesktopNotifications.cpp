/*
 * Keeps the pending notifications in memory, mirrors changes to a JSON file and hands due entries
 * to an external program. Construction resolves the program, loads the file and delivers what is
 * overdue. After that OnMainThread drives the work: it collects finished child processes on each
 * call and looks for due entries at the configured interval. Times are compared in unix seconds
 * from the configured clock or the system clock.
 */
#include "platform/notify/DesktopNotifications.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/App.hpp"

extern char** environ;

namespace platform {

namespace {

constexpr std::size_t kMaxText = 1024;  // per field of a stored notification

// The cut counts bytes, so it can split a UTF-8 character; the replace handler in Save keeps the
// JSON dump from throwing on such text.
std::string Clip(std::string s) {
  if (s.size() > kMaxText) s.resize(kMaxText);
  return s;
}

nlohmann::json ToJson(const NotificationRequest& n) {
  return {{"id", n.id},
          {"due", n.dueUnixSeconds},
          {"title", n.title},
          {"message", n.message},
          {"ticker", n.ticker},
          {"sound", n.sound},
          {"vibrate", n.vibrate},
          {"lights", n.lights},
          {"smallIcon", n.smallIcon},
          {"smallIconColor", n.smallIconColor},
          {"largeIcon", n.largeIcon},
          {"exact", n.exact},
          {"callbackData", n.callbackData}};
}

// A stored entry, or false when it is not one (the file is ours, but a user may have edited it).
bool FromJson(const nlohmann::json& j, NotificationRequest& n) {
  // Only the id and the due time are required; any other field that is missing or of the wrong
  // type keeps the default of NotificationRequest.
  if (!j.is_object() || !j.contains("id") || !j["id"].is_number_integer() || !j.contains("due") ||
      !j["due"].is_number_integer())
    return false;
  n.id = j["id"].get<int>();
  n.dueUnixSeconds = j["due"].get<std::int64_t>();
  auto str = [&](const char* key, std::string& out) {
    if (j.contains(key) && j[key].is_string()) out = Clip(j[key].get<std::string>());
  };
  auto flag = [&](const char* key, bool& out) {
    if (j.contains(key) && j[key].is_boolean()) out = j[key].get<bool>();
  };
  str("title", n.title);
  str("message", n.message);
  str("ticker", n.ticker);
  str("smallIcon", n.smallIcon);
  str("smallIconColor", n.smallIconColor);
  str("largeIcon", n.largeIcon);
  str("callbackData", n.callbackData);
  flag("sound", n.sound);
  flag("vibrate", n.vibrate);
  flag("lights", n.lights);
  flag("exact", n.exact);
  return true;
}

// An executable file of that name on the PATH.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH element is skipped, so it never stands for the current directory.
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace

DesktopNotifications::DesktopNotifications(engine::App& app, DesktopNotificationsConfig config)
    : app_(app), config_(std::move(config)) {
  // With "-" program_ stays empty and Show only records. A command containing a slash is taken as
  // a path and must be executable; a bare name is searched for on the PATH.
  if (config_.command != "-") {
    if (config_.command.empty())
      program_ = FindOnPath("notify-send");
    else if (config_.command.find('/') != std::string::npos)
      program_ = ::access(config_.command.c_str(), X_OK) == 0 ? config_.command : "";
    else
      program_ = FindOnPath(config_.command);
  }
  Load();
  // What came due while the game was closed is shown now; the latest one opened the app.
  const std::int64_t now = Now();
  // Read before DeliverDue, which takes these entries off the schedule.
  for (const auto& n : scheduled_)
    if (n.dueUnixSeconds <= now) openedWith_ = n.callbackData;
  DeliverDue();
}

DesktopNotifications::~DesktopNotifications() {
  // Blocks until each remaining child has exited, so none is left as a zombie.
  for (int pid : children_) ::waitpid(pid, nullptr, 0);
}

std::int64_t DesktopNotifications::Now() const {
  if (config_.clock) return config_.clock();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void DesktopNotifications::Schedule(const NotificationRequest& request) {
  NotificationRequest n = request;
  n.title = Clip(n.title);
  n.message = Clip(n.message);
  n.ticker = Clip(n.ticker);
  n.callbackData = Clip(n.callbackData);
  // The old entry goes before the limit is tested: with 64 entries, rescheduling a known id leaves
  // 63 and pushes out nothing else.
  scheduled_.erase(std::remove_if(scheduled_.begin(), scheduled_.end(), [&](const auto& s) { return s.id == n.id; }),
                   scheduled_.end());
  // A bounded schedule: the soonest-due entries go first when it is full.
  if (scheduled_.size() >= kMaxScheduled) {
    auto soonest = std::min_element(scheduled_.begin(), scheduled_.end(),
                                    [](const auto& a, const auto& b) { return a.dueUnixSeconds < b.dueUnixSeconds; });
    scheduled_.erase(soonest);
  }
  scheduled_.push_back(std::move(n));
  Save();
}

void DesktopNotifications::Cancel(int id) {
  scheduled_.erase(std::remove_if(scheduled_.begin(), scheduled_.end(), [&](const auto& s) { return s.id == id; }),
                   scheduled_.end());
  Save();
}

void DesktopNotifications::CancelAll() {
  scheduled_.clear();
  Save();
}

void DesktopNotifications::OnMainThread() {
  Reap();
  const double now = app_.time.realtimeSinceStartup;
  // The interval runs on the app's realtime, while due times use the wall clock, so a change of
  // the system clock does not disturb the pace of the checks.
  if (now < nextCheck_) return;
  nextCheck_ = now + config_.checkIntervalSeconds;
  DeliverDue();
}

int DesktopNotifications::DeliverDue() {
  const std::int64_t now = Now();
  std::vector<NotificationRequest> due;
  // Entries still in the future move to the front and keep marks the first due one. With now at
  // 100 and due times 90, 200, 100, the schedule keeps 200 and due gets 90 and 100 in their old
  // order.
  auto keep = std::stable_partition(scheduled_.begin(), scheduled_.end(),
                                    [&](const auto& n) { return n.dueUnixSeconds > now; });
  due.assign(keep, scheduled_.end());
  if (due.empty()) return 0;
  scheduled_.erase(keep, scheduled_.end());
  // Saved before anything is shown, so a process that ends during the loop does not show the same
  // entries again at the next start.
  Save();
  for (const auto& n : due) Show(n);
  return static_cast<int>(due.size());
}

std::vector<std::string> DesktopNotifications::CommandLine(const NotificationRequest& n) const {
  std::vector<std::string> args{program_, "--app-name=Vantrell Ops"};
  if (!n.smallIcon.empty()) args.push_back("--icon=" + n.smallIcon);
  // "--" ends the options, so a title beginning with "-" stays a title.
  args.push_back("--");
  args.push_back(n.title);
  args.push_back(n.message);
  return args;
}

void DesktopNotifications::Show(const NotificationRequest& n) {
  // Recorded first, so delivered_ also holds entries for which there is no program or the start
  // failed.
  delivered_.push_back(n);
  if (program_.empty()) return;
  std::vector<std::string> args = CommandLine(n);
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay alive and unchanged until the spawn
  // returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns 0 or an error number. The child runs on its own; its pid is kept for Reap.
  if (::posix_spawn(&pid, program_.c_str(), nullptr, nullptr, argv.data(), environ) == 0)
    children_.push_back(pid);
  else
    app_.log.Error("notifications: " + program_ + " could not be started");
}

void DesktopNotifications::Reap() {
  // With WNOHANG, waitpid gives 0 while the child still runs. Its pid means it was collected and
  // -1 that there is nothing to wait for, so both drop the entry.
  children_.erase(
      std::remove_if(children_.begin(), children_.end(), [](int pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; }),
      children_.end());
}

void DesktopNotifications::Load() {
  if (config_.scheduleFile.empty()) return;
  std::ifstream in(config_.scheduleFile);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, broken JSON yields a discarded value, which is not an array and so
  // takes the same branch as a wrong top-level type.
  const auto j = nlohmann::json::parse(text.str(), nullptr, false);
  if (!j.is_array()) {
    app_.log.Error("notifications: " + config_.scheduleFile.string() + " is not a schedule; starting empty");
    return;
  }
  for (const auto& e : j) {
    NotificationRequest n;
    // Invalid entries are skipped one by one; once kMaxScheduled are loaded, the rest of the file
    // is ignored.
    if (FromJson(e, n) && scheduled_.size() < kMaxScheduled) scheduled_.push_back(std::move(n));
  }
}

void DesktopNotifications::Save() const {
  if (config_.scheduleFile.empty()) return;
  nlohmann::json j = nlohmann::json::array();
  for (const auto& n : scheduled_) j.push_back(ToJson(n));
  std::error_code ec;
  // The error code is not looked at here: a directory that could not be made shows up as a failed
  // stream below, and the rename sets the code anew.
  std::filesystem::create_directories(config_.scheduleFile.parent_path(), ec);
  const auto temp = config_.scheduleFile.string() + ".tmp";
  {
    // Written beside the real file and renamed over it, so a failed write leaves the old schedule
    // in place. The scope closes the stream before the rename.
    std::ofstream out(temp, std::ios::trunc);
    out << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!out) {
      app_.log.Error("notifications: cannot write " + temp);
      return;
    }
  }
  std::filesystem::rename(temp, config_.scheduleFile, ec);
  if (ec) app_.log.Error("notifications: cannot replace " + config_.scheduleFile.string());
}

}  // namespace platform
