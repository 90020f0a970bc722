/*
 * Keeps the list as one text in the settings: each change reads the whole list, alters it and
 * writes it back. Nothing is cached, so every call sees the current settings.
 */
#include "account/NotificationIdHandler.hpp"

#include <algorithm>
#include <charconv>
#include <string>

#include "engine/App.hpp"

namespace Quorvel::LocalNotification {

std::vector<int> NotificationIdHandler::GetScheduledNotifications() {
  engine::App& app = engine::App::Current();
  std::vector<int> ids;
  if (!app.prefs.HasKey(PlayerPrefsKey)) return ids;
  const std::string text = app.prefs.GetString(PlayerPrefsKey);
  std::size_t start = 0;
  // For "5|7" the pieces are [0,1) and [2,3); start then becomes 4, past the size 3, and the loop
  // ends. An empty text or an empty piece, as in "5||7", adds no id.
  while (start <= text.size()) {
    std::size_t end = text.find('|', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {
      int id = 0;
      const auto r = std::from_chars(text.data() + start, text.data() + end, id);
      // A piece that is not a whole int (an edited settings file) is skipped, not fatal.
      if (r.ec == std::errc() && r.ptr == text.data() + end) ids.push_back(id);
    }
    start = end + 1;
  }
  return ids;
}

void NotificationIdHandler::SetScheduledNotifications(const std::vector<int>& ids) {
  std::string text;
  // The bar goes before every id but the first, so 5 and 7 give "5|7". An empty list is stored as
  // an empty text.
  for (std::size_t i = 0; i < ids.size(); ++i) text += (i ? "|" : "") + std::to_string(ids[i]);
  engine::App::Current().prefs.SetString(PlayerPrefsKey, text);
}

void NotificationIdHandler::AddScheduledNotification(int id) {
  auto ids = GetScheduledNotifications();
  ids.push_back(id);
  SetScheduledNotifications(ids);
}

void NotificationIdHandler::RemoveScheduledNotification(int id) {
  auto ids = GetScheduledNotifications();
  // Removes every copy of the id; an id that is not listed changes nothing.
  std::erase(ids, id);
  SetScheduledNotifications(ids);
}

void NotificationIdHandler::RemoveAllScheduledNotifications() { SetScheduledNotifications({}); }

int NotificationIdHandler::GetNotificationId() {
  const auto ids = GetScheduledNotifications();
  engine::Random& random = engine::App::Current().random;
  // Draws again while the number is taken. The id is not reserved here: the caller must add it to
  // the list.
  for (;;) {
    const int n = random.Range(0, 2147483647);
    if (std::find(ids.begin(), ids.end(), n) == ids.end()) return n;
  }
}

}  // namespace Quorvel::LocalNotification
