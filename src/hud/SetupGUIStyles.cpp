/*
 * Copies the scene's skin, kill font and close icons into the one shared GameSettings object, from
 * which drawing code such as the scoreboard takes its styles. Awake runs Apply once, and a later
 * call overwrites the same fields. Some styles are changed field by field and others are replaced
 * by copies of a skin style, so the two kinds treat earlier values differently.
 */
#include "hud/SetupGUIStyles.hpp"

#include "engine/gui/GUISkin.hpp"
#include "match/GameSettings.hpp"

using engine::gui::GUIStyle;
using engine::gui::RectOffset;
using engine::gui::TextAnchor;

void SetupGUIStyles::Apply() {
  GameSettings& gs = GameSettings::Get();
  gs.KillFont = KillFont;
  gs.guiSkin = guiSkin;
  // The font and the skin pointer are already stored by now, even a null one; without a skin the
  // styles keep whatever they held.
  if (!guiSkin) return;
  const engine::gui::GUISkin& skin = *guiSkin;
  const engine::Color white{1, 1, 1, 1};
  const RectOffset pad7(7, 7, 7, 7);

  // Set in place: fields not named here keep their earlier values, unlike the styles built with
  // GUIStyle(...) below.
  gs.headerStyle.font = skin.font;
  gs.headerStyle.normal.textColor = white;
  gs.headerStyle.alignment = TextAnchor::MiddleCenter;
  gs.headerStyle.fontSize = 35;

  gs.closeButtonStyle.normal.background = closeIcon;
  gs.closeButtonStyle.hover.background = closeIconHover;

  gs.roomBrowserHeadersStyle.font = skin.font;
  gs.roomBrowserHeadersStyle.normal.textColor = white;
  gs.roomBrowserHeadersStyle.alignment = TextAnchor::MiddleLeft;
  gs.roomBrowserHeadersStyle.fontSize = skin.label.fontSize;
  gs.roomBrowserHeadersStyle.normal.background = skin.scrollView.normal.background;
  gs.roomBrowserHeadersStyle.padding = pad7;

  gs.createRoomOptionsStyle = GUIStyle(skin.label);
  gs.createRoomOptionsStyle.alignment = TextAnchor::MiddleCenter;

  gs.timeStyle.font = skin.font;
  gs.timeStyle.normal.textColor = white;
  gs.timeStyle.fontSize = 22;
  gs.timeStyle.alignment = TextAnchor::UpperCenter;

  gs.finalScreenStyle.normal.textColor = white;
  gs.finalScreenStyle.normal.background = skin.box.normal.background;
  gs.finalScreenStyle.fontSize = 15;
  gs.finalScreenStyle.alignment = TextAnchor::UpperCenter;
  gs.finalScreenStyle.padding = RectOffset(15, 15, 15, 15);

  gs.hudInfoStyle.font = skin.font;
  gs.hudInfoStyle.normal.textColor = white;
  gs.hudInfoStyle.fontSize = 22;
  gs.hudInfoStyle.alignment = TextAnchor::LowerLeft;

  // Must follow the hudInfoStyle block, because it copies that style's font, colour and size and
  // changes only the alignment.
  gs.weaponInfoStyle = GUIStyle(gs.hudInfoStyle);
  gs.weaponInfoStyle.alignment = TextAnchor::LowerRight;

  gs.keyPressStyle = GUIStyle(skin.label);
  gs.keyPressStyle.alignment = TextAnchor::MiddleCenter;

  gs.buyMenuButtonStyle = GUIStyle(skin.button);
  gs.buyMenuButtonStyle.alignment = TextAnchor::MiddleLeft;
  gs.buyMenuButtonStyle.padding = pad7;

  gs.actionReportStyle = GUIStyle(skin.label);
  gs.actionReportStyle.alignment = TextAnchor::UpperRight;
}
