// The room browser against the real vantrell-rooms: quick play, join by name, creation under the
// padded player name, and the map set-up after the map scene has loaded.
#include "content/TestMap.hpp"
#include "launcher/xmlReader.hpp"
#include "lobby/ConnectMenu.hpp"
#include "lobby/MapSetUp.hpp"
#include "lobby/RoomParams.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"
#include "support/GameWorld.hpp"

namespace {

using gametest::Client;
using gametest::StepUntil;
using W = ConnectMenu::CurrentWindow;

// Runs a lobby client and any number of host clients against one real room service. Tests first
// put rooms in place with Host, then open the menu with Lobby, and after that call it inside an
// App scope and wait with Until for the service's answers. Until steps the hosts along with the
// lobby, so Lobby must have been called before Until or Refresh.
class RoomBrowserTest : public ::testing::Test {
 protected:
  // A room service of its own for each test, so that no room of an earlier test is listed.
  void SetUp() override { rooms = std::make_unique<gametest::Rooms>(); }
  std::unique_ptr<gametest::Rooms> rooms;

  // A player in a room of its own making (not a game client: just the room service).
  Client& Host(const std::string& room, int maxPlayers, const std::string& specMode) {
    // In these tests specMode "CLOSE" makes a public room and "OPEN" a private one. The host
    // itself takes a place, so maxPlayers 1 makes a room that is full at once.
    gametest::ClientOptions o;
    o.roomsPort = rooms->port;
    o.game = false;
    // Seeds run 10, 11, 12 and so on, so no two hosts of a test share one.
    o.seed = 10 + hosts.size();
    hosts.push_back(gametest::MakeClient(o));
    Client& c = *hosts.back();
    {
      engine::App::Scope scope(*c.app);
      c.rooms->Connect("quorvel_v1.0");
    }
    EXPECT_TRUE(StepUntil(c, [&] { return c.rooms->isConnected(); }));
    ConnectMenu::JoinRequest r{room, "Depot", maxPlayers, "TDM", specMode, 600, -1};
    {
      engine::App::Scope scope(*c.app);
      // A name that already exists is joined instead of created, which is how a test gets two
      // players into one room.
      c.rooms->JoinOrCreateRoom(room, ConnectMenu::Options(r));
    }
    EXPECT_TRUE(StepUntil(c, [&] { return c.rooms->inRoom(); }));
    // The vector holds pointers, so this reference stays valid when later hosts make it grow.
    return c;
  }
  // The lobby client in the menu scene.
  ConnectMenu& Lobby() {
    gametest::ClientOptions o;
    o.roomsPort = rooms->port;
    lobby = gametest::MakeClient(o);
    engine::App::Scope scope(*lobby->app);
    lobby->app->scenes.LoadScene(1);
    lobby->app->Step(0.02f);
    lobby->app->Step(0.02f);
    menu = lobby->app->FindObjectOfType<ConnectMenu>();
    EXPECT_TRUE(menu);
    return *menu;
  }
  // The lobby comes first and must exist, because its pointer is put in the list without a check.
  std::vector<Client*> All() {
    std::vector<Client*> all{lobby.get()};
    for (auto& h : hosts) all.push_back(h.get());
    return all;
  }
  bool Until(const std::function<bool()>& done, double seconds = 30) { return StepUntil(All(), done, seconds); }
  void Refresh() {
    {
      // The scope closes before the wait, since Until steps several apps and not just this one.
      engine::App::Scope scope(*lobby->app);
      menu->RefreshList();
    }
    // Waits for the flag and for the task, so that a test starts its next call with no refresh
    // under way. A failure here ends Refresh but not the test that called it.
    ASSERT_TRUE(Until([&] { return !menu->refreshingRooms && !menu->IsTaskRunning(ConnectMenu::kRefreshTask); }));
  }
  // Expected texts come from the menu's own language reader, so the tests depend on label numbers
  // and not on wording.
  std::string L(int n) { return menu->xml->Label(n); }
  void TearDown() override {
    // Clients go before the service they are connected to.
    lobby.reset();
    hosts.clear();
    rooms.reset();
  }

