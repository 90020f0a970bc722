// MultiplayerChat: chat lines over the round controller's network view, their expiry, and the
// overlay's GUI pass, one call a row in drawing order.
#include "hud/MultiplayerChat.hpp"

#include <algorithm>
#include <functional>
#include <regex>
#include <string_view>

#include "engine/App.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/gui/GUI.hpp"
#include "engine/gui/GUISkin.hpp"
#include "hud/RoomUI.hpp"
#include "launcher/xmlReader.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"
#include "match/Wire.hpp"
#include "match/modes/GameMode.hpp"
#include "platform/rooms/NetworkView.hpp"
#include "platform/rooms/RoomClient.hpp"
#include "player/PlayerNetwork.hpp"

using engine::Color;
using engine::Rect;
using engine::gui::GUI;

namespace {

const Color kWhite{1, 1, 1, 1};
const Color kHalf{1, 1, 1, 0.5f};
// The colour of the plain parts of report and chat lines.
const Color kWhitetColor = kWhite;

std::string Hex(Color c) { return GameSettings::ColorToHex(c); }
// Appends `text` then `more` in colour `c` (one rich-text colour tag) to `out`.
void AppendColored(std::string& out, Color c, std::string_view text, std::string_view more = {}) {
  out += "<color=#";
  // The text goes in as it is, so a tag inside it would act as markup; chat names and texts have
  // been through StripMarkup by then.
  out += Hex(c);
  out += '>';
  out += text;
  out += more;
  out += "</color>";
}

// Drops control characters and cuts to `maxBytes` without splitting a UTF-8 sequence.
std::string Bounded(const std::string& s, size_t maxBytes) {
  std::string out;
  out.reserve(std::min(s.size(), maxBytes));
  for (unsigned char ch : s) {
    // Reading bytes as unsigned keeps those from 0x80 up, so multi-byte characters pass through.
    if (ch < 0x20 || ch == 0x7F) continue;
    out.push_back(static_cast<char>(ch));
  }
  if (out.size() > maxBytes) {
    // out[cut] is the first byte to be dropped. If it continues a character, the cut moves back to
    // that character's lead byte: "abcé" is 5 bytes, and with a limit of 4 the cut goes from 4 to
    // 3 and leaves "abc".
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  return out;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  // The size test comes first, since the subtraction would wrap for a tail longer than the string.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Drops every shortest "<...>" on one line (a tag never spans a line break), as the pattern
// "<.*?>" does; a "<" without a closing ">" on its line stays.
std::string MultiplayerChat::StripMarkup(const std::string& text) {
  // Each shortest "<...>"; "." stops at line ends, so a tag never spans lines.
  static const std::regex kTag("<.*?>");
  // A match runs from the first "<" to the nearest ">", so "a<b<c>d" becomes "ad".
  return std::regex_replace(text, kTag, "");
}

// Hooks up the receiving end of SendChat, which finds the same view on this object; without a view
// chat neither sends nor receives.
void MultiplayerChat::Awake() {
  if (auto* view = GetComponent<platform::NetworkView>())
    view->AddRpc(wire::rpc::SendChatRemote.name, *this, &MultiplayerChat::SendChatRemote);
}

void MultiplayerChat::Start() {
  // Any of these may be missing. The drawing code tests for each, and OnGUI does nothing at all
  // without the room controller.
  rc = GetComponent<RoomController>();
  ru = GetComponent<RoomUI>();
  xml = GetComponent<xmlReader>();
  engine::App& app = Component::app();
  if (xml) xml->currentLanguage = app.prefs.HasKey(languagesPrefsName) ? app.prefs.GetInt(languagesPrefsName) : 0;
  chatState = ChatState::None;
  GameSettings::Get().updateChatMessages = true;
  CameraFollow = 0;
}

void MultiplayerChat::SendChat(const std::string& ourName, const std::string& text, wire::Team team, bool isTeamChat) {
  // An empty text passes this test as well, so neither blank nor empty lines are sent.
  if (std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; })) return;
  // No line is added to the list here; that happens only in SendChatRemote, when the call is
  // delivered.
  if (auto* view = GetComponent<platform::NetworkView>())
    view->RPC(wire::rpc::SendChatRemote.name, platform::RpcTarget::All, ourName, text, wire::Number(team), isTeamChat);
}

void MultiplayerChat::SendChatRemote(std::string senderName, std::string text, int senderTeamNumber, bool isTeamChat,
                                     const platform::MessageInfo& info) {
  wire::Team senderTeam = wire::ToTeam(senderTeamNumber);
  // The room service stamps the true sender: its name and team stand, whatever the call claims.
  if (info.sender) {
    senderName = info.sender->nickname();
    if (auto t = info.sender->Get<int>(wire::player::Team)) senderTeam = wire::ToTeam(*t);
  }
  const wire::Team ourTeam = rc ? rc->ourTeam : wire::Team::None;
  // Team lines are sent to everyone and filtered on arrival. Without a room controller our team
  // counts as None.
  if (isTeamChat && senderTeam != ourTeam) return;
  const GameSettings& gs = GameSettings::Get();
  Message m;
  m.senderName = Bounded(StripMarkup(senderName), kMaxNameBytes);
  m.senderTeamColor = senderTeam == wire::Team::A   ? gs.teamAColor
                      : senderTeam == wire::Team::B ? gs.teamBColor
                                                    : gs.HUDColor;
  // Cut before and after the markup goes, so a flood of tags cannot make the markup removal work long.
  m.text = Bounded(StripMarkup(Bounded(text, 4 * kMaxTextBytes)), kMaxTextBytes);
  m.isTeamChat = isTeamChat ? "[T]" : "";
  // Seconds the line stays on screen, counted down in Update.
  m.timer = 25;
  // Newest first: the index is also the screen row, so a new line takes the top one and pushes the
  // rest down.
  messages.insert(messages.begin(), std::move(m));
  // A negative limit becomes 0 and keeps no lines; cast directly it would turn into a huge number.
  // The resize drops the oldest lines, which sit at the end.
  const size_t limit = static_cast<size_t>(std::max(gs.chatMessagesLimit, 0));
  if (messages.size() > limit) messages.resize(limit);
  GameSettings::Get().updateChatMessages = true;
}

// The entry is emptied only at the end of the frame, so code running earlier in that frame still
// finds the typed text.
engine::Task MultiplayerChat::ClearChat() {
  GameSettings::Get().updateChatMessages = true;
  co_await engine::EndOfFrame();
  chatInput.clear();
}

void MultiplayerChat::Update() {
  AnnounceRoundEnd();
  const float dt = app().time.deltaTime;
  for (Message& m : messages) {
    if (m.timer > 0) {
      m.timer -= dt;
    } else if (m.timer != -1) {
      // -1 marks a line whose expiry has been reported, so each line raises the update flag for it
      // just once.
      m.timer = -1;
      GameSettings::Get().updateChatMessages = true;
    }
  }
}

// Recognises the weapon by the end of the text: "[AK47]" is a plain kill and "[AK47]Hd" a
// headshot. The last three entries have no headshot form. When nothing matches it returns false
// and leaves both outputs untouched.
bool MultiplayerChat::KillFeedIcon(const std::string& middleText, TexturePtr* icon, bool* headshot) const {
  struct Tag {
    const char* tag;
    const TexturePtr* icon;
    bool headshotForm;
  };
  // The entries point at this object's own textures, so the table is built per call and cannot be
  // static. A tag has its only "[" at the start, so none is the tail of another and the order does
  // not matter.
  const Tag tags[] = {{"[USP-45]", &USP, true},     {"[P-228]", &P228, true},   {"[FIVESEVEN]", &FIVESEVEN, true},
                      {"[D-EAGLE]", &DEAGLE, true}, {"[ELITE]", &ELITE, true},  {"[AK47]", &AK47, true},
                      {"[M4A1]", &M4A1, true},      {"[SG-552]", &SG552, true}, {"[M249]", &M249, true},
                      {"[MAC-10]", &MAC10, true},   {"[P-90]", &P90, true},     {"[MP5]", &MP5, true},
                      {"[STEYR-AUG]", &AUG, true},  {"[M3]", &M3, true},        {"[XM-1014]", &XM1014, true},
                      {"[SCOUT]", &SCOUT, true},    {"[SG-550]", &SG550, true}, {"[AWP]", &AWP, true},
                      {"[FAMAS]", &FAMAS, true},    {"[KNIFE]", &KNIFE, true},  {"[GRENADE]", &GRENADE, false},
                      {"[C4]", &C4, false},         {"[SK]", &SK, false}};
  for (const Tag& t : tags) {
    const bool plain = EndsWith(middleText, t.tag);
    if (plain || (t.headshotForm && EndsWith(middleText, std::string(t.tag) + "Hd"))) {
      *icon = *t.icon;
      *headshot = !plain;
      return true;
    }
  }
  return false;
}

void MultiplayerChat::OnGUI() {
  // The Draw methods below use rc without testing it and rely on this return.
  if (!rc) return;
  engine::App& app = Component::app();
  const GameSettings& gs = GameSettings::Get();
  GUI::SetSkin(gs.guiSkin);
  const float W = static_cast<float>(app.screen.width()), H = static_cast<float>(app.screen.height());
  // Whole-number division: a width of 1281 gives 640.
  const float hw = static_cast<float>(app.screen.width() / 2);
  PlayerNetwork* me = rc->ourPlayer.get();
  const bool meDead = me && me->playerKilled;

  // The spectator camera: once for a dead player, once (independently) while following.
  const int targets = static_cast<int>(rc->FollowCam.size());
  const Rect camera(hw - 100, H * 0.9f, 200, 35);
  if (meDead) {
    // With nobody to follow the button is shown disabled. Enabled is shared GUI state, so it is
    // restored before anything else is drawn.
    GUI::SetEnabled(targets >= 1);
    if (GUI::Button(camera, "CAMERA")) {
      CameraFollow = targets >= 2 ? 1 : 0;
      rc->FollowCamera = false;
    }
    GUI::SetEnabled(true);
  }
  if (rc->StartFollow) {
    GUI::SetEnabled(targets >= 1);
    if (GUI::Button(camera, "CAMERA")) {
      // Unlike the dead player's button above, this one leaves FollowCamera alone when there are
      // two or more targets.
      if (targets >= 2) {
        CameraFollow = 1;
      } else if (targets == 1) {
        CameraFollow = 0;
        rc->FollowCamera = false;
      }
    }
    GUI::SetEnabled(true);
  }
  if (!me || meDead) GUI::DrawTexture(Rect(12.5f, 0, 175, 175), Radar);

  DrawNotices(W, H);
  DrawActionReports();
  DrawKillFeed(W);
  DrawChatLines();
  DrawInput(W, H);
  DrawRoundEnd(W, H);
}

void MultiplayerChat::DrawNotices(float, float) {
  engine::App& app = Component::app();
  GameSettings& gs = GameSettings::Get();
  const float dt = app.time.deltaTime;
  // On a 1280 by 720 screen the box starts at (490, 210): centred across and 150 above the middle.
  const Rect box(static_cast<float>(app.screen.width() / 2) - 150, static_cast<float>(app.screen.height() / 2) - 150,
                 300, 30);
  auto label = [&](int n) -> std::string { return xml ? xml->Label(n) : std::string(); };
  // A notice counts down while its trigger holds and shows while time is left; then it resets.
  auto notice = [&](bool& trigger, float& timer, float start, int labelKey, const std::function<void()>& onEnd) {
    if (!trigger) return;
    timer -= dt;
    if (timer > 0) {
      GUI::Box(box, "");
      GUI::Label(box, label(labelKey));
    } else {
      // Both arguments are references, so this switches off the flag that started the notice and
      // refills its timer for the next time.
      trigger = false;
      timer = start;
      if (onEnd) onEnd();
    }
  };
  notice(gs.ShowMessageBombMe, time, 9, 106, nullptr);
  notice(rc->SwitchTeam, time5, 11.5f, 107, nullptr);
  // diffuseBas lets the sound play once per notice; the notice's end handler sets it back to 0. It
  // is raised even when there is no source or clip to play.
  if (gs.Diffuse && diffuseBas == 0) {
    if (rc->MolvekX && rc->Diffuse) rc->MolvekX->PlayOneShot(rc->Diffuse);
    diffuseBas = 1;
  }
  notice(gs.Diffuse, time4, 5, 108, [this] { diffuseBas = 0; });
  notice(gs.AB, time3, 5, 109, nullptr);
  // C4on stays set after the notice has run out, unlike the triggers above, so time2W remembers
  // that it was shown. Without it the refilled timer would bring the notice back every 5 seconds.
  // It is cleared once C4on goes off, ready for the next time.
  if (gs.C4on) {
    gs.ShowBombPlace = true;
    time2 -= dt;
    if (time2 > 0 && gs.ShowBombPlace && !time2W) {
      GUI::Box(box, "");
      GUI::Label(box, label(110));
    } else {
      gs.ShowBombPlace = false;
      time2 = 5;
      time2W = true;
    }
  } else {
    time2W = false;
  }
}

void MultiplayerChat::DrawActionReports() {
  const GameSettings& gs = GameSettings::Get();
  if (!gs.updateActionReports || !ru) return;
  for (size_t i = 0; i < ru->actionReports.size(); ++i) {
    // The overlay's list sets how many rows there are and the room controller's list holds their
    // content, so drawing stops at the shorter one.
    if (i >= rc->actionReports.size()) break;
    const ActionReport& r = rc->actionReports[i];
    // Rows are 24 high and touch each other: the third one starts at 173 + 48 = 221.
    const float y = 173 + 24 * static_cast<float>(i);
    // One member string serves all rows, so its buffer is reused instead of allocated for each
    // line.
    std::string& text = line_;
    text.clear();
    if (!r.leftText.empty()) {
      AppendColored(text, r.leftTextColor, r.leftText);
      text += ' ';
    }
    AppendColored(text, kWhitetColor, r.middleText);
    text += ' ';
    if (!r.rightText.empty()) AppendColored(text, r.rightTextColor, r.rightText);
    GUI::SetColor(kHalf);
    // The box is sized by the bare text at 10 pixels a byte. The label below counts 5 a byte over
    // the whole string, colour tags included.
    GUI::Box(Rect(0, y, 10 * static_cast<float>(r.leftText.size() + r.middleText.size() + r.rightText.size()), 24), "");
    guiStyle.fontSize = 14;
    guiStyle.alignment = engine::gui::TextAnchor::MiddleLeft;
    GUI::Label(Rect(15, y, 5 * static_cast<float>(text.size()), 24), text, guiStyle);
  }
  GUI::SetColor(kWhite);
}

void MultiplayerChat::DrawKillFeed(float W) {
  const GameSettings& gs = GameSettings::Get();
  if (!gs.updateWeaponActionReports || !ru) return;
  for (size_t f = 0; f < ru->actionWeaponsReports.size(); ++f) {
    if (f >= rc->actionWeaponsReports.size()) break;
    const ActionReport& r = rc->actionWeaponsReports[f];
    bool headshot = false;
    TexturePtr icon;
    // An entry without a known icon is skipped but keeps its row, because the height comes from
    // the index.
    if (!KillFeedIcon(r.middleText, &icon, &headshot)) continue;
    const float L = static_cast<float>(r.leftText.size()), R = static_cast<float>(r.rightText.size());
    const float yb = 47.5f + 25 * static_cast<float>(f), yi = 45.5f + 25 * static_cast<float>(f);
    GUI::SetColor(kHalf);
    // Everything is placed from the right edge at about 10 pixels a byte. With W 1280, a killer of
    // 5 bytes and a victim of 4, a plain row's box starts at 1100 and runs off the screen; the
    // killer's label spans 1102 to 1152, the icon starts at 1163 and the victim's label at 1220. A
    // headshot moves the box to 1070 to make room for the second icon.
    GUI::Box(Rect(W - 10 * (L + R) - (headshot ? 120 : 90), yb, 600, 25), "");
    GUI::SetColor(kWhite);
    if (headshot) {
      GUI::DrawTexture(Rect(W - 10.5f * R - 107, yi, 56, 28), icon);
      GUI::DrawTexture(Rect(W - 10.5f * R - 54, yi, 30, 28), HeadShot);
    } else {
      GUI::DrawTexture(Rect(W - 10.5f * R - 75, yi, 56, 28), icon);
    }
    guiStyle.fontSize = 14;
    guiStyle.alignment = engine::gui::TextAnchor::MiddleCenter;
    line_.clear();  // the killer
    if (!r.leftText.empty()) {
      AppendColored(line_, r.leftTextColor, r.leftText);
      line_ += ' ';
    }
    GUI::Label(Rect(W - 10 * (L + R) - (headshot ? 118 : 88), yb, 10 * L, 25), line_, guiStyle);
    line_.clear();  // the victim
    if (!r.rightText.empty()) AppendColored(line_, r.rightTextColor, r.rightText);
    GUI::Label(Rect(W - 10 * R - 20, yb, 10 * R, 25), line_, guiStyle);
  }
}

void MultiplayerChat::DrawChatLines() {
  const GameSettings& gs = GameSettings::Get();
  if (!gs.updateChatMessages || !ru) return;
  for (size_t i = 0; i < ru->chatMessages.size(); ++i) {
    if (i >= messages.size()) break;
    const Message& m = messages[i];
    // Expired lines come back while the entry is open. Lines all start with the same time and the
    // newest is first, so the bottom rows empty first and no gap opens between visible ones.
    if (!(m.timer > 0 || chatState != ChatState::None)) continue;
    const float y = 245 + 24 * static_cast<float>(i);
    std::string& line = line_;
    line.clear();
    if (!m.isTeamChat.empty()) {
      AppendColored(line, kWhitetColor, m.isTeamChat);
      line += ' ';
    }
    AppendColored(line, m.senderTeamColor, m.senderName, ": ");
    AppendColored(line, kWhitetColor, m.text);
    GUI::SetColor(kHalf);
    // Sized by the bare text: "Ann", "[T]" and "hello" are 11 bytes, so 99 + 32 = 131 pixels.
    GUI::Box(Rect(0, y, 9 * static_cast<float>(m.senderName.size() + m.isTeamChat.size() + m.text.size()) + 32, 24),
             "");
    guiStyle.fontSize = 14;
    guiStyle.alignment = engine::gui::TextAnchor::MiddleLeft;
    GUI::Label(Rect(15, y, 5 * static_cast<float>(m.text.size()), 24), line, guiStyle);
  }
  GUI::SetColor(kWhite);
}

void MultiplayerChat::OpenEntry(ChatState state) {
  // Only opens an entry; closing is done by "Send" and by Escape, which set the state themselves.
  if (state == ChatState::None) return;
  chatState = state;
  chatLabel = state == ChatState::Team ? kTeamChatLabel : "Say:";
  const auto skin = GUI::skin();
  // Measured once per opening so the field and button can follow the label: a label of 40 gives
  // 45, the field then spans 55 to 255 and "Send" starts at 265. Without a skin the width is just
  // 5.
  chatLabelWidth = (skin ? skin->label.CalcSize(chatLabel).x : 0) + 5;
  // Empties what an earlier entry that was closed without sending left behind.
  StartTask("ClearChat", ClearChat());
}

void MultiplayerChat::DrawInput(float W, float H) {
  const GameSettings& gs = GameSettings::Get();
  engine::App& app = Component::app();
  const float hw = static_cast<float>(app.screen.width() / 2);
  (void)W;
  if (chatState != ChatState::None) {
    GUI::SetColor(Color(1, 1, 1, 0.91f));
    if (GUI::Button(Rect(chatLabelWidth + 10 + 210, 0.5f + H * 0.55f, 75, 33), "Send")) {
      engine::gui::GUIUtility::SetKeyboardControl(0);
      auto* client = app.GetService<platform::RoomClient>();
      // Reads chatInput before the task below empties it at the end of the frame.
      SendChat(client ? client->nickname() : std::string(), chatInput, rc->ourTeam, chatState == ChatState::Team);
      StartTask("ClearChat", ClearChat());
      chatState = ChatState::None;
    }
    GUI::SetColor(gs.HUDColor);
    GUI::Label(Rect(10, H * 0.55f, 150, 25), chatLabel);
    // Tested again because "Send" may have just closed the entry; drawing the field then would
    // take the keyboard focus straight back.
    if (chatState != ChatState::None) {
      // The name applies to the next control, so it has to come right before the field for
      // FocusControl to find it.
      GUI::SetNextControlName("ChatField");
      chatInput = GUI::TextField(Rect(chatLabelWidth + 10, H * 0.55f, 200, 32.5f), chatInput, kInputLimit);
      GUI::FocusControl("ChatField");
    }
  } else if (!gs.menuOpened) {
    GUI::SetColor(Color(1, 1, 1, 0.91f));
    if (GUI::Button(Rect(hw * 1.54f, 7, 110, 32.5f), "Chat")) OpenEntry(ChatState::Public);
    if (GUI::Button(Rect(hw * 1.825f, 7, 55, 32.5f), Pause)) rc->ShowScoreboard();
  }
  GUI::SetColor(kWhite);
}

void MultiplayerChat::AnnounceRoundEnd() {
  // The announcer names a team round's winner once, as its banner appears (the round controller
  // clears the flag for the next round).
  if (!rc || rc->SoundBas != 0 || !modes::Find(rc->currentGameMode).teams() || !wire::IsTeamWin(rc->currentGameStatus))
    return;
  // Draws were ruled out above, so a win that is not team A's gets the other clip.
  const auto& clip = rc->currentGameStatus == wire::RoundStatus::TeamAWon ? rc->ctWin : rc->tWin;
  if (rc->MolvekX && clip) rc->MolvekX->PlayOneShot(clip);
  // Set even when there was nothing to play. Update calls this every frame, so without the flag
  // the clip would start again each time.
  rc->SoundBas = 1;
}

void MultiplayerChat::DrawRoundEnd(float, float) {
  engine::App& app = Component::app();
  const GameSettings& gs = GameSettings::Get();
  const float hw = static_cast<float>(app.screen.width() / 2), hh = static_cast<float>(app.screen.height() / 2);
  auto label = [&](int n) -> std::string { return xml ? xml->Label(n) : std::string(); };
  const std::string& mode = rc->currentGameMode;
  const Rect banner(hw - 165, hh - 90.5f, 330, 181), result(hw - 175, hh - 35, 350, 70);
  // The cast drops the fraction: 4.9 seconds shows as 4.
  const std::string seconds = std::to_string(static_cast<int>(rc->currentRoundTime));
  GUI::SetColor(kWhite);
  // The mode is tested first because DrawOrFfaWinner has two meanings: a draw between teams, or
  // the end of a round without teams, with or without a winner.
  if (modes::Find(mode).teams()) {
    if (wire::IsTeamWin(rc->currentGameStatus)) {
      const bool a = rc->currentGameStatus == wire::RoundStatus::TeamAWon;
      GUI::DrawTexture(banner, a ? CounterText : TerorText);
    } else if (rc->currentGameStatus == wire::RoundStatus::DrawOrFfaWinner) {
      GUI::SetColor(gs.drawColor);
      GUI::Label(result, label(81) + "\n\n" + seconds, gs.finalScreenStyle);
    }
  } else if (rc->currentGameStatus == wire::RoundStatus::DrawOrFfaWinner) {
    std::string text;
    if (rc->winningPlayer) {
      GUI::SetColor(gs.teamAColor);
      text = rc->winningPlayer->nickname() + " " + label(80);
    } else {
      GUI::SetColor(gs.drawColor);
      text = label(82);
    }
    GUI::Label(result, text + "\n\n" + seconds, gs.finalScreenStyle);
  }
  // The colour is shared GUI state, so it goes back to white for whatever is drawn next.
  GUI::SetColor(kWhite);
}
