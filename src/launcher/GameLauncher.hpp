#pragma once
// The launcher scene's component: loads the menu scene in the background with activation held,
// logs in, fetches the catalog and the server time, and lets the menu appear only when all three
// are done (dependencies 1 + 2 + 4 = 7); meanwhile a "Loading" caption with 0 to 4 dots and a
// progress bar. A failed login or catalog ends in the fatal-error popup, which restarts here.
#include <memory>
#include <string>

#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "engine/Task.hpp"
#include "protocol/backend/BackendError.hpp"
#include "protocol/backend/BackendTypes.hpp"

namespace engine {
struct AsyncOperation;
namespace ui {
class Text;
class Image;
}  // namespace ui
}  // namespace engine
namespace Quorvel {
class Authentication;
class PlayServices;
}  // namespace Quorvel

class GameLauncher : public engine::Component {
 public:
  // ---- set in the scene ----
  int levelIndex = 1;
  bool allowSceneActivation = true;
  engine::Ref<engine::ui::Text> loading;
  engine::Ref<engine::ui::Image> progress;  // the bar; its width shows progressFill

  // ---- start-up ----
  std::shared_ptr<engine::AsyncOperation> sceneOperation;
  Quorvel::Authentication* authentication = nullptr;
  Quorvel::PlayServices* playServices = nullptr;
  int dependencies = 0;

  // ---- display ----
  int dots = 0;
  float dotInterval = 0.2f;
  int maxDots = 4;
  float dotTimer = 0;
  float timer = 0;
  int searchTime = 0;
  float progressFill = 0;  // 0..1, what the bar shows

  static constexpr int kSceneReady = 1;
  static constexpr int kCatalogDone = 2;
  static constexpr int kServerTimeDone = 4;
  static constexpr int kAllDone = kSceneReady | kCatalogDone | kServerTimeDone;
  static constexpr float kSceneReadyProgress = 0.9f - 1e-4f;
  static constexpr const char* kStartUpTask = "StartUp";
  static constexpr const char* kLog = "GameLauncher.cs  ";

  void AuthSuccess();
  void AuthFail();
  void SvTimeSuccess(const protocol::backend::GetServerTimeResult& result);
  void SvTimeFailed(const protocol::backend::BackendError& error);

  // The bar's fill for a scene load at `sceneProgress` and the completion counter.
  static float BarFill(float sceneProgress, int dependencies);

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;

 private:
  engine::Task StartUp();
  float barWidth_ = -1;
};
