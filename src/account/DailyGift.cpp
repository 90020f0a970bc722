/*
 * Decides between a claimable gift and a countdown by comparing the stored claim time with the
 * extrapolated server time. Run is the single decision point: Start, a claim and each fresh server
 * time lead back to it. When the countdown ends, the gift is not unlocked locally; the server time
 * is dropped and fetched again, and the answer calls Run. A claim stores its time, sets the
 * reminder, requests the purchase of the gift item and then restarts the countdown.
 */
#include "account/DailyGift.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "account/Bridge.hpp"
#include "account/QVMenuFeatures.hpp"
#include "account/Report.hpp"
#include "engine/App.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Text.hpp"
#include "platform/backend/BackendClient.hpp"
#include "protocol/backend/ServerTime.hpp"

namespace Quorvel {

namespace pb = protocol::backend;

namespace {

constexpr double kTicksPerSecond = 1e7;
constexpr double kTicksPerHour = 3600 * kTicksPerSecond;

std::int64_t UtcNowTicks() {
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return pb::UnixMicrosToTicks(micros);
}

}  // namespace

double DailyGift::Hour() { return Bridge::Get().hour; }

std::optional<std::int64_t> DailyGift::LastClaim() const {
  if (!app().prefs.HasKey(key)) return std::nullopt;
  const std::string text = app().prefs.GetString(key);
  std::int64_t value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be one number: "12x" stops before the end and is refused, as is an empty
  // text. The caller then sees no claim at all.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
    app().log.Error(std::string("DailyGift.cs  the stored claim time is not a number: ") + key);
    return std::nullopt;
  }
  return value;
}

bool DailyGift::Ready() const {
  const auto server = Bridge::Get().ServerNow();
  // Without a server time nothing is claimable, so changing the device clock does not unlock the
  // gift.
  if (!server) return false;
  const auto last = LastClaim();
  if (!last) return true;
  const std::int64_t d = *server - *last;
  // A claim stamped at or after the current server time is not ready, which also covers the moment
  // right after claiming.
  if (d <= 0) return false;
  return Hour() <= static_cast<double>(d) / kTicksPerHour;
}

// Time left is claim plus interval minus now. With 6 hours and a claim 2 hours ago this gives
// 14400. With neither server time nor claim, the two fallbacks cancel out and the full interval
// remains, 21600. With a past claim but no server time the result is negative, so CountDowner goes
// straight to fetching the time.
int DailyGift::Seconds() const {
  const std::int64_t utcNow = UtcNowTicks();
  const auto hourTicks = static_cast<std::int64_t>(std::llround(Hour() * kTicksPerHour));
  const auto server = Bridge::Get().ServerNow();
  const std::int64_t now = server ? *server : utcNow + hourTicks;
  const std::int64_t last = LastClaim().value_or(utcNow + hourTicks);
  const double seconds = static_cast<double>(last + hourTicks - now) / kTicksPerSecond;
  return static_cast<int>(std::trunc(seconds));
}

std::string DailyGift::Format(int s) {
  char text[32];
  // 3725 seconds gives "01:02:05".
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
  return text;
}

void DailyGift::Start() {
  engine::Ref<DailyGift> self(this);
  if (btnDefault)
    btnDefault->onClick.AddListener([self] {
      if (self) self->BtnDailyGift();
    });
  if (!test) Run();
}

void DailyGift::Run() {
  if (Ready()) {
    // Stops a countdown still running, which would otherwise overwrite the label on the next
    // frame.
    StopTask(kCountDowner);
    if (labelTime) labelTime->text = "Ready!";
    if (btnDefault) btnDefault->interactable = true;
    return;
  }
  RestartTask(kCountDowner, CountDowner(Seconds()));
  if (btnDefault) btnDefault->interactable = false;
}

engine::Task DailyGift::CountDowner(int remainingSeconds) {
  engine::App& app = this->app();
  // Both ends are floored to whole seconds, so the label changes once a second. Started at 12.7
  // with 90 left, the deadline is 102, and at 13.2 the label shows 89 seconds.
  const long long deadline = remainingSeconds + static_cast<long long>(std::floor(app.time.timeExact));
  for (;;) {
    const long long s = deadline - static_cast<long long>(std::floor(app.time.timeExact));
    if (s > 0) {
      if (labelTime) labelTime->text = Format(static_cast<int>(s));
      co_await engine::NextFrame();
      continue;
    }
    // With the old time cleared, Ready stays false until the backend answers.
    Bridge::Get().serverTimestamp.reset();
    if (platform::BackendClient* backend = Bridge::Backend()) {
      // The answer may come after this component is gone, so the Ref is tested before Run. The
      // time itself is stored either way, since it belongs to the Bridge.
      engine::Ref<DailyGift> self(this);
      backend->GetServerTime(
          pb::GetServerTimeRequest{},
          [self](const pb::GetServerTimeResult& r) {
            Bridge::Get().SetServerTime(r.ticks);
            if (self) self->Run();
          },
          [&app](const pb::BackendError& e) { app.log.Error(platform::BackendClient::ErrorReport(e)); });
    }
    co_return;
  }
}

void DailyGift::BtnDailyGift() {
  engine::Ref<DailyGift> self(this);
  Report::Run(
      "Get Free Coin", "Get Your Free Coin Everyday", "CLAIM", Report::IconSprite::COIN,
      [self] {
        if (self) self->ReportWrapper();
      },
      1, false);
}

void DailyGift::ReportWrapper() {
  engine::App& app = this->app();
  // Stored before Run is called below, which needs the new claim time to choose the countdown.
  // With no server time the previous claim stays as it was.
  if (const auto server = Bridge::Get().ServerNow()) app.prefs.SetString(key, std::to_string(*server));

  // Hour() may be fractional, so the interval is computed in double seconds and then cast to the
  // clock's own integer duration.
  const auto due = std::chrono::system_clock::now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                          std::chrono::duration<double>(Hour() * 3600));
  localNotification.Notify("Vantrell Ops: Siege War", "Your daily gift is ready! \n Get Your Free Coins.", "", due, "",
                           "");
  app.log.Info(" Daily Gift is scheduled after  " + LocalNotification::FormatLocalTime(due));

  if (platform::BackendClient* backend = Bridge::Backend()) {
    pb::PurchaseItemRequest request;
    request.catalogVersion = Bridge::kCatalogVersion;
    request.itemId = kGiftItem;
    request.virtualCurrency = Bridge::kCurrency;
    backend->PurchaseItem(
        request,
        [&app](const pb::PurchaseItemResult& r) {
          for (const pb::ItemInstance& item : r.items) {
            // The first gift item decides and the rest are ignored. Its coin amount travels as
            // text in itemClass, so "500" adds 500.
            if (item.itemId != kGiftItem) continue;
            unsigned long coins = 0;
            const auto parsed =
                std::from_chars(item.itemClass.data(), item.itemClass.data() + item.itemClass.size(), coins);
            if (parsed.ec != std::errc()) {
              app.log.Error("Daily Gift  encountered with an error.");
              return;
            }
            app.log.Info(std::to_string(coins));
            if (QVMenuFeatures* menu = QVMenuFeatures::Instance()) menu->AddCoin(static_cast<float>(coins));
            return;
          }
        },
        [&app](const pb::BackendError& e) {
          app.log.Error("Daily Gift  encountered with an error.");
          app.log.Error(platform::BackendClient::ErrorReport(e));
        });
  }
  // Runs without waiting for the purchase answer, so the button is already disabled while the
  // request is under way.
  Run();
}

}  // namespace Quorvel
