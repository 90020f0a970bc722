/*
 * Queues scene loads and swaps the active scene when Process runs. The load calls only look up an
 * entry and append a copy to pending_; Process picks the loads that are due and passes each to
 * Activate, which destroys the old scene's objects, runs the builder, then tells the callbacks and
 * components. Objects in survivors_ are not touched by a load. While a builder runs, building_
 * points at the scene being filled.
 */
#include "engine/SceneManager.hpp"

#include <algorithm>

#include "engine/App.hpp"

namespace engine {

SceneManager::SceneManager(App& app)
    : app_(app),
      active_(std::make_unique<Scene>(app, -1, "")),
      survivors_(std::make_unique<Scene>(app, -1, "DontDestroyOnLoad")) {}

// Defined here because deleting the scenes needs the full Scene type, which the header only
// declares.
SceneManager::~SceneManager() = default;

void SceneManager::Register(int buildIndex, std::string name, Builder builder) {
  for (auto& e : entries_) {
    // A known index gets its name and builder replaced in place. Loads already queued hold their
    // own copy and still run the earlier builder.
    if (e.buildIndex == buildIndex) {
      e.name = std::move(name);
      e.builder = std::move(builder);
      return;
    }
  }
  entries_.push_back({buildIndex, std::move(name), std::move(builder)});
}

const SceneManager::Entry* SceneManager::Find(int buildIndex) const {
  for (const auto& e : entries_)
    if (e.buildIndex == buildIndex) return &e;
  return nullptr;
}

// If two entries share a name, the one registered first wins.
const SceneManager::Entry* SceneManager::Find(const std::string& name) const {
  for (const auto& e : entries_)
    if (e.name == name) return &e;
  return nullptr;
}

bool SceneManager::Has(int buildIndex) const { return Find(buildIndex) != nullptr; }
bool SceneManager::Has(const std::string& name) const { return Find(name) != nullptr; }
int SceneManager::IndexOf(const std::string& name) const {
  const Entry* e = Find(name);
  return e ? e->buildIndex : -1;
}
int SceneManager::activeSceneIndex() const { return active_->buildIndex(); }

void SceneManager::LoadScene(int buildIndex) {
  const Entry* e = Find(buildIndex);
  if (!e) {
    app_.log.Error("scene " + std::to_string(buildIndex) + " is not registered");
    return;
  }
  pending_.push_back({*e, nullptr, 0});
}

void SceneManager::LoadScene(const std::string& name) {
  const Entry* e = Find(name);
  if (!e) {
    app_.log.Error("scene \"" + name + "\" is not registered");
    return;
  }
  pending_.push_back({*e, nullptr, 0});
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  auto op = std::make_shared<AsyncOperation>();
  const Entry* e = Find(buildIndex);
  if (!e) {
    app_.log.Error("scene " + std::to_string(buildIndex) + " is not registered");
    return nullptr;
  }
  pending_.push_back({*e, op, kBackgroundLoadFrames});
  return op;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  int index = IndexOf(name);
  // -1 alone does not prove the name unknown, since a scene may be registered under a negative
  // index; Find settles it.
  if (index < 0 && !Find(name)) {
    app_.log.Error("scene \"" + name + "\" is not registered");
    return nullptr;
  }
  return LoadSceneAsync(Find(name)->buildIndex);
}

void SceneManager::ReloadActiveScene() {
  // The empty scene present before the first load has index -1 and no builder to run again.
  if (active_->buildIndex() >= 0) LoadScene(active_->buildIndex());
}

// Walks by index and rereads the size each turn, because Activate runs builders and callbacks that
// may queue more loads and move the vector's storage. A plain load queued that way still runs in
// this same call.
void SceneManager::Process(bool frameEnd) {
  bool asyncSeen = false;
  for (size_t i = 0; i < pending_.size();) {
    Pending p = pending_[i];
    if (!p.op) {
      pending_.erase(pending_.begin() + static_cast<long>(i));
      Activate(p.entry);
      continue;
    }
    // Background loads run one at a time, in order, and only advance between frames.
    if (!frameEnd || asyncSeen) {
      ++i;
      continue;
    }
    asyncSeen = true;
    Pending& q = pending_[i];
    if (q.framesLeft > 0) {
      --q.framesLeft;
      // With 3 frames, successive calls at frame end report 0.3, 0.6 and 0.9; activation comes at
      // the fourth at the earliest.
      q.op->progress = 0.9f * static_cast<float>(kBackgroundLoadFrames - q.framesLeft) / kBackgroundLoadFrames;
      ++i;
      continue;
    }
    // A held load stays queued, and as asyncSeen is already set, the background loads behind it
    // wait too. Plain loads still go ahead.
    if (!q.op->allowSceneActivation) {
      ++i;
      continue;
    }
    // q points into pending_ and dangles after the erase, so the shared operation is copied out
    // first.
    auto op = q.op;
    pending_.erase(pending_.begin() + static_cast<long>(i));
    Activate(p.entry);
    op->progress = 1.0f;
    // Set after Activate, so whoever sees isDone finds the scene built and the callbacks already
    // run.
    op->isDone = true;
  }
}

void SceneManager::DestroyAll() {
  // A survivor's OnDestroy may create objects in the active scene again.
  do {
    DestroyRoots(*active_);
    DestroyRoots(*survivors_);
  } while (!active_->GetRootGameObjects().empty());
}

void SceneManager::DestroyRoots(Scene& scene) {
  // Until none is left: an OnDestroy may create objects in the scene that is going, and those must
  // go through destruction too, or the App would keep their components after the scene is freed.
  for (auto roots = scene.GetRootGameObjects(); !roots.empty(); roots = scene.GetRootGameObjects())
    for (GameObject* o : roots) app_.DestroyObjectNow(*o);
}

void SceneManager::Activate(const Entry& e) {
  DestroyRoots(*active_);
  app_.Collect();
  // active_ is null from here until the next line has made the new scene, so nothing that asks for
  // the active scene may run in between.
  active_.reset();
  active_ = std::make_unique<Scene>(app_, e.buildIndex, e.name);
  building_ = active_.get();
  app_.BeginBuild();
  e.builder(*active_);
  building_ = nullptr;
  app_.EndBuild();
  int index = e.buildIndex;
  // Iterates over a copy, so a callback may add or remove callbacks. One removed during the loop
  // is still called this time; one added waits for the next load.
  auto callbacks = callbacks_;
  for (auto& [id, cb] : callbacks) cb(index);
  app_.ForEachLiveComponent([index](Component& c) { c.OnSceneLoaded(index); });
}

void SceneManager::MoveToScene(GameObject& object, Scene& target) {
  std::vector<GameObject*> tree{&object};
  // The list grows while it is walked, which collects the tree level by level: a root R with
  // children A and B, and C under A, gives R, A, B, C. They are appended to the target in that
  // order.
  for (size_t i = 0; i < tree.size(); ++i)
    for (Transform* c : tree[i]->transform().children()) tree.push_back(&c->gameObject());
  for (GameObject* o : tree) {
    Scene& from = *o->scene_;
    if (&from == &target) continue;
    auto it = std::find_if(from.objects_.begin(), from.objects_.end(), [&](auto& p) { return p.get() == o; });
    if (it == from.objects_.end()) continue;
    // Only ownership moves, so pointers to the object stay valid; the emptied slot is then erased
    // without freeing anything.
    target.objects_.push_back(std::move(*it));
    from.objects_.erase(it);
    // Must follow the new owner, as the next move searches the scene named here.
    o->scene_ = &target;
  }
}

int SceneManager::AddLoadedCallback(std::function<void(int)> cb) {
  // Ids count up and are not handed out again, so removing an id twice cannot hit another
  // callback.
  int id = nextCallbackId_++;
  callbacks_.emplace_back(id, std::move(cb));
  return id;
}

void SceneManager::RemoveLoadedCallback(int id) {
  std::erase_if(callbacks_, [id](auto& p) { return p.first == id; });
}

}  // namespace engine
