#pragma once
// The main menu's account corner: the coin balance (read from the backend inventory, animated on
// every change), the sign-in button or the player's name tag, the link to the sign-in account, the
// achievements screen and the outside pages. One per scene; the shop, the daily gift, the store
// and the adverts reach it through the single instance.
#include <string>

#include "account/Singleton.hpp"
#include "engine/Object.hpp"

namespace engine {
class GameObject;
namespace ui {
class Text;
}
}  // namespace engine

namespace Quorvel {

// The outside pages the menu opens (configuration).
struct MenuLinks {
  std::string moreGames;  // the developer's other games
  std::string storePage;  // this app's store page, before the app's identifier
  std::string appId;      // the app's identifier in the store
  std::string discord;    // the community chat invite
  std::string facebook;   // the social-network page
};

class QVMenuFeatures : public GameFramework::Singleton<QVMenuFeatures> {
 public:
  engine::Ref<engine::ui::Text> labelCoin;
  float from = 0;
  engine::Ref<engine::GameObject> signInButton, nameTag;
  engine::Ref<engine::ui::Text> nickName;
  MenuLinks links;

  void Start() override;
  void Update() override;

  void UpdateCoin();
  void AddCoin(float value);

  void OnPressedSignIn();
  void OnPressedAchievements();
  void OnPressedMoreGames();
  void OnPressedRateUs();
  void OnDiscord();
  void OnFacebook();

  static constexpr float kCoinTweenSeconds = 1.0f;

 private:
  void Open(const std::string& url);
};

}  // namespace Quorvel
