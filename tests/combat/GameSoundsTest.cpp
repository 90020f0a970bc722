// Every sound the game plays exists: each weapon's shot and handling clips (the shots differ by
// weapon class), the hit and step sounds, the bomb's, the grenade's and the explosion's, and the
// round controller's buy, win, streak and defuse cues; the flashbang white-out is on the player.
#include <set>

#include "combat/ExplosionScript.hpp"
#include "combat/FlashbangEffectScript.hpp"
#include "combat/Grenade.hpp"
#include "content/RoomControllerTemplate.hpp"
#include "content/Sounds.hpp"
#include "content/ThrowableTemplates.hpp"
#include "engine/audio/SoundSynth.hpp"
#include "player/C4.hpp"
#include "support/PlayerWorld.hpp"

namespace {

TEST(GameSounds, EveryNamedClipExists) {
  engine::App app(testing_support::QuietConfig(1, "sounds"));
  engine::App::Scope scope(app);
  content::RegisterPlayerTemplate(app);
  content::RegisterRoomControllerTemplate(app);

  engine::GameObject* player = app.templates.Instantiate(content::kPlayerTemplate);
  ASSERT_TRUE(player);
  auto* pn = player->GetComponent<PlayerNetwork>();
  auto* pw = player->GetComponent<PlayerWeapons>();
  EXPECT_TRUE(pn->hitSound);
  // The flashbang's white-out belongs to every player copy (switched on for the own one), ringing.
  auto* flash = player->GetComponent<FlashbangEffectScript>();
  ASSERT_TRUE(flash);
  EXPECT_EQ(pn->fbes, flash);
  EXPECT_TRUE(flash->FlashBang);
  EXPECT_EQ(pn->walkingSounds.size(), 4u);
  EXPECT_EQ(pn->ladderSounds.size(), 3u);
  for (const auto& s : pn->walkingSounds) EXPECT_TRUE(s);
  std::set<const engine::AudioClip*> rifleShots, pistolShots;
  for (const auto* list :
       {&pw->primaryWeapons, &pw->secondaryWeapons, &pw->specialWeapons, &pw->Grenade, &pw->Flash, &pw->C4})
    for (const WeaponSetPtr& w : *list) {
      for (const auto* c : {&w->fireSound, &w->takeInSound, &w->clipOut, &w->clipIn, &w->clipPull})
        EXPECT_TRUE(*c) << static_cast<int>(w->fireType);
      if (w->fireType == FireType::MachineGun) rifleShots.insert(w->fireSound.get());
      if (w->fireType == FireType::Pistol) pistolShots.insert(w->fireSound.get());
    }
  ASSERT_FALSE(rifleShots.empty());
  ASSERT_FALSE(pistolShots.empty());
  EXPECT_NE(*rifleShots.begin(), *pistolShots.begin());  // a rifle does not sound like a pistol

  auto* bomb = app.templates.Instantiate(content::kBombTemplate)->GetComponent<C4>();
  for (const auto* c : {&bomb->pip, &bomb->explode, &bomb->bombpl, &bomb->c4armed, &bomb->c4_plant}) EXPECT_TRUE(*c);
  EXPECT_TRUE(app.templates.Instantiate(content::kGrenadeTemplate)->GetComponent<Grenade>()->BomBsound);
  auto* fx = app.templates.Instantiate(content::kExplosionTemplate)->GetComponent<ExplosionScript>();
  ASSERT_EQ(fx->explosionSounds.size(), 2u);
  for (const auto& c : fx->explosionSounds) EXPECT_TRUE(c);

  auto* rc = app.templates.Instantiate(content::kRoomControllerTemplate)->GetComponent<RoomController>();
  for (const auto* c :
       {&rc->buySound, &rc->cashRegisterSound, &rc->ctWin, &rc->tWin, &rc->headShot, &rc->killingSpree, &rc->DoubleKill,
        &rc->Hattrick, &rc->Unstoppable, &rc->MonsterKill, &rc->MegaKill, &rc->UltraKill, &rc->GodLike,
        &rc->KillNormalDie, &rc->bombDisarm, &rc->Diffuse, &rc->DiffuseTake})
    EXPECT_TRUE(*c);
}

// The announcer's lines: each clip field of the round controller takes the spoken line of its own
// name when the build made them (espeak-ng), its tone motif otherwise.
TEST(GameSounds, TheAnnouncerSpeaksEachLineUnderItsOwnNameOrKeepsTheMotif) {
  engine::App app(testing_support::QuietConfig(1, "sounds"));
  engine::App::Scope scope(app);
  content::RegisterRoomControllerTemplate(app);
  auto* rc = app.templates.Instantiate(content::kRoomControllerTemplate)->GetComponent<RoomController>();
  const std::pair<const char*, const RoomController::Clip*> lines[] = {
      {"DoubleKill", &rc->DoubleKill},       {"Hattrick", &rc->Hattrick}, {"killingSpree", &rc->killingSpree},
      {"Unstoppable", &rc->Unstoppable},     {"MegaKill", &rc->MegaKill}, {"UltraKill", &rc->UltraKill},
      {"MonsterKill", &rc->MonsterKill},     {"GodLike", &rc->GodLike},   {"headShot", &rc->headShot},
      {"KillNormalDie", &rc->KillNormalDie}, {"ctWin", &rc->ctWin},       {"tWin", &rc->tWin}};
  const bool spoken = !content::SpokenLines().empty();
  for (const auto& [name, clip] : lines) {
    ASSERT_TRUE(*clip) << name;
    if (spoken) {
      EXPECT_EQ((*clip)->name, std::string("spoken-") + name);
      EXPECT_GT((*clip)->length(), 0.3f) << name;  // words, not a click
      EXPECT_GT(engine::SoundSynth::Peak(**clip), 0.1f) << name;
    } else {
      EXPECT_EQ((*clip)->name.rfind("spoken-", 0), std::string::npos) << name;
    }
  }
  // The bomb's and the buy sounds are never words.
  EXPECT_EQ(rc->bombDisarm->name, "bomb-disarmed");

  // A made-up line: its quiet ends are cut, the samples read as 16-bit little-endian; a line the
  // build lacks keeps its motif.
  const char pcm[] = "\x00\x00\x00\x40\x00\xc0\x00\x00";
  const content::SpokenLine fake[] = {{"GodLike", 11025, pcm, 8}};
  auto godLike = content::SpokenClip(fake, "GodLike");
  ASSERT_TRUE(godLike);
  EXPECT_EQ(godLike->frequency, 11025);
  EXPECT_EQ(godLike->samples, (std::vector<float>{0.5f, -0.5f}));
  EXPECT_FALSE(content::SpokenClip(fake, "ctWin"));
  const content::MatchSounds made = content::MakeMatchSounds(fake);
  EXPECT_EQ(made.streaks.back()->name, "spoken-GodLike");
  EXPECT_EQ(made.ctWin->name, "ct-win");
  EXPECT_EQ(content::MakeMatchSounds({}).streaks.back()->name, "streak9");
}

}  // namespace