  std::vector<std::unique_ptr<Client>> hosts;
  std::unique_ptr<Client> lobby;
  ConnectMenu* menu = nullptr;
};

TEST_F(RoomBrowserTest, QuickPlayWithOnlyAFullPublicAndAPrivateRoomFindsNone) {
  ASSERT_GT(rooms->port, 0);
  Host("QpFull", 1, "CLOSE");
  Host("QpSecret", 8, "OPEN");
  ConnectMenu& m = Lobby();
  Refresh();
  // The menu's own list holds both rooms. The full and the private one are passed over later, by
  // the search and by the canvas list.
  ASSERT_EQ(m.availableRooms.size(), 2u);
  {
    engine::App::Scope scope(*lobby->app);
    m.SearchRoomFinder();
  }
  // Checked with no frame in between, because the search decides within the call from the list
  // already fetched.
  EXPECT_EQ(m.RoomWhatis, L(25));
  EXPECT_EQ(m.currentWindow, W::SearchNo);
  EXPECT_FALSE(m.loadingMap);
  // The canvas list leaves the private room out and keeps its first child.
  ASSERT_TRUE(m.serverListParent);
  // The two children are the headings and the row for "QpFull": a full room is still listed, a
  // private one is not.
  EXPECT_EQ(m.serverListParent->children().size(), 2u);
}

TEST_F(RoomBrowserTest, JoinByNameFindsAPrivateRoomByItsExactNameOnly) {
  ASSERT_GT(rooms->port, 0);
  Host("Hidden Den", 8, "OPEN");
  ConnectMenu& m = Lobby();
  {
    engine::App::Scope scope(*lobby->app);
    // Differs from the room's name in case alone, and that is enough for no match.
    m.ConnectByName("hidden den");
  }
  // The call itself just opens the checking window. The verdict needs the service's list, hence
  // the wait below.
  EXPECT_EQ(m.currentWindow, W::RoomNameCheck);
  ASSERT_TRUE(Until([&] { return m.currentWindow == W::FindingRoomName; }));
  EXPECT_EQ(m.RoomNameWhatis, L(24));
  EXPECT_FALSE(lobby->rooms->inRoom());

  {
    engine::App::Scope scope(*lobby->app);
    m.ConnectByName("Hidden Den");
  }
  ASSERT_TRUE(Until([&] { return lobby->rooms->inRoom(); })) << lobby->Log();
  EXPECT_EQ(lobby->rooms->currentRoom()->name(), "Hidden Den");
}

TEST_F(RoomBrowserTest, TheCanvasListPutsTheFullestRoomFirstAndRebuildsBelowItsHeadings) {
  ASSERT_GT(rooms->port, 0);
  // "Quiet" is made first, so finding "Busy" above it shows that the rows are ordered by players,
  // 2 against 1.
  Host("Quiet", 8, "CLOSE");
  Host("Busy", 8, "CLOSE");
  Client& second = Host("Busy", 8, "CLOSE");  // joins the room of that name
  ASSERT_EQ(second.rooms->currentRoom()->playerCount(), 2);
  ConnectMenu& m = Lobby();
  Refresh();
  Refresh();  // a second refresh replaces the rows instead of adding to them
  // The condition is never true, so this simply runs all clients for 0.1 seconds and lets the
  // replaced rows disappear before the children are counted.
  StepUntil(
      All(), [] { return false; }, 0.1);
  ASSERT_TRUE(m.serverListParent);
  const auto& rows = m.serverListParent->children();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]->gameObject().name(), "Columns");
  auto* busy = rows[1]->gameObject().GetComponent<RoomParams>();
  auto* quiet = rows[2]->gameObject().GetComponent<RoomParams>();
  ASSERT_TRUE(busy && quiet);
  EXPECT_EQ(busy->labelServer->text, "Busy");
  EXPECT_EQ(busy->labelPlayers->text, "2 / 8");
  EXPECT_EQ(busy->labelMode->text, "TDM");
  EXPECT_EQ(busy->labelMap->text, "Depot");
  EXPECT_EQ(quiet->labelServer->text, "Quiet");
  // The player total is read back from the menu, so this checks how the heading is put together
  // and not that number. The 2 is the count of rooms.
  EXPECT_EQ(m.labelServerListHeader->text,
            " " + L(31) + " - " + std::to_string(m.totalPlayers) + " " + L(29) + " - 2 " + L(32) + " eu");
  // A row's click picks its room for the join button.
  busy->button->onClick.Invoke();
  ASSERT_TRUE(m.chosenRoom);
  EXPECT_EQ(m.chosenRoom->name, "Busy");
}

