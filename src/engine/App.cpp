/*
 * Steps one App through its frames and owns the life cycle of its objects and components. Step,
 * Run and RunWallClock feed deltas to Frame, which runs the phases in a fixed order. A component
 * enters through Register, gets Awake and OnEnable from Refresh, then waits in the start queue
 * until RunStarts lists it for the per-frame hooks. Destroy records a request that DestroyDue
 * carries out at the end of a frame, while DestroyImmediate acts at once; either way the storage
 * is released later, by Collect. The current App is a thread-local pointer, so each thread has its
 * own.
 */
#include "engine/App.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/InvokeScheduler.hpp"
#include "engine/SecureRandom.hpp"
#include "engine/TaskScheduler.hpp"

namespace engine {

namespace {
thread_local App* gCurrent = nullptr;
// Clock comparisons forgive the rounding of float frame deltas summed in double.
constexpr double kClockSlack = 1e-6;

// Draws again on zero, because a seed of 0 in AppConfig means that none was chosen.
uint64_t SecureSeed() {
  uint64_t seed = 0;
  while (seed == 0) SecureRandomBytes(&seed, sizeof seed);
  return seed;
}

std::filesystem::path PrefsFile(const AppConfig& c) {
  if (!c.persistentPrefs) return {};
  std::filesystem::path folder = c.dataFolder.empty() ? DefaultDataFolder() : c.dataFolder;
  return folder / ("prefs-" + c.profile + ".json");
}

// The first non-empty variable decides, even when a later one differs. With only LANG set to
// "C.UTF-8", the "C." prefix gives English without asking LanguageFromLocale.
SystemLanguage LanguageFromEnvironment() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string s = v;
    if (s == "C" || s == "POSIX" || s.rfind("C.", 0) == 0) return SystemLanguage::English;
    return LanguageFromLocale(s);
  }
  return SystemLanguage::English;
}
}  // namespace

// Members initialise in declaration order, not in the order written here: random and prefs read
// the parameter before config_ moves from it, and prefs takes the address of the earlier log.
// Reordering the fields in the header can break this.
App::App(AppConfig config)
    : random(config.seed ? config.seed : SecureSeed()),
      prefs(PrefsFile(config), &log),
      config_(std::move(config)),
      tasks_(std::make_unique<TaskScheduler>(*this)),
      invokes_(std::make_unique<InvokeScheduler>(*this)) {
  log.SetEchoPrefix("[" + config_.name + "] ");
  log.SetEchoToStderr(config_.logToStderr);
  if (!config_.logFile.empty() && !log.SetFile(config_.logFile))
    log.Error("could not open the log file " + config_.logFile);
  device.SetSystemLanguage(LanguageFromEnvironment());
  if (!gCurrent) gCurrent = this;
}

// Becomes current first, so that quit and destroy hooks that use Current() reach this App, then
// hands back to whichever App was current before.
App::~App() {
  App* previous = gCurrent;
  gCurrent = this;
  ForEachLiveComponent([](Component& c) { c.OnApplicationQuit(); });
  DestroyEverything();
  gCurrent = previous == this ? nullptr : previous;
}

// Objects go while services and globals still exist, since their OnDestroy may use them. Settings
// are saved last, to keep what teardown itself changed.
void App::DestroyEverything() {
  scenes.pending_.clear();
  scenes.DestroyAll();
  tasks_->Clear();
  invokes_->Clear();
  Collect();
  scenes.active_.reset();
  scenes.survivors_.reset();
  graveyard_.clear();
  // Services in reverse order of addition, then the process-wide values.
  while (!services_.empty()) services_.pop_back();
  // The map has no order, so globalOrder_ supplies it. A global whose constructor asks for another
  // is recorded after that one and is therefore released before it.
  for (auto it = globalOrder_.rbegin(); it != globalOrder_.rend(); ++it) globals_.erase(*it);
  prefs.Save();
}

App& App::Current() {
  if (!gCurrent) {
    std::fprintf(stderr, "engine: no current App\n");
    std::abort();
  }
  return *gCurrent;
}
App* App::CurrentOrNull() { return gCurrent; }
void App::MakeCurrent() { gCurrent = this; }
App::Scope::Scope(App& app) : previous_(gCurrent) { gCurrent = &app; }
App::Scope::~Scope() { gCurrent = previous_; }

