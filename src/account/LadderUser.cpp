/*
 * Fills one leaderboard row with ready-made texts and an icon; a label or image that is not set is
 * skipped without affecting the others.
 */
#include "account/LadderUser.hpp"

#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

namespace Quorvel {

void LadderUser::UpdateUser(const std::string& name, const std::string& score, const std::string& rank,
                            std::shared_ptr<const engine::Sprite> icon) {
  if (labelName) labelName->text = name;
  if (labelScore) labelScore->text = score;
  if (labelRank) labelRank->text = rank;
  if (icon && imgRank) imgRank->sprite = std::move(icon);
}

}  // namespace Quorvel
