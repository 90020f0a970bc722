#pragma once
// The menu's account features on its canvas: the top bar (coins, daily gift, shop, leaderboard,
// the rewarded advert), the sign-in button or name tag with the outside links, the shop page
// (skins of the four rifles, the coin page with the store's packs), the leaderboard page, and the
// components behind them (QVMenuFeatures, QVShop, QVLeaderboard, DailyGift, IAPHandler and the
// advert component).
#include <string>

namespace engine {
class App;
class Scene;
class Transform;
}  // namespace engine

namespace content {

inline constexpr const char* kLadderUserTemplate = "LadderUser";

// A page the menu opens by itself once it shows ("shop", "coins", "leaderboard", "gift": the gift's
// claim popup once it is ready); the program sets it (app.Global<MenuStartPage>()).
struct MenuStartPage {
  std::string page;
};

// The leaderboard's row template.
void RegisterLadderUserTemplate(engine::App& app);
// The advert component (from assets/ads/ads.json); the first scene that holds one keeps it.
void AddAdverts(engine::Scene& scene);
// Builds the features under the menu canvas `root` (links and advert units from assets/client and
// assets/ads).
void AddMenuFeatures(engine::Scene& scene, engine::Transform& root);

}  // namespace content
