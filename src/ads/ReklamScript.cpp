/*
 * Loads and shows banner, interstitial and rewarded video adverts through the platform's ad
 * service, from one component that outlives scene loads. The static operations find that component
 * in the App's slot and do nothing without it. A show call for an interstitial or rewarded video
 * plays one that is loaded, or else starts a task that waits for the load up to a deadline.
 * Closing either kind requests the next one. An empty unit id keeps its kind from being requested.
 */
#include "ads/ReklamScript.hpp"

#include "account/QVMenuFeatures.hpp"
#include "engine/App.hpp"
#include "engine/GameObject.hpp"
#include "engine/Task.hpp"

namespace Quorvel {

namespace {

struct Slot {
  engine::Ref<ReklamScript> instance;
};

constexpr const char* kInterstitialTask = "InterstitialGoster";
constexpr const char* kRewardedTask = "RewardedReklamGoster";

// Shows the advert once it has loaded; gives up at the deadline (real time).
engine::Task ShowWhenLoaded(engine::App* app, double deadline, std::function<bool()> loaded,
                            std::function<void()> show) {
  // Checked once a frame, the first time before any wait. The callbacks are taken by value because
  // the coroutine outlives the call that started it; references to the caller's temporaries would
  // dangle after the first suspension.
  while (app->time.realtimeSinceStartup < deadline) {
    if (loaded()) {
      show();
      co_return;
    }
    co_await engine::NextFrame();
  }
}

}  // namespace

ReklamScript* ReklamScript::instance() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Global<Slot>().instance.get() : nullptr;
}

void ReklamScript::Awake() {
  Slot& slot = app().Global<Slot>();
  if (!slot.instance) {
    slot.instance = engine::Ref<ReklamScript>(this);
    isInstance_ = true;
    engine::DontDestroyOnLoad(&gameObject());
    return;
  }
  // The comparison keeps the registered object from destroying itself if Awake runs on it again; a
  // second component removes its own object.
  if (slot.instance.get() != this) engine::Destroy(&gameObject());
}

void ReklamScript::Start() {
  // A duplicate must not request adverts of its own.
  if (!isInstance_) return;
  BannerReklamYukle();
  InterstitialReklamYukle();
  RewardedReklamYukle();
}

void ReklamScript::OnDestroy() {
  // A duplicate leaving must not empty the slot that the live instance holds.
  if (!isInstance_) return;
  app().Global<Slot>().instance.reset();
  if (platform::AdService* s = Service()) {
    s->rewardedVideo().OnAdClosed.Remove(this);
    s->rewardedVideo().OnAdRewarded.Remove(this);
  }
  if (interstitialReklam) interstitialReklam->OnAdClosed.Remove(this);
}

platform::AdService* ReklamScript::Service() const { return app().GetService<platform::AdService>(); }
float ReklamScript::Now() const { return static_cast<float>(app().time.realtimeSinceStartup); }

bool ReklamScript::RewardedLoaded() const {
  platform::AdService* s = Service();
  return s && s->rewardedVideo().IsLoaded();
}

// ---- static operations ----

void ReklamScript::BannerGoster() {
  ReklamScript* r = instance();
  if (!r) return;
  // A banner is created hidden, so one made here still needs the Show below. With an empty id or
  // no service it stays null and nothing is shown.
  if (!r->bannerReklam) r->BannerReklamYukle();
  if (r->bannerReklam) r->bannerReklam->Show();
}

void ReklamScript::BannerGizle() {
  ReklamScript* r = instance();
  if (r && r->bannerReklam) r->bannerReklam->Hide();
}

bool ReklamScript::InterstitialHazirMi() {
  ReklamScript* r = instance();
  return r && r->interstitialReklam && r->interstitialReklam->IsLoaded();
}

void ReklamScript::InterstitialReklamAl() {
  ReklamScript* r = instance();
  if (!r) return;
  // A request still in flight counts as not loaded, so calling this then replaces it with a new
  // one.
  if (r->interstitialReklam && r->interstitialReklam->IsLoaded()) return;
  if (!r->interstitialID.empty()) r->InterstitialReklamYukle();
}

void ReklamScript::InsterstitialGoster() {
  ReklamScript* r = instance();
  if (!r) return;
  if (!r->interstitialReklam) r->InterstitialReklamYukle();
  // An earlier wait is stopped first, so two calls in a row leave one task and cannot show two
  // adverts. The stored name doubles as the flag that a task was started.
  if (!r->interstitialGosterCoroutine.empty()) r->StopTask(r->interstitialGosterCoroutine);
  r->interstitialGosterCoroutine.clear();
  if (!r->interstitialReklam) return;  // interstitials are off
  if (r->interstitialReklam->IsLoaded()) {
    r->interstitialReklam->Show();
    return;
  }
  // A request past its time limit is given up and made anew; a younger one is left to finish, and
  // the task below waits for it.
  if (r->Now() >= r->interstitialIstekTimeoutZamani) r->InterstitialReklamYukle();
  engine::Ref<ReklamScript> self(r);
  r->interstitialGosterCoroutine = kInterstitialTask;
  r->StartTask(kInterstitialTask,
               ShowWhenLoaded(
                   &r->app(), r->app().time.realtimeSinceStartup + kInterstitialShowWait,
                   [self] { return self && self->interstitialReklam && self->interstitialReklam->IsLoaded(); },
                   [self] {
                     if (self && self->interstitialReklam) self->interstitialReklam->Show();
                   }));
}

