/*
 * Registers two templates, the match object and the grenade pickup spot, each as a callback that
 * adds components to an empty root and hangs one child object under it. The callbacks capture
 * nothing, so each instance is assembled from scratch, and references between components are set
 * while the object is being built.
 */
#include "content/RoomControllerTemplate.hpp"

#include "combat/BuyMenu.hpp"
#include "combat/FPSMouseLook.hpp"
#include "combat/GrenadeOpen.hpp"
#include "combat/GrenadeSpot.hpp"
#include "content/HudArt.hpp"
#include "engine/App.hpp"
#include "engine/Camera.hpp"
#include "engine/ShapeRenderer.hpp"
#include "engine/audio/AudioSource.hpp"
#include "hud/MultiplayerChat.hpp"
#include "hud/OptionsSettings.hpp"
#include "hud/RoomUI.hpp"
#include "hud/Scoreboard.hpp"
#include "launcher/LanguageFile.hpp"
#include "launcher/xmlReader.hpp"
#include "match/RoomController.hpp"
#include "match/Wire.hpp"
#include "platform/rooms/NetworkView.hpp"

namespace content {

void RegisterRoomControllerTemplate(engine::App& app) {
  app.templates.Register(kRoomControllerTemplate, [](engine::GameObject& root) {
    root.AddComponent<platform::NetworkView>();
    RoomController& rc = root.AddComponent<RoomController>();
    AssignHudSprites(root.AddComponent<RoomUI>());
    AssignChatTextures(root.AddComponent<MultiplayerChat>());
    auto& board = root.AddComponent<Scoreboard>();
    AssignScoreboardTextures(board);
    // Scoreboard, buy menu and options screen are added switched off, so something else has to
    // enable them; the HUD and the chat keep their default state.
    board.SetEnabled(false);
    root.AddComponent<BuyMenu>().SetEnabled(false);
    root.AddComponent<OptionsSettings>().SetEnabled(false);
    // This runs inside the callback, so the language file is loaded again for each match object
    // built.
    root.AddComponent<xmlReader>().dictonary = LoadLanguageFile();
    root.AddComponent<engine::AudioSource>();

    engine::GameObject& cam = root.scene().CreateObject(wire::scene::WelcomeCamera);
    cam.transform().SetParent(&root.transform(), false);
    rc.welcomeCamera = engine::Ref<engine::Camera>(cam.AddComponent<engine::Camera>());
    cam.AddComponent<FPSMouseLook>().axes = FPSMouseLook::RotationAxes::MouseOrbit;
    // Must stay equal to kPlayerTemplate, the name under which the player object is registered;
    // the text is repeated here, so change both together.
    rc.playerPrefab = "Player";
  });
  // A grenade pickup spot: the grenade lying there, taken by walking over it, back after a while.
  app.templates.Register(kGrenadeSpotTemplate, [](engine::GameObject& root) {
    auto& open = root.AddComponent<GrenadeOpen>();
    auto& spot = root.AddComponent<GrenadeSpot>();
    engine::GameObject& grenade = root.scene().CreateObject("SpotGrenade");
    grenade.transform().SetParent(&root.transform(), false);
    // The lift of 0.1 is half the size of 0.2 given to the sphere below.
    grenade.transform().SetLocalPosition({0, 0.1f, 0});
    auto& shape = grenade.AddComponent<engine::ShapeRenderer>();
    shape.shape = engine::ShapeRenderer::Shape::Sphere;
    shape.size = engine::Vector3::one() * 0.2f;
    shape.color = engine::Color(0.3f, 0.38f, 0.2f, 1);
    // Both components point at this one child, so whatever either does to it is seen by the other.
    spot.sgr = &grenade;
    open.GrenadeDownMe = &grenade;
  });
}

}  // namespace content
