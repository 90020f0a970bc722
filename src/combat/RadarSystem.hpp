#pragma once
// The round mini-map of the local player: a background, a blip for each object with one of its tags
// in range, and a compass, drawn with the immediate-mode GUI. Which tags show follows the mode and
// the player's team: team mates always, enemies only while their firing marker is up, every body in
// "FFA".
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Texture.hpp"

class PlayerNetwork;

class RadarSystem : public engine::Component {
 public:
  enum class Alignment { None = 0, LeftTop = 1, RightTop = 2, LeftBot = 3, RightBot = 4, MiddleTop = 5, MiddleBot = 6 };
  using TexturePtr = std::shared_ptr<const engine::Texture2D>;

  engine::Vector2 inposition;  // the radar's top-left corner, recomputed every frame
  float Size = 400;
  float Distance = 100;
  std::vector<TexturePtr> Navtexture;  // blip picture per tag, same index as EnemyTag
  std::vector<std::string> EnemyTag;   // entries 2, 3 and 5 are rewritten every frame
  TexturePtr NavCompass, NavBG;
  engine::Vector2 PositionOffset;
  Alignment PositionAlignment = Alignment::None;
  float Scale = 1;
  float ScaleIndicator = 1;
  bool MapRotation = false;
  engine::Ref<engine::GameObject> Player;
  bool Show = true;
  engine::Color ColorMult = engine::Color::white();
  PlayerNetwork* pn = nullptr;

  void Start() override;
  void Update() override;
  void OnGUI() override;

  // Where world point `q` lies on the radar (GUI pixels); (0, 0) without a player.
  engine::Vector2 ConvertToNavPosition(engine::Vector3 q) const;
  // The radar's anchored corner on a `width` x `height` screen, before the offset.
  static engine::Vector2 AnchoredCorner(Alignment a, float size, int width, int height, engine::Vector2 offset);
  // Entries 2, 3 and 5 for the mode and own team ("CT" or "T").
  static void RewriteTags(std::vector<std::string>& tags, const std::string& mode, const std::string& teamName);

 private:
  void DrawNav(const std::vector<engine::GameObject*>& objects, const TexturePtr& texture);

  std::vector<engine::GameObject*> found_;  // one tag's objects, reused every frame
};
