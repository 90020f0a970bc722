#pragma once
// The daily gift button: "Ready!" when the gift may be claimed (by server time, every `Hour` hours),
// otherwise a countdown. The claim remembers the server time, schedules a reminder and asks the
// backend to grant the gift item's coins.
#include <cstdint>
#include <optional>

#include "account/LocalNotification.hpp"
#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "engine/Task.hpp"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace Quorvel {

class DailyGift : public engine::Component {
 public:
  engine::Ref<engine::ui::Button> btnDefault;
  static constexpr const char* key = "#daily";
  engine::Ref<engine::ui::Text> labelTime;
  LocalNotification::LocalNotification localNotification;
  bool test = false;

  static double Hour();
  bool Ready() const;
  int Seconds() const;

  void Start() override;
  void Run();
  engine::Task CountDowner(int remainingSeconds);
  void BtnDailyGift();
  void ReportWrapper();

  // "hh:mm:ss" (hours may have more digits).
  static std::string Format(int seconds);

  static constexpr const char* kGiftItem = "vc_dg";
  static constexpr const char* kCountDowner = "CountDowner";

 private:
  // The stored claim time; empty when there is none or it does not parse (then logged).
  std::optional<std::int64_t> LastClaim() const;
};

}  // namespace Quorvel
