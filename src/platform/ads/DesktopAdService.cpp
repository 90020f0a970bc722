/*
 * Plays simulated adverts on a clock: each ad is a small state machine going from Idle to Loading,
 * Loaded and, for full-screen formats, Showing, and back to Idle. Requests only set a state and a
 * deadline; OnMainThread polls the deadlines, moves the ads on and fires their events. Callers own
 * banners and interstitials while the service keeps weak pointers to them, but it owns the single
 * rewarded ad itself. What the player sees is built by MakePlaceholder, and the ad holds a
 * reference to it and destroys it.
 */
#include "platform/ads/DesktopAdService.hpp"

#include <algorithm>

#include "engine/App.hpp"
#include "engine/GameObject.hpp"
#include "engine/gui/GUI.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/GraphicRaycaster.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

namespace platform {

namespace {

// Shared by the canvas panel and the GUI cover, so both layers of a full-screen advert look alike.
constexpr engine::Color kCoverColor(0.02f, 0.02f, 0.03f, 0.97f);
constexpr int kCoverFontSize = 36;
// In front of every GUI depth the game uses.
constexpr int kCoverDepth = -1000000;

// A full-screen advert covers the immediate-mode GUI as well (the team board, the scoreboard, the
// radar, the chat), as a phone's advert covers the whole app; its button takes every press while
// it shows, so nothing behind it can be pressed through it.
class AdCover : public engine::Component {
 public:
  std::string caption;

  // Draws one button the size of the screen and ignores its result, so a press is swallowed and
  // does nothing. The size is read again on each call, so the cover follows a resized window.
  void OnGUI() override {
    using namespace engine::gui;
    // The style is built once, on the first draw, and kept for later ones.
    if (!style_) {
      style_ = std::make_unique<GUIStyle>("AdCover");
      GUIStyleState state{engine::Texture2D::Solid("AdCover", 4, 4, kCoverColor), engine::Color(1, 1, 1, 1)};
      // One look for all three states, so the cover does not change under the pointer or a press.
      style_->normal = style_->hover = style_->active = state;
      style_->fontSize = kCoverFontSize;
      style_->alignment = engine::gui::TextAnchor::MiddleCenter;
    }
    GUI::SetDepth(kCoverDepth);
    const engine::Screen& screen = app().screen;
    GUI::Button(engine::Rect(0, 0, static_cast<float>(screen.width()), static_cast<float>(screen.height())),
                GUIContent(caption), *style_);
  }

 private:
  std::unique_ptr<engine::gui::GUIStyle> style_;
};

}  // namespace

// One simulated advert of any format; the format's interface is a thin face over it.
struct DesktopAdService::Ad : BannerView, InterstitialAd, RewardBasedVideoAd {
  // A banner never enters Showing: its visibility is bannerShown together with Loaded.
  enum class State { Idle, Loading, Loaded, Showing };

  Ad(DesktopAdService& s, std::string f, std::string unit, AdPosition p = AdPosition::Bottom)
      : service(&s), format(std::move(f)), adUnitId(std::move(unit)), position(p) {}
  ~Ad() override { Drop(); }

  // A raw back pointer used for the clock, the config and the counters, so the service must
  // outlive any call made on the ad.
  DesktopAdService* service;
  std::string format, adUnitId;
  AdPosition position;
  State state = State::Idle;
  double until = 0;  // loading: when it loads; showing: when it closes
  bool bannerShown = false;
  engine::Ref<engine::GameObject> placeholder;

  double Now() const { return service->app_.time.realtimeSinceStartup; }
  // Sets the deadline for Advance. With the default delay of 1 second, a load asked for at 10.0
  // completes on the first Advance at or after 11.0. Asking again while loading or loaded starts
  // the wait afresh.
  void Load(const AdRequest& request, const std::string& unit) {
    service->loads_.push_back({format, unit, request});
    // An advert on screen keeps its state and closing time; the request is recorded but starts no
    // load.
    if (state == State::Showing) return;
    state = State::Loading;
    until = Now() + service->config_.loadDelaySeconds;
  }
  // Can be called repeatedly: once the reference is empty there is nothing left to destroy.
  void Drop() {
    if (placeholder) engine::Destroy(placeholder.get());
    placeholder.reset();
  }

