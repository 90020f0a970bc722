// ConnectMenu: the GUI pass — the loading overlay and the lobby's dialogs, one call per row of
// their rectangle tables.
#include "engine/App.hpp"
#include "engine/gui/GUI.hpp"
#include "launcher/xmlReader.hpp"
#include "lobby/ConnectMenu.hpp"
#include "match/GameSettings.hpp"
#include "match/modes/GameMode.hpp"
#include "platform/rooms/RoomClient.hpp"

using engine::Rect;
using engine::gui::GUI;
using engine::gui::GUIStyle;

namespace {
const engine::Color kWhite{1, 1, 1, 1};
const engine::Color kRed{1, 0, 0, 1};
const engine::Color kGreen{0, 1, 0, 1};
}  // namespace

// Halves are taken in whole pixels before the offsets are applied. At 1000 x 562 they are 500 and
// 281, so the PlayNow window starts at (125, 31). The widths here must match the ones the draw
// methods pass to CloseButton, and a state that gets a rectangle here also needs a case in
// DrawDialog.
std::optional<Rect> ConnectMenu::DialogRect(CurrentWindow state, int w, int h) {
  const float hw = static_cast<float>(w / 2), hh = static_cast<float>(h / 2);
  switch (state) {
    case CurrentWindow::PlayNow:
      return Rect(hw - 375, hh - 250, 750, 500);
    case CurrentWindow::SearchNo:
    case CurrentWindow::FindingRoomName:
      return Rect(hw - 150, hh - 100, 300, 160);
    case CurrentWindow::RoomNameW:
      return Rect(hw - 150, hh - 100, 300, 200);
    case CurrentWindow::SearchNow:
    case CurrentWindow::RoomNameCheck:
      return Rect(0, 0, static_cast<float>(w), static_cast<float>(h));
    case CurrentWindow::Information:
      return Rect(hw * 0.43f, hh * 0.47f, 550, 290);
    default:
      return std::nullopt;
  }
}

// Stops running tasks before leaving the room, so a join in progress can't carry on afterwards.
// The error text is cleared because a remaining one would make the overlay show it again on its
// next use. Callers choose the next window and reset loadingMap themselves.
void ConnectMenu::CancelEverything() {
  Click();
  StopAllTasks();
  if (platform::RoomClient* rooms = Rooms(); rooms && rooms->inRoom()) rooms->LeaveRoom();
  GameSettings::Get().errorText.clear();
}

void ConnectMenu::OnGUI() {
  GameSettings& gs = GameSettings::Get();
  GUI::SetSkin(gs.guiSkin);
  createRoom = true;
  const int w = app().screen.width(), h = app().screen.height();
  // The overlay takes precedence over the dialogs: while loadingMap is set no dialog is drawn,
  // whatever currentWindow holds.
  if (loadingMap) {
    DrawOverlay(w, h);
    return;
  }
  const auto rect = DialogRect(currentWindow, w, h);
  if (!rect) return;
  // The dialog is drawn inside the window callback, so the coordinates in the Draw methods count
  // from the window's top left corner and not from the screen's.
  GUI::Window(
      0, *rect, [this](int id) { DrawDialog(id); }, "");
}

void ConnectMenu::DrawOverlay(int w, int h) {
  GameSettings& gs = GameSettings::Get();
  const float hw = static_cast<float>(w / 2), hh = static_cast<float>(h / 2);
  // One flag covers two displays: an empty error text means loading is still going on, and any
  // other text is shown in red in its place.
  if (gs.errorText.empty()) {
    GUI::DrawTexture(Rect(0, 0, static_cast<float>(w), static_cast<float>(w)), background);
    GUI::Box(Rect(hw - 150, hh - 15, 375, 30), L(21));
  } else {
    GUI::SetColor(kRed);
    GUI::Label(Rect(hw - 150, hh - 15, 700, 30), gs.errorText, gs.createRoomOptionsStyle);
  }
  // The GUI colour stays set until it is changed, so it goes back to white before the button is
  // drawn; otherwise the button would be red as well after an error.
  GUI::SetColor(kWhite);
  // The cancel button is offered in scene 1 alone. Map scenes have index 2 or higher, as
  // OnSceneLoaded assumes, so it disappears once a map is active.
  if (app().scenes.activeSceneIndex() == 1 &&
      GUI::Button(Rect(static_cast<float>(w - 265), static_cast<float>(h - 45), 250, 30), L(20))) {
    CancelEverything();
    currentWindow = CurrentWindow::Main;
    loadingMap = false;
  }
}

// Places the button 28 pixels from the right edge: x is 722 in the 750 wide window and 272 in the
// 300 wide ones.
void ConnectMenu::CloseButton(float windowWidth, CurrentWindow to) {
  if (GUI::Button(Rect(windowWidth - 28, 1, 28, 29), "", GameSettings::Get().closeButtonStyle)) {
    Click();
    currentWindow = to;
  }
}

