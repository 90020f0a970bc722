#pragma once
// The options window (graphics quality, look sensitivity, a resolution row) of the lobby and of a
// match; its owner enables it exactly while the window is open. At its scene's start it applies
// the stored quality and sensitivity, and in the menu scene it serves the three quality toggles.
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"

namespace engine::ui {
class Toggle;
}
class RoomController;
class xmlReader;

class OptionsSettings : public engine::Component {
 public:
  struct Resolution {
    int width = 0, height = 0;
  };

  engine::Ref<engine::ui::Toggle> toggleHigh, toggleMedium, toggleLow;  // menu scene only
  std::vector<Resolution> screenReolsutions;                            // nothing fills it
  std::vector<std::string> availableQualities;
  float mouseSensitivity = kDefaultSensitivity;
  int selectedResolution = 0;
  int selectedQuality = 0;
  std::string qualityPrefsName = "Quality";
  std::string mouseSensitivityPrefsName = "MouseSensitivity";
  // Set by the lobby that shows this window (the lobby sits above the HUD): its language reader,
  // and what closing the window does there. In a match the round controller plays both parts.
  std::function<const xmlReader*()> lobbyLabels;
  std::function<void()> onLobbyClose;
  RoomController* rc = nullptr;

  static constexpr float kDefaultSensitivity = 1.7f;
  static constexpr float kMinSensitivity = 0.1f;
  static constexpr float kMaxSensitivity = 7.0f;
  static constexpr int kGuiDepth = 150;

  // Scene-bound actions.
  void dusukkalite() { ApplyQuality(1); }
  void ortakalite() { ApplyQuality(3); }
  void yuksekkalite() { ApplyQuality(5); }
  void kaydet();
  void SetFullscreen();
  void OnValueChanged(bool value, engine::ui::Toggle* toggle);

  // The window at this screen size, and its controls' rectangles inside it (in drawing order).
  static engine::Rect WindowRect(int screenWidth, int screenHeight);

  void Start() override;
  void OnGUI() override;

 private:
  void ApplyQuality(int level);
  void Close();
  void DrawWindow();
  const xmlReader* Labels() const;
  void Save();
};
