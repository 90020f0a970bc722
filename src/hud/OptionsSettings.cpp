/*
 * Keeps the quality level and look sensitivity in step between the stored preferences, the running
 * game and an options window redrawn on each GUI pass. Start loads both values, replaces an
 * unusable level and applies them. In the window a change takes effect at once but reaches the
 * preferences only through Save, so closing with the corner button leaves the stored values alone.
 * Texts come from the lobby's reader if one is set, else from the round controller's, and Close
 * informs whichever owner is present.
 */
#include "hud/OptionsSettings.hpp"

#include <fmt/format.h>

#include "engine/App.hpp"
#include "engine/gui/GUI.hpp"
#include "engine/ui/Toggle.hpp"
#include "launcher/xmlReader.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"

using engine::Rect;
using engine::gui::GUI;

engine::Rect OptionsSettings::WindowRect(int w, int h) {
  // Halving in whole numbers keeps the corner on a full pixel: a 1281 by 721 screen gives 640 -
  // 175 = 465 and 360 - 135 = 225.
  return Rect(static_cast<float>(w / 2 - 175), static_cast<float>(h / 2 - 135), 350, 270);
}

void OptionsSettings::ApplyQuality(int level) { app().quality.SetQualityLevel(level); }

void OptionsSettings::Start() {
  SetEnabled(false);
  const auto& names = engine::Quality::names();
  availableQualities.assign(names.begin(), names.end());
  const int count = static_cast<int>(availableQualities.size());
  selectedQuality = app().prefs.HasKey(qualityPrefsName) ? app().prefs.GetInt(qualityPrefsName) : count / 2;
  // A stored level outside the list falls back to the middle, so with six names 9 becomes 3. An
  // empty list gives 0, and the window then shows an empty name.
  if (selectedQuality < 0 || selectedQuality > count - 1) selectedQuality = count / 2;
  ApplyQuality(selectedQuality);
  mouseSensitivity = app().prefs.HasKey(mouseSensitivityPrefsName) ? app().prefs.GetFloat(mouseSensitivityPrefsName)
                                                                   : kDefaultSensitivity;
  GameSettings::Get().mouseSensitivity = mouseSensitivity;

  if (app().scenes.activeSceneIndex() == 1) {
    // The listener outlives this call, so it captures references it can test and does nothing once
    // either object is gone.
    engine::Ref<OptionsSettings> self(this);
    for (engine::ui::Toggle* t : {toggleLow.get(), toggleMedium.get(), toggleHigh.get()}) {
      if (!t) continue;
      engine::Ref<engine::ui::Toggle> toggle(t);
      t->onValueChanged.AddListener([self, toggle](bool) {
        if (self && toggle) self->OnValueChanged(toggle->isOn(), toggle.get());
      });
    }
    // Lights the toggle that matches the loaded level. Level 2, for example, matches none and
    // changes nothing; a toggle that is not set arrives as null and is ignored.
    OnValueChanged(selectedQuality == 1, toggleLow.get());
    OnValueChanged(selectedQuality == 3, toggleMedium.get());
    OnValueChanged(selectedQuality == 5, toggleHigh.get());
  }
}

void OptionsSettings::OnValueChanged(bool value, engine::ui::Toggle* toggle) {
  // Only the toggle being switched on counts; one going off reports false and must not overwrite
  // the stored level.
  if (!value || !toggle) return;
  const std::string& n = toggle->gameObject().name();
  const int level = n == "Low" ? 1 : n == "Medium" ? 3 : n == "High" ? 5 : 1;
  app().prefs.SetInt(qualityPrefsName, level);
  // Setting the state without notifying keeps the listener from calling this method again.
  toggle->SetIsOnWithoutNotify(true);
}

void OptionsSettings::Save() {
  app().prefs.SetInt(qualityPrefsName, selectedQuality);
  app().prefs.SetFloat(mouseSensitivityPrefsName, mouseSensitivity);
}

void OptionsSettings::kaydet() {
  Save();
  Close();
}