TEST_F(RoomBrowserTest, QuickPlayJoinsTheFirstJoinableRoomInTheServicesOrder) {
  ASSERT_GT(rooms->port, 0);
  Host("QpOne", 8, "CLOSE");
  Host("QpTwo", 8, "CLOSE");
  Host("QpThree", 8, "CLOSE");
  ConnectMenu& m = Lobby();
  Refresh();
  ASSERT_EQ(m.availableRooms.size(), 3u);
  // The service's order need not be the order of creation, so the expected room is read from the
  // list. It is copied, as the list may change during the join.
  const std::string first = m.availableRooms.front().name;
  {
    engine::App::Scope scope(*lobby->app);
    m.SearchRoomFinder();
  }
  ASSERT_TRUE(Until([&] { return lobby->rooms->inRoom(); })) << lobby->Log();
  EXPECT_EQ(lobby->rooms->currentRoom()->name(), first);
}

TEST_F(RoomBrowserTest, JoinByNameOfAFullRoomSaysItIsFullEvenWithOthersAfterIt) {
  ASSERT_GT(rooms->port, 0);
  Host("Packed", 1, "CLOSE");
  // A second room that does not match must not turn the "full" verdict, label 23, into "not
  // found", label 24.
  Host("Roomy", 8, "CLOSE");
  ConnectMenu& m = Lobby();
  {
    engine::App::Scope scope(*lobby->app);
    m.ConnectByName("Packed");
  }
  ASSERT_TRUE(Until([&] { return m.currentWindow == W::FindingRoomName; }));
  EXPECT_EQ(m.RoomNameWhatis, L(23));
  EXPECT_FALSE(lobby->rooms->inRoom());
}

TEST_F(RoomBrowserTest, ACreatedRoomNamesThePlayerPaddedLoadsItsMapAndSetsItUp) {
  ASSERT_GT(rooms->port, 0);
  ConnectMenu& m = Lobby();
  {
    engine::App::Scope scope(*lobby->app);
    m.ChangeName("Ace");
    m.ChangeRoomName("AceRoom");
    // Steps may be larger than one: +2 goes from index 0 straight to 2.
    m.ChangeGameMode(+2);  // "FFA"
    m.ChangeFFALimit(+1);  // 75
    m.OnCreate();
  }
  // Set as soon as creation is asked for, while the room and the map scene are still to come.
  EXPECT_TRUE(m.loadingMap);
  engine::App& app = *lobby->app;
  ASSERT_TRUE(Until([&] {
    engine::App::Scope scope(app);
    return app.FindObjectOfType<RoomController>() != nullptr;
  })) << lobby->Log();
  engine::App::Scope scope(app);
  // ChangeName stored the trimmed "Ace". The room service and JoinPlayerName get it with one space
  // on each side.
  EXPECT_EQ(lobby->rooms->nickname(), " Ace ");
  EXPECT_EQ(app.prefs.GetString("JoinPlayerName"), " Ace ");
  const platform::Room* room = lobby->rooms->currentRoom();
  ASSERT_TRUE(room);
  EXPECT_EQ(room->Get<float>("RoundDuration"), 900.0f);
  EXPECT_EQ(room->Get<int32_t>("KillLimit"), 75);
  EXPECT_EQ(app.scenes.activeScene().name(), "Depot");
  EXPECT_TRUE(app.log.Contains(app.FindObjectOfType<xmlReader>()->Label(45)));
  RoomController* rc = app.FindObjectOfType<RoomController>();
  EXPECT_EQ(rc->teamASpawnPoints.size(), 4u);
  EXPECT_EQ(rc->teamBSpawnPoints.size(), 4u);
  EXPECT_EQ(rc->teamANormalPoints.size(), 8u);
  EXPECT_EQ(rc->teamBNormalPoints.size(), 8u);
  // Placed at the welcome camera's pose.
  EXPECT_EQ(rc->transform().position().z, engine::GameObject::Find("WelcomeCamera")->transform().position().z);
  // Gives the lobby a few more frames to go, as it may still be there when the RoomController is
  // first found.
  StepUntil(
      *lobby, [] { return false; }, 0.1);
  EXPECT_EQ(app.FindObjectOfType<ConnectMenu>(), nullptr) << "the lobby removed itself";
}

