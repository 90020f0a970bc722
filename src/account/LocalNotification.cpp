/*
 * Builds local notifications and schedules or cancels them through the platform service, keeping
 * the stored id list in step. Both Notify overloads end in Issue, which draws the id, logs and
 * sends the request. When the App has no such service, just the platform call is skipped: the id
 * list is still updated.
 */
#include "account/LocalNotification.hpp"

#include "account/NotificationIdHandler.hpp"
#include "engine/App.hpp"
#include "platform/notify/NotificationService.hpp"

namespace Quorvel::LocalNotification {

namespace {
platform::NotificationService* Service() { return engine::App::Current().GetService<platform::NotificationService>(); }
}  // namespace

void LocalNotification::Notify(const std::string& title, const std::string& message, const std::string& eventData,
                               std::chrono::system_clock::time_point delay, const std::string& icon,
                               const std::string& sound) {
  Parameters p;
  p.title = title;
  p.message = message;
  p.eventData = eventData;
  p.delay = delay;
  p.icon = icon;
  p.sound = sound;
  Notify(std::move(p));
}

// Works on its own copy, so neither PreFix nor the id set in Issue reaches the caller's object.
void LocalNotification::Notify(Parameters parameters) {
  parameters.PreFix();
  Issue(parameters);
}

void LocalNotification::Issue(Parameters& parameters) {
  engine::App& app = engine::App::Current();
  // Replaces any id already set. It must come before the log line and the request, which both read
  // it.
  parameters.SetId(NotificationIdHandler::GetNotificationId());
  app.log.Info("LocalNotification issued with parameters" + parameters.ToString());
  const auto now = std::chrono::system_clock::now();
  // Needed for the log alone: a moment 90.7 seconds ahead logs 90, one already past logs zero or
  // less. The request carries the absolute moment instead.
  const auto delay = std::chrono::duration_cast<std::chrono::seconds>(parameters.delay - now);
  app.log.Info("Delay is " + std::to_string(delay.count()));
  platform::NotificationRequest r;
  r.id = parameters.GetId();
  r.dueUnixSeconds = std::chrono::duration_cast<std::chrono::seconds>(parameters.delay.time_since_epoch()).count();
  r.title = parameters.title;
  r.message = parameters.message;
  r.ticker = parameters.message;
  r.sound = r.vibrate = r.lights = true;
  r.smallIcon = kSmallIcon;
  r.smallIconColor = kSmallIconColor;
  r.largeIcon = "";
  r.exact = false;
  r.callbackData = parameters.eventData;
  if (platform::NotificationService* s = Service()) s->Schedule(r);
  // Recorded so that GetNotificationId does not draw this id again while it is scheduled.
  NotificationIdHandler::AddScheduledNotification(r.id);
}

void LocalNotification::Cancel(int id) {
  engine::App::Current().log.Info("Notification cancelled with id " + std::to_string(id));
  if (platform::NotificationService* s = Service()) s->Cancel(id);
  NotificationIdHandler::RemoveScheduledNotification(id);
}

void LocalNotification::CancelAll() {
  engine::App::Current().log.Info("All LocalNotification are cancelled.");
  if (platform::NotificationService* s = Service()) s->CancelAll();
  NotificationIdHandler::RemoveAllScheduledNotifications();
}

std::string LocalNotification::GetCallbackData() const {
  platform::NotificationService* s = Service();
  return s ? s->callbackData() : std::string();
}

}  // namespace Quorvel::LocalNotification