void App::Post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(postMutex_);
  posted_.push_back(std::move(fn));
}

// Needs a positive dt, since elapsed grows by nothing else. Whole frames run, so Run(1, 0.3) makes
// four and passes 1.2 seconds; the 1e-9 keeps rounding from adding a frame.
void App::Run(float seconds, float dt) {
  double elapsed = 0;
  while (elapsed + 1e-9 < seconds && !quitRequested_) {
    Step(dt);
    elapsed += dt;
  }
}

void App::RunWallClock(const std::function<bool()>& keepRunning) {
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  auto next = last;
  while (!quitRequested_ && (!keepRunning || keepRunning())) {
    int fps = screen.targetFrameRate() > 0 ? screen.targetFrameRate() : 60;
    auto now = Clock::now();
    double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    Frame(static_cast<float>(dt), dt);
    // The deadline moves by a fixed period, so the sleep absorbs the frame's own work: at 60 fps
    // the period is 16,666,666 ns, and a 5 ms frame sleeps for about 11.7 ms.
    next += std::chrono::nanoseconds(1'000'000'000 / fps);
    auto after = Clock::now();
    if (next < after) next = after;  // a slow frame does not make the next ones rush
    std::this_thread::sleep_until(next);
  }
}

// Callers change live_ or started_ first and then call this. inPhases_ remembers the present
// listing, so a repeated call neither adds nor removes twice. A hooks_ value of 6 touches the
// Update and LateUpdate lists alone.
void App::SyncPhases(Component& c) {
  const bool want = c.live_ && c.started_ && !c.destroyed();
  if (want == c.inPhases_) return;
  c.inPhases_ = want;
  const std::pair<uint8_t, PhaseList*> phases[] = {{Component::kFixedUpdateHook, &fixedUpdates_},
                                                   {Component::kUpdateHook, &updates_},
                                                   {Component::kLateUpdateHook, &lateUpdates_},
                                                   {Component::kOnGuiHook, &guis_}};
  for (auto [bit, list] : phases) {
    if (!(c.hooks_ & bit)) continue;
    if (want)
      list->Add(c);
    else
      list->Remove(c);
  }
}

void App::RunPhase(PhaseList& list, void (Component::*hook)()) {
  list.ForEach([hook](Component& c) { (c.*hook)(); });
}

void App::ForEachService(void (AppService::*hook)()) {
  // By index: a hook may add a service, which then takes part from the next hook on.
  for (size_t i = 0; i < services_.size(); ++i) (services_[i].service.get()->*hook)();
}

void App::RunGuiPass(const std::function<void(Component&)>& beforeEach) {
  if (!beforeEach) {
    RunPhase(guis_, &Component::OnGUI);
    return;
  }
  guis_.ForEach([&](Component& c) {
    beforeEach(c);
    // beforeEach may have disabled the component, so it is tested again.
    if (c.live_) c.OnGUI();
  });
}

void App::Frame(float dt, double realDt) {
  // The stepped App stays current afterwards, so that code run between frames reaches it.
  gCurrent = this;
  inFrame_ = true;
  if (dt < 0) dt = 0;
  scenes.Process(false);

  // 1. Main-thread callbacks.
  {
    // Swapping under the lock and calling outside it lets a callback use Post without deadlock;
    // what it posts runs in the next frame.
    std::lock_guard<std::mutex> lock(postMutex_);
    posted_.swap(postedScratch_);
  }
  for (auto& fn : postedScratch_) fn();
  postedScratch_.clear();
  ForEachService(&AppService::OnMainThread);

  // 2. Input.
  input.Snapshot();
  ForEachService(&AppService::OnInput);

  // 3. Time; Start for components that became live since the last frame.
  time.frameCount++;
  // A long frame (a stall, a breakpoint) counts as at most maximumDeltaTime on both clocks, so
  // unscaled timers do not jump either; realtimeSinceStartup keeps the true total.
  float capped = std::min(dt, time.maximumDeltaTime);
  // With maximumDeltaTime 0.1 and timeScale 0.5, a stall of 0.5 s gives an unscaled delta of 0.1
  // and a deltaTime of 0.05.
  time.unscaledDeltaTime = capped;
  time.unscaledTime += capped;
  time.realtimeSinceStartup += realDt;
  time.deltaTime = capped * time.timeScale;
  time.timeExact += time.deltaTime;
  time.time = static_cast<float>(time.timeExact);
  RunStarts();

  // 4. Fixed steps.
  const float frameDelta = time.deltaTime;
  fixedAccumulator_ += frameDelta;
  const float fixed = time.fixedDeltaTime;
  // With a step of 0.02 and a delta of 0.05, two steps run and 0.01 is left for the next frame.
  // The 1e-7 admits a step that rounding left just short, and a step of zero would otherwise loop
  // for ever.
  while (fixed > 0 && fixedAccumulator_ + 1e-7 >= fixed) {
    fixedAccumulator_ -= fixed;
    time.fixedTime += fixed;
    time.inFixedTimeStep = true;
    // Fixed hooks read the step length as deltaTime; the frame's own delta is put back before
    // Update.
    time.deltaTime = fixed;
    RunPhase(fixedUpdates_, &Component::FixedUpdate);
    for (Scene* sc : {scenes.active_.get(), scenes.survivors_.get()})
      for (size_t i = 0; i < sc->extensions_.size(); ++i) sc->extensions_[i].second->FixedStep(fixed);
    ForEachService(&AppService::AfterFixedStep);
    time.inFixedTimeStep = false;
    time.deltaTime = frameDelta;
  }

  // 5. Update.
  RunPhase(updates_, &Component::Update);

  // 6. Tasks, then delayed calls.
  tasks_->RunDue();
  invokes_->RunDue();

  // 7. LateUpdate.
  RunPhase(lateUpdates_, &Component::LateUpdate);
  ForEachService(&AppService::AfterLateUpdate);

  // 8. Draw.
  ForEachService(&AppService::OnDraw);
  if (!guiDriven_) RunGuiPass();

  // 9. End of frame.
  tasks_->RunEndOfFrame();
  ForEachService(&AppService::OnEndOfFrame);
  DestroyDue(true);
  Collect();
  // The Collect after this call picks up objects marked destroyed while it ran.
  scenes.Process(true);
  Collect();
  if (prefs.dirty()) prefs.Save();
  inFrame_ = false;
}

void App::SetFocus(bool focused) {
  Scope scope(*this);
  ForEachLiveComponent([focused](Component& c) { c.OnApplicationFocus(focused); });
}

// The flag is set before the hooks, so they read the new state. Frame does not test it: a paused
// App still advances when stepped.
void App::SetPaused(bool paused) {
  Scope scope(*this);
  paused_ = paused;
  ForEachLiveComponent([paused](Component& c) { c.OnApplicationPause(paused); });
}

// ---- objects ----

GameObject& App::CreateObject(std::string name) { return scenes.targetScene().CreateObject(std::move(name)); }

GameObject* App::Find(std::string_view name) const {
  const auto& named = names_.Of(name);
  return named.empty() ? nullptr : named.front();
}

GameObject* App::FindWithTag(std::string_view tag) const {
  const auto& tagged = tags_.Of(tag);
  return tagged.empty() ? nullptr : tagged.front();
}

// Returns a copy, so the caller may destroy or retag objects while walking it.
std::vector<GameObject*> App::FindGameObjectsWithTag(std::string_view tag) const {
  const auto& tagged = tags_.Of(tag);
  return {tagged.begin(), tagged.end()};
}

void App::FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
  const auto& tagged = tags_.Of(tag);
  out.assign(tagged.begin(), tagged.end());
}