// The window id is ignored, since one window at most is open and currentWindow says which content
// it has.
void ConnectMenu::DrawDialog(int) {
  const int w = app().screen.width(), h = app().screen.height();
  switch (currentWindow) {
    case CurrentWindow::PlayNow:
      if (createRoom) DrawCreateRoom();
      break;
    case CurrentWindow::SearchNo:
      DrawSearchResult(RoomWhatis, true);
      break;
    case CurrentWindow::FindingRoomName:
      DrawSearchResult(RoomNameWhatis, false);
      break;
    case CurrentWindow::RoomNameW:
      DrawRoomName();
      break;
    case CurrentWindow::SearchNow:
    case CurrentWindow::RoomNameCheck:
      DrawSearching(w, h);
      break;
    case CurrentWindow::Information:
      DrawInformation();
      break;
    default:
      break;
  }
}

void ConnectMenu::DrawCreateRoom() {
  const GUIStyle& value = GameSettings::Get().createRoomOptionsStyle;
  // Draws one "<" value ">" row and changes the index in place. The range is kept by the enabled
  // state: "<" is off at 0 and ">" is off at size - 1, and with an empty table and index 0 both
  // are off. The text was built before the call, so a click shows its new value on the next pass.
  // Enabling is switched back on at the end because it would otherwise carry over to the controls
  // that follow. Unlike Step, this stores no preference.
  auto stepper = [&](float y, float xl, float xv, float wv, float hv, float xr, int& index, int size,
                     const std::string& text) {
    GUI::SetEnabled(index > 0);
    if (GUI::Button(Rect(xl, y, 25, 25), "<")) {
      Click();
      --index;
    }
    GUI::SetEnabled(true);
    GUI::Label(Rect(xv, y, wv, hv), text, value);
    GUI::SetEnabled(index < size - 1);
    if (GUI::Button(Rect(xr, y, 25, 25), ">")) {
      Click();
      ++index;
    }
    GUI::SetEnabled(true);
  };
  GUI::Label(Rect(15, 0, 300, 35), L(8));
  CloseButton(browseWindowSize.x, CurrentWindow::PlayAfter);
  GUI::Label(Rect(318, 40, 300, 30), L(35));
  roomName = GUI::TextField(Rect(150, 70, 435, 25), roomName, 13);
  GUI::Label(Rect(313, 100, 300, 30), L(36));
  stepper(130, 300, 330, 75, 25, 410, selectedPlayerLimit, static_cast<int>(playerLimits.size()),
          std::to_string(playerLimits[static_cast<size_t>(selectedPlayerLimit)]));
  GUI::Label(Rect(540, 125, 300, 30), L(37));
  stepper(155, 515, 555, 75, 25, 645, selectedSpecRoom, static_cast<int>(specRoom.size()),
          specRoom[static_cast<size_t>(selectedSpecRoom)]);
  GUI::Label(Rect(320, 160, 300, 30), L(38));
  stepper(190, 300, 330, 75, 25, 410, selectedGameMode, static_cast<int>(gameModes.size()),
          gameModes[static_cast<size_t>(selectedGameMode)]);
  // Reads the mode after its stepper has run, so the kill limit row appears or goes in the same
  // pass as the click.
  if (modes::Find(gameModes[static_cast<size_t>(selectedGameMode)]).EndsAtKillLimit()) {
    GUI::Label(Rect(137, 160, 300, 30), L(39));
    stepper(190, 100, 130, 75, 25, 210, selectedKillLimit, static_cast<int>(killLimits.size()),
            std::to_string(killLimits[static_cast<size_t>(selectedKillLimit)]));
  }
  GUI::Label(Rect(327, 220, 300, 30), L(40));
  // Covers an empty map list, where the row gets an empty name and the default picture is shown.
  // The flag still holds after the stepper below, because that can't move a valid index out of the
  // table.
  const bool haveMap = InBound(availableMaps, selectedMap);
  stepper(250, 220, 250, 240, 30, 495, selectedMap, static_cast<int>(availableMaps.size()),
          haveMap ? availableMaps[static_cast<size_t>(selectedMap)].mapName : std::string());
  Texture preview = haveMap ? availableMaps[static_cast<size_t>(selectedMap)].mapPreview : nullptr;
  GUI::DrawTexture(Rect(194, 285, 350, 175), preview ? preview : defaultMapPreview);
  if (GUI::Button(Rect(620, 440, 100, 35), L(41))) {
    Click();
    // The steppers in this window change just the members, so the choices are stored here, when
    // the player commits to them by creating the room.
    app().prefs.SetInt(playerLimitPrefsName, selectedPlayerLimit);
    app().prefs.SetInt(gameModePrefsName, selectedGameMode);
    app().prefs.SetInt(specRoomPrefsName, selectedSpecRoom);
    app().prefs.SetInt(selectedMapPrefsName, selectedMap);
    StartJoin(CreateRequest());
  }
  if (GUI::Button(Rect(580, 285, 135, 30), L(49))) {
    Click();
    currentWindow = CurrentWindow::Information;
  }
  if (GUI::Button(Rect(30, 440, 100, 35), L(9))) {
    Click();
    createRoom = false;
  }
}

