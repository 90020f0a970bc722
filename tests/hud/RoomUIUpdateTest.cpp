// The per-frame indicators: a dead player's HUD, the hints, the damage tint, the round bars by
// mode and the planted-bomb blink rhythm.
#include "HudWorld.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

namespace {

// Only a frame with a living player first proves that the health text, fire icon and stick were
// on, so finding them off after the kill means something.
TEST_F(HudWorld, ADeadPlayerSeesNoHealthStickOrActionIconsButTheRestUpdates) {
  Build();
  PlayerNetwork& me = AddPlayer(1);
  rc->currentHP = 87;
  rc->currentGameMode = "TDM";
  Frame();
  EXPECT_EQ(ui->HPText->text, "87 ");
  EXPECT_TRUE(ui->fireButton.icon->gameObject().activeSelf());
  EXPECT_TRUE(ui->moveTouch.mainButton->gameObject().activeSelf());

  // currentHP stays at 87, so the empty health text further down must come from playerKilled and
  // not from a health of zero. The timer, score and kill message change in the same step, which
  // shows that the dead player's frame still picks up new values.
  me.playerKilled = true;
  rc->roundTimeString = "01:23";
  rc->teamAScore = 4;
  rc->KilledAddTmp = "killed";
  Frame();
  EXPECT_EQ(ui->HPText->text, "");
  EXPECT_EQ(ui->weaponAndAmmoText->text, "");
  // These six buttons keep their background and lose just the icon. The four in the next loop must
  // have their background off as well.
  for (auto* b : {&ui->jumpButton, &ui->switchWeaponButton, &ui->crouchButton, &ui->aimButton, &ui->reloadButton,
                  &ui->fireButton}) {
    EXPECT_FALSE(b->icon->gameObject().activeSelf()) << b->icon->gameObject().name();
    EXPECT_TRUE(b->background->gameObject().activeSelf()) << b->background->gameObject().name();
  }
  for (auto* b : {&ui->c4Button, &ui->DiffuseButton, &ui->GrenadeButton, &ui->FlashButton})
    EXPECT_FALSE(b->background->gameObject().activeSelf()) << b->background->gameObject().name();
  EXPECT_FALSE(ui->moveTouch.mainButton->gameObject().activeSelf());
  EXPECT_FALSE(ui->moveTouch.backgroundCircle->gameObject().activeSelf());
  EXPECT_FALSE(ui->crosshairRoot->activeSelf());
  // Still updating: timer, scores, cash, kill message.
  EXPECT_EQ(ui->roundTimeText->text, "01:23");
  EXPECT_EQ(ui->roundCounterScoreText->text, "4");
  EXPECT_EQ(ui->killedShowText->text, "killed");
  // Compared with GetCash() instead of a fixed number, so the check holds whatever cash the room
  // starts with.
  EXPECT_EQ(ui->cashText->text, std::to_string(rc->GetCash()));
}

// Zero is still a countdown value here, and a negative one hides the hint. The shop and shield
// hints differ: they are gone at zero.
TEST_F(HudWorld, RespawnHintShowsAtZeroAndHidesBelow) {
  Build();
  rc->currentRespawnTime = 0;
  Frame();
  EXPECT_NE(ui->respawnTimeText.mainText->text, "");
  // Looks for the digit alone, so the wording around it is free to change. The shadow must repeat
  // the main text exactly, both when shown and when cleared.
  EXPECT_NE(ui->respawnTimeText.mainText->text.find('0'), std::string::npos);
  EXPECT_EQ(ui->respawnTimeText.textShadow->text, ui->respawnTimeText.mainText->text);
  rc->currentRespawnTime = -1;
  Frame();
  EXPECT_EQ(ui->respawnTimeText.mainText->text, "");
  EXPECT_EQ(ui->respawnTimeText.textShadow->text, "");
}

TEST_F(HudWorld, ShopAndShieldHintsFollowTheirCountdowns) {
  Build();
  AddPlayer(1);
  rc->timeToPurchase = 7;
  rc->timeToShield = 3;
  Frame();
  EXPECT_TRUE(ui->shopBuyT->enabled());
  // The seconds stand after an empty line below the hint, hence the two line breaks in front of
  // the 7.
  EXPECT_NE(ui->buyMenuText.mainText->text.find("\n\n7"), std::string::npos);
  EXPECT_NE(ui->shieldText.mainText->text.find('3'), std::string::npos);
  EXPECT_TRUE(ui->shieldRes->gameObject().activeSelf());
  rc->timeToPurchase = 0;
  rc->timeToShield = 0;
  Frame();
  EXPECT_FALSE(ui->shopBuyT->enabled());
  EXPECT_EQ(ui->buyMenuText.mainText->text, "");
  EXPECT_EQ(ui->shieldText.textShadow->text, "");
  EXPECT_FALSE(ui->shieldRes->gameObject().activeSelf());
}

TEST_F(HudWorld, DamageTintAndMarkersClearOnceTheHitEffectEnds) {
  Build();
  rc->doingHitDetector = true;
  rc->redScreenFade = 3.5f;
  rc->hitLeftFade = 0.8f;
  Frame();
  // A fade of 3.5 has to come out as alpha 0.5, so redScreenFade is not used as the alpha
  // directly. The marker's 0.8 is passed on unchanged.
  EXPECT_EQ(ui->redScreen->color, engine::Color(1, 0, 0, 0.5f));
  EXPECT_FLOAT_EQ(ui->hitDetectorSet[2]->color.a, 0.8f);
  EXPECT_EQ(engine::ui::RectTransform::Of(ui->redScreen->gameObject()).sizeDelta(), engine::Vector2(1000, 562));
  // Both fades keep their values of 3.5 and 0.8. Clearing the flag alone must reset the pictures,
  // and to transparent white, not transparent red.
  rc->doingHitDetector = false;
  Frame();
  EXPECT_EQ(ui->redScreen->color, engine::Color(1, 1, 1, 0));
  EXPECT_EQ(ui->hitDetectorSet[2]->color, engine::Color(1, 1, 1, 0));
  EXPECT_FALSE(ui->previousHitDetector);
}

TEST_F(HudWorld, RoundBarsByMode) {
  Build();
  rc->currentGameMode = "FFA";
  Frame();
  EXPECT_FALSE(ui->roundHow->gameObject().activeSelf());
  EXPECT_TRUE(ui->roundHowFFA->gameObject().activeSelf());
  EXPECT_FALSE(ui->roundCounterScoreText->gameObject().activeSelf());
  // The same HUD goes from FFA to NORMAL, so this also checks that the bar hidden by the first
  // mode is switched on again.
  rc->currentGameMode = "NORMAL";
  // Two different scores, so that swapped sides would fail.
  rc->teamANormalScore = 2;
  rc->teamBNormalScore = 5;
  Frame();
  EXPECT_TRUE(ui->roundHow->gameObject().activeSelf());
  EXPECT_FALSE(ui->roundHowFFA->gameObject().activeSelf());
  EXPECT_EQ(ui->roundCounterScoreText->text, "2");
  EXPECT_EQ(ui->roundTerorScoreText->text, "5");
  EXPECT_FALSE(ui->roundBomb->gameObject().activeSelf());  // no bomb planted
}

// Which blink starts at a given fraction of the fuse left: the first matching band wins.
TEST_F(HudWorld, BlinkRhythmBands) {
  Build();
  rc->currentGameMode = "NORMAL";
  gs().C4on = true;
  // Each row gives the fuse fraction after the step and the blink expected there. A null task
  // means that the fuse is too short for a new blink, so pip1 must stay false as well.
  struct {
    float bombTime;
    const char* task;
  } rows[] = {{0.9f, "OnOff40"},  {0.555f, "OnOff40"}, {0.5f, "OnOff20"}, {0.25f, "OnOff10"},
              {0.15f, "OnOff05"}, {0.05f, "OnOff0"},   {0.009f, nullptr}};
  for (const auto& r : rows) {
    // A blink started by the previous row could still be running and pass for this row's. Stopping
    // all five and clearing pip1 lets the next frame choose from scratch.
    for (const char* t : {"OnOff40", "OnOff20", "OnOff10", "OnOff05", "OnOff0"}) ui->StopTask(t);
    ui->pip1 = false;
    ui->bombTime = r.bombTime + 0.02f / 45;  // this frame's step brings it to r.bombTime
    Frame(0.02f);
    // One frame takes 0.02 / 45, about 0.00044, off the fuse. The tolerance is far smaller, so a
    // frame that took no step would be noticed.
    EXPECT_NEAR(ui->bombTime, r.bombTime, 1e-5);
    // Checks every name, so a second blink running beside the right one also fails. The null test
    // comes first because a std::string must not be built from a null pointer.
    for (const char* t : {"OnOff40", "OnOff20", "OnOff10", "OnOff05", "OnOff0"})
      EXPECT_EQ(ui->IsTaskRunning(t), r.task && std::string(r.task) == t) << r.bombTime << " " << t;
    EXPECT_EQ(ui->pip1, r.task != nullptr) << r.bombTime;
  }
  // The last row started no blink, yet the bomb bar and its icon stay visible for as long as C4on
  // is set.
  EXPECT_TRUE(ui->roundBomb->gameObject().activeSelf());
  EXPECT_TRUE(ui->roundBombIcon->gameObject().activeSelf());
  // No bomb: the rhythm resets.
  gs().C4on = false;
  Frame();
  // The fuse is a fraction, so 1 means full: the next bomb starts with its whole fuse.
  EXPECT_EQ(ui->bombTime, 1);
  EXPECT_FALSE(ui->pip1);
}

TEST_F(HudWorld, TheOnOff40BlinkIsWhiteTwoSecondsThenRedBriefly) {
  Build();
  rc->currentGameMode = "NORMAL";
  gs().C4on = true;
  // The first frame starts the task and already paints the icon white. The whole test runs 110
  // frames, or 2.2 s, which uses about 0.049 of the fuse. A fuse that starts at 1 therefore stays
  // above 0.9, within the OnOff40 band.
  Frame(0.02f);
  EXPECT_TRUE(ui->IsTaskRunning("OnOff40"));
  EXPECT_EQ(ui->roundBombIcon->color, engine::Color(1, 1, 1, 1));
  for (int i = 0; i < 100; ++i) Frame(0.02f);  // 2 s
  // One frame more than the 2 s, so that the wait has surely run out before the colour is read.
  Frame(0.02f);
  EXPECT_EQ(ui->roundBombIcon->color, engine::Color(1, 0, 0, 1));
  // Eight frames are 0.16 s, enough for the short red phase to end.
  for (int i = 0; i < 8; ++i) Frame(0.02f);
  EXPECT_TRUE(ui->IsTaskRunning("OnOff40"));  // the next blink began
}

}  // namespace

