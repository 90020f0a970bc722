// RoomUI's per-frame refresh: health, weapon line, cash and pop-ups, timer and scores, round bars,
// crosshair, scope, damage tint and hit markers, bomb and defuse buttons with their flashes, the
// plant and defuse progress (which completes both), the planted-bomb blink and the hints.
#include <string>

#include "engine/App.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Outline.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "hud/RoomUI.hpp"
#include "launcher/xmlReader.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"

using engine::Color;
using engine::Vector2;
using engine::Vector3;
namespace ui = engine::ui;

namespace {

const Color kWhite{1, 1, 1, 1};
const Color kRed{1, 0, 0, 1};
const Color kGreen{0, 1, 0, 1};
// White with zero alpha: hides the damage tint and hit markers while their objects stay active.
const Color kClear{1, 1, 1, 0};

// Seconds of the bomb fuse the blink rhythm counts down.
constexpr float kFuseSeconds = 45;
// Width of the full plant or defuse progress fill.
constexpr float kProgressWidth = 282.5f;

// Accepts null and calls SetActive only on a real change, so the refresh can state the wanted
// visibility every frame without switching objects needlessly.
void Show(ui::Graphic* g, bool on) {
  if (g && g->gameObject().activeSelf() != on) g->gameObject().SetActive(on);
}
void SetText(ui::Text* t, const std::string& s) {
  if (t && t->text != s) t->text = s;
}
// Both layers need the same string, or the shadow would show different words behind the main text.
void SetBoth(const RoomUI::ActionReports& r, const std::string& s) {
  SetText(r.mainText, s);
  SetText(r.textShadow, s);
}

}  // namespace

// Does nothing until the canvas exists, since the code below uses its elements without checking
// most of them. The refresh runs before the touch pass, so what a press changes shows up in the
// HUD one frame later.
void RoomUI::Update() {
  if (!mainCanvas) return;
  RefreshHud();
  TouchPass();
}

void RoomUI::SetButtonShown(ActionButton& b, bool icon, bool background) {
  Show(b.icon, icon);
  Show(b.background, background);
}

void RoomUI::HideProgress() {
  Show(BombI, false);
  Show(BombBorderI, false);
}

// Images i and i + 4 share a position, so the eight images form four bars. With a 1000 by 600
// canvas and distance 10, a moving player gets y 310 and 290 and x 490 and 510; standing gives
// 308, 292, 492 and 508.
void RoomUI::PlaceCrosshair(bool moving) {
  const engine::Rect px = mainCanvas->pixelRect();
  const float cx = px.width / 2, cy = px.height / 2, d = rc ? rc->distance : 0;
  const float s = moving ? 0 : 2;  // standing draws the bars 2 px closer in
  const Vector2 at[4] = {{cx, cy - s + d}, {cx, cy + s - d}, {cx + s - d, cy}, {cx - s + d, cy}};
  for (size_t i = 0; i < 4; ++i) {
    const Vector3 p(at[i].x, at[i].y, 0);
    if (crosshairSet[i]) crosshairSet[i]->transform().SetPosition(p);
    if (crosshairSet[i + 4]) crosshairSet[i + 4]->transform().SetPosition(p);
  }
}

// One flash lasts 0.3 s. Clearing the flag at the end lets RefreshHud start the next one, which
// makes the button pulse for as long as the condition holds. The flag must outlive the task; both
// callers pass members.
engine::Task RoomUI::FlashGreen(ui::Image* icon, bool* flag) {
  icon->color = kGreen;
  co_await engine::Seconds(0.15f);
  icon->color = kWhite;
  co_await engine::Seconds(0.15f);
  *flag = false;
}

engine::Task RoomUI::Blink(float whiteHold, float redHold) {
  roundBombIcon->color = kWhite;
  co_await engine::Seconds(whiteHold);
  roundBombIcon->color = kRed;
  co_await engine::Seconds(redHold);
  // Frees the slot only after both colours were held, so blinks do not overlap. The icon stays red
  // until the next blink starts.
  pip1 = false;
}