bool ReklamScript::RewardedReklamHazirMi() {
  ReklamScript* r = instance();
  return r && r->RewardedLoaded();
}

void ReklamScript::RewardedReklamAl() {
  ReklamScript* r = instance();
  if (!r || r->RewardedLoaded()) return;
  if (!r->rewardedVideoID.empty()) r->RewardedReklamYukle();
}

void ReklamScript::RewardedReklamGoster(RewardedVideoOdul odul) {
  ReklamScript* r = instance();
  if (!r) return;
  if (!r->rewardedVideoGosterCoroutine.empty()) r->StopTask(r->rewardedVideoGosterCoroutine);
  r->rewardedVideoGosterCoroutine.clear();
  // Stored before anything is shown, since the reward arrives later through a callback. The latest
  // call's action replaces the previous one, and a null one clears it.
  r->odulDelegate = std::move(odul);
  platform::AdService* s = r->Service();
  if (!s) return;
  if (s->rewardedVideo().IsLoaded()) {
    s->rewardedVideo().Show();
    return;
  }
  if (r->Now() >= r->rewardedVideoIstekTimeoutZamani) r->RewardedReklamYukle();
  engine::Ref<ReklamScript> self(r);
  r->rewardedVideoGosterCoroutine = kRewardedTask;
  r->StartTask(kRewardedTask, ShowWhenLoaded(
                                  &r->app(), r->app().time.realtimeSinceStartup + kRewardedShowWait,
                                  [self] { return self && self->RewardedLoaded(); },
                                  [self] {
                                    if (self)
                                      if (platform::AdService* svc = self->Service()) svc->rewardedVideo().Show();
                                  }));
}

void ReklamScript::reklamgoster() { RewardedReklamGoster(nullptr); }

// ---- loading ----

platform::AdRequest ReklamScript::ReklamIstegiOlustur(bool test) const {
  platform::AdRequest request;
  if (test) {
    request.testDevices.push_back(kSimulatorDevice);
    request.testDevices.push_back(testDeviceID);
  }
  if (cocuklaraYonelikReklamGoster) {
    request.tagForChildDirectedTreatment = true;
    request.extras["is_designed_for_families"] = "true";
  }
  return request;
}

void ReklamScript::BannerReklamYukle() {
  if (bannerID.empty()) return;
  platform::AdService* s = Service();
  if (!s) return;
  bannerReklam = s->CreateBanner(bannerID, platform::AdSize::FullWidthAdaptive(), bannerPozisyonu);
  bannerReklam->LoadAd(ReklamIstegiOlustur(testMod));
  // Loading happens out of sight; the banner appears when BannerGoster asks for it.
  bannerReklam->Hide();
}

void ReklamScript::InterstitialReklamYukle() {
  if (interstitialID.empty()) return;
  platform::AdService* s = Service();
  if (!s) return;
  if (interstitialReklam) {
    // The handler comes off before the old advert is destroyed, so that its end cannot start
    // another load. Each load uses a new interstitial object.
    interstitialReklam->OnAdClosed.Remove(this);
    interstitialReklam->Destroy();
  }
  interstitialReklam = s->CreateInterstitial(interstitialID);
  engine::Ref<ReklamScript> self(this);
  interstitialReklam->OnAdClosed.Add(this, [self] {
    if (self) self->InterstitialDelegate();
  });
  interstitialReklam->LoadAd(ReklamIstegiOlustur(testMod));
  // The moment from which a show call treats this request as stale and starts another.
  interstitialIstekTimeoutZamani = Now() + kInterstitialRequestTimeout;
}

void ReklamScript::RewardedReklamYukle() {
  if (rewardedVideoID.empty()) return;
  platform::AdService* s = Service();
  if (!s) return;
  platform::RewardBasedVideoAd& video = s->rewardedVideo();
  engine::Ref<ReklamScript> self(this);
  video.OnAdClosed.Add(this, [self] {
    if (self) self->RewardedVideoDelegate();
  });
  video.OnAdRewarded.Add(this, [self](const platform::Reward& reward) {
    if (self) self->RewardedVideoOdullendir(reward);
  });
  // Unlike the other two kinds, test mode here swaps the unit id and lists no test devices in the
  // request.
  video.LoadAd(ReklamIstegiOlustur(false), testMod ? testRewardedVideoID : rewardedVideoID);
  rewardedVideoIstekTimeoutZamani = Now() + kRewardedRequestTimeout;
}

void ReklamScript::InterstitialDelegate() { InterstitialReklamYukle(); }
void ReklamScript::RewardedVideoDelegate() { RewardedReklamYukle(); }

void ReklamScript::RewardedVideoOdullendir(const platform::Reward& reward) {
  // The caller's action runs first, when there is one; the balance is read again either way.
  if (odulDelegate) odulDelegate(reward);
  // No backend grants an advert's coins (only a server-checked path could, as receipts are checked):
  // the balance shown is what the backend holds, read again, never a raise it would take back.
  if (QVMenuFeatures* menu = QVMenuFeatures::Instance()) menu->UpdateCoin();
}

}  // namespace Quorvel
