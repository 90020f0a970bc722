// The desktop's local notifications: the schedule outlasts the process, due ones go to the
// notification command as plain arguments (no shell ever reads them), cancelled ones never do.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/App.hpp"
#include "platform/notify/DesktopNotifications.hpp"
#include "support/QuietConfig.hpp"

namespace {

// Checks what the notifier keeps on disk and what it passes to its command, using a small shell
// script as that command and a clock the tests move by hand. Every notifier is built from Config
// on the same folder, so ending one block and constructing another acts as a restart. The script
// appends to a file that Shown reads back, which has to wait until the notifier is destroyed,
// because its destructor waits for the command.
class DesktopNotificationsTest : public ::testing::Test {
 protected:
  DesktopNotificationsTest() : app(testing_support::QuietConfig()), scope(app) {
    // The process id keeps parallel test processes apart. Tests within one process reuse the same
    // folder, so the destructor has to empty it between them.
    dir = std::filesystem::temp_directory_path() / ("vantrell-notify-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // A stand-in for the desktop's command: writes each argument on its own line.
    command = (dir / "notify").string();
    std::ofstream(command) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \""
                           << (dir / "shown").string() << "\"\n";
    ::chmod(command.c_str(), 0755);
  }
  ~DesktopNotificationsTest() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  platform::DesktopNotificationsConfig Config() {
    platform::DesktopNotificationsConfig c;
    c.scheduleFile = dir / "schedule.json";
    c.command = command;
    // Reads the member at each call, so changing `now` also moves the time of a notifier that
    // already exists.
    c.clock = [this] { return now; };
    return c;
  }
  static platform::NotificationRequest Request(int id, std::int64_t due, std::string title, std::string data = "") {
    platform::NotificationRequest r;
    r.id = id;
    r.dueUnixSeconds = due;
    r.title = std::move(title);
    r.message = "Your daily gift is ready! \n Get Your Free Coins.";
    r.callbackData = std::move(data);
    return r;
  }
  std::string Shown() const {
    std::ifstream in(dir / "shown");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  engine::App app;
  engine::App::Scope scope;
  std::filesystem::path dir;
  std::string command;
  std::int64_t now = 1'000'000;
};

TEST_F(DesktopNotificationsTest, TheScheduleOutlastsTheProcessAndDueOnesAreShownWithPlainArguments) {
  {
    platform::DesktopNotifications n(app, Config());
    n.Schedule(Request(1, now + 60, "$(touch pwned); `id` -rf"));
    n.Schedule(Request(2, now + 7200, "later"));
    n.Schedule(Request(3, now + 60, "cancelled"));
    n.Cancel(3);
    // The time is still 1,000,000 and the earliest entry is due at 1,000,060, so nothing goes out.
    EXPECT_EQ(n.DeliverDue(), 0);
    EXPECT_EQ(n.scheduled().size(), 2u);
  }
  // Now 1,000,120: past the first entry, but well before "later" at 1,007,200.
  now += 120;
  {
    // A new start: what came due meanwhile is shown at once.
    platform::DesktopNotifications n(app, Config());
    ASSERT_EQ(n.delivered().size(), 1u);
    EXPECT_EQ(n.delivered()[0].id, 1);
    EXPECT_EQ(n.scheduled().size(), 1u);
  }  // waits for the command
  EXPECT_EQ(
      Shown(),
      "--app-name=Vantrell Ops\n--\n$(touch pwned); `id` -rf\nYour daily gift is ready! \n Get Your Free Coins.\n");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "pwned"));
  // Now 1,007,320, so "later" is due too. The delivered list starts afresh with each notifier,
  // hence one entry and not two.
  now += 7200;
  platform::DesktopNotifications n(app, Config());
  EXPECT_EQ(n.delivered().size(), 1u);
  EXPECT_TRUE(n.scheduled().empty());
}

TEST_F(DesktopNotificationsTest, TheNotificationThatCameDueWhileClosedOpensTheApp) {
  {
    platform::DesktopNotifications n(app, Config());
    n.Schedule(Request(7, now + 10, "gift", "daily-gift"));
    EXPECT_EQ(n.callbackData(), "");
  }
  now += 60;
  platform::DesktopNotifications n(app, Config());
  // The data comes from the notification this start delivered; the notifier that only scheduled it
  // had none.
  EXPECT_EQ(n.callbackData(), "daily-gift");
}

TEST_F(DesktopNotificationsTest, ACorruptScheduleStartsEmptyAndWithoutACommandNothingIsRun) {
  std::ofstream(dir / "schedule.json") << "{not json";
  auto c = Config();
  c.command = "-";
  platform::DesktopNotifications n(app, c);
  EXPECT_TRUE(n.scheduled().empty());
  // Already due when scheduled, yet Schedule leaves it for DeliverDue, which counts it even though
  // no command runs.
  n.Schedule(Request(1, now - 1, "due"));
  EXPECT_EQ(n.DeliverDue(), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "shown"));

  n.Schedule(Request(2, now + 5, "x"));
  n.CancelAll();
  EXPECT_TRUE(n.scheduled().empty());
}

}  // namespace
