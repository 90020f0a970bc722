// The scoreboard's GUI pass: the team chooser, the board window and the leaving screen, one call a
// row in the order they are drawn.
#include "hud/Scoreboard.hpp"

#include <string>

#include "engine/App.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/gui/GUI.hpp"
#include "engine/gui/GUILayout.hpp"
#include "engine/gui/GUISkin.hpp"
#include "launcher/xmlReader.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"
#include "match/Wire.hpp"
#include "match/modes/GameMode.hpp"
#include "platform/rooms/Room.hpp"
#include "platform/rooms/RoomClient.hpp"

using engine::Color;
using engine::Rect;
using engine::gui::GUI;
using engine::gui::GUILayout;

namespace {

const Color kWhite{1, 1, 1, 1};

// A mode for which both this and FreeForAll are false gets no join button, score heading or player
// list on the board, only the controls shared by all modes.
bool TeamMode(const std::string& mode) { return modes::Find(mode).teams(); }
bool FreeForAll(const std::string& mode) { return modes::Find(mode).freeForAll(); }

}  // namespace

// A currentRespawnTime of -1 means no respawn is pending; with any other value both teams are
// refused.
bool Scoreboard::CanJoin(wire::Team team, wire::Team ourTeam, int teamACount, int teamBCount, int currentRespawnTime) {
  if (currentRespawnTime != -1) return false;
  const bool a = team == wire::Team::A;
  const int mine = a ? teamACount : teamBCount, other = a ? teamBCount : teamACount;
  // With 3 players in A and 2 in B, B is open to a player of A or one without a team, since 3 > 2,
  // while A is closed to both. At 2 against 2 the first test fails for either team, so only a
  // player whose team is None gets in.
  return (ourTeam != team && other > mine) || (ourTeam == wire::Team::None && mine == other);
}

// Applies the rule above to the round controller's current lists, and answers false while there is
// no controller.
bool Scoreboard::CanJoin(wire::Team team) const {
  return rc && CanJoin(team, rc->ourTeam, static_cast<int>(rc->teamAPlayers.size()),
                       static_cast<int>(rc->teamBPlayers.size()), rc->currentRespawnTime);
}

void Scoreboard::Start() {
  ShowFirst = 0;
  xml = GetComponent<xmlReader>();
  scoreAudioSource = GetComponent<engine::AudioSource>();
  // A controller assigned beforehand is kept; the lookup on the same object is only the fallback.
  if (!rc) rc = GetComponent<RoomController>();
  // The component starts disabled, so nothing is drawn until other code enables it.
  SetEnabled(false);
  engine::App& app = Component::app();
  if (xml) xml->currentLanguage = app.prefs.HasKey(languagesPrefsName) ? app.prefs.GetInt(languagesPrefsName) : 0;
}

void Scoreboard::Click() {
  if (scoreAudioSource && ClickSong) scoreAudioSource->PlayOneShot(ClickSong);
}

// Shared by the chooser and the board; the spectate button comes through here too, with
// Team::None. It uses rc unchecked, which holds for the window callbacks because OnGUI returns
// early without a controller.
void Scoreboard::Choose(wire::Team team) {
  Click();
  rc->PrepareRespawn(wire::Number(team), true, false);
}

void Scoreboard::OnGUI() {
  if (!rc) return;
  engine::App& app = Component::app();
  const GameSettings& gs = GameSettings::Get();
  GUI::SetSkin(gs.guiSkin);
  const float W = static_cast<float>(app.screen.width()), H = static_cast<float>(app.screen.height());
  const float hw = static_cast<float>(app.screen.width() / 2), hh = static_cast<float>(app.screen.height() / 2);
  const auto* client = app.GetService<platform::RoomClient>();

  // The board needs a joined room. Its offsets are half its size, 425 of 850 and 250 of 500, which
  // centres it.
  auto board = [&] {
    if (client && client->inRoom())
      GUI::Window(
          0, Rect(hw - 425, hh - 250, 850, 500), [this](int id) { ScoreboardWindow(id); }, "");
  };
  // Only team modes look at ShowFirst: 0 draws the chooser, 1 the board, and another value
  // neither. Other modes go straight to the board.
  if (TeamMode(rc->currentGameMode)) {
    if (ShowFirst == 1)
      board();
    else if (ShowFirst == 0)
      GUI::Window(
          0, Rect(hw - 355, hh - 150, 710, 300), [this](int id) { ShowTeamSelected(id); }, "");
  } else {
    board();
  }

  if (rc->leavingRoom && currentWindow == CurrentWindow::LeaveRoom) {
    GUI::DrawTexture(Rect(0, 0, W, H), background);
    GUI::Window(
        0, Rect(0, 0, W, H), [this](int id) { LeaveRoomNow(id); }, "");
  }
}