  // BannerView
  void LoadAd(const AdRequest& request) override { Load(request, adUnitId); }
  // One override serves all three interfaces, so the format decides. A banner may be shown before
  // it has loaded, as the wish is remembered; a full-screen advert that is not loaded ignores the
  // call.
  void Show() override {
    if (format == "banner") {
      bannerShown = true;
      Refresh();
      return;
    }
    if (state != State::Loaded) return;
    state = State::Showing;
    // With the default 3 seconds, an advert shown at 12.0 closes on the first Advance at or after
    // 15.0.
    until = Now() + service->config_.showSeconds;
    // Counts full-screen shows only, and also those with the placeholder switched off.
    ++service->shows_;
    if (service->config_.placeholder)
      placeholder = engine::Ref<engine::GameObject>(
          service->MakePlaceholder(format == "rewarded" ? "Advert (rewarded video)" : "Advert", true, position));
  }
  void Hide() override {
    bannerShown = false;
    Refresh();
  }
  // Ends the ad without firing any event, and a pending load is forgotten because Advance does
  // nothing in Idle.
  void Destroy() override {
    state = State::Idle;
    bannerShown = false;
    Drop();
  }
  bool isLoaded() const override { return state == State::Loaded; }
  bool isShown() const override { return bannerShown && state == State::Loaded; }
  // InterstitialAd / RewardBasedVideoAd
  bool IsLoaded() const override { return state == State::Loaded; }
  // The rewarded ad is created with no unit, so each load names the one to use.
  void LoadAd(const AdRequest& request, const std::string& unit) override {
    adUnitId = unit;
    Load(request, unit);
  }

  // A banner's strip follows its shown flag once loaded.
  void Refresh() {
    if (format != "banner") return;
    const bool want = isShown() && service->config_.placeholder;
    if (want && !placeholder)
      placeholder = engine::Ref<engine::GameObject>(service->MakePlaceholder("Advert", false, position));
    // Also takes the strip away when a banner's reload has failed or the placeholder option is now
    // off.
    if (!want) Drop();
  }

