/*
 * Runs the client's App from its options to the exit code, with a window or headless. RunClient
 * tries the window first unless told otherwise and falls back to RunHeadless when the frontend
 * cannot start. Either way the App gets the demo scene or the whole game, then the bots, and
 * RunFor drives frames until a stop condition holds. StartGame's owner holds the embedded servers;
 * MakeCrew looks them up there, so the game has to be started before the crew is made.
 */
#include "ClientProgram.hpp"

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>

#include "GameServices.hpp"
#include "bots/BotCrew.hpp"
#include "content/Assets.hpp"
#include "content/Game.hpp"
#include "content/MenuFeatures.hpp"
#include "content/demo/DemoScene.hpp"
#include "engine/App.hpp"
#include "engine/audio/AudioDevice.hpp"
#include "engine/gui/GuiService.hpp"
#include "engine/ui/CanvasService.hpp"
#include "platform/backend/HttpBackendTransport.hpp"
#include "platform/backend/InProcessBackendTransport.hpp"
#include "platform/rooms/EnetClientLink.hpp"
#include "server/backend/BackendService.hpp"
#include "server/rooms/LoopbackHub.hpp"
#ifdef VANTRELL_HAS_FRONTEND
#include "engine/frontend/Frontend.hpp"
#include "engine/frontend/SdlAudioDevice.hpp"
#endif

namespace {

engine::AppConfig MakeConfig(const ClientOptions& o) {
  engine::AppConfig c;
  c.name = "client";
  c.profile = o.profile;
  // An empty dataDir leaves the App's default folder in place.
  if (!o.dataDir.empty()) c.dataFolder = o.dataDir;
  c.persistentPrefs = true;
  return c;
}

// Frames on the wall clock until the App quits, `stop` says so, or `quitAfter` seconds passed.
void RunFor(engine::App& app, double quitAfter, const std::function<bool()>& stop) {
  const auto start = std::chrono::steady_clock::now();
  app.RunWallClock([&] {
    // The stop function comes first because it also steps the bots, so it has to run on every
    // check, with or without a time limit. A quitAfter of 0 ends the run at the first check; a
    // negative one sets no limit.
    if (stop && stop()) return false;
    if (quitAfter < 0) return true;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < quitAfter;
  });
}

// The game from the launcher on: its services, scenes and the first load. The returned owner keeps
// the embedded servers for the App's life.
std::shared_ptr<void> StartGame(engine::App& app, const ClientOptions& o, bool window) {
  engine::App::Scope scope(app);
  const auto assets = content::AssetsFolder();
  content::ClientSettings settings;
  try {
    // A missing or broken settings file does not stop the client: the assignment never happens, so
    // settings keeps its defaults.
    settings = content::ClientSettings::Load(assets / "client" / "client.json");
  } catch (const std::exception& e) {
    app.log.Error(std::string("client: ") + e.what() + "; using the defaults");
  }
  // A desktop window stays a window; the lobby only sizes it.
  settings.fullScreen = false;
  (void)window;
  ServiceOptions so;
  so.backend = o.backend;
  so.rooms = o.rooms;
  so.signInConfig = o.signInConfig;
  so.assetsFolder = assets.string();
  so.localSignIn = settings.localSignIn;
  so.signInCodeLifetimeSeconds = settings.signInCodeLifetimeSeconds;
  so.region = settings.region;
  auto owned = AddGameServices(app, so);
  engine::gui::GuiService::Install(app);
  engine::ui::CanvasService::Ensure(app);
  content::RegisterGame(app, settings);
  // Set before the first scene loads, so the page is already known when the menu comes up.
  app.Global<content::MenuStartPage>().page = o.menuPage;
  // Loaded last: the services, the GUI, the canvas and the game's registration have to be in place
  // before a scene runs.
  app.scenes.LoadScene(0);
  return owned;
}

// The bots beside the player: on the same embedded servers, or on the running ones the player uses.
std::unique_ptr<bots::BotCrew> MakeCrew(engine::App& app, const ClientOptions& o, const std::shared_ptr<void>& game) {
  // No bots means a null crew, which WithCrew accepts.
  if (o.bots <= 0) return nullptr;
  const EmbeddedServers servers = EmbeddedOf(game);
  bots::BotCrewOptions c;
  c.bots = o.bots;
  c.seed = app.random.Range(1, 1 << 30);
  // Options get a factory, not a link, so the crew can make links as it needs them. The captured
  // shared_ptr keeps the hub alive as long as the factory exists.
  if (servers.hub) {
    auto hub = servers.hub;
    c.roomLink = [hub] { return hub->CreateLink(); };
  } else {
    std::string host;
    int port = 0;
    ParseHostPort(o.rooms, host, port);
    // The command line accepts ports of 1 to 65535 only, so the cast keeps the number whole.
    c.roomLink = [host, port] { return std::make_unique<platform::EnetClientLink>(host, static_cast<uint16_t>(port)); };
  }
  // The same choice for the backend: calls go straight to the embedded service, or over HTTP to
  // the named one. If there is neither, c.backend stays unset.
  if (servers.backend) {
    auto service = servers.backend;
    c.backend = [service]() -> std::unique_ptr<platform::BackendTransport> {
      return std::make_unique<platform::InProcessBackendTransport>(
          [service](const protocol::backend::BackendCall& call) { return service->Handle(call); });
    };
  } else if (!o.backend.empty()) {
    std::string host;
    int port = 0;
    ParseHostPort(o.backend, host, port);
    c.backend = [host, port]() -> std::unique_ptr<platform::BackendTransport> {
      return std::make_unique<platform::HttpBackendTransport>(host, port);
    };
  }
  app.log.Info("client: " + std::to_string(o.bots) + " bots open room \"" + c.roomName + "\" (" + c.mode + ", " +
               c.map + ")");
  return std::make_unique<bots::BotCrew>(std::move(c));
}

// The player's frame, then one of every bot with the same time step.
std::function<bool()> WithCrew(engine::App& app, bots::BotCrew* crew, std::function<bool()> stop) {
  return [&app, crew, stop] {
    // The crew steps before stop is asked. A time step of 0, as when no frame time has been
    // measured yet, is replaced by 1/60 s so that the bots still advance. The crew is a plain
    // pointer here; the caller keeps it alive until RunFor returns.
    if (crew) crew->Step(app.time.unscaledDeltaTime > 0 ? app.time.unscaledDeltaTime : 1.0f / 60);
    return stop && stop();
  };
}

int RunHeadless(engine::App& app, const ClientOptions& o) {
  app.AddService<engine::SilentAudioDevice>();
  if (o.width > 0 || o.height > 0) app.screen.SetResolution(o.width, o.height, false);
  std::shared_ptr<void> game;
  if (o.demo)
    content::demo::BuildDemo(app);
  else
    game = StartGame(app, o, false);
  // The demo starts no game services, so there is nothing for bots to connect to.
  auto crew = o.demo ? nullptr : MakeCrew(app, o, game);
  app.log.Info("client: running headless");
  RunFor(app, o.quitAfter, WithCrew(app, crew.get(), {}));
  return 0;
}

}  // namespace

