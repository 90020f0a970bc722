/*
 * Pins down when and in which order an App calls its components and services, and what becomes of
 * objects that are switched off, searched for or destroyed. Probes append a line to a log vector
 * from inside their hooks; a test changes the world, runs frames with Step and compares the log.
 * Components and services keep only a reference to that vector. Some effects, such as Awake,
 * OnEnable and OnDisable, happen inside the call that causes them, while Start, Update and a plain
 * Destroy wait for a Step, so the place of each Step is part of what is tested.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "support/Recorder.hpp"

using namespace engine;
using testing_support::QuietConfig;
using testing_support::Recorder;

namespace {

// Keeps the lines that begin with the prefix, in their logged order. A short prefix selects a
// group: "c.OnD" matches both OnDisable and OnDestroy. Searching backwards from position 0 can
// match only at the start.
std::vector<std::string> Only(const std::vector<std::string>& log, const std::string& prefix) {
  std::vector<std::string> out;
  for (auto& l : log)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// Logs the phases that have no component hook of their own.
class PhaseProbe : public Component {
 public:
  explicit PhaseProbe(std::vector<std::string>& out) : out_(out) {}
  void Start() override {
    // Both are set going in Start, in the middle of the first frame, and neither logs anything
    // until the second.
    StartTask("probe", Probe());
    // The period is half of a 0.02 s frame, yet the second frame's log holds a single tick.
    InvokeRepeating("tick", 0.0f, 0.01f, [this] { out_.push_back("probe.Invoke"); });
  }

 private:
  // Each pass of the loop waits twice, so it logs one line after Update and one after the GUI pass
  // of the same frame. The loop never ends by itself.
  Task Probe() {
    for (;;) {
      co_await NextFrame();
      out_.push_back("probe.Task");
      co_await EndOfFrame();
      out_.push_back("probe.EndOfFrame");
    }
  }
  std::vector<std::string>& out_;
};

// Logs a line for each hook, which places the services' turns among those of the components in the
// same log.
class ServiceProbe : public AppService {
 public:
  explicit ServiceProbe(std::vector<std::string>& out) : out_(out) {}
  void OnMainThread() override { out_.push_back("service.MainThread"); }
  void OnInput() override { out_.push_back("service.Input"); }
  void AfterFixedStep() override { out_.push_back("service.AfterFixedStep"); }
  void AfterLateUpdate() override { out_.push_back("service.AfterLateUpdate"); }
  void OnDraw() override { out_.push_back("service.Draw"); }
  void OnEndOfFrame() override { out_.push_back("service.EndOfFrame"); }

 private:
  std::vector<std::string>& out_;
};

TEST(Lifecycle, OneFrameRunsThePhasesInOrder) {
  std::vector<std::string> log;  // outlives the App, whose shutdown still reports
  App app(QuietConfig());
  app.AddService<ServiceProbe>(log);
  GameObject& o = app.CreateObject("o");
  o.AddComponent<Recorder>(log, "a");
  o.AddComponent<PhaseProbe>(log);
  // A posted call waits for the next Step, so the check right below sees only the two hooks that
  // AddComponent itself ran.
  app.Post([&] { log.push_back("posted"); });
  EXPECT_EQ(log, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  log.clear();

  // First frame: Start, then one fixed step (0.02 s), Update, tasks, LateUpdate, draw, end.
  app.Step(0.02f);
  // The posted call comes before the first service hook. Start runs in the same frame as the first
  // FixedUpdate and Update, just ahead of them.
  EXPECT_EQ(log,
            (std::vector<std::string>{"posted", "service.MainThread", "service.Input", "a.Start", "a.FixedUpdate",
                                      "service.AfterFixedStep", "a.Update", "a.LateUpdate", "service.AfterLateUpdate",
                                      "service.Draw", "a.OnGUI", "service.EndOfFrame"}));
  log.clear();
  // Second frame: the task's NextFrame resumes after Update and before the delayed calls; its
  // EndOfFrame after the GUI pass.
  app.Step(0.02f);
  EXPECT_EQ(log, (std::vector<std::string>{"service.MainThread", "service.Input", "a.FixedUpdate",
                                           "service.AfterFixedStep", "a.Update", "probe.Task", "probe.Invoke",
                                           "a.LateUpdate", "service.AfterLateUpdate", "service.Draw", "a.OnGUI",
                                           "probe.EndOfFrame", "service.EndOfFrame"}));
}

TEST(Lifecycle, FixedStepsFollowTheAccumulatorAndTheCap) {
  std::vector<std::string> log;  // outlives the App, whose shutdown still reports
  App app(QuietConfig());
  app.CreateObject("o").AddComponent<Recorder>(log, "a");
  // The cases run on one App and each inherits the time left over by the one before, so their
  // order matters. The last one has 0.01 + 0.333 = 0.343 s to spend, which is 17 steps of 0.02 s.
  struct Case {
    float dt;
    int fixedSteps;
  };
  // 0.05 s: 2 steps (0.01 left); 0.05: 3 (0.0 left); 0.01: 0 (0.01 left); 1.0 is capped to 1/3 s: 17.
  for (Case c : {Case{0.05f, 2}, Case{0.05f, 3}, Case{0.01f, 0}, Case{1.0f, 17}}) {
    log.clear();
    app.Step(c.dt);
    EXPECT_EQ(static_cast<int>(Only(log, "a.FixedUpdate").size()), c.fixedSteps) << "dt " << c.dt;
  }
  EXPECT_NEAR(app.time.deltaTime, 1.0f / 3.0f, 1e-6);
  EXPECT_NEAR(app.time.unscaledDeltaTime, 1.0f / 3.0f, 1e-6);  // capped like the scaled one
}

TEST(Lifecycle, TimeScaleScalesTimeButNotRealTime) {
  std::vector<std::string> log;
  App app(QuietConfig());
  app.time.timeScale = 0.5f;
  for (int i = 0; i < 10; ++i) app.Step(0.1f);
  // Ten frames of 0.1 s at half speed add up to 0.5 s of game time and 1.0 s of unscaled time.
  EXPECT_NEAR(app.time.time, 0.5f, 1e-5);
  EXPECT_NEAR(app.time.unscaledTime, 1.0f, 1e-5);
  EXPECT_NEAR(app.time.realtimeSinceStartup, 1.0, 1e-6);
  EXPECT_EQ(app.time.frameCount, 10);
  // At scale 0 a frame adds no time to the fixed-step accumulator, so physics stands still while
  // frames go on.
  app.time.timeScale = 0.0f;
  app.CreateObject("o").AddComponent<Recorder>(log, "a");
  app.Step(0.1f);
  EXPECT_TRUE(Only(log, "a.FixedUpdate").empty());
}

TEST(Lifecycle, StartWaitsForTheComponentToBeLive) {
  std::vector<std::string> log;  // outlives the App, whose shutdown still reports
  App app(QuietConfig());
  GameObject& o = app.CreateObject("o");
  o.SetActive(false);
  Recorder& r = o.AddComponent<Recorder>(log, "a");
  // The component is disabled before its object becomes active, which separates the two
  // conditions: Awake needs an active object, OnEnable and Start need an enabled component as
  // well.
  r.SetEnabled(false);
  app.Step(0.02f);
  EXPECT_TRUE(log.empty());  // no Awake on an inactive object
  o.SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"a.Awake"}));  // awake, but disabled
  app.Step(0.02f);
  EXPECT_TRUE(Only(log, "a.Start").empty());
  // OnEnable runs inside this call, but Start waits for the next frame and comes before its other
  // hooks.
  r.SetEnabled(true);
  EXPECT_EQ(log.back(), "a.OnEnable");
  log.clear();
  app.Step(0.02f);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "a.Start");
  // Disabling and enabling again pairs OnDisable/OnEnable; Start stays once.
  log.clear();
  r.SetEnabled(false);
  r.SetEnabled(true);
  app.Step(0.02f);
  // The prefix takes in OnDisable, OnEnable and OnGUI. OnDisable must be the first of them, which
  // shows that the quick off and on was not swallowed.
  EXPECT_EQ(Only(log, "a.O").front(), "a.OnDisable");
  EXPECT_TRUE(Only(log, "a.Start").empty());
}

TEST(Lifecycle, AnInactiveParentDisablesItsChildren) {
  std::vector<std::string> log;  // outlives the App, whose shutdown still reports
  App app(QuietConfig());
  GameObject& parent = app.CreateObject("parent");
  GameObject& child = app.CreateObject("child");
  child.transform().SetParent(&parent.transform());
  child.AddComponent<Recorder>(log, "c");
  parent.SetActive(false);
  // The child's own switch stays on. Only its state in the hierarchy follows the parent, so it
  // comes back by itself when the parent does.
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_EQ(log.back(), "c.OnDisable");
  EXPECT_EQ(app.Find("child"), nullptr);  // lookups see active objects only
  parent.SetActive(true);
  EXPECT_EQ(log.back(), "c.OnEnable");
  EXPECT_EQ(app.Find("child"), &child);
}

TEST(Lifecycle, DestroyingAParentTakesItsChildrenAtTheEndOfTheFrame) {
  std::vector<std::string> log;  // outlives the App, whose shutdown still reports
  App app(QuietConfig());
  GameObject& parent = app.CreateObject("parent");
  GameObject& child = app.CreateObject("child");
  child.transform().SetParent(&parent.transform());
  child.AddComponent<Recorder>(log, "c");
  // A Ref turns false once its target is destroyed, so it can be tested after the Step, where the
  // plain reference to the child no longer can.
  Ref<GameObject> handle(child);
  Ref<Recorder> compHandle(child.GetComponent<Recorder>());
  log.clear();
  Destroy(&parent);
  EXPECT_TRUE(handle);  // deferred to the end of the frame
  app.Step(0.02f);
  EXPECT_FALSE(handle);
  EXPECT_FALSE(compHandle);
  // The child was never passed to Destroy, yet it gets the full sequence, OnDisable before
  // OnDestroy.
  EXPECT_EQ(Only(log, "c.OnD"), (std::vector<std::string>{"c.OnDisable", "c.OnDestroy"}));
  EXPECT_EQ(app.Find("parent"), nullptr);
}

TEST(Lifecycle, DestroyAfterADelayAndImmediately) {
  App app(QuietConfig());
  GameObject& a = app.CreateObject("a");
  GameObject& b = app.CreateObject("b");
  Ref<GameObject> ra(a), rb(b);
  Destroy(&a, 0.1f);
  DestroyImmediate(&b);
  EXPECT_FALSE(rb);
  // Four frames reach 0.08 s, short of the 0.1 s delay, so the object must still be there. The
  // fifth one reaches it.
  for (int i = 0; i < 4; ++i) app.Step(0.02f);
  EXPECT_TRUE(ra);
  app.Step(0.02f);  // t = 0.10
  EXPECT_FALSE(ra);
}

TEST(Lifecycle, ComponentLookups) {
  std::vector<std::string> log;  // outlives the App, whose shutdown still reports
  App app(QuietConfig());
  GameObject& root = app.CreateObject("root");
  GameObject& kid = app.CreateObject("kid");
  kid.transform().SetParent(&root.transform());
  Recorder& r1 = kid.AddComponent<Recorder>(log, "1");
  Recorder& r2 = kid.AddComponent<Recorder>(log, "2");
  EXPECT_EQ(root.GetComponent<Recorder>(), nullptr);
  // Searching the children returns the first component in the order of adding, while GetComponent
  // on the root looks at the root alone.
  EXPECT_EQ(root.GetComponentInChildren<Recorder>(), &r1);
  EXPECT_EQ(kid.GetComponents<Recorder>(), (std::vector<Recorder*>{&r1, &r2}));
  // The search upwards starts at the component's own object, so it finds the sibling added first
  // and not something on the root.
  EXPECT_EQ(r2.GetComponentInParent<Recorder>(), &r1);
  kid.SetActive(false);
  EXPECT_EQ(root.GetComponentInChildren<Recorder>(), nullptr);
  // Passing true includes inactive objects, which the plain call skips.
  EXPECT_EQ(root.GetComponentInChildren<Recorder>(true), &r1);
  DestroyImmediate(&r1);
  // With the first component gone, the lookup moves on to the second. The reference r1 must not be
  // used from here on.
  EXPECT_EQ(kid.GetComponent<Recorder>(), &r2);
  // The child is still inactive here. Looking it up by name through the transform finds it all the
  // same, unlike App::Find.
  EXPECT_EQ(root.transform().Find("kid"), &kid.transform());
}

TEST(Lifecycle, ActiveObjectsAreFoundByTag) {
  App app(QuietConfig());
  GameObject& kid = app.CreateObject("kid");
  kid.SetActive(false);
  // The tag is set while the object is inactive, so activating it has to enter it under the new
  // tag and not under the one it was created with.
  kid.SetTag("Player");
  kid.SetActive(true);
  EXPECT_EQ(app.FindWithTag("Player"), &kid);
  EXPECT_EQ(app.FindGameObjectsWithTag("Player").size(), 1u);
}

// Every object of the App's scenes with this tag (or name) that is active in the hierarchy, in
// creation order: what a search must report, found the slow way.
std::vector<GameObject*> FoundTheSlowWay(App& app, const std::string& key, bool byName = false) {
  std::vector<GameObject*> out;
  // Objects that outlive a scene load are kept in a scene of their own, so both scenes have to be
  // walked.
  for (Scene* s : {&app.scenes.activeScene(), &app.scenes.survivorScene()})
    for (GameObject* o : s->objects())
      if (o->activeInHierarchy() && (byName ? o->name() : o->tag()) == key) out.push_back(o);
  // The two scenes' lists are simply joined, so sorting by serial number is what restores creation
  // order across them.
  std::sort(out.begin(), out.end(), [](GameObject* a, GameObject* b) { return a->serial() < b->serial(); });
  return out;
}

TEST(Lifecycle, TagAndNameSearchesFindExactlyTheActiveObjectsThatCarryThem) {
  App app(QuietConfig());
  // The builder runs when the scene is loaded in the last step. Until then no object is named
  // "fresh", and searches for it must give null.
  app.scenes.Register(0, "next", [](Scene& s) { s.CreateObject("fresh").SetTag("Enemy"); });
  GameObject& a = app.CreateObject("a");
  GameObject& parent = app.CreateObject("parent");
  GameObject& b = app.CreateObject("b");
  GameObject& c = app.CreateObject("c");
  GameObject& survivor = app.CreateObject("survivor");
  b.transform().SetParent(&parent.transform());
  std::vector<GameObject*> out{&c};  // a caller's vector is cleared first
  // Each step changes the world, then both tags are checked against a walk over every object.
  const std::vector<std::pair<std::string, std::function<void()>>> steps = {
      {"created untagged", [] {}},
      {"tagged",
       [&] {
         for (GameObject* o : {&a, &b, &c}) o->SetTag("Enemy");
         survivor.SetTag("Mate");
       }},
      {"deactivated", [&] { a.SetActive(false); }},
      {"tagged while inactive", [&] { a.SetTag("Mate"); }},
      {"reactivated", [&] { a.SetActive(true); }},
      {"parent deactivated", [&] { parent.SetActive(false); }},
      {"retagged under an inactive parent", [&] { b.SetTag("Mate"); }},
      {"parent reactivated", [&] { parent.SetActive(true); }},
      {"retagged back", [&] { a.SetTag("Enemy"); }},
      {"renamed", [&] { c.SetName("a"); }},
      {"a new tagged object", [&] { app.CreateObject("d").SetTag("Enemy"); }},
      {"destroyed now", [&] { DestroyImmediate(&c); }},
      {"destroyed with its parent at the frame's end",
       [&] {
         Destroy(&parent);
         app.Step(0.02f);
       }},
      {"a survivor and a scene load",
       [&] {
         // The survivor is marked before the load is requested. The Step after it carries the load
         // out, so the checks see the finished new scene.
         DontDestroyOnLoad(&survivor);
         app.scenes.LoadScene(0);
         app.Step(0.02f);
       }},
  };
  // The steps build on each other in one world and cannot be reordered: c is destroyed partway and
  // b goes with its parent, so later steps must not touch them.
  for (const auto& [what, step] : steps) {
    step();
    // "Untagged" is the tag of objects that were never given one, so every SetTag also has to take
    // the object out of that group.
    for (std::string tag : {"Enemy", "Mate", "Untagged"}) {
      const auto expected = FoundTheSlowWay(app, tag);
      app.FindGameObjectsWithTag(tag, out);
      EXPECT_EQ(out, expected) << what << ", tag " << tag;
      EXPECT_EQ(app.FindGameObjectsWithTag(tag), expected) << what << ", tag " << tag;
      // The single search must agree with the list: the first match in creation order, or null
      // when there is none.
      EXPECT_EQ(app.FindWithTag(tag), expected.empty() ? nullptr : expected.front()) << what << ", tag " << tag;
    }
    // After the renaming step two objects are called "a", so Find has to settle on the older one.
    for (std::string name : {"a", "b", "c", "d", "survivor", "fresh"}) {
      const auto expected = FoundTheSlowWay(app, name, true);
      EXPECT_EQ(app.Find(name), expected.empty() ? nullptr : expected.front()) << what << ", name " << name;
    }
  }
  // The scene load left the new scene's object and the survivor.
  ASSERT_EQ(app.FindGameObjectsWithTag("Enemy").size(), 1u);
  EXPECT_EQ(app.FindGameObjectsWithTag("Enemy")[0]->name(), "fresh");
  EXPECT_EQ(app.FindGameObjectsWithTag("Mate"), std::vector<GameObject*>{&survivor});
}

// Calls Update and, when told, enables, disables or destroys others from inside it.
class Toggler : public Recorder {
 public:
  using Recorder::Recorder;
  std::function<void()> onUpdate;
  void Update() override {
    Recorder::Update();
    // The callback is moved out of the member before it is called, so it runs in one frame only.
    // Held in the local variable, it also stays alive while it changes the world around it.
    if (auto f = std::exchange(onUpdate, nullptr)) f();
  }
};
// Implements no per-frame hook of its own (its base does).
class QuietToggler : public Toggler {
 public:
  using Toggler::Toggler;
};

TEST(Lifecycle, APhaseRunsWhatIsLiveWhenItsTurnComesInCreationOrder) {
  std::vector<std::string> log;
  App app(QuietConfig());
  GameObject& o = app.CreateObject("o");
  auto& a = o.AddComponent<Toggler>(log, "a");
  auto& b = o.AddComponent<Toggler>(log, "b");
  // This one inherits Update without declaring it, so it gets its turn only if the engine also
  // notices hooks that come from a base class.
  auto& c = o.AddComponent<QuietToggler>(log, "c");
  auto& d = o.AddComponent<Toggler>(log, "d");
  auto& e = o.AddComponent<Toggler>(log, "e");
  app.Step(0.02f);
  // Disabled before the frame starts, d can take part in it only if the running phase notices that
  // it was switched on again.
  d.SetEnabled(false);
  log.clear();
  // a: b and e go, d comes back (after a, so it runs now); c re-enables a (before c: not again).
  a.onUpdate = [&] {
    b.SetEnabled(false);
    DestroyImmediate(&e);
    d.SetEnabled(true);
  };
  c.onUpdate = [&] {
    a.SetEnabled(false);
    a.SetEnabled(true);
  };
  app.Step(0.02f);
  std::vector<std::string> updates;
  for (auto& l : log)
    if (l.ends_with(".Update")) updates.push_back(l);
  // a runs, b is skipped as disabled, c runs and switches a off and on, d runs, and e is gone. The
  // second enabling of a gives it no second turn.
  EXPECT_EQ(updates, (std::vector<std::string>{"a.Update", "c.Update", "d.Update"}));
  log.clear();
  b.SetEnabled(true);
  app.Step(0.02f);
  updates.clear();
  for (auto& l : log)
    if (l.ends_with(".Update")) updates.push_back(l);
  // When b comes back it returns to its old place between a and c. The order follows creation, not
  // the latest enabling.
  EXPECT_EQ(updates, (std::vector<std::string>{"a.Update", "b.Update", "c.Update", "d.Update"}));
}

TEST(Lifecycle, ALayerOutsideTheRangeIsRefusedAndLogged) {
  App app(QuietConfig());
  GameObject& kid = app.CreateObject("kid");
  kid.SetLayer(40);
  // The refused call changes nothing, so the layer stays at the 0 it had before.
  EXPECT_EQ(kid.layer(), 0);
  EXPECT_TRUE(app.log.Contains("layer 40 of \"kid\" is outside 0 ... 31"));
}

class PartnerSeeker : public Component {
 public:
  bool foundInAwake = false;
  // Notes whether a Recorder was already on the object when Awake ran. The template adds this
  // component first, so the answer is yes only if Awake waits for the complete object.
  void Awake() override { foundInAwake = gameObject().GetComponent<Recorder>() != nullptr; }
};

TEST(Lifecycle, TemplatesBuildWholeBeforeAwake) {
  std::vector<std::string> log;  // outlives the App, whose shutdown still reports
  App app(QuietConfig());
  app.templates.Register("Crate", [&](GameObject& root) {
    root.AddComponent<PartnerSeeker>();
    root.AddComponent<Recorder>(log, "crate");
    GameObject& lid = root.app().CreateObject("Lid");
    // With false, the lid keeps its local values instead of its world position, so it is placed
    // relative to the crate.
    lid.transform().SetParent(&root.transform(), false);
    lid.transform().SetLocalPosition({0, 1, 0});
  });
  GameObject* crate = app.templates.Instantiate("Crate", {5, 0, 0}, Quaternion::Euler(0, 90, 0));
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->name(), "Crate(Clone)");
  EXPECT_TRUE(crate->GetComponent<PartnerSeeker>()->foundInAwake);
  // The crate turns by 90 degrees around the y axis and the lid sits on that axis, one unit up, so
  // the turn does not move it: (5, 0, 0) + (0, 1, 0).
  EXPECT_EQ(crate->transform().Find("Lid")->position(), Vector3(5, 1, 0));
  EXPECT_EQ(app.templates.Instantiate("Nope"), nullptr);
  EXPECT_TRUE(app.log.Contains("no template named \"Nope\""));
}

TEST(Lifecycle, TwoAppsShareNoState) {
  std::vector<std::string> logA, logB;
  App a(QuietConfig(7)), b(QuietConfig(7));
  a.CreateObject("x").AddComponent<Recorder>(logA, "a");
  b.CreateObject("x").AddComponent<Recorder>(logB, "b");
  a.prefs.SetInt("k", 1);
  // A type known only to this test. Global creates one for each App on first use, starting at 0.
  struct Counter {
    int n = 0;
  };
  for (int i = 0; i < 3; ++i) {
    a.Step(0.02f);
    // Step makes its App the current one and leaves it so afterwards. The count below therefore
    // goes to a, although both Apps run in turn.
    EXPECT_EQ(&App::Current(), &a);
    App::Current().Global<Counter>().n++;
    b.Step(0.05f);
    EXPECT_EQ(&App::Current(), &b);
  }
  EXPECT_EQ(a.Global<Counter>().n, 3);
  EXPECT_EQ(b.Global<Counter>().n, 0);
  // A key set in one App must not appear in the other.
  EXPECT_FALSE(b.prefs.HasKey("k"));
  EXPECT_NEAR(a.time.time, 0.06f, 1e-6);
  EXPECT_NEAR(b.time.time, 0.15f, 1e-6);
  EXPECT_EQ(a.Find("x")->app().config().seed, 7u);
  EXPECT_NE(a.Find("x"), b.Find("x"));
  // Same seed, same sequence; the generators are separate.
  EXPECT_EQ(a.random.Range(0, 1000000), b.random.Range(0, 1000000));
  // One extra draw from a alone moves it ahead. If both Apps shared a generator, this would not
  // set them apart.
  a.random.Range(0, 10);
  EXPECT_NE(a.random.NextUInt(), b.random.NextUInt());
}

}  // namespace

namespace {

// Logs only OnInput, the hook that follows OnMainThread in a frame, so its single line shows in
// which frame it joined.
class Late : public AppService {
 public:
  explicit Late(std::vector<std::string>& out) : out_(out) {}
  void OnInput() override { out_.push_back("late.Input"); }

 private:
  std::vector<std::string>& out_;
};

class Adder : public AppService {
 public:
  Adder(App& app, std::vector<std::string>& out) : app_(app), out_(out) {}
  void OnMainThread() override {
    // The check keeps a second Late from being added in later frames. The service is added while
    // the App is going through its services for this very hook.
    if (!app_.GetService<Late>()) app_.AddService<Late>(out_);
  }

 private:
  App& app_;
  std::vector<std::string>& out_;
};

TEST(Lifecycle, AServiceAddedInAHookTakesPartFromTheNextHook) {
  std::vector<std::string> log;
  App app(QuietConfig());
  app.AddService<Adder>(app, log);
  // One frame is enough: Adder acts in OnMainThread and the new service already hears OnInput of
  // the same frame.
  app.Step(0.02f);
  EXPECT_EQ(log, (std::vector<std::string>{"late.Input"}));
}

TEST(Lifecycle, GuiPassCanRunAHookBeforeEachComponent) {
  std::vector<std::string> log;
  App app(QuietConfig());
  app.SetGuiDriven(true);
  app.CreateObject("a").AddComponent<Recorder>(log, "a");
  app.CreateObject("b").AddComponent<Recorder>(log, "b");
  app.Step(0.02f);
  EXPECT_TRUE(Only(log, "a.OnGUI").empty());  // the GUI service runs the passes now
  log.clear();
  // The callback runs right before each component's OnGUI, in creation order, so a caller can
  // prepare state for every component separately.
  app.RunGuiPass([&](Component& c) { log.push_back("before " + c.name()); });
  EXPECT_EQ(log, (std::vector<std::string>{"before a", "a.OnGUI", "before b", "b.OnGUI"}));
}

}  // namespace

namespace {

// Destroys a component from inside its own hooks or its siblings'.
class Destroyer : public Recorder {
 public:
  using Recorder::Recorder;
  Component* inDisable = nullptr;
  Component* inDestroy = nullptr;
  void OnDisable() override {
    // The base logs the call before anything is destroyed, so a hook that ran twice would leave a
    // second line.
    Recorder::OnDisable();
    if (inDisable) DestroyImmediate(inDisable);
  }
  void OnDestroy() override {
    Recorder::OnDestroy();
    if (inDestroy) DestroyImmediate(inDestroy);
  }
};

TEST(Lifecycle, DestroyingFromInsideDestructionHooksRunsEachHookOnce) {
  std::vector<std::string> log;
  App app(QuietConfig());
  // A component that destroys itself again while it is being destroyed.
  GameObject& o = app.CreateObject("o");
  Destroyer& self = o.AddComponent<Destroyer>(log, "s");
  // Both hooks ask for the destruction that is already under way. The nested calls have to return
  // without starting it again.
  self.inDisable = &self;
  self.inDestroy = &self;
  DestroyImmediate(&self);
  EXPECT_EQ(Only(log, "s.OnD"), (std::vector<std::string>{"s.OnDisable", "s.OnDestroy"}));

  // A component that destroys a sibling while their object goes: every sibling hears it once.
  log.clear();
  GameObject& p = app.CreateObject("p");
  Destroyer& a = p.AddComponent<Destroyer>(log, "a");
  Destroyer& b = p.AddComponent<Destroyer>(log, "b");
  p.AddComponent<Recorder>(log, "c");
  // b is destroyed while p is still working through its components. That walk must then pass over
  // b without calling it again and still reach c.
  a.inDestroy = &b;
  DestroyImmediate(&p);
  std::vector<std::string> destroyed;
  for (auto& l : log)
    if (l.ends_with(".OnDestroy")) destroyed.push_back(l);
  EXPECT_EQ(destroyed, (std::vector<std::string>{"a.OnDestroy", "b.OnDestroy", "c.OnDestroy"}));

  // A component whose OnDestroy takes its whole object along.
  log.clear();
  // Here the destruction spreads upwards: removing one component takes away the object that holds
  // it, while that component is still in its OnDestroy.
  struct TakesObject : Recorder {
    using Recorder::Recorder;
    void OnDestroy() override {
      Recorder::OnDestroy();
      DestroyImmediate(&gameObject());
    }
  };
  GameObject& q = app.CreateObject("q");
  TakesObject& t = q.AddComponent<TakesObject>(log, "t");
  q.AddComponent<Recorder>(log, "u");
  DestroyImmediate(&t);
  EXPECT_EQ(Only(log, "t.OnD"), (std::vector<std::string>{"t.OnDisable", "t.OnDestroy"}));
  // The sibling was never destroyed directly, but it goes with the object and still gets both
  // hooks, once each and in order.
  EXPECT_EQ(Only(log, "u.OnD"), (std::vector<std::string>{"u.OnDisable", "u.OnDestroy"}));
  // The object counts as destroyed at once, and its memory has to last at least until this read.
  EXPECT_TRUE(q.destroyed());
  // One more frame runs with the object gone, to catch a phase that would still call into its
  // components.
  app.Step(0.02f);
}

}  // namespace
