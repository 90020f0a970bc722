#pragma once
// One local notification as the game describes it: title, message, the data handed back when it
// opens the app, the moment it is due, icon and sound names, and its id.
#include <chrono>
#include <string>

namespace Quorvel::LocalNotification {

struct Parameters {
  std::string title, message, eventData;
  std::chrono::system_clock::time_point delay;  // the moment it is due
  std::string icon, sound;                      // empty when not given
  int id = 0;

  // Missing icon or sound names become empty texts.
  void PreFix();
  // The JSON serialisation (the due moment as local "yyyy-mm-dd hh:mm:ss").
  std::string ToString() const;
  void SetId(int value) { id = value; }
  int GetId() const { return id; }
};

// "yyyy-mm-dd hh:mm:ss" in local time.
std::string FormatLocalTime(std::chrono::system_clock::time_point moment);

}  // namespace Quorvel::LocalNotification
