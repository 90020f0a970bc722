/*
 * Turns a notification's fields into JSON text for logging and formats moments in local time.
 */
#include "account/Parameters.hpp"

#include <ctime>
#include <nlohmann/json.hpp>

namespace Quorvel::LocalNotification {

void Parameters::PreFix() {
  // The texts are never null here; the step keeps the record's shape for its readers.
  if (icon.empty()) icon = "";
  if (sound.empty()) sound = "";
}

std::string Parameters::ToString() const {
  const nlohmann::json j{{"title", title},
                         {"message", message},
                         {"eventData", eventData},
                         {"delay", FormatLocalTime(delay)},
                         {"icon", icon},
                         {"sound", sound},
                         {"id", id}};
  // Text that is not valid UTF-8 gets replacement characters; the default handler would throw
  // instead.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string FormatLocalTime(std::chrono::system_clock::time_point moment) {
  const std::time_t t = std::chrono::system_clock::to_time_t(moment);
  std::tm local{};
  localtime_r(&t, &local);
  // The format needs 19 characters and the closing zero, so 32 bytes are enough.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace Quorvel::LocalNotification