// Draws two halves 350 wide with a gap of 10, which together fill the 710 wide window: the
// pictures are the buttons and the team captions sit below them.
void Scoreboard::ShowTeamSelected(int) {
  GUI::Box(Rect(0, 246, 350, 55), "");
  GUI::Box(Rect(360, 246, 350, 55), "");
  guiStyle.fontSize = 20;
  guiStyle.alignment = engine::gui::TextAnchor::MiddleCenter;
  GUI::Label(Rect(0, 246, 350, 55), "<color=#348BE1>COUNTER</color>", guiStyle);
  GUI::Label(Rect(360, 246, 350, 55), "<color=#34E148>TERORIST</color>", guiStyle);
  if (!TeamMode(rc->currentGameMode)) return;
  // The enabled state applies to the controls that follow, so it is set anew before each button
  // and put back to true at the end; otherwise a closed team would also disable what is drawn
  // next.
  GUI::SetEnabled(CanJoin(wire::Team::A));
  if (GUI::Button(Rect(0, 0, 350, 247), CounterText)) {
    Choose(wire::Team::A);
    // From now on OnGUI shows the board instead of the chooser; in this class only Start sets the
    // value back to 0.
    ShowFirst = 1;
    rc->showScoreBoard = false;
  }
  GUI::SetEnabled(CanJoin(wire::Team::B));
  if (GUI::Button(Rect(360, 0, 350, 247), TerorText)) {
    Choose(wire::Team::B);
    ShowFirst = 1;
    rc->showScoreBoard = false;
  }
  GUI::SetEnabled(true);
}

void Scoreboard::ScoreboardWindow(int) {
  engine::App& app = Component::app();
  const GameSettings& gs = GameSettings::Get();
  auto* client = app.GetService<platform::RoomClient>();
  const platform::Room* room = client ? client->currentRoom() : nullptr;
  // Without a language reader the labels become empty text, and the buttons still work.
  auto label = [&](int n) -> std::string { return xml ? xml->Label(n) : std::string(); };
  const std::string& mode = rc->currentGameMode;

  if (room)
    GUI::Label(Rect(15, 0, 750, 35), room->name() + " - " + std::to_string(room->playerCount()) + "/" +
                                         std::to_string(room->maxPlayers()) + " - " + mode);
  if (GUI::Button(Rect(822, 1, 28, 29), "", gs.closeButtonStyle)) {
    Click();
    rc->showScoreBoard = false;
  }

  if (TeamMode(mode)) {
    GUI::SetEnabled(CanJoin(wire::Team::A));
    if (GUI::Button(Rect(15, 50, 150, 30), "<color=#348BE1>" + gs.teamAName + "</color>")) Choose(wire::Team::A);
    GUI::SetEnabled(CanJoin(wire::Team::B));
    if (GUI::Button(Rect(175, 50, 150, 30), "<color=#34E148>" + gs.teamBName + "</color>")) Choose(wire::Team::B);
  } else if (FreeForAll(mode)) {
    // Free-for-all has a single join button and uses team A for everyone, which is why only
    // teamAPlayers is listed further down.
    GUI::SetEnabled(rc->ourTeam == wire::Team::None && rc->currentRespawnTime == -1);
    if (GUI::Button(Rect(15, 50, 310, 30), label(58))) Choose(wire::Team::A);
  }
  // Spectating is open only to a player who has a team and is not waiting to respawn.
  GUI::SetEnabled(rc->ourTeam != wire::Team::None && rc->currentRespawnTime == -1);
  if (GUI::Button(Rect(335, 50, 150, 30), label(59))) Choose(wire::Team::None);
  // Options and leaving stay available in every state, including during a respawn wait.
  GUI::SetEnabled(true);
  if (GUI::Button(Rect(495, 50, 150, 30), label(60))) {
    Click();
    rc->showOptions = true;
    rc->showScoreBoard = false;
    rc->showBuyMenu = false;
  }
  if (GUI::Button(Rect(655, 50, 150, 30), label(61))) {
    Click();
    // These two values make OnGUI draw the leaving screen. Unlike the options branch, this one
    // leaves showScoreBoard alone, because that flag keeps this component enabled and so able to
    // draw that screen.
    rc->leavingRoom = true;
    currentWindow = CurrentWindow::LeaveRoom;
    if (client) client->LeaveRoom();
  }

  // Column headers, each over its shadow one pixel right and down.
  auto shadowed = [&](Rect r, const std::string& text, Color color, Color shadow) {
    // The shadow goes first so that the text lies over it. The GUI colour is left at the text's
    // colour afterwards, so callers set white again before plain labels.
    GUI::SetColor(shadow);
    GUI::Label(Rect(r.x + 1, r.y + 1, r.width, r.height), text);
    GUI::SetColor(color);
    GUI::Label(r, text);
  };
  if (TeamMode(mode)) {
    shadowed(Rect(15, 80, 300, 35), gs.teamAName + " Score: " + std::to_string(rc->teamAScore), gs.teamAColor,
             gs.textShadowColor);
    GUI::SetColor(kWhite);
    GUI::Label(Rect(260, 80, 300, 35), "Kills");
    GUI::Label(Rect(335, 80, 300, 35), "Deaths");
    shadowed(Rect(420, 80, 300, 35), gs.teamBName + " Score: " + std::to_string(rc->teamBScore), gs.teamBColor,
             gs.textShadowColor);
    GUI::SetColor(kWhite);
  } else if (FreeForAll(mode)) {
    shadowed(Rect(15, 80, 300, 35), label(62) + std::to_string(rc->currentKillLimit) + label(63), gs.teamAColor,
             Color(0, 0, 0, 1));
    GUI::SetColor(kWhite);
  }
  // Team B's headings are team A's moved 405 to the right: 15 becomes 420, 260 becomes 665 and 335
  // becomes 740. This last pair is drawn in every mode and also heads the single wide free-for-all
  // list.
  GUI::Label(Rect(665, 80, 300, 35), "Kills");
  GUI::Label(Rect(740, 80, 300, 35), "Deaths");

  GUI::SetColor(kWhite);
  // The controls above use fixed rectangles that the automatic layout does not count, so this
  // space moves the list down below them.
  GUILayout::Space(100);
  // The returned position is stored and passed in again on the next pass; without that the list
  // would not stay scrolled.
  scoreBoardScroll = GUILayout::BeginScrollView(scoreBoardScroll, true, true, {GUILayout::Height(325)});
  GUILayout::BeginHorizontal();
  if (TeamMode(mode)) {
    DisplayTeamPlayers(rc->teamAPlayers, 400);
    DisplayTeamPlayers(rc->teamBPlayers, 400);
  } else if (FreeForAll(mode)) {
    // One list of 808 takes about the width of the two 400 columns.
    DisplayTeamPlayers(rc->teamAPlayers, 808);
  }
  GUILayout::EndHorizontal();
  GUILayout::EndScrollView();
  GUILayout::Space(15);
  GUI::SetColor(kWhite);
  GUILayout::Label(rc->spectatorNames);
}