  // Makes at most one transition per call, so an ad that has just loaded is not also closed in the
  // same pass.
  void Advance() {
    if (state == State::Loading && Now() >= until) {
      // failLoads is read when the delay ends, so changing config() during a load still decides
      // its outcome. A failed load fires no event; the ad is simply Idle again.
      state = service->config_.failLoads ? State::Idle : State::Loaded;
      // Brings up the strip of a banner that was shown while it was still loading; other formats
      // return at once.
      Refresh();
    } else if (state == State::Showing && Now() >= until) {
      state = State::Idle;
      Drop();
      if (format == "rewarded") OnAdRewarded.Invoke(service->config_.reward);
      // Closing may load the next one at once, so the state is settled first.
      if (format == "interstitial") InterstitialAd::OnAdClosed.Invoke();
      // OnAdClosed exists in two of the bases, so it must be qualified, and handlers are kept
      // separately in each.
      if (format == "rewarded") RewardBasedVideoAd::OnAdClosed.Invoke();
    }
  }
};

DesktopAdService::DesktopAdService(engine::App& app, DesktopAdConfig config) : app_(app), config_(std::move(config)) {}

// Emptying the references first means that Drop, run later by each ad's destructor, finds nothing
// to destroy.
DesktopAdService::~DesktopAdService() {
  // The placeholders belong to the App's scenes, which may already be gone.
  for (auto& w : ads_)
    if (auto a = w.lock()) a->placeholder.reset();
  if (rewarded_) rewarded_->placeholder.reset();
}

// The requested size is not used; every banner gets the same strip.
std::shared_ptr<BannerView> DesktopAdService::CreateBanner(const std::string& adUnitId, AdSize, AdPosition position) {
  auto ad = std::make_shared<Ad>(*this, "banner", adUnitId, position);
  ads_.push_back(ad);
  // The returned pointer shares ownership with the whole Ad, so the entry in ads_ expires when the
  // caller lets go of it.
  return std::shared_ptr<BannerView>(ad, static_cast<BannerView*>(ad.get()));
}

std::shared_ptr<InterstitialAd> DesktopAdService::CreateInterstitial(const std::string& adUnitId) {
  auto ad = std::make_shared<Ad>(*this, "interstitial", adUnitId);
  ads_.push_back(ad);
  return std::shared_ptr<InterstitialAd>(ad, static_cast<InterstitialAd*>(ad.get()));
}

// Created on first use and kept as long as the service, so the reference stays valid for that
// time.
RewardBasedVideoAd& DesktopAdService::rewardedVideo() {
  if (!rewarded_) rewarded_ = std::make_shared<Ad>(*this, "rewarded", "");
  return *rewarded_;
}

void DesktopAdService::OnMainThread() {
  std::erase_if(ads_, [](const auto& w) { return w.expired(); });
  // Iterates over a copy because an event handler may create another ad and so grow ads_. The
  // locked pointer keeps an ad alive through its own Advance even if a handler releases it.
  for (auto& w : std::vector<std::weak_ptr<Ad>>(ads_))
    if (auto a = w.lock()) a->Advance();
  if (rewarded_) rewarded_->Advance();
}

// The rewarded ad is not listed in ads_, so it is checked separately.
bool DesktopAdService::showing() const {
  if (rewarded_ && rewarded_->state == Ad::State::Showing) return true;
  for (auto& w : ads_)
    if (auto a = w.lock(); a && a->format != "banner" && a->state == Ad::State::Showing) return true;
  return false;
}

engine::GameObject* DesktopAdService::MakePlaceholder(const std::string& caption, bool fullScreen,
                                                      AdPosition position) {
  using namespace engine;
  GameObject& root = app_.CreateObject(fullScreen ? "AdPlaceholder" : "AdBanner");
  // The advert has to survive a scene change while it is up.
  DontDestroyOnLoad(&root);
  root.SetLayer(ui::kUILayer);
  // The higher order puts a full-screen advert above a banner that is showing at the same time.
  root.AddComponent<ui::Canvas>().sortingOrder = fullScreen ? 1000 : 900;
  root.AddComponent<ui::CanvasScaler>();
  root.AddComponent<ui::GraphicRaycaster>();
  GameObject& panel = app_.CreateObject("Panel");
  panel.SetLayer(ui::kUILayer);
  panel.transform().SetParent(&root.transform(), false);
  auto& rt = ui::RectTransform::Of(panel);
  if (fullScreen) {
    // Anchors at opposite corners with no size delta stretch the panel over its whole parent.
    rt.SetAnchors({0, 0}, {1, 1});
    rt.SetPivot({0.5f, 0.5f});
    rt.SetSizeDelta({0, 0});
  } else {
    // A standard strip of 468 x 32 at its corner or edge (the adaptive width is the device's).
    const bool top = position == AdPosition::Top || position == AdPosition::TopLeft || position == AdPosition::TopRight;
    const bool left = position == AdPosition::TopLeft || position == AdPosition::BottomLeft;
    const bool right = position == AdPosition::TopRight || position == AdPosition::BottomRight;
    // Anchor and pivot get the same point, which puts the strip flush with its edge or corner:
    // TopRight gives (1, 1), Bottom gives (0.5, 0) and Center gives (0.5, 0.5).
    const float x = left ? 0.0f : right ? 1.0f : 0.5f;
    const float y = position == AdPosition::Center ? 0.5f : top ? 1.0f : 0.0f;
    rt.SetAnchors({x, y}, {x, y});
    rt.SetPivot({x, y});
    rt.SetSizeDelta({468, 32});
  }
  rt.SetAnchoredPosition({0, 0});
  panel.AddComponent<ui::Image>().color = fullScreen ? kCoverColor : Color(0.9f, 0.9f, 0.92f, 1);
  GameObject& label = app_.CreateObject("Caption");
  label.SetLayer(ui::kUILayer);
  label.transform().SetParent(&panel.transform(), false);
  auto& lrt = ui::RectTransform::Of(label);
  lrt.SetAnchors({0, 0}, {1, 1});
  lrt.SetPivot({0.5f, 0.5f});
  lrt.SetSizeDelta({0, 0});
  lrt.SetAnchoredPosition({0, 0});
  auto& text = label.AddComponent<ui::Text>();
  text.text = caption + " (desktop test advert)";
  text.fontSize = fullScreen ? kCoverFontSize : 14;
  text.alignment = gui::TextAnchor::MiddleCenter;
  text.color = fullScreen ? Color(1, 1, 1, 1) : Color(0.1f, 0.1f, 0.1f, 1);
  // The canvas panel alone would not cover the immediate-mode GUI, so a full-screen advert gets
  // both, with the same caption.
  if (fullScreen) root.AddComponent<AdCover>().caption = text.text;
  return &root;
}

}  // namespace platform
