#pragma once
// The desktop's local notifications: the schedule lives in a JSON file (so reminders outlast the
// process), and a notification that comes due is handed to the desktop's notification command
// ("notify-send" on the PATH, when there is one), run directly with its arguments, never through a
// shell. Notifications that came due while the game was closed are shown at the next start; the
// data of the latest of them is what "opened the app".
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/notify/NotificationService.hpp"

namespace engine {
class App;
}

namespace platform {

struct DesktopNotificationsConfig {
  std::filesystem::path scheduleFile;  // the schedule; empty keeps it in memory
  // The notification command: empty looks up "notify-send" on the PATH; "-" turns showing off.
  std::string command;
  std::function<std::int64_t()> clock;  // unix seconds; empty: the system clock
  double checkIntervalSeconds = 1.0;    // how often the schedule is checked for due notifications
};

class DesktopNotifications final : public NotificationService {
 public:
  DesktopNotifications(engine::App& app, DesktopNotificationsConfig config);
  ~DesktopNotifications() override;

  void Schedule(const NotificationRequest& request) override;
  void Cancel(int id) override;
  void CancelAll() override;
  std::string callbackData() const override { return openedWith_; }

  void OnMainThread() override;

  const std::vector<NotificationRequest>& scheduled() const { return scheduled_; }
  // What went to the desktop so far, oldest first (tests read it).
  const std::vector<NotificationRequest>& delivered() const { return delivered_; }
  // The command line for one notification (program first).
  std::vector<std::string> CommandLine(const NotificationRequest& n) const;
  // Shows every notification due now; returns how many.
  int DeliverDue();

  static constexpr std::size_t kMaxScheduled = 64;

 private:
  std::int64_t Now() const;
  void Load();
  void Save() const;
  void Show(const NotificationRequest& n);
  void Reap();

  engine::App& app_;
  DesktopNotificationsConfig config_;
  std::string program_;  // resolved command, empty when none
  std::vector<NotificationRequest> scheduled_;
  std::vector<NotificationRequest> delivered_;
  std::vector<int> children_;
  std::string openedWith_;
  double nextCheck_ = 0;
};

}  // namespace platform