void App::Index(GameObject& o) {
  if (o.indexed_) return;
  o.indexed_ = true;
  tags_.Add(o, o.tag_);
  names_.Add(o, o.name_);
}

// Removal looks under the present tag_ and name_, so neither may change while the object is listed
// unless the index is updated with it.
void App::Unindex(GameObject& o) {
  if (!o.indexed_) return;
  o.indexed_ = false;
  tags_.Remove(o, o.tag_);
  names_.Remove(o, o.name_);
}

// Only the outermost batch releases the queue: at depth 2 the first call returns early and the
// second wakes the components. The queue is moved out first because an Awake may open a batch of
// its own. Refresh tests each component again, so one whose object went inactive meanwhile stays
// asleep.
void App::EndBuild() {
  if (buildDepth_ == 0 || --buildDepth_ > 0) return;
  auto queue = std::move(awakeQueue_);
  awakeQueue_.clear();
  for (auto& r : queue)
    if (Component* c = r.get()) Refresh(*c);
}

void App::Register(Component& c) {
  // This is the component's place in components_, through which destruction empties it without a
  // search. It must be set before Refresh, whose hooks may already destroy the component.
  c.appIndex_ = components_.size();
  c.serial_ = nextComponentSerial_++;
  components_.push_back(&c);
  Refresh(c);
}