// Serves both failed searches. With noRoom set, quick play found nothing, and the player can
// search again or create a room; otherwise a search by name failed, and the button leads back to
// the name entry, where tmpRoomName still holds the typed text.
void ConnectMenu::DrawSearchResult(const std::string& message, bool noRoom) {
  GUI::Label(Rect(15, 0, 300, 35), L(15));
  CloseButton(300, CurrentWindow::PlayAfter);
  guiStyleCredit.fontSize = 15;
  guiStyleCredit.alignment = engine::gui::TextAnchor::UpperCenter;
  guiStyleCredit.normal.textColor = kGreen;
  GUI::Label(Rect(0, 65, 300, 30), message, guiStyleCredit);
  if (noRoom) {
    if (GUI::Button(Rect(10, 120, 125, 27), L(16))) {
      Click();
      RefreshThen(CurrentWindow::SearchNow, kSearchRoomFinder, &ConnectMenu::SearchRoomFinder);
    }
    GUI::Label(Rect(142, 120, 300, 30), "or");
    if (GUI::Button(Rect(165, 120, 125, 27), L(8))) {
      Click();
      createRoom = true;
      currentWindow = CurrentWindow::PlayNow;
    }
  } else if (GUI::Button(Rect(90, 120, 125, 26), L(16))) {
    Click();
    currentWindow = CurrentWindow::RoomNameW;
  }
}

void ConnectMenu::DrawSearching(int w, int h) {
  const float hw = static_cast<float>(w / 2), hh = static_cast<float>(h / 2);
  GUI::DrawTexture(Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), background);
  GUI::Box(Rect(hw - 150, hh - 15, 375, 30), L(10));
  if (GUI::Button(Rect(static_cast<float>(w - 265), static_cast<float>(h - 45), 250, 30), L(11))) {
    CancelEverything();
    // The search step waits as a delayed call, not as a task, so stopping the tasks isn't enough.
    // If it stayed pending it could start a join or open a result window after the player had
    // cancelled.
    CancelInvoke();
    currentWindow = CurrentWindow::PlayAfter;
    // The delayed step may already have started a join, which sets this flag; left set, it would
    // hide the PlayAfter window behind the overlay.
    loadingMap = false;
  }
}

void ConnectMenu::DrawRoomName() {
  GUI::Label(Rect(15, 0, 300, 35), L(6));
  CloseButton(300, CurrentWindow::PlayAfter);
  GUI::Label(Rect(15, 40, 300, 30), L(12));
  tmpRoomName = GUI::TextField(Rect(15, 70, 270, 25), tmpRoomName, 19);
  GUI::SetColor(kGreen);
  GUI::Label(Rect(15, 106, 300, 30), L(13));
  GUI::SetColor(kWhite);
  // This copy serves just to decide whether the button is enabled: a name made of spaces leaves it
  // empty. RoomNameCConnect compares the text as typed, so capitals and spaces count there.
  std::string squeezed;
  for (char c : tmpRoomName)
    if (c != ' ') squeezed += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  GUI::SetEnabled(!squeezed.empty());
  if (GUI::Button(Rect(160, 160, 125, 25), L(14))) {
    Click();
    RefreshThen(CurrentWindow::RoomNameCheck, kRoomNameCConnect, &ConnectMenu::RoomNameCConnect);
  }
  GUI::SetEnabled(true);
}

void ConnectMenu::DrawInformation() {
  GUI::Label(Rect(15, 0, 300, 35), L(49));
  // Drawn here and not through CloseButton because closing also sets createRoom, which the PlayNow
  // window needs in order to show its content. The x of 522 is the window's width of 550 less 28.
  if (GUI::Button(Rect(522, 1, 28, 29), "", GameSettings::Get().closeButtonStyle)) {
    Click();
    createRoom = true;
    currentWindow = CurrentWindow::PlayNow;
  }
  // Labels 50 to 57 in two groups of four, with the gap between y 100 and 140: i = 4 draws label
  // 54 at y 140. The table must have as many entries as the loop has steps.
  const float ys[] = {40, 60, 80, 100, 140, 160, 180, 200};
  for (int i = 0; i < 8; ++i) GUI::Label(Rect(15, ys[i], 515, 30), L(50 + i));
  if (GUI::Button(Rect(415, 250, 125, 30), L(9))) {
    Click();
    createRoom = true;
    currentWindow = CurrentWindow::PlayNow;
  }
}
