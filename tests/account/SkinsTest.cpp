// Equipped skins on networked bodies: every client dresses a body from its creator's four skin
// properties, the default where one is missing or out of range.
#include "account/Bridge.hpp"
#include "account/QVCustomWeapon.hpp"
#include "account/SOCWeapon.hpp"
#include "content/Skins.hpp"
#include "engine/GameObject.hpp"
#include "engine/Resources.hpp"
#include "platform/rooms/NetworkView.hpp"
#include "platform/rooms/RoomValues.hpp"
#include "support/LoopbackRoom.hpp"

namespace {

using Quorvel::QVCustomWeapon;
using Quorvel::SkinRenderer;

constexpr const char* kBody = "SkinBody";

// A body with the four rifles, each a view model of three parts and a world model.
void RegisterBody(engine::App& app) {
  // The body only names its rifles; the skins come from the assets registered here, once in each
  // client's own app.
  content::RegisterSkins(app);
  app.templates.Register(kBody, [](engine::GameObject& root) {
    auto& weapon = root.AddComponent<QVCustomWeapon>();
    for (const char* key : {"ak47", "aug", "famas", "m4a1"}) {
      auto& view = root.scene().CreateObject(std::string(key) + "View");
      view.transform().SetParent(&root.transform(), false);
      auto& viewRenderer = view.AddComponent<SkinRenderer>();
      // All three parts start on one blank material. The count matters more than the content: a
      // skin has three materials, and a view model with another number of parts would keep what it
      // wears, as the last test shows.
      auto slot = std::make_shared<Quorvel::SkinMaterial>();
      viewRenderer.SetMaterials({slot, slot, slot});
      auto& world = root.scene().CreateObject(std::string(key) + "World");
      world.transform().SetParent(&root.transform(), false);
      auto& worldRenderer = world.AddComponent<SkinRenderer>();
      weapon.weaponClasses.push_back(
          {key, engine::Ref<SkinRenderer>(viewRenderer), engine::Ref<SkinRenderer>(worldRenderer)});
    }
  });
}

// `rifle` is the position in the loaded asset list (0 ak47, 1 aug, 2 famas, 3 m4a1). The result
// refers into the asset, not into the temporary list, so it is good only while the app keeps that
// asset. A bad index throws from at().
const Quorvel::CWeapon& Skin(engine::App& app, int rifle, int index) {
  // Resources::Get() takes no app, so the scope decides whose assets are read.
  engine::App::Scope scope(app);
  return engine::Resources::Get().LoadAll<Quorvel::SOCWeapon>("weapons").at(rifle)->weapons.at(index);
}

// The bodies of `app` and what their slots wear.
std::vector<QVCustomWeapon*> Bodies(engine::App& app) {
  engine::App::Scope scope(app);
  return app.FindObjectsOfType<QVCustomWeapon>();
}
// The result refers into the body's own vector, so don't hold it across a push_back to
// weaponClasses. An unknown key throws, which fails the test with the slot's name.
const Quorvel::WeaponClass& Slot(QVCustomWeapon& body, const std::string& key) {
  for (const auto& s : body.weaponClasses)
    if (s.name == key) return s;
  throw std::runtime_error("no slot " + key);
}

TEST(Skins, TheAssetsHoldTheFourRiflesInIndexOrderWithTheirSkinsInEnumerationOrder) {
  engine::App app(testing_support::QuietConfig());
  engine::App::Scope scope(app);
  content::RegisterSkins(app);
  const auto rifles = engine::Resources::Get().LoadAll<Quorvel::SOCWeapon>("weapons");
  // A failed ASSERT leaves the test, so the fixed indices below are never read from a shorter
  // list.
  ASSERT_EQ(rifles.size(), 4u);
  const std::pair<const char*, std::size_t> expected[] = {{"ak47", 8}, {"aug", 2}, {"famas", 3}, {"m4a1", 9}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rifles[i]->name, expected[i].first);
    // This guards the direct reads after the loop too: ak47's 8 skins make index 7 its last,
    // m4a1's 9 make index 8 its last.
    ASSERT_EQ(rifles[i]->weapons.size(), expected[i].second) << rifles[i]->name;
    EXPECT_EQ(rifles[i]->weapons[0].name, "default");
    for (const auto& skin : rifles[i]->weapons) {
      EXPECT_EQ(skin.materials.size(), 3u) << skin.name;
      EXPECT_NE(skin.world, nullptr) << skin.name;
    }
  }
  EXPECT_EQ(rifles[0]->weapons[7].name, "wasteland");
  EXPECT_EQ(rifles[3]->weapons[5].name, "goldencoin");
  EXPECT_EQ(rifles[3]->weapons[8].name, "toxicator");
}

