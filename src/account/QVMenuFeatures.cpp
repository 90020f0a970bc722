/*
 * Drives the coin label, the sign-in corner and the outside links of the menu. Start publishes the
 * properties, posts the scores and reads the balance, while Update polls the sign-in state. The
 * field from holds the balance last read or predicted, so AddCoin can animate at once and let
 * UpdateCoin replace the prediction with the backend's figure.
 */
#include "account/QVMenuFeatures.hpp"

#include "account/Authentication.hpp"
#include "account/Bridge.hpp"
#include "account/PlayServices.hpp"
#include "engine/App.hpp"
#include "engine/GameObject.hpp"
#include "engine/Tween.hpp"
#include "engine/ui/Text.hpp"
#include "platform/backend/BackendClient.hpp"
#include "platform/signin/SignInService.hpp"

namespace Quorvel {

namespace pb = protocol::backend;

namespace {
// The cast drops the fraction toward zero, so a tween passing 69.9 shows 69.
std::string Whole(float v) { return std::to_string(static_cast<long long>(v)); }
}  // namespace

void QVMenuFeatures::Start() {
  Bridge::UpdateProperties();
  Bridge::PostLeaderboard();
  UpdateCoin();
}

void QVMenuFeatures::Update() {
  // Asked again on each update, so the corner follows a sign-in or sign-out without needing an
  // event.
  platform::SignInService* signIn = PlayServices::Service();
  const bool signedIn = signIn && signIn->isAuthenticated();
  if (!signedIn) {
    if (nameTag) nameTag->SetActive(false);
    if (signInButton) signInButton->SetActive(true);
    return;
  }
  if (signInButton) signInButton->SetActive(false);
  if (nameTag) nameTag->SetActive(true);
  const auto& login = Bridge::Get().authentication->loginResult;
  if (login && nickName && login->infoResultPayload.playerProfile)
    nickName->text = login->infoResultPayload.playerProfile->displayName;
}

void QVMenuFeatures::UpdateCoin() {
  platform::BackendClient* backend = Bridge::Backend();
  if (!backend) return;
  engine::App& app = this->app();
  engine::Ref<QVMenuFeatures> self(this);
  backend->GetUserInventory(
      pb::GetUserInventoryRequest{},
      [self](const pb::GetUserInventoryResult& r) {
        if (!self) return;
        // An inventory without an entry for this currency counts as zero coins.
        const auto vc = r.virtualCurrency.find(Bridge::kCurrency);
        self->from = vc == r.virtualCurrency.end() ? 0.0f : static_cast<float>(vc->second);
        if (self->labelCoin) self->labelCoin->text = Whole(self->from);
      },
      [&app](const pb::BackendError& e) { app.log.Error(platform::BackendClient::ErrorReport(e)); });
}

void QVMenuFeatures::AddCoin(float value) {
  const float start = from;
  const float target = from + value;
  // Moved to the target before the tween ends, so calls add up: from 100, AddCoin(-30) sets 70 at
  // once, and AddCoin(50) during the animation runs from 70 to 120.
  from = target;
  engine::Ref<QVMenuFeatures> self(this);
  engine::Tween::Float(
      *this, start, target, kCoinTweenSeconds,
      [self](float v) {
        if (self && self->labelCoin) self->labelCoin->text = Whole(v);
      },
      [self, target] {
        if (!self) return;
        if (self->labelCoin) self->labelCoin->text = Whole(target);
        // The target was only computed on the device; this reads the balance the backend really
        // holds.
        self->UpdateCoin();
      });
}

void QVMenuFeatures::OnPressedSignIn() { Bridge::Get().authentication->LinkGoogle(); }

void QVMenuFeatures::OnPressedAchievements() {
  if (platform::SignInService* signIn = PlayServices::Service()) signIn->ShowAchievementsUI();
}

void QVMenuFeatures::OnPressedMoreGames() { Open(links.moreGames); }
// Without a store page the link stays empty, so Open logs that instead of opening a bare app
// identifier.
void QVMenuFeatures::OnPressedRateUs() { Open(links.storePage.empty() ? "" : links.storePage + links.appId); }
void QVMenuFeatures::OnDiscord() { Open(links.discord); }
void QVMenuFeatures::OnFacebook() { Open(links.facebook); }

void QVMenuFeatures::Open(const std::string& url) {
  if (url.empty()) {
    app().log.Info("QVMenuFeatures.cs  no link configured");
    return;
  }
  app().device.OpenURL(url);
}

}  // namespace Quorvel
