#pragma once
// The leaderboard screen: the top 50 of the monthly or the all-time kill statistic, and the
// player's own entry on its own row, with rank icons for the first places.
#include <memory>
#include <string>
#include <vector>

#include "account/LadderUser.hpp"
#include "account/RankIcon.hpp"
#include "engine/Component.hpp"
#include "engine/Object.hpp"

namespace engine {
class Transform;
}

namespace Quorvel {

class QVLeaderboard : public engine::Component {
 public:
  std::string prefabLadderUser;  // the row template
  engine::Transform* monthlyParent = nullptr;
  engine::Transform* topParent = nullptr;
  engine::Ref<LadderUser> localMonth, localTop;
  std::vector<RankIcon> rankIcons;
  std::shared_ptr<const engine::Sprite> privateIcon;

  static constexpr const char* kMonthly = "Montly";
  static constexpr const char* kTop = "HighScore";
  static constexpr int kMaxResults = 50;

  void ListMonth();
  void ListTop();
  std::shared_ptr<const engine::Sprite> GetIcon(int position) const;

 private:
  void List(const std::string& statistic, engine::Transform* parent, engine::Ref<LadderUser> local);
};

}  // namespace Quorvel
