#pragma once
// One running copy of the game: scenes, clocks, input, screen, stored settings, log, random
// generator, platform services and the game's process-wide values. Several Apps can live in one
// process and are stepped in turn on one thread; App::Current() is the one whose frame runs.
//
// One frame (Step):
//   1. posted callbacks (other threads' results), then services' OnMainThread
//   2. input snapshot, then services' OnInput
//   3. time advances (delta capped at maximumDeltaTime, then scaled); pending Start calls
//   4. fixed steps of fixedDeltaTime while the accumulator allows: FixedUpdate, scene extensions'
//      FixedStep (physics and its trigger/collision events), services' AfterFixedStep
//   5. Update
//   6. tasks due (next frame, seconds, until), then delayed calls due
//   7. LateUpdate, then services' AfterLateUpdate
//   8. services' OnDraw; OnGUI on every live component (once, unless a GUI service drives passes)
//   9. end-of-frame tasks, services' OnEndOfFrame, destruction of objects destroyed this frame,
//      scene loads, stored settings written if changed
// Within a phase components run in creation order.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/AppService.hpp"
#include "engine/Device.hpp"
#include "engine/GameObject.hpp"
#include "engine/Input.hpp"
#include "engine/Log.hpp"
#include "engine/ObjectIndex.hpp"
#include "engine/PhaseList.hpp"
#include "engine/Prefs.hpp"
#include "engine/Quality.hpp"
#include "engine/Random.hpp"
#include "engine/Scene.hpp"
#include "engine/SceneManager.hpp"
#include "engine/Screen.hpp"
#include "engine/Templates.hpp"
#include "engine/Time.hpp"

namespace engine {

class TaskScheduler;
class InvokeScheduler;

struct AppConfig {
  std::string name = "app";  // prefix of the echoed log lines
  uint64_t seed = 0;         // random generator seed; 0 draws one from the secure generator
  std::string profile = "default";
  std::filesystem::path dataFolder;  // empty: DefaultDataFolder()
  bool persistentPrefs = false;      // false keeps stored settings in memory (tests, bots)
  bool logToStderr = true;
  std::string logFile;  // also append the log to this file
};

class App {
 public:
  explicit App(AppConfig config = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The App whose frame runs (or the one made current last). Aborts when there is none.
  static App& Current();
  static App* CurrentOrNull();
  void MakeCurrent();
  // Makes an App current for a scope and restores the previous one after.
  class Scope {
   public:
    explicit Scope(App& app);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    App* previous_;
  };

  const AppConfig& config() const { return config_; }

  // ---- running ----
  // One frame on the virtual clock: `dt` seconds pass, real time too.
  void Step(float dt) { Frame(dt, dt); }
  // Frames of `dt` until `seconds` have passed.
  void Run(float seconds, float dt = 1.0f / 60.0f);
  // The wall clock: frames at the screen's target frame rate (60 when unset) until Quit() or
  // `keepRunning` returns false.
  void RunWallClock(const std::function<bool()>& keepRunning = {});
  void Frame(float dt, double realDt);
  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  bool inFrame() const { return inFrame_; }

  // Thread-safe: `fn` runs on this App's main thread at the start of the next frame, in order.
  void Post(std::function<void()> fn);

  // Application focus and pause, delivered to every live component.
  void SetFocus(bool focused);
  void SetPaused(bool paused);
  bool paused() const { return paused_; }

  // ---- objects ----
  GameObject& CreateObject(std::string name);
  GameObject* Find(std::string_view name) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  void FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) const;  // clears `out`
  // The active objects with this tag, in creation order, without a copy: the list changes as
  // objects come, go and change tags, so it is read at once.
  const std::vector<GameObject*>& TaggedObjects(std::string_view tag) const { return tags_.Of(tag); }
  template <class T>
  T* FindObjectOfType() const {
    for (Component* c : components_)
      if (c && c->isActiveAndEnabled())
        if (auto p = dynamic_cast<T*>(c)) return p;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType() const {
    std::vector<T*> out;
    for (Component* c : components_)
      if (c && c->isActiveAndEnabled())
        if (auto p = dynamic_cast<T*>(c)) out.push_back(p);
    return out;
  }
  // Every live component, in creation order (for services that dispatch events).
  template <class F>
  void ForEachLiveComponent(F&& f) {
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i)
      if (Component* c = components_[i]; c && c->live_) f(*c);
  }
  // Awake/OnEnable of components added inside a batch wait for its end (scene and template
  // builders run in one), so that partners added later in the same build are found.
  void BeginBuild() { ++buildDepth_; }
  void EndBuild();