void OptionsSettings::Close() {
  if (onLobbyClose) onLobbyClose();
  if (rc) rc->showOptions = false;
}

void OptionsSettings::SetFullscreen() {
  if (selectedResolution < 0 || selectedResolution >= static_cast<int>(screenReolsutions.size())) return;
  const Resolution& r = screenReolsutions[static_cast<size_t>(selectedResolution)];
  app().screen.SetResolution(r.width, r.height, false);
  app().screen.SetFullScreen(!app().screen.fullScreen());
}

const xmlReader* OptionsSettings::Labels() const {
  if (lobbyLabels) return lobbyLabels();
  if (rc) return rc->xml;
  return nullptr;
}

void OptionsSettings::OnGUI() {
  GUI::SetDepth(kGuiDepth);
  GUI::SetSkin(GameSettings::Get().guiSkin);
  GUI::Window(
      0, WindowRect(app().screen.width(), app().screen.height()), [this](int) { DrawWindow(); }, "");
}

void OptionsSettings::DrawWindow() {
  GameSettings& gs = GameSettings::Get();
  const xmlReader* xml = Labels();
  const bool labels = lobbyLabels || rc;
  auto label = [&](Rect r, int n) {
    if (labels) GUI::Label(r, xml ? xml->Label(n) : std::string());
  };
  label(Rect(15, 0, 300, 35), 2);
  if (GUI::Button(Rect(322, 1, 28, 29), "", gs.closeButtonStyle)) Close();

  label(Rect(15, 40, 300, 30), 83);
  const int resolutions = static_cast<int>(screenReolsutions.size());
  // With an empty list and index 0 both arrow tests fail (0 > 0 and 0 < -1), so the index stays
  // put and the row shows the current screen size.
  GUI::SetEnabled(selectedResolution > 0);
  if (GUI::Button(Rect(15, 70, 25, 25), "<")) --selectedResolution;
  GUI::SetEnabled(true);
  Resolution shown{app().screen.width(), app().screen.height()};
  if (selectedResolution >= 0 && selectedResolution < resolutions)
    shown = screenReolsutions[static_cast<size_t>(selectedResolution)];
  GUI::Label(Rect(45, 70, 175, 25), std::to_string(shown.width) + " x " + std::to_string(shown.height),
             gs.createRoomOptionsStyle);
  GUI::SetEnabled(selectedResolution < resolutions - 1);
  if (GUI::Button(Rect(225, 70, 25, 25), ">")) ++selectedResolution;
  GUI::SetEnabled(true);

  label(Rect(15, 100, 300, 30), 84);
  const int count = static_cast<int>(availableQualities.size());
  GUI::SetEnabled(selectedQuality > 0);
  // The arrows are disabled at the ends of the list, so the stepped level stays inside it.
  if (GUI::Button(Rect(15, 130, 25, 25), "<")) ApplyQuality(--selectedQuality);
  GUI::SetEnabled(true);
  GUI::Label(Rect(45, 130, 175, 25),
             selectedQuality >= 0 && selectedQuality < count ? availableQualities[static_cast<size_t>(selectedQuality)]
                                                             : std::string(),
             gs.createRoomOptionsStyle);
  GUI::SetEnabled(selectedQuality < count - 1);
  if (GUI::Button(Rect(225, 130, 25, 25), ">")) ApplyQuality(++selectedQuality);
  GUI::SetEnabled(true);

  label(Rect(15, 160, 300, 30), 85);
  const float v = GUI::HorizontalSlider(Rect(15, 195, 175, 25), mouseSensitivity, kMinSensitivity, kMaxSensitivity);
  if (v != mouseSensitivity) {
    mouseSensitivity = v;
    gs.mouseSensitivity = v;
  }
  GUI::Label(Rect(210, 187, 300, 25), fmt::format("{:.2f}", mouseSensitivity));
  if (labels && GUI::Button(Rect(210, 230, 125, 25), xml ? xml->Label(19) : std::string())) {
    Save();
    Close();
  }
}
