#pragma once
// Local notifications of the platform: schedule one with an id for a moment, cancel one or all, and
// read the data of the notification that opened the app. Calls are made on the App's main thread.
#include <cstdint>
#include <string>

#include "engine/AppService.hpp"

namespace platform {

struct NotificationRequest {
  int id = 0;
  std::int64_t dueUnixSeconds = 0;  // when it is due (wall clock)
  std::string title;
  std::string message;
  std::string ticker;
  bool sound = true;
  bool vibrate = true;
  bool lights = true;
  std::string smallIcon;       // the platform's icon name
  std::string smallIconColor;  // "#RRGGBB"
  std::string largeIcon;       // empty: none
  bool exact = false;          // exact or inexact timing
  std::string callbackData;    // handed back when the notification opens the app
};

class NotificationService : public engine::AppService {
 public:
  // A second request with the same id replaces the first.
  virtual void Schedule(const NotificationRequest& request) = 0;
  virtual void Cancel(int id) = 0;
  virtual void CancelAll() = 0;
  // The data of the notification that opened the app; empty when none did.
  virtual std::string callbackData() const = 0;
};

}  // namespace platform