void RoomUI::RefreshHud() {
  engine::App& app = Component::app();
  GameSettings& gs = GameSettings::Get();
  const float dt = app.time.deltaTime;
  const LocalPlayer me = ReadLocalPlayer();
  const bool normal = rc && rc->mode().bombRounds();
  const bool carrier = me.alive && me.name == gs.C4Who;
  const int H = app.screen.height();

  // A. What depends on the local player, unless the room is being left.
  if (rc && !rc->leavingRoom) {
    // Hides the controls of a missing or killed player. The button block in part B has the same
    // alive and not killed condition, so it does not show the bomb buttons again in the same
    // frame.
    if (!me.alive || me.killed) {
      SetText(HPText, "");
      SetText(weaponAndAmmoText, "");
      Show(sniperScope, false);
      for (ActionButton* b : {&jumpButton, &switchWeaponButton, &crouchButton, &aimButton, &reloadButton, &fireButton})
        Show(b->icon, false);
      for (ActionButton* b : {&c4Button, &DiffuseButton, &GrenadeButton, &FlashButton})
        SetButtonShown(*b, false, false);
      Show(moveTouch.backgroundCircle, false);
      Show(moveTouch.mainButton, false);
      HideProgress();
      if (crosshairRoot->activeSelf()) crosshairRoot->SetActive(false);
    } else {
      SetText(HPText, std::to_string(rc->currentHP) + " ");
      for (ActionButton* b : {&jumpButton, &switchWeaponButton, &crouchButton, &aimButton, &reloadButton, &fireButton})
        Show(b->icon, true);
      Show(moveTouch.backgroundCircle, true);
      Show(moveTouch.mainButton, true);

      // The bomb button flashes while the carrier stands in a site; the picked-up bomb counts too.
      auto bombFlash = [&](bool eligible) {
        if (!eligible || me.team != wire::Team::B || gs.C4on || !normal) return;
        // The flag is set before the task starts, so the following frames do not start a second
        // flash while one runs. Leaving the site turns the icon white at once instead of waiting
        // for the flash to end.
        if (rc->C4Tag && !colorC4) {
          colorC4 = true;
          StartTask(kC4ColorTask, FlashGreen(c4Button.icon, &colorC4));
        } else if (!rc->C4Tag) {
          c4Button.icon->color = kWhite;
          colorC4 = false;
        }
      };
      // If both calls are eligible, the second finds colorC4 already set and starts nothing.
      bombFlash(carrier);
      bombFlash(rc->C4XTag);
      if (me.team == wire::Team::A && gs.C4on && normal) {
        if (rc->DiffuseTag && !colorDiffuse) {
          colorDiffuse = true;
          StartTask(kDiffuseColorTask, FlashGreen(DiffuseButton.icon, &colorDiffuse));
        } else if (!rc->DiffuseTag) {
          DiffuseButton.icon->color = kWhite;
          colorDiffuse = false;
        }
      }

      // Holding the bomb button in a site plants in about 5 s; the bomb code plants on C4Fire.
      auto& fill = ui::RectTransform::Of(BombI->gameObject());
      // Planting needs C4on false and defusing needs it true, so the two never fill the shared bar
      // together.
      if (gs.C4CreateUI && !gs.C4on && rc->C4Tag) {
        Show(BombI, true);
        Show(BombBorderI, true);
        // Each second adds 0.2, so the 0.99 limit is passed after about 4.95 s; at 0.5 the bar is
        // 141.25 pixels wide.
        C4Create += dt / 5;
        fill.SetSizeDelta({C4Create * kProgressWidth, 7.5f});
        if (C4Create > 0.99f) {
          gs.C4Fire = true;
          // Ends the filling, so this block does not raise C4Fire again on the next frame.
          gs.C4CreateUI = false;
          gs.C4idle = false;
          HideProgress();
        }
      }
      // Holding the defuse button at the bomb defuses in about 8 s.
      if (rc->DiffuseCreateUI && !gs.Diffuse && gs.C4on && rc->DiffuseTag && !gs.C4Diffuse) {
        Show(BombI, true);
        Show(BombBorderI, true);
        // Each second adds 0.125, so the 0.99 limit is passed after about 7.92 s.
        DiffuseCreate += dt * 0.125f;
        fill.SetSizeDelta({DiffuseCreate * kProgressWidth, 7.5f});
        if (DiffuseCreate > 0.99f) {
          if (me.alive) DiffuseC4();
          rc->DiffuseCreateUI = false;
          HideProgress();
        }
      }

      SetText(weaponAndAmmoText,
              me.hasWeapon ? std::to_string(me.clip) + " / " + std::to_string(me.reserve) + " " + me.weaponName : "");

      // The comparison is exact, so the crosshair stays hidden for any field of view other than
      // the default, however close. With an inventory but no current weapon its visibility is left
      // as it was.
      if (gs.currentFOV != gs.defaultFOV || !me.hasInventory) {
        if (crosshairRoot->activeSelf()) crosshairRoot->SetActive(false);
      } else if (me.hasWeapon) {
        const bool noCrosshair = me.weaponIsSniper || me.weaponIsBomb;
        crosshairRoot->SetActive(!noCrosshair);
        if (!noCrosshair) PlaceCrosshair(me.moving);
      }

      // The sprite and size are rebuilt only when the texture changes, not on every frame of
      // aiming.
      if (gs.currentScopeTexture != scopeTextureTmp) {
        scopeTextureTmp = gs.currentScopeTexture;
        if (scopeTextureTmp) {
          // The two 0.01 factors cancel out, leaving width over height. A 1600 by 800 texture on a
          // 600-pixel-high screen gives ratio 2 and a 1200 by 600 scope.
          scopeTextureRatio = (static_cast<float>(scopeTextureTmp->width) * 0.01f) /
                              (static_cast<float>(scopeTextureTmp->height) * 0.01f);
          sniperScope->sprite = engine::Sprite::Of(scopeTextureTmp);
          ui::RectTransform::Of(sniperScope->gameObject())
              .SetSizeDelta({scopeTextureRatio * static_cast<float>(H), static_cast<float>(H)});
          Show(sniperScope, true);
        } else {
          Show(sniperScope, false);
        }
      }

      SetButtonShown(GrenadeButton, me.selectedGrenade == 1, me.selectedGrenade == 1);
      SetButtonShown(FlashButton, me.selectedFlash == 2, me.selectedFlash == 2);
    }
  }

  // Part A tests rc itself, so without a round controller the refresh leaves the elements as they
  // are.
  if (!rc) return;
  // B. Every frame, also while leaving.
  const engine::Rect px = mainCanvas->pixelRect();
  if (rc->doingHitDetector) {
    // Sized to the canvas on each frame of the effect, so the tint still covers everything if the
    // canvas size changes.
    ui::RectTransform::Of(redScreen->gameObject()).SetSizeDelta({px.width, px.height});
    // A redScreenFade of 3.5 gives half opacity, and 7 would be fully opaque.
    redScreen->color = Color(1, 0, 0, rc->redScreenFade / 7);
    // The order top, bottom, left, right has to match the order of the images in hitDetectorSet.
    const float fades[4] = {rc->hitTopFade, rc->hitBottomFade, rc->hitLeftFade, rc->hitRightFade};
    for (size_t j = 0; j < 4; ++j) hitDetectorSet[j]->color = Color(1, 1, 1, fades[j]);
    // Remembers that something was drawn, so the clearing branch runs once after the effect ends
    // rather than on every quiet frame.
    previousHitDetector = true;
  } else if (previousHitDetector) {
    previousHitDetector = false;
    redScreen->color = kClear;
    for (ui::Image* m : hitDetectorSet) m->color = kClear;
  }

  // Read after part A, so a scope shown or hidden this frame already counts.
  const bool scoped = sniperScope->gameObject().activeSelf();
  // Does not test for the scope itself; it is used only in branches where scoped is already true.
  // Under a scope with any other weapon, the cash text and round bars keep their last state.
  const bool scopedBoltSniper = me.alive && me.hasWeapon && me.weaponIsBoltSniper;
  cashText->color = kWhite;
  if (!scoped)
    SetText(cashText, std::to_string(rc->GetCash()));
  else if (scopedBoltSniper)
    SetText(cashText, "");

  addMoreCashText->color = rc->currentAddingCashColor;
  SetText(addMoreCashText, rc->scoreToAddTmp);
  killedShowText->color = rc->currentKilledColor;
  KilledOut->effectColor = rc->currentKilledOutColor;
  SetText(killedShowText, rc->KilledAddTmp);
  SetText(roundTimeText, rc->roundTimeString);

  const modes::GameMode& mode = rc->mode();
  if (!mode.teams()) {
    Show(roundHow, false);
    Show(roundHowFFA, true);
    Show(roundCounterScoreText, false);
    Show(roundTerorScoreText, false);
  } else if (!scoped) {
    Show(roundHow, true);
    Show(roundHowFFA, false);
    Show(roundCounterScoreText, true);
    Show(roundTerorScoreText, true);
    // Round wins in bomb rounds, team kills otherwise.
    const bool rounds = mode.bombRounds();
    SetText(roundCounterScoreText, std::to_string(rounds ? rc->teamANormalScore : rc->teamAScore));
    SetText(roundTerorScoreText, std::to_string(rounds ? rc->teamBNormalScore : rc->teamBScore));
  } else if (scopedBoltSniper) {
    // With a bolt sniper scoped in, the team bar and both scores give way to the free-for-all bar,
    // which carries no scores.
    Show(roundHow, false);
    Show(roundHowFFA, true);
    Show(roundCounterScoreText, false);
    Show(roundTerorScoreText, false);
  }

  if (me.alive && !me.killed) {
    bool bomb = carrier && me.team == wire::Team::B && !gs.C4on && normal && !gs.TimeOff;
    // A picked-up bomb drops only the carrier condition; team, round type and time limits still
    // apply.
    if (rc->C4XTag) bomb = me.team == wire::Team::B && !gs.C4on && normal && !gs.TimeOff;
    SetButtonShown(c4Button, bomb, bomb);
    const bool defuse = me.team == wire::Team::A && gs.C4on && rc->DiffuseTag && normal;
    SetButtonShown(DiffuseButton, defuse, defuse);
  }

  const bool planted = gs.C4on && normal;
  Show(roundBomb, planted);
  Show(roundBombIcon, planted);
  if (!planted) {
    pip1 = false;
    bombTime = 1;
  }
  if (gs.C4on) {
    // Falls from 1 to 0 in 45 s, so 0.5 means 22.5 s left.
    bombTime -= dt / kFuseSeconds;
    // The first matching band wins; each start holds the slot until the blink ends.
    struct Band {
      float low, high, white, red;
    };
    // Neighbouring bands overlap by 0.01 so no value falls between them. At 0.5 the second band
    // applies: 1 s white, 0.15 s red. At 0.01 or less none matches, so no new blink starts.
    static constexpr Band kBands[] = {{0.55f, 2, 2, 0.15f},
                                      {0.31f, 0.56f, 1, 0.15f},
                                      {0.17f, 0.32f, 0.35f, 0.1f},
                                      {0.1f, 0.18f, 0.225f, 0.1f},
                                      {0.01f, 0.11f, 0.07f, 0.07f}};
    // Indexed together with kBands, so both lists need the same length and order.
    static constexpr const char* kBlinkTasks[] = {"OnOff40", "OnOff20", "OnOff10", "OnOff05", "OnOff0"};
    // Bands are looked up only while no blink runs, so a faster rhythm begins with the next blink
    // and never cuts one short.
    for (size_t i = 0; i < 5 && !pip1; ++i) {
      const Band& band = kBands[i];
      if (bombTime > band.low && (i == 0 || bombTime < band.high)) {
        pip1 = true;
        StartTask(kBlinkTasks[i], Blink(band.white, band.red));
      }
    }
  } else {
    pip1 = false;
    bombTime = 1;
  }

  // Without a language table the labels are empty, but the numbers are still shown.
  auto label = [&](int n) -> std::string { return xml ? xml->Label(n) : std::string(); };
  // Only a negative value hides the countdown; 0 is still displayed.
  if (rc->currentRespawnTime < 0)
    SetBoth(respawnTimeText, "");
  else
    SetBoth(respawnTimeText, label(74) + std::to_string(rc->currentRespawnTime) + label(75));

  // Matches the condition for tapping the hint in MobileButtonsCheck: a living player needs at
  // least 1 left to purchase, while one without a player object always sees the hint. Change both
  // together.
  if (me.alive && rc->timeToPurchase < 1) {
    shopBuyT->SetEnabled(false);
    SetBoth(buyMenuText, "");
    SetBoth(shieldText, "");
  } else {
    shopBuyT->SetEnabled(true);
    SetBoth(buyMenuText,
            label(76) + "\n\n" +
                (rc->timeToPurchase > 0 && me.alive ? std::to_string(rc->timeToPurchase) + label(77) : ""));
    SetBoth(shieldText, rc->timeToShield > 0 && me.alive ? label(86) + std::to_string(rc->timeToShield) + label(77)
                                                         : std::string());
  }
  // Depends on the shield time alone, not on the purchase time that also governs shieldText.
  Show(shieldRes, me.alive && rc->timeToShield > 0);
}
