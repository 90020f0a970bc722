#include "ClientProgram.hpp"

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>

#include "content/demo/DemoScene.hpp"
#include "engine/App.hpp"
#include "engine/audio/AudioDevice.hpp"
#ifdef VANTRELL_HAS_FRONTEND
#include "engine/frontend/Frontend.hpp"
#include "engine/frontend/SdlAudioDevice.hpp"
#endif

namespace {

engine::AppConfig MakeConfig(const ClientOptions& o) {
  engine::AppConfig c;
  c.name = "client";
  c.profile = o.profile;
  if (!o.dataDir.empty()) c.dataFolder = o.dataDir;
  c.persistentPrefs = true;
  return c;
}

// Frames on the wall clock until the App quits, `stop` says so, or `quitAfter` seconds passed.
void RunFor(engine::App& app, double quitAfter, const std::function<bool()>& stop) {
  const auto start = std::chrono::steady_clock::now();
  app.RunWallClock([&] {
    if (stop && stop()) return false;
    if (quitAfter < 0) return true;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < quitAfter;
  });
}

int RunHeadless(engine::App& app, const ClientOptions& o) {
  app.AddService<engine::SilentAudioDevice>();
  if (o.width > 0 || o.height > 0) app.screen.SetResolution(o.width, o.height, false);
  if (o.demo) content::demo::BuildDemo(app);
  app.log.Info("client: running headless");
  RunFor(app, o.quitAfter, {});
  return 0;
}

}  // namespace

int RunClient(const ClientOptions& o) {
  engine::App app(MakeConfig(o));
  bool headless = o.headless;
#ifndef VANTRELL_HAS_FRONTEND
  if (!headless) app.log.Info("client: built without the window frontend; running headless");
  headless = true;
#endif
  if (headless) {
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
  fe::Frontend* frontend = nullptr;
  try {
    frontend = &app.AddService<fe::Frontend>(app, fc);
  } catch (const std::exception& e) {
    app.log.Error(std::string("client: no window (") + e.what() + ")");
    if (o.screenshotAfter >= 0) return 1;
    app.log.Info("client: going on without a window");
    return RunHeadless(app, o);
  }
  app.AddService<fe::SdlAudioDevice>(app);
  if (o.demo) content::demo::BuildDemo(app);
  RunFor(app, o.quitAfter, [frontend] { return frontend->closed(); });
#endif
  return 0;
}
