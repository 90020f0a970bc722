#pragma once
// The in-match scoreboard window on the round controller's object, drawn while the round
// controller's showScoreBoard flag keeps it enabled: in the team modes a two-picture team chooser
// first, then the board with every player's ping, kills and deaths, the team, spectate, options and
// leave buttons; and the leaving screen while the room is being left.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Texture.hpp"
#include "engine/gui/GUIStyle.hpp"
#include "match/Wire.hpp"
#include "platform/rooms/RoomPlayer.hpp"

namespace engine {
class AudioSource;
struct AudioClip;
}  // namespace engine
class RoomController;
class xmlReader;

class Scoreboard : public engine::Component {
 public:
  enum class CurrentWindow { LeaveRoom = 0 };

  CurrentWindow currentWindow = CurrentWindow::LeaveRoom;
  RoomController* rc = nullptr;
  xmlReader* xml = nullptr;
  std::string languagesPrefsName = "SelectedLanguages";
  std::shared_ptr<const engine::AudioClip> ClickSong;  // set in the scene
  engine::AudioSource* scoreAudioSource = nullptr;
  std::shared_ptr<const engine::Texture2D> background;              // leaving screen, set in the scene
  int ShowFirst = 0;                                                // 0: the chooser is still to be used
  std::shared_ptr<const engine::Texture2D> CounterText, TerorText;  // the chooser's team pictures
  engine::Vector2 scoreBoardScroll;
  engine::gui::GUIStyle guiStyle;

  void Start() override;
  void OnGUI() override;

  void ShowTeamSelected(int windowID);
  void ScoreboardWindow(int windowID);
  void LeaveRoomNow(int windowID);
  void DisplayTeamPlayers(const std::vector<platform::RoomPlayerPtr>& teamTmp, float fieldWidth);

  // Whether the local player may join `team` now: only the smaller team, or either when they are
  // level and he has none yet, and never while waiting to respawn.
  static bool CanJoin(wire::Team team, wire::Team ourTeam, int teamACount, int teamBCount, int currentRespawnTime);

  // The team chooser's buttons: whether the team's picture takes a tap now, and the tap.
  bool CanJoin(wire::Team team) const;
  void Choose(wire::Team team);

 private:
  void Click();
};
