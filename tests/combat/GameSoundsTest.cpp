// Every sound the game plays exists: each weapon's shot and handling clips (the shots differ by
// weapon class), the hit and step sounds, the bomb's, the grenade's and the explosion's, and the
// round controller's buy, win, streak and defuse cues; the flashbang white-out is on the player.
#include <set>

#include "combat/ExplosionScript.hpp"
#include "combat/FlashbangEffectScript.hpp"
#include "combat/Grenade.hpp"
#include "content/RoomControllerTemplate.hpp"
#include "content/ThrowableTemplates.hpp"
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

}  // namespace