// Brings a component in line with its enabled flag and its object's activity, and may be called
// repeatedly. Awake runs once, when the object is first active, even if the component is disabled;
// OnEnable also needs the flag. State is set before each hook, so a nested call from the hook does
// not repeat it.
void App::Refresh(Component& c) {
  if (c.destroyed()) return;
  GameObject& o = *c.owner_;
  if (!c.awoken_) {
    if (!o.activeInHierarchy_ || o.dying_) return;
    if (buildDepth_ > 0) {
      awakeQueue_.push_back(Ref<Component>(c));
      return;
    }
    c.awoken_ = true;
    c.Awake();
    if (c.destroyed()) return;
  }
  // Computed after Awake, which may have changed the flag or the object's activity.
  bool want = c.enabled_ && o.activeInHierarchy_ && !o.dying_;
  if (want && !c.live_) {
    c.live_ = true;
    SyncPhases(c);
    c.OnEnable();
    if (!c.started_ && !c.destroyed()) QueueStart(c);
  } else if (!want && c.live_) {
    c.live_ = false;
    SyncPhases(c);
    c.OnDisable();
  }
}

void App::QueueStart(Component& c) {
  if (c.startQueued_) return;
  c.startQueued_ = true;
  startQueue_.push_back(Ref<Component>(c));
}

// Repeats until the queue stays empty, so a component that becomes live during another's Start is
// started in the same pass. The swap keeps such additions out of the list being walked.
void App::RunStarts() {
  while (!startQueue_.empty()) {
    startScratch_.swap(startQueue_);
    for (auto& r : startScratch_) {
      Component* c = r.get();
      if (!c) continue;
      c->startQueued_ = false;
      // One that is not live now is queued again when it becomes live.
      if (c->started_ || !c->live_) continue;
      c->started_ = true;
      // Listed before Start runs, so a Start that disables its own component takes it off the
      // lists again.
      SyncPhases(*c);
      c->Start();
    }
    startScratch_.clear();
  }
}

void App::DestroyObjectNow(GameObject& root) {
  if (root.destroyed() || root.dying_) return;
  std::vector<GameObject*> tree{&root};
  for (size_t i = 0; i < tree.size(); ++i)
    for (Transform* c : tree[i]->transform().children())
      if (!c->gameObject().dying_) tree.push_back(&c->gameObject());
  // Marked before any hook runs: Refresh then enables nothing more in the tree, and
  // DestroyComponentNow leaves its components to this call.
  for (GameObject* o : tree) o->dying_ = true;
  // OnDisable for the whole tree first, then OnDestroy, as the engine reports a destroyed tree.
  for (GameObject* o : tree) {
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.destroyed()) continue;
      tasks_->StopAll(c);
      invokes_->Cancel(c);
      if (c.live_) {
        c.live_ = false;
        SyncPhases(c);
        c.OnDisable();
      }
    }
  }
  for (GameObject* o : tree)
    for (size_t i = 0; i < o->components_.size(); ++i)
      if (Component& c = *o->components_[i]; !c.destroyed() && c.awoken_ && !c.destroying_) c.OnDestroy();
  if (Transform* p = root.transform_.parent_) {
    p->RemoveChild(&root.transform_);
    root.transform_.parent_ = nullptr;
    root.transform_.Changed();
  }
  for (GameObject* o : tree) {
    for (auto& c : o->components_) {
      if (c->destroyed()) continue;
      c->MarkDestroyed();
      components_[c->appIndex_] = nullptr;
      ++nullComponents_;
    }
    o->activeInHierarchy_ = false;
    Unindex(*o);
    o->MarkDestroyed();
  }
  objectsDestroyedThisFrame_ = true;
}