int RunClient(const ClientOptions& o) {
  engine::App app(MakeConfig(o));
  // A build without the frontend forces this to true below, and the window code is not compiled
  // in.
  bool headless = o.headless;
#ifndef VANTRELL_HAS_FRONTEND
  if (!headless) app.log.Info("client: built without the window frontend; running headless");
  headless = true;
#endif
  if (headless) {
    // Fails at once instead of running to the end without writing the picture.
    if (o.screenshotAfter >= 0) {
      app.log.Error("client: --screenshot-after needs the window");
      return 1;
    }
    return RunHeadless(app, o);
  }
#ifdef VANTRELL_HAS_FRONTEND
  namespace fe = engine::frontend;
  fe::FrontendConfig fc;
  fc.window.width = o.width > 0 ? o.width : app.screen.width();
  fc.window.height = o.height > 0 ? o.height : app.screen.height();
  fc.screenshotAfter = o.screenshotAfter;
  fc.screenshotPath = o.screenshotPath;
  fc.screenshotOfWindow = o.screenshotWindow;
  fe::Frontend* frontend = nullptr;
  try {
    frontend = &app.AddService<fe::Frontend>(app, fc);
  } catch (const std::exception& e) {
    app.log.Error(std::string("client: no window (") + e.what() + ")");
    // A screenshot run cannot do its job without a window, so it fails; any other run goes on
    // headless.
    if (o.screenshotAfter >= 0) return 1;
    app.log.Info("client: going on without a window");
    return RunHeadless(app, o);
  }
  // Added only once the window exists, because the fallback to RunHeadless adds the silent device
  // instead.
  app.AddService<fe::SdlAudioDevice>(app);
  std::shared_ptr<void> game;
  if (o.demo)
    content::demo::BuildDemo(app);
  else
    game = StartGame(app, o, true);
  auto crew = o.demo ? nullptr : MakeCrew(app, o, game);
  RunFor(app, o.quitAfter, WithCrew(app, crew.get(), [frontend] { return frontend->closed(); }));
#endif
  return 0;
}
