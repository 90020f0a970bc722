// The chat over the round controller's view: team filtering, markup and length bounds, the true
// sender, expiry and the open input; the kill feed's icons and boxes.
#include <gtest/gtest.h>

#include "engine/gui/GuiRecorder.hpp"
#include "hud/MultiplayerChat.hpp"
#include "match/MatchWorld.hpp"

namespace {

using engine::gui::DrawKind;
using matchtest::Client;
using matchtest::MatchWorld;
using platform::ToValue;

// Goes through the client's round controller, so that controller and its `mc` must exist by the
// time of the call. The result is a reference to the client's own chat component, and changes made
// through it act on the running client.
MultiplayerChat& Chat(Client& c) { return *c.rc()->mc; }

// Takes the normal sending path, with the client's own nickname and its controller's current
// `ourTeam`. The scope selects this client's App for the call, since several clients live side by
// side in one test. Nothing is checked here: the other clients hold the line only after the world
// has run.
void Say(Client& c, const std::string& text, bool team) {
  engine::App::Scope scope(*c.app);
  Chat(c).SendChat(c.rooms->nickname(), text, c.rc()->ourTeam, team);
}

// Sets the team as a player property through the room service rather than writing `ourTeam`
// directly, so the world must run before the clients can act on it.
void SetTeam(Client& c, int team) {
  engine::App::Scope scope(*c.app);
  c.rooms->SetLocalPlayerProperties({{wire::player::Team, ToValue(team)}});
}

// A match runs from a '<' to the first '>' after it. In "<<b>>x" it starts at the first '<' and
// takes "<<b>", which leaves ">x". In "a < b > c" the spaces on both sides stay, hence two in a
// row. In "<a\n<b>c" the first '<' cannot reach past the line break, so only "<b>" goes.
TEST(ChatMarkup, EveryTagGoesShortestFirst) {
  struct {
    const char* in;
    const char* out;
  } rows[] = {{"<b>hi</b>", "hi"},      {"<color=#FF0000>red</color> and <size=80>big</size>", "red and big"},
              {"a < b > c", "a  c"},    {"no tags", "no tags"},
              {"<<b>>x", ">x"},         {"x<y", "x<y"},  // never closed
              {"a<b\nc>d", "a<b\nc>d"},                  // a tag does not span lines
              {"<a\n<b>c", "<a\nc"}};
  for (const auto& r : rows) EXPECT_EQ(MultiplayerChat::StripMarkup(r.in), r.out) << r.in;
}

// Ann is on team 1, Bob and Cid share team 2, and Dan is left without a team, which gives each
// test a sender, a teammate, an opponent and an outsider.
struct ChatRoom : ::testing::Test {
  MatchWorld w;
  Client *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
  void SetUp() override {
    a = &w.Join("Ann");
    b = &w.Join("Bob");
    c = &w.Join("Cid");
    d = &w.Join("Dan");
    SetTeam(*a, 1);
    SetTeam(*b, 2);
    SetTeam(*c, 2);
    // The team properties need time to spread. Without this run, a team message could be filtered
    // by teams the clients have not received yet.
    w.Run(0.5f);
  }
};

TEST_F(ChatRoom, ATeamMessageReachesOnlyItsTeamIncludingTheSender) {
  Say(*b, "rush B", /*team=*/true);
  w.Run(0.3f);
  // Bob sent the line and is in this list too: the sender sees a team message once, like his
  // teammate.
  for (Client* x : {b, c}) {
    ASSERT_EQ(Chat(*x).messages.size(), 1u) << x->name;
    EXPECT_EQ(Chat(*x).messages[0].text, "rush B");
    EXPECT_EQ(Chat(*x).messages[0].isTeamChat, "[T]");
    EXPECT_EQ(Chat(*x).messages[0].senderTeamColor, x->gs().teamBColor);
  }
  EXPECT_TRUE(Chat(*a).messages.empty());
  EXPECT_TRUE(Chat(*d).messages.empty());  // no team: never sees team messages

  // Bob and Cid already hold "rush B", so finding the new text at index 0 for them also proves
  // that the newest message goes to the front.
  Say(*a, "hello all", false);
  w.Run(0.3f);
  for (Client* x : {a, b, c, d}) {
    ASSERT_FALSE(Chat(*x).messages.empty()) << x->name;
    EXPECT_EQ(Chat(*x).messages[0].text, "hello all");
  }
}

TEST_F(ChatRoom, MarkupArrivesBareAndTheTrueSenderStands) {
  // A call that claims another name and team: the room service's stamp decides.
  {
    engine::App::Scope scope(*d->app);
    // Calling the RPC directly bypasses SendChat, so the name, the team number and the tags go out
    // exactly as written here.
    Chat(*d).GetComponent<platform::NetworkView>()->RPC(wire::rpc::SendChatRemote.name, platform::RpcTarget::All,
                                                        std::string("Ann"), std::string("<b>gg</b>"), int32_t(1),
                                                        false);
  }
  w.Run(0.3f);
  ASSERT_EQ(Chat(*a).messages.size(), 1u);
  EXPECT_EQ(Chat(*a).messages[0].text, "gg");
  EXPECT_EQ(Chat(*a).messages[0].senderName, d->rooms->nickname());
  EXPECT_EQ(Chat(*a).messages[0].senderTeamColor, a->gs().HUDColor);  // Dan has no team
}

TEST_F(ChatRoom, LongTextsAreCutAndAFloodKeepsThreeLines) {
  std::string huge(900, 'x');  // under the room service's 1 KiB string limit
  for (int i = 0; i < 50; ++i) {
    engine::App::Scope scope(*b->app);
    Chat(*b).GetComponent<platform::NetworkView>()->RPC(wire::rpc::SendChatRemote.name, platform::RpcTarget::All,
                                                        std::string("Bob"), huge + std::to_string(i), int32_t(2),
                                                        false);
  }
  w.Run(0.5f);
  // Fifty lines were sent by direct RPC calls, so both the limit of three and the length cut hold
  // without any help from SendChat.
  ASSERT_EQ(Chat(*a).messages.size(), 3u);
  for (const auto& m : Chat(*a).messages) EXPECT_LE(m.text.size(), MultiplayerChat::kMaxTextBytes);
  // A blank message is not sent at all.
  Say(*a, "   ", false);
  w.Run(0.3f);
  EXPECT_EQ(Chat(*b).messages.size(), 3u);
  // The list was already full, so the count of 3 alone could not reveal an extra line. A blank
  // message would have moved to the front, and the x's at index 0 show that none did.
  EXPECT_EQ(Chat(*b).messages[0].text.substr(0, 3), "xxx");
}

TEST_F(ChatRoom, OpeningTheInputShowsExpiredLines) {
  // The lambda ends the scope as soon as the recorder is installed, while the returned pointer
  // keeps the recorder usable for the whole test.
  auto gui = [&] {
    engine::App::Scope scope(*a->app);
    return engine::gui::GuiRecorder::Install(*a->app);
  }();
  a->gs().menuOpened = false;
  Say(*b, "first", false);
  w.Run(0.3f);
  EXPECT_NE(gui->Find(DrawKind::Label, "Bob: first"), nullptr);
  w.Run(26);  // 25 s on screen
  // An expired line stays in the list with its timer at -1. It is only no longer drawn, which is
  // what lets the open input bring it back.
  EXPECT_EQ(Chat(*a).messages[0].timer, -1);
  EXPECT_EQ(gui->Find(DrawKind::Label, "Bob: first"), nullptr);
  Chat(*a).chatState = MultiplayerChat::ChatState::Public;
  w.Step();
  w.Step();
  EXPECT_NE(gui->Find(DrawKind::Label, "Bob: first"), nullptr);
  EXPECT_NE(gui->Find(DrawKind::TextField), nullptr);
}

TEST_F(ChatRoom, KillFeedIconsAndBoxes) {
  auto gui = [&] {
    engine::App::Scope scope(*a->app);
    return engine::gui::GuiRecorder::Install(*a->app);
  }();
  MultiplayerChat& chat = Chat(*a);
  // The texture's name is all the test compares later, so no pixels are needed.
  auto tex = [](const char* name) {
    auto t = std::make_shared<engine::Texture2D>();
    t->name = name;
    return t;
  };
  chat.KNIFE = tex("KNIFE");
  chat.HeadShot = tex("HeadShot");
  chat.SK = tex("SK");
  chat.AK47 = tex("AK47");
  RoomController& rc = *a->rc();
  const engine::Color white{1, 1, 1, 1};
  rc.actionWeaponsReports.clear();
  // The picture is chosen by the name in square brackets, and the "Hd" after it adds the headshot
  // picture. The last of the four reports names a weapon without a picture and must draw none.
  rc.actionWeaponsReports.emplace_back("Ann", "               [KNIFE]Hd", "Bob", 1, 1, 1, 1, 1, 1, 1, 1, 15.0f);
  rc.actionWeaponsReports.emplace_back("Ann", "               [AK47]", "Bob", 1, 1, 1, 1, 1, 1, 1, 1, 15.0f);
  rc.actionWeaponsReports.emplace_back("", "                      [SK]", "Cid", 1, 1, 1, 1, 1, 1, 1, 1, 15.0f);
  rc.actionWeaponsReports.emplace_back("Ann", "    [NOTAGUN]", "Bob", 1, 1, 1, 1, 1, 1, 1, 1, 15.0f);
  a->gs().updateWeaponActionReports = true;
  w.Step();
  w.Step();
  std::vector<std::string> drawn;
  for (const auto* t : gui->All(DrawKind::Texture))
    if (t->texture && t->texture->name != "radar")
      drawn.push_back(t->texture->name);  // no player yet: the radar picture shows
  EXPECT_EQ(drawn, (std::vector<std::string>{"KNIFE", "HeadShot", "AK47", "SK"}));
  // Row boxes: the headshot's sits 30 px further left (wider on screen) than the plain kill's.
  std::vector<engine::Rect> boxes;
  // The width of 600 picks the feed's rows out of the other boxes on the screen.
  for (const auto* bx : gui->All(DrawKind::Box))
    if (bx->rect.width == 600) boxes.push_back(bx->rect);
  ASSERT_GE(boxes.size(), 3u);
  EXPECT_FLOAT_EQ(boxes[1].x - boxes[0].x, 30);
  EXPECT_FLOAT_EQ(boxes[0].y, 47.5f);
  // Two rows lie between boxes 0 and 2, so 50 px means a step of 25 px per row.
  EXPECT_FLOAT_EQ(boxes[2].y, 47.5f + 50);
  (void)white;
}

}  // namespace