void App::DestroyComponentNow(Component& c) {
  // Asked again from its own OnDisable/OnDestroy: the first call finishes the job. On an object
  // that is going, the object's destruction runs the hooks in order (and erasing the component
  // from the list here would make it skip a sibling).
  if (c.destroyed() || c.destroying_ || c.owner_->dying_) return;
  c.destroying_ = true;
  tasks_->StopAll(c);
  invokes_->Cancel(c);
  if (c.live_) {
    c.live_ = false;
    SyncPhases(c);
    c.OnDisable();
  }
  if (c.awoken_) c.OnDestroy();
  // A hook may have destroyed the whole object, which already emptied this component's place;
  // going on would count it twice.
  if (c.destroyed()) return;
  c.MarkDestroyed();
  components_[c.appIndex_] = nullptr;
  ++nullComponents_;
  auto& list = c.owner_->components_;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
  if (it != list.end()) {
    // Kept until Collect, because a method of this component may still be on the call stack.
    graveyard_.push_back(std::move(*it));
    list.erase(it);
  }
}

void App::DestroyDue(bool /*frameEnd*/) {
  if (delayedDestroys_.empty()) return;
  const double now = time.timeExact + kClockSlack;
  // Requests still waiting on a live target stay in front; the rest are moved out before any hook
  // runs, since a hook may call Destroy and grow the list. Such a new request waits for a later
  // frame's end, even with no delay.
  auto due = std::stable_partition(delayedDestroys_.begin(), delayedDestroys_.end(),
                                   [now](const DelayedDestroy& d) { return d.due > now && d.target->object; });
  std::vector<DelayedDestroy> run(std::make_move_iterator(due), std::make_move_iterator(delayedDestroys_.end()));
  delayedDestroys_.erase(due, delayedDestroys_.end());
  for (auto& d : run) {
    if (!d.target->object) continue;
    if (d.isObject)
      DestroyObjectNow(*static_cast<GameObject*>(d.target->object));
    else
      DestroyComponentNow(*static_cast<Component*>(d.target->object));
  }
}

// Moves entries and frees objects, so it must not run during a walk over components_. With 100
// places, 13 empty ones trigger packing (104 >= 100) and 12 do not (96). Packing keeps creation
// order and rewrites each appIndex_.
void App::Collect() {
  // Every walk skips the emptied places, so the list is packed only once they are a good part of
  // it: a frame that destroys a bullet does not move every component.
  if (nullComponents_ > 0 && nullComponents_ * 8 >= components_.size()) {
    size_t w = 0;
    for (size_t r = 0; r < components_.size(); ++r) {
      if (Component* c = components_[r]) {
        c->appIndex_ = w;
        components_[w++] = c;
      }
    }
    components_.resize(w);
    nullComponents_ = 0;
  }
  graveyard_.clear();
  if (objectsDestroyedThisFrame_) {
    objectsDestroyedThisFrame_ = false;
    for (Scene* s : {scenes.active_.get(), scenes.survivors_.get()})
      if (s) std::erase_if(s->objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroyed(); });
  }
}

// ---- free functions ----

void Destroy(GameObject* object, float delay) {
  if (!object || object->destroyed()) return;
  App& a = object->app();
  // The due time is on the scaled clock, and a negative delay counts as none. Holding life()
  // rather than the pointer lets DestroyDue notice a target that has gone.
  a.delayedDestroys_.push_back({object->life(), true, a.time.timeExact + std::max(0.0f, delay)});
}

void Destroy(Component* component, float delay) {
  if (!component || component->destroyed()) return;
  App& a = component->app();
  a.delayedDestroys_.push_back({component->life(), false, a.time.timeExact + std::max(0.0f, delay)});
}

void DestroyImmediate(GameObject* object) {
  if (object) object->app().DestroyObjectNow(*object);
}

void DestroyImmediate(Component* component) {
  if (component) component->app().DestroyComponentNow(*component);
}

void DontDestroyOnLoad(GameObject* object) {
  if (!object || object->destroyed()) return;
  // Acts on the topmost ancestor, so passing a child moves the root it hangs from.
  GameObject& root = object->transform().root().gameObject();
  root.app().scenes.MoveToScene(root, root.app().scenes.survivorScene());
}

}  // namespace engine
