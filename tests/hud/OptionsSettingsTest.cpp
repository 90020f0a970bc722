// The GUI styles from the skin, and the options window: its rectangles, the stored quality and
// sensitivity, and saving.
#include <gtest/gtest.h>

#include "content/UiKit.hpp"
#include "engine/App.hpp"
#include "engine/Texture.hpp"
#include "engine/gui/GUISkin.hpp"
#include "engine/gui/GuiRecorder.hpp"
#include "hud/OptionsSettings.hpp"
#include "hud/SetupGUIStyles.hpp"
#include "launcher/LanguageFile.hpp"
#include "launcher/xmlReader.hpp"
#include "lobby/ConnectMenu.hpp"
#include "match/GameSettings.hpp"
#include "support/QuietConfig.hpp"

namespace {

using engine::gui::DrawKind;
using engine::gui::TextAnchor;

// Members are built in this order and destroyed in reverse, so the scope and the recorder are set
// up on a live app and the app is the last to go.
struct World {
  engine::App app{testing_support::QuietConfig()};
  engine::App::Scope scope{app};
  std::shared_ptr<engine::gui::GuiRecorder> gui = engine::gui::GuiRecorder::Install(app);
  OptionsSettings* options = nullptr;
  ConnectMenu* menu = nullptr;

  // An options component on a lobby-like object (with its language reader) or on its own.
  explicit World(bool withLobby, std::map<std::string, float> stored = {}) {
    // Preferences go in before the options component exists, so that its set-up finds them. The
    // quality is kept as an integer and every other key as a float; the tests read them back with
    // the matching getter.
    for (auto& [k, v] : stored) k == "Quality" ? app.prefs.SetInt(k, static_cast<int>(v)) : app.prefs.SetFloat(k, v);
    // The window's expected rectangles are worked out from this size, and the last test relies on
    // the screen starting out of fullscreen.
    app.screen.SetResolution(800, 480, false);
    engine::GameObject& o = app.CreateObject("Options");
    options = &o.AddComponent<OptionsSettings>();
    if (withLobby) {
      o.AddComponent<xmlReader>().dictonary = LoadLanguageFile();
      menu = &o.AddComponent<ConnectMenu>();
      menu->SetEnabled(false);  // only the owner the window reports to, not a running lobby
      menu->xml = o.GetComponent<xmlReader>();
      // This link gives the window its labels and save button; a world built without the lobby
      // draws neither.
      menu->AttachOptions(*options);
    }
    // One frame runs the components' set-up, so a test can read the loaded values without opening
    // the window.
    app.Step(0.02f);
  }
  void ShowWindow() {
    // The component starts disabled and draws nothing, so it takes enabling and then a whole frame
    // before the recorder has anything to find.
    options->SetEnabled(true);
    app.Step(0.02f);
  }
  // Keeps the recorder's order, which the tests use to tell one button from another.
  std::vector<engine::Rect> Rects(DrawKind kind) const {
    std::vector<engine::Rect> out;
    for (auto* c : gui->All(kind)) out.push_back(c->rect);
    return out;
  }
};

// Exact float comparison is enough here: the expected values are small whole numbers, which a
// float holds without rounding.
bool Same(engine::Rect a, engine::Rect b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(SetupGUIStylesTest, FillsTheElevenStylesFromTheSkin) {
  engine::App app(testing_support::QuietConfig());
  engine::App::Scope scope(app);
  auto skin = std::make_shared<engine::gui::GUISkin>(engine::gui::GUISkin::Default());
  // 17 differs from the fixed sizes checked below (35 and 22), so a style showing 17 must have
  // taken it from the skin's label.
  skin->label.fontSize = 17;
  skin->scrollView.normal.background = engine::Texture2D::Solid("scroll", 2, 2, engine::Color(0, 0, 1, 1));
  skin->box.normal.background = engine::Texture2D::Solid("box", 2, 2, engine::Color(0, 1, 0, 1));
  auto close = engine::Texture2D::Solid("close", 2, 2, engine::Color(1, 0, 0, 1));
  GameSettings& gs = GameSettings::Get();
  EXPECT_EQ(gs.headerStyle.fontSize, 0) << "empty until the set-up runs";
  auto& styles = app.CreateObject("Styles").AddComponent<SetupGUIStyles>();
  styles.guiSkin = skin;
  styles.closeIcon = close;
  // Called directly, with no frame stepped, so the skin and the icon have to be assigned first.
  styles.Apply();
  EXPECT_EQ(gs.guiSkin, skin);
  EXPECT_EQ(gs.headerStyle.fontSize, 35);
  EXPECT_EQ(gs.headerStyle.alignment, TextAnchor::MiddleCenter);
  EXPECT_EQ(gs.closeButtonStyle.normal.background, close);
  EXPECT_EQ(gs.roomBrowserHeadersStyle.fontSize, 17);
  EXPECT_EQ(gs.roomBrowserHeadersStyle.normal.background, skin->scrollView.normal.background);
  EXPECT_EQ(gs.roomBrowserHeadersStyle.padding.left, 7);
  EXPECT_EQ(gs.createRoomOptionsStyle.name, "label");
  EXPECT_EQ(gs.createRoomOptionsStyle.alignment, TextAnchor::MiddleCenter);
  EXPECT_EQ(gs.timeStyle.fontSize, 22);
  EXPECT_EQ(gs.timeStyle.alignment, TextAnchor::UpperCenter);
  EXPECT_EQ(gs.finalScreenStyle.normal.background, skin->box.normal.background);
  EXPECT_EQ(gs.finalScreenStyle.padding.top, 15);
  EXPECT_EQ(gs.finalScreenStyle.font, nullptr);
  EXPECT_EQ(gs.hudInfoStyle.alignment, TextAnchor::LowerLeft);
  EXPECT_EQ(gs.weaponInfoStyle.alignment, TextAnchor::LowerRight);
  EXPECT_EQ(gs.weaponInfoStyle.fontSize, 22);
  EXPECT_EQ(gs.keyPressStyle.alignment, TextAnchor::MiddleCenter);
  EXPECT_EQ(gs.buyMenuButtonStyle.name, "button");
  EXPECT_EQ(gs.buyMenuButtonStyle.alignment, TextAnchor::MiddleLeft);
  EXPECT_EQ(gs.actionReportStyle.alignment, TextAnchor::UpperRight);
  EXPECT_EQ(gs.actionReportStyle.fontSize, 17);
}

TEST(OptionsSettingsTest, TheWindowSitsAtItsRectanglesOnAn800By480Screen) {
  World w(true);
  EXPECT_FALSE(w.options->enabled()) << "closed until its owner opens it";
  w.ShowWindow();
  const auto windows = w.Rects(DrawKind::Window);
  ASSERT_EQ(windows.size(), 1u);
  // Centred on the screen: (800 - 350) / 2 = 225 and (480 - 270) / 2 = 105.
  EXPECT_TRUE(Same(windows[0], engine::Rect(225, 105, 350, 270)));
  // Turns a position inside the window into the screen position the recorder reports: (15, 70)
  // becomes (240, 175).
  auto at = [&](float x, float y, float wd, float h) { return engine::Rect(225 + x, 105 + y, wd, h); };
  // In drawing order: the corner button, whose right edge meets the window's (322 + 28 = 350), the
  // arrow pairs of the rows at 70 and 130, then the bottom button.
  const engine::Rect buttons[] = {at(322, 1, 28, 29),  at(15, 70, 25, 25),   at(225, 70, 25, 25),
                                  at(15, 130, 25, 25), at(225, 130, 25, 25), at(210, 230, 125, 25)};
  const auto drawn = w.Rects(DrawKind::Button);
  // Must stop the test on a mismatch, since the loop runs over the drawn buttons and would read
  // past the end of the expected ones.
  ASSERT_EQ(drawn.size(), std::size(buttons));
  for (size_t i = 0; i < drawn.size(); ++i) EXPECT_TRUE(Same(drawn[i], buttons[i])) << i;
  EXPECT_TRUE(Same(w.Rects(DrawKind::Slider).at(0), at(15, 195, 175, 25)));
  const auto* size = w.gui->Find(DrawKind::Label, "800 x 480");
  ASSERT_TRUE(size);
  // The label fills the gap between its arrows with 5 pixels on each side: they end at 40 and
  // start at 225, and it spans 45 to 220.
  EXPECT_TRUE(Same(size->rect, at(45, 70, 175, 25)));
  // The resolution list is empty: both arrows are off.
  EXPECT_FALSE(w.gui->All(DrawKind::Button)[1]->enabled);
  EXPECT_FALSE(w.gui->All(DrawKind::Button)[2]->enabled);
  EXPECT_TRUE(w.gui->Find(DrawKind::Label, w.menu->xml->Label(2)));
}

TEST(OptionsSettingsTest, AStoredQualityOutsideTheLevelsFallsBackWithoutBeingStored) {
  World w(false, {{"Quality", 9}});
  // 9 is not a level, so 3 is both selected and applied, while the preference keeps its 9.
  EXPECT_EQ(w.options->selectedQuality, 3);
  EXPECT_EQ(w.app.quality.GetQualityLevel(), 3);
  EXPECT_EQ(w.app.prefs.GetInt("Quality"), 9);
  // Built while the first world is still alive; the settings read below must be those of this
  // newer app.
  World stored(false, {{"Quality", 1}, {"MouseSensitivity", 4.25f}});
  EXPECT_EQ(stored.options->selectedQuality, 1);
  EXPECT_FLOAT_EQ(GameSettings::Get().mouseSensitivity, 4.25f);
}

TEST(OptionsSettingsTest, TheSensitivityShowsTwoDecimalsAndWithoutAnOwnerNoLabelsOrSave) {
  World w(false);
  w.ShowWindow();
  EXPECT_TRUE(w.gui->Find(DrawKind::Label, "1.70"));
  // One fewer than the six drawn when a lobby owns the window.
  EXPECT_EQ(w.gui->All(DrawKind::Button).size(), 5u) << "no save button";
  EXPECT_TRUE(w.gui->Find(DrawKind::Slider));
  EXPECT_FLOAT_EQ(GameSettings::Get().mouseSensitivity, 1.7f);
}

TEST(OptionsSettingsTest, SavingStoresBothValuesAndReturnsTheLobbyToItsMainWindow) {
  World w(true);
  // Starts away from Main, so that the change made by saving can be seen.
  w.menu->currentWindow = ConnectMenu::CurrentWindow::Options;
  w.options->selectedQuality = 4;
  w.options->mouseSensitivity = 2.5f;
  // Works from the two fields alone: the window was never shown and no frame passes before the
  // checks.
  w.options->kaydet();
  EXPECT_EQ(w.app.prefs.GetInt("Quality"), 4);
  EXPECT_FLOAT_EQ(w.app.prefs.GetFloat("MouseSensitivity"), 2.5f);
  EXPECT_EQ(w.menu->currentWindow, ConnectMenu::CurrentWindow::Main);
  w.options->SetFullscreen();  // no resolutions listed: nothing changes
  EXPECT_FALSE(w.app.screen.fullScreen());
}

}  // namespace
