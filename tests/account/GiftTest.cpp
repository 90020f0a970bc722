// The daily gift: when it is ready (a table of server times and claims), the countdown text, the
// reminder ids, and the claim against the real backend.
#include "account/Bridge.hpp"
#include "account/NotificationIdHandler.hpp"
#include "protocol/backend/ServerTime.hpp"
#include "support/MenuWorld.hpp"
#include "support/QuietConfig.hpp"

namespace {

using namespace menutest;
using Quorvel::DailyGift;
using Quorvel::LocalNotification::NotificationIdHandler;

// One hour in ticks of 100 nanoseconds: 3600 s x 10,000,000 ticks.
constexpr std::int64_t kHourTicks = 36000000000LL;

TEST(GiftRules, ReadyByServerTimeAndTheLastClaim) {
  engine::App app(testing_support::QuietConfig());
  engine::App::Scope scope(app);
  auto& gift = app.CreateObject("Gift").AddComponent<DailyGift>();
  const std::int64_t now = protocol::backend::UnixMicrosToTicks(1798000000LL * 1000000);
  // An empty `server` means that no server time has arrived, an empty `claim` that no claim is
  // stored.
  struct Case {
    const char* what;
    double hour;
    std::optional<std::int64_t> server;
    std::optional<std::int64_t> claim;
    bool ready;
  };
  // The gift is ready once server time minus claim reaches the interval, with the boundary
  // included: exactly 6 h passes. A claim equal to the server time gives 0 h and one in the future
  // gives -1 h, so both wait. Without a server time the answer is no, even when nothing was
  // claimed.
  const Case cases[] = {
      {"no server time", 6, std::nullopt, std::nullopt, false},
      {"first start", 6, now, std::nullopt, true},
      {"claimed 30 h ago, 24 h interval", 24, now, now - 30 * kHourTicks, true},
      {"claimed 5 h ago", 6, now, now - 5 * kHourTicks, false},
      {"claimed exactly 6 h ago", 6, now, now - 6 * kHourTicks, true},
      {"server time equals the claim", 6, now, now, false},
      {"claim in the future", 6, now, now + kHourTicks, false},
  };
  for (const Case& c : cases) {
    Quorvel::Bridge::Get().hour = c.hour;
    Quorvel::Bridge::Get().serverTimestamp = c.server;
    // The rows share one app and one Bridge. Deleting the key for a row without a claim keeps the
    // previous row's claim from deciding its result.
    if (c.claim)
      app.prefs.SetString(DailyGift::key, std::to_string(*c.claim));
    else
      app.prefs.DeleteKey(DailyGift::key);
    EXPECT_EQ(gift.Ready(), c.ready) << c.what;
  }
  // The wait: what is left of the interval, or the whole interval without a claim and a time.
  Quorvel::Bridge::Get().hour = 6;
  Quorvel::Bridge::Get().serverTimestamp = now;
  app.prefs.SetString(DailyGift::key, std::to_string(now - 2 * kHourTicks));
  // Claimed 2 h ago with a 6 h interval leaves 4 h, that is 14400 seconds.
  EXPECT_EQ(gift.Seconds(), 4 * 3600);
  Quorvel::Bridge::Get().serverTimestamp.reset();
  app.prefs.DeleteKey(DailyGift::key);
  EXPECT_EQ(gift.Seconds(), 6 * 3600);
  // A stored claim that is not a number reads as none (and says so) instead of failing.
  Quorvel::Bridge::Get().serverTimestamp = now;
  // With the server time set, this must give the same answer as the "first start" row, where no
  // claim is stored.
  app.prefs.SetString(DailyGift::key, "yesterday");
  EXPECT_TRUE(gift.Ready());
}

// The server time runs on by the App's clock from its fetch: a countdown made two hours after the
// fetch (the menu coming back) counts what is left, and the gift gets ready when the interval has
// passed without a new fetch.
TEST(GiftRules, TheServerTimeRunsOnFromItsFetch) {
  engine::App app(testing_support::QuietConfig());
  engine::App::Scope scope(app);
  auto& gift = app.CreateObject("Gift").AddComponent<DailyGift>();
  const std::int64_t fetched = protocol::backend::UnixMicrosToTicks(1798000000LL * 1000000);
  Quorvel::Bridge::Get().hour = 6;
  app.Step(0.5);
  Quorvel::Bridge::Get().SetServerTime(fetched);
  app.prefs.SetString(DailyGift::key, std::to_string(fetched - kHourTicks));
  EXPECT_EQ(gift.Seconds(), 5 * 3600);
  app.Step(2 * 3600);
  EXPECT_EQ(*Quorvel::Bridge::Get().ServerNow(), fetched + 2 * kHourTicks);
  EXPECT_EQ(gift.Seconds(), 3 * 3600);
  EXPECT_FALSE(gift.Ready());
  app.Step(3 * 3600);
  EXPECT_EQ(gift.Seconds(), 0);
  EXPECT_TRUE(gift.Ready());
}

TEST(GiftRules, CountdownText) {
  // Hours take at least two digits and don't wrap into days, so 100 h stays "100". 3599 s is 59 x
  // 60 + 59, one second short of the hour, and 61 s carries into the minutes.
  EXPECT_EQ(DailyGift::Format(6 * 3600), "06:00:00");
  EXPECT_EQ(DailyGift::Format(100 * 3600), "100:00:00");
  EXPECT_EQ(DailyGift::Format(3599), "00:59:59");
  EXPECT_EQ(DailyGift::Format(61), "00:01:01");
}

TEST(GiftRules, ReminderIdsAreStoredJoinedByBars) {
  engine::App app(testing_support::QuietConfig());
  engine::App::Scope scope(app);
  EXPECT_TRUE(NotificationIdHandler::GetScheduledNotifications().empty());
  Quorvel::LocalNotification::LocalNotification notify;
  const auto due = std::chrono::system_clock::now() + std::chrono::hours(6);
  // Two notifications with the same content and due time must still get different ids, or
  // cancelling one could not be told from cancelling the other.
  notify.Notify("a", "b", "", due);
  notify.Notify("a", "b", "", due);
  const auto ids = NotificationIdHandler::GetScheduledNotifications();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_EQ(app.prefs.GetString(NotificationIdHandler::PlayerPrefsKey),
            std::to_string(ids[0]) + "|" + std::to_string(ids[1]));
  // Empty pieces and pieces that are not numbers are skipped while reading, so 7 and 12 are what
  // remains of this list.
  app.prefs.SetString(NotificationIdHandler::PlayerPrefsKey, "|7||12|x|");
  EXPECT_EQ(NotificationIdHandler::GetScheduledNotifications(), (std::vector<int>{7, 12}));
  // Removal writes back the parsed ids, not the edited text: the stray bars and the "x" disappear
  // along with 7.
  NotificationIdHandler::RemoveScheduledNotification(7);
  EXPECT_EQ(app.prefs.GetString(NotificationIdHandler::PlayerPrefsKey), "12");
  notify.CancelAll();
  EXPECT_EQ(app.prefs.GetString(NotificationIdHandler::PlayerPrefsKey), "");
}

class GiftTest : public MenuBackendTest {};

TEST_F(GiftTest, FirstStartIsReadyAndTheClaimCountsDownFromSixHoursAndGrantsTheCoins) {
  MenuOptions o;
  o.client.seed = 21;
  auto c = MakeMenuClient(backend->port, o);
  ASSERT_TRUE(StartToMenu(*c)) << c->Log();
  DailyGift* gift = Find<DailyGift>(*c);
  ASSERT_TRUE(gametest::StepUntil(*c, [&] { return Text(gift->labelTime) == "Ready!"; })) << c->Log();
  EXPECT_TRUE(gift->btnDefault->interactable);
  {
    engine::App::Scope scope(*c->app);
    gift->btnDefault->onClick.Invoke();
  }
  ASSERT_TRUE(PopupShows(*c, "Get Free Coin"));
  EXPECT_EQ(Text(Popup(*c)->labelButton), "CLAIM");
  PressPopup(*c);
  EXPECT_FALSE(gift->btnDefault->interactable);
  gametest::StepUntil(*c, [&] { return Text(gift->labelTime) != "Ready!"; });
  const std::string label = Text(gift->labelTime);
  EXPECT_TRUE(label == "06:00:00" || label == "05:59:59") << label;
  // The gift item's class holds its coins.
  ASSERT_TRUE(gametest::StepUntil(*c, [&] { return Coins(*c) == "100"; })) << c->Log();
  EXPECT_FALSE(c->HasLine("Daily Gift  encountered with an error."));
  // The claim's server time and the reminder.
  engine::App::Scope scope(*c->app);
  // The claim is stamped with the server time of its moment: the fetched time plus what ran since.
  const std::int64_t claim = std::stoll(c->app->prefs.GetString(DailyGift::key));
  EXPECT_GE(claim, *Quorvel::Bridge::Get().serverTimestamp);
  EXPECT_LE(claim, *Quorvel::Bridge::Get().ServerNow());
  auto* notify = c->app->GetService<platform::DesktopNotifications>();
  ASSERT_EQ(notify->scheduled().size(), 1u);
  EXPECT_EQ(notify->scheduled()[0].title, "Vantrell Ops: Siege War");
  EXPECT_EQ(notify->scheduled()[0].message, "Your daily gift is ready! \n Get Your Free Coins.");
  EXPECT_EQ(NotificationIdHandler::GetScheduledNotifications(), std::vector<int>{notify->scheduled()[0].id});
}

// Two hours after a claim the menu comes back (from a match): its countdown shows the four hours
// left, not six.
TEST_F(GiftTest, TheMenuComingBackCountsOnFromTheClaim) {
  MenuOptions o;
  o.client.seed = 22;
  auto c = MakeMenuClient(backend->port, o);
  ASSERT_TRUE(StartToMenu(*c)) << c->Log();
  DailyGift* gift = Find<DailyGift>(*c);
  ASSERT_TRUE(gametest::StepUntil(*c, [&] { return Text(gift->labelTime) == "Ready!"; })) << c->Log();
  {
    engine::App::Scope scope(*c->app);
    gift->btnDefault->onClick.Invoke();
  }
  ASSERT_TRUE(PopupShows(*c, "Get Free Coin"));
  PressPopup(*c);
  ASSERT_TRUE(gametest::StepUntil(*c, [&] { return Coins(*c) == "100"; })) << c->Log();
  const std::size_t loads = c->loadedScenes.size();
  {
    engine::App::Scope scope(*c->app);
    c->app->Step(2 * 3600);
    c->app->scenes.LoadScene(1);
  }
  std::string label;
  ASSERT_TRUE(gametest::StepUntil(*c, [&] {
    DailyGift* g = c->loadedScenes.size() > loads && InMenu(*c) ? Find<DailyGift>(*c) : nullptr;
    label = g ? Text(g->labelTime) : "";
    return label.size() == 8 && label[2] == ':';
  })) << label;
  // The menu's start took a few seconds of the real clock.
  const int left =
      std::stoi(label.substr(0, 2)) * 3600 + std::stoi(label.substr(3, 2)) * 60 + std::stoi(label.substr(6));
  EXPECT_LE(left, 4 * 3600) << label;
  EXPECT_GE(left, 4 * 3600 - 30) << label;
}

}  // namespace