TEST_F(RoomBrowserTest, ARoomServiceThatIsDownShowsTheConnectionError) {
  gametest::ClientOptions o;
  // Nothing answers on this port, so the refresh fails at the connection and never gets a room
  // list.
  o.roomsPort = gametest::ClosedPort();
  lobby = gametest::MakeClient(o);
  engine::App& app = *lobby->app;
  {
    engine::App::Scope scope(app);
    app.scenes.LoadScene(1);
    app.Step(0.02f);
    app.Step(0.02f);
    menu = app.FindObjectOfType<ConnectMenu>();
    menu->RefreshList();
  }
  // Both signs are awaited: the menu marked as loading and the error text set. The limit is 60
  // seconds because a failed connection may take long to be reported.
  ASSERT_TRUE(StepUntil(
      *lobby, [&] { return menu->loadingMap && !GameSettings::Get().errorText.empty(); }, 60));
  engine::App::Scope scope(app);
  EXPECT_EQ(GameSettings::Get().errorText, menu->xml->Label(47));
  // The refresh must have ended as well, and not go on behind the error.
  EXPECT_FALSE(menu->IsTaskRunning(ConnectMenu::kRefreshTask));
}

TEST(MapSetUpTest, AMenuSceneLoadDoesNoSetUpAndUnlistedNormalPointsAreLeftOut) {
  gametest::ClientOptions o;
  auto c = gametest::MakeClient(o);
  engine::App& app = *c->app;
  engine::App::Scope scope(app);
  // The map has to be registered before LoadScene can find it by name.
  content::RegisterTestMap(app, 9, "TestMap");
  app.scenes.LoadScene(1);
  app.Step(0.02f);
  app.Step(0.02f);
  ConnectMenu* m = app.FindObjectOfType<ConnectMenu>();
  ASSERT_TRUE(m);
  // Calls the handler directly with the menu's own scene index: the lobby must stay and no
  // RoomController may appear.
  m->OnSceneLoaded(1);
  app.Step(0.02f);
  EXPECT_EQ(app.FindObjectOfType<ConnectMenu>(), m);
  EXPECT_EQ(app.FindObjectOfType<RoomController>(), nullptr);

  app.scenes.LoadScene("TestMap");
  app.Step(0.02f);
  EXPECT_EQ(app.FindObjectOfType<ConnectMenu>(), nullptr);
  RoomController* rc = app.FindObjectOfType<RoomController>();
  ASSERT_TRUE(rc);
  // The test map has a point numbered 9, which must be left out, so 4 remain.
  EXPECT_EQ(rc->teamANormalPoints.size(), 4u) << "TeamANormal9 is not one of 1...8";
  for (auto* t : rc->teamANormalPoints) EXPECT_NE(t->gameObject().name(), "TeamANormal9");
  // A name counts when the prefix is followed by a listed number: 3 is accepted, 9 is refused, and
  // so is the bare prefix.
  EXPECT_TRUE(lobby::IsNormalPoint("TeamANormal3", "TeamANormal"));
  EXPECT_FALSE(lobby::IsNormalPoint("TeamANormal9", "TeamANormal"));
  EXPECT_FALSE(lobby::IsNormalPoint("TeamANormal", "TeamANormal"));
}

}  // namespace
