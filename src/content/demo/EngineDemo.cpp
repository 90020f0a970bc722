/*
 * Runs a small scripted scene with a fixed frame length and prints one text line per frame. The
 * components push messages into DemoEvents, which the App holds as a single shared value, and the
 * driver loop drains it after each Step, so a message lands on the line of the frame that raised
 * it. The ball template has to be registered before the countdown task instantiates it, and the
 * driver then looks the clone up by name.
 */
#include "content/demo/EngineDemo.hpp"

#include <fmt/format.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/App.hpp"
#include "engine/Format.hpp"

namespace content::demo {

using namespace engine;

namespace {

// What happened this frame, gathered by the demo components and printed by the driver.
struct DemoEvents {
  std::vector<std::string> lines;
};

class Turret : public Component {
 public:
  float degreesPerSecond = 120.0f;
  void Update() override { transform().Rotate(Vector3::up(), degreesPerSecond * app().time.deltaTime, Space::World); }
};

class Ball : public Component {
 public:
  Vector3 velocity{1.0f, 4.0f, 0.0f};
  int bounces = 0;
  void FixedUpdate() override {
    float dt = app().time.fixedDeltaTime;
    velocity.y -= 9.81f * dt;
    Vector3 p = transform().position() + velocity * dt;
    // Landing puts the ball back at 0.25 and keeps 60% of its speed: falling at 5, it leaves
    // upwards at 3.
    if (p.y < 0.25f) {
      p.y = 0.25f;
      velocity.y = -velocity.y * 0.6f;
      ++bounces;
      app().Global<DemoEvents>().lines.push_back(fmt::format("ball bounce {} at x={}", bounces, TwoDecimals(p.x)));
    }
    transform().SetPosition(p);
  }
};

class Beacon : public Component {
 public:
  bool lit = false;
  void Start() override {
    InvokeRepeating("Blink", 0.5f, 0.5f, [this] {
      lit = !lit;
      app().Global<DemoEvents>().lines.push_back(lit ? "beacon on" : "beacon off");
    });
  }
};

class Countdown : public Component {
 public:
  void Start() override { StartTask("countdown", Run()); }

 private:
  // Three half-second waits put the launch about 1.5 s after the start and the removal about 1 s
  // later, so the default 3 s run shows both.
  Task Run() {
    for (int n = 3; n > 0; --n) {
      app().Global<DemoEvents>().lines.push_back("launch in " + std::to_string(n));
      co_await Seconds(0.5f);
    }
    app().Global<DemoEvents>().lines.push_back("launch!");
    GameObject* ball = app().templates.Instantiate("Ball", {0, 2, 0});
    app().Global<DemoEvents>().lines.push_back("spawned " + ball->name());
    co_await Seconds(1.0f);
    if (GameObject* b = GameObject::Find("Ball(Clone)")) Destroy(b);
    // Destroy only queues the ball. End-of-frame tasks run before queued objects are destroyed, so
    // the message is logged while the ball still exists, yet the driver, which prints after the
    // Step, no longer finds it.
    co_await EndOfFrame();
    app().Global<DemoEvents>().lines.push_back("ball removed");
  }
};

}  // namespace

int RunEngineDemo(std::ostream& out, const EngineDemoOptions& options) {
  AppConfig config;
  config.name = "demo";
  config.seed = options.seed;
  config.logToStderr = false;
  App app(config);
  app.templates.Register("Ball", [](GameObject& root) { root.AddComponent<Ball>(); });
  app.scenes.Register(0, "Demo", [](Scene& s) {
    s.CreateObject("Turret").AddComponent<Turret>();
    s.CreateObject("Beacon").AddComponent<Beacon>();
    s.CreateObject("Countdown").AddComponent<Countdown>();
  });
  app.scenes.LoadScene(0);

  const float dt = 1.0f / static_cast<float>(options.framesPerSecond);
  // Adding 0.5 rounds to the nearest frame instead of truncating: 3 s at 30 fps gives 90.5, cut to
  // 90.
  const int frames = static_cast<int>(options.seconds * static_cast<float>(options.framesPerSecond) + 0.5f);
  out << fmt::format("engine demo: {} frames of {} s\n", frames, ShortFloat(dt));
  for (int f = 0; f < frames; ++f) {
    app.Step(dt);
    auto& events = app.Global<DemoEvents>().lines;
    std::string line = fmt::format("f{:03} t={} yaw={:>3}", app.time.frameCount, TwoDecimals(app.time.time),
                                   Mathf::RoundToInt(app.Find("Turret")->transform().eulerAngles().y));
    if (GameObject* ball = app.Find("Ball(Clone)")) {
      Vector3 p = ball->transform().position();
      line += fmt::format(" ball=({},{})", TwoDecimals(p.x), TwoDecimals(p.y));
    }
    for (const auto& e : events) line += " | " + e;
    events.clear();
    out << line << '\n';
  }
  out << fmt::format("done: {} frames, {} s of game time, {} objects\n", app.time.frameCount,
                     TwoDecimals(app.time.time), app.scenes.activeScene().objects().size());
  return frames;
}

}  // namespace content::demo