// Draws one column of player boxes. Each Begin call needs its matching End on every path, or the
// layout of whatever follows would be nested wrongly.
void Scoreboard::DisplayTeamPlayers(const std::vector<platform::RoomPlayerPtr>& teamTmp, float fieldWidth) {
  const GameSettings& gs = GameSettings::Get();
  GUILayout::BeginVertical();
  // An empty team still gets one half-transparent placeholder box, which keeps the column's width.
  if (teamTmp.empty()) {
    GUI::SetColor(Color(1, 1, 1, 0.5f));
    GUILayout::BeginVertical("box", {GUILayout::Width(fieldWidth)});
    GUILayout::Label(xml ? xml->Label(64) : std::string());
    GUILayout::Space(5);
    GUILayout::Label("...");
    GUILayout::EndVertical();
  }
  for (const platform::RoomPlayerPtr& p : teamTmp) {
    // Skipped before a group is opened, so the Begin and End calls stay balanced.
    if (!p) continue;
    GUI::SetColor(p->isLocal() ? kWhite : gs.otherPlayerGUIBoxColor);
    GUILayout::BeginVertical("box", {GUILayout::Width(fieldWidth)});
    GUILayout::BeginHorizontal();
    const auto hp = p->Get<int>(wire::player::PlayerHP);
    // A player whose health has not been set is marked with the star just like one at zero.
    if (!hp || *hp <= 0) {
      GUI::SetColor(gs.customRedColor);
      GUILayout::Label("*", {GUILayout::ExpandWidth(false)});
      GUILayout::Space(5);
    }
    // Any team other than A, None included, takes team B's colour.
    GUI::SetColor(wire::TeamOf(*p) == wire::Team::A ? gs.teamAColor : gs.teamBColor);
    GUILayout::Label(p->nickname());
    GUILayout::EndHorizontal();
    GUILayout::Space(5);
    GUI::SetColor(kWhite);
    GUILayout::BeginHorizontal();
    // Ping, kills and deaths that are not set show as 0.
    GUILayout::Label("Ping: " + std::to_string(p->Get<int>(wire::player::Ping).value_or(0)), {GUILayout::Width(125)});
    GUILayout::FlexibleSpace();
    GUILayout::Label(std::to_string(p->Get<int>(wire::player::Kills).value_or(0)), {GUILayout::Width(75)});
    GUILayout::Label(std::to_string(p->Get<int>(wire::player::Deaths).value_or(0)), {GUILayout::Width(75)});
    GUILayout::EndHorizontal();
    GUILayout::EndVertical();
  }
  GUILayout::EndVertical();
}

// The window starts at 0, 0 and covers the screen, so screen coordinates work unchanged inside it.
// The background is drawn before the box, which would otherwise be hidden.
void Scoreboard::LeaveRoomNow(int) {
  engine::App& app = Component::app();
  const float W = static_cast<float>(app.screen.width()), H = static_cast<float>(app.screen.height());
  GUI::DrawTexture(Rect(0, 0, W, H), background);
  GUI::Box(
      Rect(static_cast<float>(app.screen.width() / 2) - 150, static_cast<float>(app.screen.height() / 2) - 15, 375, 30),
      xml ? xml->Label(79) : std::string());
}
