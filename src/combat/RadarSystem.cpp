// The radar: tags by mode and team, the anchor, world-to-radar positions and the GUI pass with the
// map and compass rotations.
#include "combat/RadarSystem.hpp"

#include <algorithm>

#include "engine/App.hpp"
#include "engine/gui/GUI.hpp"
#include "match/GameSettings.hpp"
#include "match/modes/GameMode.hpp"
#include "player/PlayerNetwork.hpp"

using engine::Rect;
using engine::Vector2;
using engine::gui::GUI;
using engine::gui::GUIUtility;

// Entry 5 is the highest one written, hence the minimum size of 6. In a team mode a name other
// than "CT" or "T" leaves the tags as they were, and a mode without teams leaves entry 5 alone.
void RadarSystem::RewriteTags(std::vector<std::string>& tags, const std::string& mode, const std::string& teamName) {
  if (tags.size() < 6) tags.resize(6);
  if (modes::Find(mode).teams()) {
    if (teamName == "CT") {
      tags[2] = "Teror";
      tags[3] = "CT";
      tags[5] = "C4Null";
    } else if (teamName == "T") {
      tags[2] = "Counter";
      tags[3] = "T";
      tags[5] = "C4Take";
    }
  } else {
    tags[2] = "CT";
    tags[3] = "T";
  }
}

// The result already includes the offset, and None returns the offset alone. On a 1920 x 1080
// screen with size 400, RightBot gives (1520, 680) plus the offset.
Vector2 RadarSystem::AnchoredCorner(Alignment a, float size, int width, int height, Vector2 offset) {
  const float W = static_cast<float>(width), H = static_cast<float>(height), hw = static_cast<float>(width / 2);
  Vector2 at;
  switch (a) {
    case Alignment::None:
      return offset;
    case Alignment::LeftTop:
      at = {0, 0};
      break;
    case Alignment::RightTop:
      at = {W - size, 0};
      break;
    case Alignment::LeftBot:
      at = {0, H - size};
      break;
    case Alignment::RightBot:
      at = {W - size, H - size};
      break;
    case Alignment::MiddleTop:
      at = {hw - size / 2, size};
      break;
    case Alignment::MiddleBot:
      at = {hw - size / 2, H - size};
      break;
  }
  return at + offset;
}

void RadarSystem::Start() { pn = GetComponent<PlayerNetwork>(); }

void RadarSystem::Update() {
  if (!Player) Player = engine::Ref<engine::GameObject>(gameObject());
  RewriteTags(EnemyTag, GameSettings::Get().currentGameMode, pn ? pn->TeamName : std::string());
  // ConvertToNavPosition divides by Scale without a check, so it relies on this correction.
  if (Scale <= 0) Scale = 1;
  const engine::App& app = Component::app();
  inposition = AnchoredCorner(PositionAlignment, Size, app.screen.width(), app.screen.height(), PositionOffset);
}

Vector2 RadarSystem::ConvertToNavPosition(engine::Vector3 q) const {
  if (!Player) return {0, 0};
  const engine::Vector3 p = Player->transform().position();
  // This amounts to Size / 2 plus the world difference divided by Scale; z is subtracted because
  // GUI y grows downwards. With Size 400 and Scale 2, an object 50 further in x and 20 further in
  // z lands at (225, 190) from the corner.
  return {inposition.x + (Size * Scale / 2 + (q.x - p.x)) / Scale,
          inposition.y + (Size * Scale / 2 - (q.z - p.z)) / Scale};
}

void RadarSystem::DrawNav(const std::vector<engine::GameObject*>& objects, const TexturePtr& texture) {
  if (!Player || !texture) return;
  const engine::Vector3 p = Player->transform().position();
  const Vector2 centre = inposition + Vector2(Size / 2, Size / 2);
  const float tw = static_cast<float>(texture->width), th = static_cast<float>(texture->height);
  for (engine::GameObject* o : objects) {
    const engine::Vector3 q = o->transform().position();
    // The range grows with Scale, so on the radar the limit stays at Distance pixels: with the
    // defaults blips end 100 pixels from the centre, inside the disc's radius of 200. Height
    // difference counts towards the range too.
    if (engine::Vector3::Distance(q, p) > Distance * Scale) continue;
    const Vector2 m = ConvertToNavPosition(q);
    if (!((m - centre).magnitude() + tw / 2 < Size / 2)) continue;  // the whole blip inside the disc
    // Blips shrink when Scale is above 1 but do not grow when it is below 1.
    const float w = ScaleIndicator * tw / std::max(Scale, 1.0f), h = ScaleIndicator * th / std::max(Scale, 1.0f);
    GUI::DrawTexture(Rect(m.x - w / 2, m.y - h / 2, w, h), texture);
  }
}

void RadarSystem::OnGUI() {
  if (!Show) return;
  GUI::SetColor(ColorMult);
  const Vector2 centre = inposition + Vector2(Size / 2, Size / 2);
  const float heading = Player ? Player->transform().eulerAngles().y : 0;
  // Saved because the rotations below would otherwise carry over into whatever is drawn after the
  // radar.
  const engine::gui::GuiMatrix before = GUI::matrix();
  if (MapRotation) GUIUtility::RotateAroundPivot(-heading, centre);
  if (NavBG) GUI::DrawTexture(Rect(inposition.x, inposition.y, Size, Size), NavBG);
  for (size_t i = 0; i < EnemyTag.size(); ++i) {
    // A tag needs a picture at the same index; empty tags, such as those added by the resize in
    // RewriteTags, are skipped.
    if (EnemyTag[i].empty() || i >= Navtexture.size()) continue;
    engine::GameObject::FindGameObjectsWithTag(EnemyTag[i], found_);
    DrawNav(found_, Navtexture[i]);
  }
  // Applied after the background and blips, so with MapRotation off those stay still and the
  // compass alone turns with the player.
  GUIUtility::RotateAroundPivot(heading, centre);
  if (NavCompass) {
    const float cw = static_cast<float>(NavCompass->width), ch = static_cast<float>(NavCompass->height);
    GUI::DrawTexture(Rect(centre.x - cw / 2, centre.y - ch / 2, cw, ch), NavCompass);
  }
  GUI::SetMatrix(before);
  // Unlike the matrix, the colour is not saved: it ends up white whatever it was before.
  GUI::SetColor(engine::Color::white());
}