  // ---- GUI passes ----
  // A GUI service that runs its own passes sets this; the frame then leaves OnGUI to it.
  void SetGuiDriven(bool on) { guiDriven_ = on; }
  // One GUI pass: OnGUI on every live, started component in creation order; `beforeEach` (when
  // given) runs before each component's OnGUI, so that a GUI service can reset per-component state.
  void RunGuiPass(const std::function<void(Component&)>& beforeEach = {});

  // ---- services and process-wide values ----
  template <class T, class... Args>
  T& AddService(Args&&... args) {
    auto s = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *s;
    services_.push_back({std::type_index(typeid(T)), std::move(s)});
    return ref;
  }
  template <class T>
  T* GetService() const {
    for (auto& e : services_)
      if (e.type == std::type_index(typeid(T))) return static_cast<T*>(e.service.get());
    for (auto& e : services_)
      if (auto p = dynamic_cast<T*>(e.service.get())) return p;
    return nullptr;
  }
  // The App's single instance of T, made on first use (T(App&) when it has that constructor).
  template <class T>
  T& Global() {
    auto it = globals_.find(std::type_index(typeid(T)));
    if (it != globals_.end()) return *static_cast<T*>(it->second.get());
    std::shared_ptr<T> p;
    if constexpr (std::is_constructible_v<T, App&>)
      p = std::make_shared<T>(*this);
    else
      p = std::make_shared<T>();
    T& ref = *p;
    globals_.emplace(std::type_index(typeid(T)), std::move(p));
    globalOrder_.push_back(std::type_index(typeid(T)));
    return ref;
  }

  // ---- state ----
  Log log;
  Time time;
  Input input;
  Screen screen;
  Quality quality;
  Random random;
  Prefs prefs;
  Device device{prefs};
  SceneManager scenes{*this};
  Templates templates{*this};

  TaskScheduler& tasks() { return *tasks_; }
  InvokeScheduler& invokes() { return *invokes_; }

 private:
  friend class GameObject;
  friend class Component;
  friend class SceneManager;
  friend class Scene;
  friend void Destroy(GameObject*, float);
  friend void Destroy(Component*, float);
  friend void DestroyImmediate(GameObject*);
  friend void DestroyImmediate(Component*);
  friend void DontDestroyOnLoad(GameObject*);

  struct ServiceEntry {
    std::type_index type;
    std::unique_ptr<AppService> service;
  };
  struct DelayedDestroy {
    std::shared_ptr<Object::Life> target;
    bool isObject;
    double due;
  };

  // Lists an object under its tag and name while it is active and not destroyed (idempotent).
  void Index(GameObject& o);
  void Unindex(GameObject& o);
  void Register(Component& c);
  void Refresh(Component& c);
  void QueueStart(Component& c);
  void RunStarts();
  void DestroyObjectNow(GameObject& o);
  void DestroyComponentNow(Component& c);
  void DestroyDue(bool frameEnd);
  void Collect();
  void DestroyEverything();
  // Keeps `c` listed in the phase lists of its hooks exactly while it is live and started.
  void SyncPhases(Component& c);
  void RunPhase(PhaseList& list, void (Component::*hook)());
  void ForEachService(void (AppService::*hook)());

  AppConfig config_;
  std::unique_ptr<TaskScheduler> tasks_;
  std::unique_ptr<InvokeScheduler> invokes_;
  std::vector<Component*> components_;
  size_t nullComponents_ = 0;
  ObjectIndex tags_, names_;
  PhaseList fixedUpdates_, updates_, lateUpdates_, guis_;
  uint64_t nextComponentSerial_ = 0;
  uint64_t nextObjectSerial_ = 0;
  std::vector<Ref<Component>> startQueue_, startScratch_;
  std::vector<Ref<Component>> awakeQueue_;
  std::vector<std::unique_ptr<Component>> graveyard_;
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<ServiceEntry> services_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> globals_;
  std::vector<std::type_index> globalOrder_;
  std::mutex postMutex_;
  std::vector<std::function<void()>> posted_, postedScratch_;
  double fixedAccumulator_ = 0;
  int buildDepth_ = 0;
  bool guiDriven_ = false;
  bool inFrame_ = false;
  bool quitRequested_ = false;
  bool paused_ = false;
  bool objectsDestroyedThisFrame_ = false;
};

}  // namespace engine
