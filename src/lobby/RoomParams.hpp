/*
 * Holds the widgets of a room row and writes a room's texts into them;
 * ConnectMenu::ListAvailableRooms creates the row, attaches the click to its button and then fills
 * it.
 */
#pragma once
// One row of the lobby's canvas room list: its button and five labels.
#include <string>

#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Text.hpp"

class RoomParams : public engine::Component {
 public:
  engine::Ref<engine::ui::Button> button;
  engine::Ref<engine::ui::Text> labelServer, labelMode, labelPlayers, labelMap, labelPing;

  // An unset label is skipped, so a row template may lack some of them.
  void UpdateParams(const std::string& server, const std::string& mode, const std::string& players,
                    const std::string& map, const std::string& ping) {
    if (labelServer) labelServer->text = server;
    if (labelMode) labelMode->text = mode;
    if (labelPlayers) labelPlayers->text = players;
    if (labelMap) labelMap->text = map;
    if (labelPing) labelPing->text = ping;
  }
};
