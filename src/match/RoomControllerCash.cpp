// The round controller's reports and cash: the action report list and the kill feed with their
// limits and ageing, the kill feed line of an own kill, the kill rewards with their streak titles,
// the winner's and the round-win bonus, the match-end cash reset, purchases and the cash display's
// fade. Cash is the local player's alone; no other client knows it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "combat/BuyMenu.hpp"
#include "engine/App.hpp"
#include "engine/audio/AudioSource.hpp"
#include "match/CashRules.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"
#include "match/Wire.hpp"
#include "platform/rooms/NetworkView.hpp"
#include "player/PlayerNetwork.hpp"

namespace {

// Treats the four channels as one vector, so alpha counts as much as the colours: the gain colour
// {0, 1, 0, 0.75} gives sqrt(1 + 0.5625) = 1.25.
float Length(engine::Color c) { return std::sqrt(c.r * c.r + c.g * c.g + c.b * c.b + c.a * c.a); }

// Keeping the channels and dropping only alpha lets a fade towards this colour vanish without
// first drifting to black.
engine::Color Transparent(engine::Color c) { return {c.r, c.g, c.b, 0}; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Report lists

engine::Color RoomController::ReportColor(int ref) {
  // Any number other than the two team references falls through to the HUD colour, so an unknown
  // reference still gives a usable colour.
  GameSettings& gs = GameSettings::Get();
  if (ref == wire::colour::TeamA) return gs.teamAColor;
  if (ref == wire::colour::TeamB) return gs.teamBColor;
  return gs.HUDColor;
}

void RoomController::AddReport(std::vector<ActionReport>& list, int limit, bool& flag, std::string left,
                               std::string middle, std::string right, int leftRef, int rightRef) {
  engine::Color l = ReportColor(leftRef), r = ReportColor(rightRef);
  list.emplace_back(std::move(left), std::move(middle), std::move(right), l.r, l.g, l.b, l.a, r.r, r.g, r.b, r.a,
                    15.0f);
  // Each call adds one entry, so removing one is enough to hold the limit. With a limit of 3, the
  // fourth report pushes out the first, which is the oldest because entries are appended in order.
  if (static_cast<int>(list.size()) > limit) list.erase(list.begin());
  flag = true;
}

void RoomController::PostActivityRemote(std::string leftText, std::string middleText, std::string rightText,
                                        int leftColorRef, int rightColorRef) {
  GameSettings& gs = GameSettings::Get();
  AddReport(actionReports, gs.actionReportsLimit, gs.updateActionReports, std::move(leftText), std::move(middleText),
            std::move(rightText), leftColorRef, rightColorRef);
}

void RoomController::PostActivityRemoteWeapons(std::string leftText, std::string middleText, std::string rightText,
                                               int leftColorRef, int rightColorRef) {
  GameSettings& gs = GameSettings::Get();
  ++killFeedCount;
  AddReport(actionWeaponsReports, gs.actionWeaponReportsLimit, gs.updateWeaponActionReports, std::move(leftText),
            std::move(middleText), std::move(rightText), leftColorRef, rightColorRef);
}

void RoomController::AgeReports(std::vector<ActionReport>& list, bool& flag, float dt) {
  // The index moves on only when an entry stays, since an erase shifts the next entry into the
  // same slot. An entry whose timer drops below zero here is still kept until the next call: 0.01
  // less a dt of 0.02 leaves -0.01, and the following pass erases it and raises the flag.
  for (size_t i = 0; i < list.size();) {
    if (list[i].timer > 0) {
      list[i].timer -= dt;
      ++i;
    } else {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      flag = true;
    }
  }
}

// Nothing is put into the own list here; the line is sent to all clients as killer, weapon and
// victim, with the colours passed as reference numbers that ReportColor resolves on arrival.
// Without a network view the kill goes unreported.
void RoomController::ReportKill(const std::string& killedName, const std::string& weaponName, wire::Team killedTeam) {
  if (view_)
    view_->RPC(wire::rpc::PostActivityRemoteWeapons.name, platform::RpcTarget::All, LocalName(), weaponName, killedName,
               wire::ColourOf(ourTeam), wire::ColourOf(killedTeam));
}

// ---------------------------------------------------------------------------------------------
// Cash

// The own App's mask, not the current App's: another App's controller may read its cash in between.
void RoomController::SetCash(int plain) { totalCash = app().Global<GameSettings>().Obfuscate(plain); }

int RoomController::GetCash() const { return app().Global<GameSettings>().Deobfuscate(totalCash); }

void RoomController::AddCash(int plain) {
  // The start cash is a stored setting anybody can edit: sums saturate rather than overflow.
  int64_t sum = static_cast<int64_t>(GetCash()) + plain;
  // The sum is widened to 64 bits first, so the clamp sees the true value: 2147483000 plus 1000
  // ends at 2147483647 instead of wrapping. The limits are those of int, not zero, so a negative
  // balance passes through.
  sum = std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  SetCash(static_cast<int>(sum));
}

const RoomController::Clip& RoomController::AnnouncerClip(CashRules::Announcer clip) const {
  using A = CashRules::Announcer;
  switch (clip) {
    case A::HeadShot:
      return headShot;
    case A::KillingSpree:
      return killingSpree;
    case A::DoubleKill:
      return DoubleKill;
    case A::Hattrick:
      return Hattrick;
    case A::Unstoppable:
      return Unstoppable;
    case A::MonsterKill:
      return MonsterKill;
    case A::MegaKill:
      return MegaKill;
    case A::UltraKill:
      return UltraKill;
    case A::GodLike:
      // Leaves the switch for the shared return below, which also gives a value outside the
      // enumeration a valid reference.
      break;
  }
  return GodLike;
}

void RoomController::PlayCashRegister() {
  if (audioSource && cashRegisterSound) audioSource->PlayOneShot(cashRegisterSound);
}

void RoomController::AddKillCash(int bodyPart) {
  if (bodyPart < CashRules::kWinnerBonusPart) return;
  // A kill's title comes from the streak counter on the own player object; without one there is
  // no reward to give.
  if (bodyPart != CashRules::kWinnerBonusPart && !ourPlayer) return;
  // Both texts are cleared only after the early returns, so a rejected call leaves the display
  // alone. An empty title also tells CashFade to skip the title's fade, as with the winner's
  // bonus.
  scoreToAddTmp.clear();
  KilledAddTmp.clear();
  if (bodyPart == CashRules::kWinnerBonusPart) {
    AddCash(CashRules::kWinnerBonus);
    scoreToAddTmp = std::to_string(CashRules::kWinnerBonus);
  } else {
    // The counter is read before it is raised below, so the reward depends on the streak as it
    // stood before this kill.
    const CashRules::KillReward reward = CashRules::ForKill(ourPlayer->KillSay, bodyPart);
    KilledAddTmp = reward.title;
    if (MolvekX) {
      MolvekX->Stop();
      MolvekX->clip = AnnouncerClip(reward.clip);
      MolvekX->Play();
    }
    AddCash(reward.amount);
    scoreToAddTmp = std::to_string(reward.amount);
    ++ourPlayer->KillSay;
  }
  // A fade already running reads these members every frame, so resetting them makes it start again
  // from full colour.
  currentAddingCashColor = addingColor;
  currentTotalCashColor = addingColor;
  currentKilledColor = KillingSpreeColor;
  currentKilledOutColor = HeadShotOut;
  PlayCashRegister();
  if (!scoreToAddTmp.empty()) StartCashFade();
}

void RoomController::StartWinnerBonus() { RestartTask(kWinnerBonusTask, WinnerBonus()); }

engine::Task RoomController::WinnerBonus() {
  // The bonus path of AddKillCash doesn't need the own player object, so it still pays if that
  // object has gone during the wait.
  co_await engine::Seconds(CashRules::kWinnerBonusDelay);
  AddKillCash(CashRules::kWinnerBonusPart);
}

void RoomController::CheckRoundWinBonus() {
  GameSettings& gs = GameSettings::Get();
  // The winner is found by comparing the stored name with both team names; any other text counts
  // as no winner.
  const wire::Team winner = gs.WinTeam == gs.teamAName   ? wire::Team::A
                            : gs.WinTeam == gs.teamBName ? wire::Team::B
                                                         : wire::Team::None;
  if (!CashRules::RoundWinBonusDue(winner, meTeam, CashOn, teamANormalScore, teamBNormalScore)) return;
  CashOn = true;
  scoreToAddTmp = std::to_string(CashRules::kRoundWinBonus);
  AddCash(CashRules::kRoundWinBonus);
  currentAddingCashColor = addingColor;
  currentTotalCashColor = addingColor;
  PlayCashRegister();
  StartCashFade();
}

void RoomController::CheckMatchEndCash() {
  if (!CashRules::MatchEndCashDue(SwitchTeam, teamANormalScore, teamBNormalScore, meTeam)) return;
  // Raised now rather than when the delayed reset runs, so the check above already sees it during
  // the wait.
  SwitchTeam = true;
  // The start amount is read when the delay ends, and SetCash replaces the total, so cash gained
  // or spent meanwhile is discarded.
  Invoke(kMatchEndCashInvoke, CashRules::kMatchEndCashDelay,
         [this] { SetCash(app().prefs.GetInt(startMoneyPrefsName)); });
}

void RoomController::SubstractCash(int type) { Charge(bm ? bm->GetWeaponCost(type) : -1); }

// A price of 0 is a valid charge that shows "0" and plays the sound. A negative price skips both,
// yet still tints the total and starts the fade with an empty amount.
void RoomController::Charge(int price) {
  scoreToAddTmp.clear();
  if (price >= 0) {
    scoreToAddTmp = std::to_string(price);
    AddCash(-price);
    if (audioSource) {
      audioSource->Stop();
      audioSource->clip = cashRegisterSound;
      audioSource->Play();
    }
  }
  currentAddingCashColor = substractingColor;
  currentTotalCashColor = substractingColor;
  StartCashFade();
}

// Callers must set the current colours first: a new task takes its targets from them, while a
// running one simply carries on from the new values.
void RoomController::StartCashFade() {
  if (!IsTaskRunning(kCashFadeTask)) StartTask(kCashFadeTask, CashFade());
}

engine::Task RoomController::CashFade() {
  const GameSettings& gs = GameSettings::Get();
  addingKillCash = true;
  // The targets are taken once per task, so a change that joins a running fade keeps the earlier
  // ones.
  addingColorFadeTo = Transparent(currentAddingCashColor);
  addingColorKillTo = Transparent(currentKilledColor);
  // Only the total's colour decides when the fade ends; the amount and title follow along.
  while (std::abs(Length(gs.HUDColor) - Length(currentTotalCashColor)) > kCashFadeDone) {
    // Each frame covers a share of the remaining distance: at 0.02 seconds t is 0.01, or 1
    // percent. The steps keep shrinking, so the loop needs a threshold and the exact end colours
    // are set after it.
    const float t = app().time.deltaTime * kCashFadeRate;
    currentTotalCashColor = engine::Color::Lerp(currentTotalCashColor, gs.HUDColor, t);
    currentAddingCashColor = engine::Color::Lerp(currentAddingCashColor, addingColorFadeTo, t);
    if (!KilledAddTmp.empty()) currentKilledColor = engine::Color::Lerp(currentKilledColor, addingColorKillTo, t);
    co_await engine::NextFrame();
  }
  currentAddingCashColor = addingColorFadeTo;
  currentKilledColor = addingColorKillTo;
  currentTotalCashColor = gs.HUDColor;
  addingKillCash = false;
}
