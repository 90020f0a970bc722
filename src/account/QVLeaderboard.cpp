/*
 * Fills one ladder and the player's own row from two separate backend requests. ListMonth and
 * ListTop differ only in the statistic, parent and local row they hand to List, which clears old
 * rows before asking. The answers arrive later, so the callbacks hold engine::Ref handles and
 * check them before touching the scene.
 */
#include "account/QVLeaderboard.hpp"

#include "account/Bridge.hpp"
#include "engine/App.hpp"
#include "engine/GameObject.hpp"
#include "engine/Transform.hpp"
#include "platform/backend/BackendClient.hpp"

namespace Quorvel {

namespace pb = protocol::backend;

void QVLeaderboard::ListMonth() { List(kMonthly, monthlyParent, localMonth); }
void QVLeaderboard::ListTop() { List(kTop, topParent, localTop); }

// Takes the zero-based position the backend reports. With three icons, positions 0 to 2 get their
// own, while position 3 or a negative one gets privateIcon.
std::shared_ptr<const engine::Sprite> QVLeaderboard::GetIcon(int position) const {
  if (position >= 0 && position < static_cast<int>(rankIcons.size())) return rankIcons[position].sprite;
  return privateIcon;
}

void QVLeaderboard::List(const std::string& statistic, engine::Transform* parent, engine::Ref<LadderUser> local) {
  if (parent) {
    // A copy of the list, so destroying children cannot disturb the loop. It starts at 1 because
    // the first child stays.
    const auto children = parent->children();
    for (std::size_t i = 1; i < children.size(); ++i) engine::Destroy(&children[i]->gameObject());
  }
  platform::BackendClient* backend = Bridge::Backend();
  if (!backend) return;
  engine::App& app = this->app();
  engine::Ref<QVLeaderboard> self(this);
  engine::Ref<engine::GameObject> parentObject(parent ? &parent->gameObject() : nullptr);
  // Captures the App and not the screen, so a failure is still logged after the screen is gone.
  auto logError = [&app](const pb::BackendError& e) { app.log.Error(platform::BackendClient::ErrorReport(e)); };

  pb::GetLeaderboardRequest top;
  top.statisticName = statistic;
  top.maxResultsCount = kMaxResults;
  backend->GetLeaderboard(
      top,
      [self, parentObject](const pb::GetLeaderboardResult& r) {
        if (!self || !parentObject) return;
        for (const pb::LeaderboardEntry& e : r.leaderboard) {
          engine::GameObject* row = self->app().templates.Instantiate(self->prefabLadderUser);
          if (!row) continue;
          row->transform().SetParent(&parentObject->transform(), false);
          // Positions count from zero: position 0 is shown as "1" but picks icon 0.
          if (auto* user = row->GetComponent<LadderUser>())
            user->UpdateUser(e.displayName, std::to_string(e.statValue), std::to_string(e.position + 1),
                             self->GetIcon(static_cast<int>(e.position)));
        }
      },
      logError);

  pb::GetLeaderboardAroundPlayerRequest around;
  around.statisticName = statistic;
  around.maxResultsCount = 1;
  backend->GetLeaderboardAroundPlayer(
      around,
      [self, local](const pb::GetLeaderboardResult& r) {
        if (!self || !local) return;
        for (const pb::LeaderboardEntry& e : r.leaderboard) {
          local->UpdateUser(e.displayName, std::to_string(e.statValue), std::to_string(e.position + 1),
                            self->GetIcon(static_cast<int>(e.position)));
          // Activated only after its texts are set; an empty answer leaves the row as it was.
          local->gameObject().SetActive(true);
        }
      },
      logError);
}

}  // namespace Quorvel
