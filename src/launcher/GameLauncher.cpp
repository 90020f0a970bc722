/*
 * Runs the launch as one coroutine that starts the background scene load and the login, and asks
 * for the server time once the login has been sent. A successful login requests the catalog.
 * Finished parts set their bits in dependencies, and the coroutine releases the scene only when
 * all bits are present. Meanwhile Update turns the load progress and the same bits into the bar's
 * width. The callbacks hold a Ref and test it, because an answer may arrive after the component is
 * gone.
 */
#include "launcher/GameLauncher.hpp"

#include "account/Authentication.hpp"
#include "account/Bridge.hpp"
#include "account/Report.hpp"
#include "account/SOCWeapon.hpp"
#include "ads/ReklamScript.hpp"
#include "engine/App.hpp"
#include "engine/Resources.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "platform/backend/BackendClient.hpp"

namespace pb = protocol::backend;

void GameLauncher::Awake() {
  // The bar's width in the scene is its full width; it grows from empty.
  if (!progress) return;
  auto& rt = engine::ui::RectTransform::Of(progress->gameObject());
  // Read before the width is set to zero. Without a bar it stays -1, which Update takes as nothing
  // to resize.
  barWidth_ = rt.sizeDelta().x;
  rt.SetSizeDelta({0, rt.sizeDelta().y});
}

void GameLauncher::Start() { StartTask(kStartUpTask, StartUp()); }

void GameLauncher::OnEnable() { dotTimer = app().time.time + dotInterval; }

// The scene load gives up to 0.6 and the two requests 0.2 each: progress 0.45 with the catalog
// done gives 0.3 + 0.2 = 0.5. Progress above 0.9 can push the sum past 1, so Update caps it.
float GameLauncher::BarFill(float sceneProgress, int deps) {
  float fill = 0.6f * (sceneProgress / 0.9f);
  if (deps & kCatalogDone) fill += 0.2f;
  if (deps & kServerTimeDone) fill += 0.2f;
  return fill;
}

void GameLauncher::Update() {
  const float now = app().time.time;
  if (now > dotTimer) {
    if (loading) loading->text = "Loading" + std::string(static_cast<size_t>(dots), '.');
    // With maxDots at 4 the count runs 0 to 4 and then wraps, as 5 > 4. The caption above used the
    // count before this step.
    dots = dots + 1 > maxDots ? 0 : dots + 1;
    dotTimer = now + dotInterval;
  }
  if (sceneOperation) {
    progressFill = BarFill(sceneOperation->progress, dependencies);
    if (progress && barWidth_ >= 0) {
      auto& rt = engine::ui::RectTransform::Of(progress->gameObject());
      rt.SetSizeDelta({barWidth_ * std::min(progressFill, 1.0f), rt.sizeDelta().y});
    }
  }
}

engine::Task GameLauncher::StartUp() {
  co_await engine::EndOfFrame();
  Quorvel::Bridge& bridge = Quorvel::Bridge::Get();
  dependencies = 0;
  authentication = bridge.authentication.get();
  playServices = bridge.gameServices.get();
  sceneOperation = nullptr;
  co_await engine::EndOfFrame();

  bridge.SOCWeapons = engine::Resources::Get().LoadAll<Quorvel::SOCWeapon>(Quorvel::SOCWeapon::kResourceFolder);
  sceneOperation = app().scenes.LoadSceneAsync(levelIndex);
  // Held at once, so the loaded scene cannot appear before the login and both requests are
  // finished.
  if (sceneOperation) sceneOperation->allowSceneActivation = false;

  engine::Ref<GameLauncher> self(this);
  authentication->Run(
      [self] {
        if (self) self->AuthSuccess();
      },
      [self] {
        if (self) self->AuthFail();
      });
  // The server time goes with the login's ticket: it waits until the login has been sent.
  authentication->WhenLoginSent([self] {
    platform::BackendClient* backend = Quorvel::Bridge::Backend();
    if (!self || !backend) return;
    backend->GetServerTime(
        pb::GetServerTimeRequest{},
        [self](const pb::GetServerTimeResult& r) {
          if (self) self->SvTimeSuccess(r);
        },
        [self](const pb::BackendError& e) {
          if (self) self->SvTimeFailed(e);
        });
  });

  // The engine reports a held load as 0.9 in float arithmetic, which can land a hair below 0.9f.
  co_await engine::Until(
      [this] { return !sceneOperation || sceneOperation->progress >= kSceneReadyProgress || sceneOperation->isDone; });
  dependencies |= kSceneReady;
  // A failed login or catalog request never sets kCatalogDone, so the coroutine stays here and the
  // scene is not released.
  co_await engine::Until([this] { return dependencies == kAllDone; });
  if (allowSceneActivation && sceneOperation) sceneOperation->allowSceneActivation = true;
  Quorvel::ReklamScript::BannerGoster();
}

void GameLauncher::AuthSuccess() {
  platform::BackendClient* backend = Quorvel::Bridge::Backend();
  engine::Ref<GameLauncher> self(this);
  if (backend)
    backend->GetCatalogItems(
        pb::GetCatalogItemsRequest{Quorvel::Bridge::kCatalogVersion},
        [self](const pb::GetCatalogItemsResult& r) {
          // The catalog is kept in the Bridge even if the launcher is gone; only the bit needs the
          // component.
          Quorvel::Bridge::Get().catalogItems = r.catalog;
          Quorvel::Bridge::UpdateSOCWeapon();
          if (self) self->dependencies |= kCatalogDone;
        },
        [self](const pb::BackendError&) {
          if (self) self->AuthFail();
        });
  app().log.Info(std::string(kLog) + "authentication is successful.");
}

void GameLauncher::AuthFail() {
  Quorvel::Report::FatalError();
  app().log.Info(std::string(kLog) + "no internet connection");
}

void GameLauncher::SvTimeSuccess(const pb::GetServerTimeResult& result) {
  Quorvel::Bridge::Get().SetServerTime(result.ticks);
  dependencies |= kServerTimeDone;
  app().log.Info(std::string(kLog) + "server time received.");
}

void GameLauncher::SvTimeFailed(const pb::BackendError& error) {
  // A failed time request clears the stored time but still counts as done, so it does not hold up
  // the launch.
  Quorvel::Bridge::Get().serverTimestamp.reset();
  dependencies |= kServerTimeDone;
  app().log.Error("GetServerTime failed with an error " + platform::BackendClient::ErrorReport(error));
}
