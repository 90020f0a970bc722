#pragma once
// The ids of the scheduled local notifications, kept in stored settings as decimal texts joined
// by "|", and fresh ids that are not among them.
#include <vector>

namespace Quorvel::LocalNotification {

class NotificationIdHandler {
 public:
  static constexpr const char* PlayerPrefsKey = "NotificationHelper.Scheduled";

  static std::vector<int> GetScheduledNotifications();
  static void SetScheduledNotifications(const std::vector<int>& ids);
  static void AddScheduledNotification(int id);
  static void RemoveScheduledNotification(int id);
  static void RemoveAllScheduledNotifications();
  // A random id in 0 <= n < 2147483647 that is not scheduled.
  static int GetNotificationId();
};

}  // namespace Quorvel::LocalNotification
