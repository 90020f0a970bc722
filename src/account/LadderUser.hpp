#pragma once
// One row of the leaderboard: name, score, rank and rank icon.
#include <memory>
#include <string>

#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "engine/Texture.hpp"

namespace engine::ui {
class Text;
class Image;
}  // namespace engine::ui

namespace Quorvel {

class LadderUser : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> labelName, labelScore, labelRank;
  engine::Ref<engine::ui::Image> imgRank;

  // A null icon leaves the image's sprite as it is.
  void UpdateUser(const std::string& name, const std::string& score, const std::string& rank,
                  std::shared_ptr<const engine::Sprite> icon);
};

}  // namespace Quorvel