#include "combat/FPSWeapon.hpp"
#include "combat/PlayerWeapons.hpp"
#include "combat/WeaponSet.hpp"

namespace {

TEST_F(HudWorld, AScopedSniperRifleReplacesTheRoundBarAndBlanksTheCash) {
  Build();
  PlayerNetwork& me = AddPlayer(1);
  rc->currentGameMode = "TDM";
  // The HUD reaches the ammo through a chain that is wired by hand here: the player's
  // playerWeapons, its currentSelectedWeapon, and that weapon's wSettings.
  auto& weapons = me.gameObject().AddComponent<PlayerWeapons>();
  me.playerWeapons = &weapons;
  auto& awp = app.CreateObject("AWP").AddComponent<FPSWeapon>();
  awp.weaponName = "AWP";
  auto settings = std::make_shared<WeaponSet>();
  settings->fireType = FireType::SniperRifle;
  settings->bulletsPerClip = 10;
  settings->reserveBullets = 30;
  awp.wSettings = settings;
  weapons.currentSelectedWeapon = &awp;
  Frame();
  EXPECT_EQ(ui->weaponAndAmmoText->text, "10 / 30 AWP");
  EXPECT_FALSE(ui->crosshairRoot->activeSelf());  // sniper rifles have no crosshair
  EXPECT_TRUE(ui->roundHow->gameObject().activeSelf());
  // The cash is shown while unscoped, so the empty text below is the scope's doing.
  EXPECT_NE(ui->cashText->text, "");

  // Scoped: the scope picture, sized (ratio x H, H), replaces the round bar; the cash goes blank.
  auto scope = engine::Texture2D::Solid("scope", 400, 200, engine::Color(0, 0, 0, 1));
  gs().currentScopeTexture = scope;
  Frame();
  EXPECT_TRUE(ui->sniperScope->gameObject().activeSelf());
  // The 400 x 200 texture has a ratio of 2, which makes the picture 2 * 562 = 1124 wide at the
  // height of 562.
  EXPECT_EQ(engine::ui::RectTransform::Of(ui->sniperScope->gameObject()).sizeDelta(), engine::Vector2(2 * 562, 562));
  // The mode is still TDM, but the bars now stand as they do in FFA: roundHow and the counter
  // score off, roundHowFFA on.
  EXPECT_FALSE(ui->roundHow->gameObject().activeSelf());
  EXPECT_TRUE(ui->roundHowFFA->gameObject().activeSelf());
  EXPECT_FALSE(ui->roundCounterScoreText->gameObject().activeSelf());
  EXPECT_EQ(ui->cashText->text, "");
  // Clearing the texture is all it takes to leave the scope; the next frame brings the normal bar
  // back.
  gs().currentScopeTexture = nullptr;
  Frame();
  EXPECT_FALSE(ui->sniperScope->gameObject().activeSelf());
  EXPECT_TRUE(ui->roundHow->gameObject().activeSelf());
}

}  // namespace