TEST(Skins, EveryClientDressesABodyFromItsCreatorsPropertiesWithDefaultsForTheMissingOnes) {
  roomtest::LoopbackRoom room;
  auto& owner = room.Join("owner", RegisterBody);
  auto& other = room.Join("other", RegisterBody);
  {
    engine::App::Scope scope(*owner.app);
    // No "aug"; an m4a1 index no skin has.
    owner.rooms->SetLocalPlayerProperties(
        {{"ak47", platform::ToValue(2)}, {"famas", platform::ToValue(1)}, {"m4a1", platform::ToValue(99)}});
  }
  // Lets the properties travel first, so that the other client has them when the body arrives.
  room.Run(0.2f);
  {
    engine::App::Scope scope(*owner.app);
    ASSERT_NE(owner.rooms->Instantiate(kBody, {}, {}), nullptr);
  }
  ASSERT_TRUE(room.StepUntil([&] { return Bodies(*other.app).size() == 1; }));
  // Materials are compared as pointers, so each client's body is held against the assets of its
  // own app.
  for (auto* m : {&owner, &other}) {
    auto bodies = Bodies(*m->app);
    ASSERT_EQ(bodies.size(), 1u);
    QVCustomWeapon& body = *bodies[0];
    EXPECT_EQ(Slot(body, "ak47").viewRenderer->materials(), Skin(*m->app, 0, 2).materials);  // astro
    EXPECT_EQ(Slot(body, "ak47").worldRenderer->material(), Skin(*m->app, 0, 2).world);
    EXPECT_EQ(Slot(body, "famas").viewRenderer->materials(), Skin(*m->app, 2, 1).materials);  // pixel
    // With no "aug" property the index falls back to 0, the skin named "default".
    EXPECT_EQ(Slot(body, "aug").viewRenderer->materials(), Skin(*m->app, 1, 0).materials);    // default
    // 99 is past m4a1's last index, 8, so the slot takes skin 0 and not the nearest valid one.
    EXPECT_EQ(Slot(body, "m4a1").viewRenderer->materials(), Skin(*m->app, 3, 0).materials);   // out of range
  }
  // A body made again (the next spawn) in the same skins logs nothing new: a line per slot and change.
  auto dressLines = [](engine::App& app) {
    int n = 0;
    for (const auto& line : app.log.Texts())
      if (line.find("QVCustomWeapon.cs  key is ") == 0) ++n;
    return n;
  };
  // One line for each of the four slots; the two that fell back to the default log as well.
  EXPECT_EQ(dressLines(*other.app), 4);
  {
    engine::App::Scope scope(*owner.app);
    ASSERT_NE(owner.rooms->Instantiate(kBody, {}, {}), nullptr);
  }
  ASSERT_TRUE(room.StepUntil([&] { return Bodies(*other.app).size() == 2; }));
  EXPECT_EQ(dressLines(*other.app), 4);
  // The creator's own app has built both bodies too, and also stays at four lines.
  EXPECT_EQ(dressLines(*owner.app), 4);
}

TEST(Skins, AViewModelWithAnotherPartCountKeepsItsMaterialsButTheWorldModelChanges) {
  engine::App app(testing_support::QuietConfig());
  engine::App::Scope scope(app);
  content::RegisterSkins(app);
  // No room is joined here, so the list is put on the bridge by hand, before Test() and the static
  // Skin lookup, neither of which is passed one.
  Quorvel::Bridge::Get().SOCWeapons = engine::Resources::Get().LoadAll<Quorvel::SOCWeapon>("weapons");
  auto& root = app.CreateObject("Preview");
  auto& weapon = root.AddComponent<QVCustomWeapon>();
  auto& view = root.AddComponent<SkinRenderer>();
  auto two = std::make_shared<Quorvel::SkinMaterial>();
  // Two parts against the skin's three materials: the mismatch under test.
  view.SetMaterials({two, two});
  auto& world = app.CreateObject("World").AddComponent<SkinRenderer>();
  weapon.weaponClasses.push_back({"aug", engine::Ref<SkinRenderer>(view), engine::Ref<SkinRenderer>(world)});
  weapon.testClassName = "aug";
  // aug has two skins, so 1 is its last valid index, the one logged as "colorful" below.
  weapon.testWeaponId = 1;
  weapon.Test();
  // The same two pointers as before Test(), so nothing was replaced, not even the parts that had a
  // counterpart in the skin.
  EXPECT_EQ(view.materials(), (std::vector<std::shared_ptr<const Quorvel::SkinMaterial>>{two, two}));
  EXPECT_EQ(world.material(), QVCustomWeapon::Skin("aug", 1)->world);
  // The change is logged although the view model kept its materials.
  EXPECT_EQ(app.log.lines().back().text, "QVCustomWeapon.cs  key is aug weapon name is colorful");
}

}  // namespace
