#pragma once
// The game's local notifications: builds a notification's parameters and hands them to the
// platform, keeping the scheduled ids in stored settings.
#include <chrono>
#include <string>

#include "account/Parameters.hpp"

namespace Quorvel::LocalNotification {

class LocalNotification {
 public:
  void Notify(const std::string& title, const std::string& message, const std::string& eventData,
              std::chrono::system_clock::time_point delay, const std::string& icon = "", const std::string& sound = "");
  void Notify(Parameters parameters);
  void Issue(Parameters& parameters);
  void Cancel(int id);
  void CancelAll();
  std::string GetCallbackData() const;
  template <class E>
  static E GetEvent(E ev) {
    return ev;
  }

  static constexpr const char* kSmallIcon = "preferences-system";  // the desktop's gear icon
  static constexpr const char* kSmallIconColor = "#FFFFFF";
};

}  // namespace Quorvel::LocalNotification
