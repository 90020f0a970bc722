#pragma once
// Scenes registered by build index and name; loading replaces the active scene at the end of the
// frame (or at the start of the next frame when asked between frames). Background loads report
// progress up to 0.9 and wait there while activation is held.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class App;
class GameObject;
class Scene;

struct AsyncOperation {
  float progress = 0.0f;
  bool isDone = false;
  bool allowSceneActivation = true;
};

class SceneManager {
 public:
  using Builder = std::function<void(Scene&)>;
  // Frames a background load spends before it reaches 0.9.
  static constexpr int kBackgroundLoadFrames = 3;

  explicit SceneManager(App& app);
  ~SceneManager();

  void Register(int buildIndex, std::string name, Builder builder);
  bool Has(int buildIndex) const;
  bool Has(const std::string& name) const;
  int sceneCountInBuildSettings() const { return static_cast<int>(entries_.size()); }
  // Build index of a registered name, or -1.
  int IndexOf(const std::string& name) const;

  // Unknown scenes are refused with an error line.
  void LoadScene(int buildIndex);
  void LoadScene(const std::string& name);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
  void ReloadActiveScene();

  Scene& activeScene() const { return *active_; }
  int activeSceneIndex() const;
  // Where objects marked to survive loads live.
  Scene& survivorScene() const { return *survivors_; }
  // The scene that new objects go to: the one being built, else the active one.
  Scene& targetScene() const { return building_ ? *building_ : *active_; }

  // Moves an object and its children (kept in their creation order) into another scene.
  void MoveToScene(GameObject& object, Scene& target);

  // Called after every load with the loaded build index; returns an id for RemoveLoadedCallback.
  int AddLoadedCallback(std::function<void(int)> cb);
  void RemoveLoadedCallback(int id);

 private:
  friend class App;
  struct Entry {
    int buildIndex;
    std::string name;
    Builder builder;
  };
  struct Pending {
    Entry entry;                         // a copy: builders may register scenes, which moves the entries
    std::shared_ptr<AsyncOperation> op;  // null for a plain load
    int framesLeft;
  };
  const Entry* Find(int buildIndex) const;
  const Entry* Find(const std::string& name) const;
  // The loads that are due, run by the App at a safe point.
  void Process(bool frameEnd);
  void Activate(const Entry& e);
  void DestroyAll();
  void DestroyRoots(Scene& scene);

  App& app_;
  std::vector<Entry> entries_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> survivors_;
  Scene* building_ = nullptr;
  std::vector<Pending> pending_;
  std::vector<std::pair<int, std::function<void(int)>>> callbacks_;
  int nextCallbackId_ = 1;
};

}  // namespace engine
