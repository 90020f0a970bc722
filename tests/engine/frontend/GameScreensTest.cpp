// The real vantrell client under Xvfb against real local servers: the launcher while its login
// waits, the menu, the room browser listing two rooms, and the error forms when a service is down;
// pixels are sampled where the screens place their parts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stb/stb_image.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>

#include "Screenshot.hpp"
#include "lobby/ConnectMenu.hpp"
#include "support/GameWorld.hpp"

extern char** environ;

namespace fs = std::filesystem;
using engine::Color;

using namespace window_test;

namespace {

std::string Client() {
  const char* c = std::getenv("VANTRELL_CLIENT");
  return c ? c : "apps/vantrell/vantrell";
}

// Runs the client to its end while `tick` keeps other clients alive; its exit code, -1 on time-out.
int RunClient(const std::vector<std::string>& args, const std::function<void()>& tick = {}) {
  std::vector<std::string> all{Client()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -2;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    if (tick) tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A TCP port that takes connections and never answers: a backend that hangs.
class SilentPort {
 public:
  SilentPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~SilentPort() { ::close(fd_); }
  int port = 0;

 private:
  int fd_ = -1;
};

// The lobby's colours, as the menu scene sets them.
const Color kBackground(0.05f, 0.07f, 0.1f, 1);
const Color kPanel(0.09f, 0.11f, 0.15f, 0.92f);
const Color kButton(0.2f, 0.42f, 0.7f, 1);
const Color kRow(0.16f, 0.2f, 0.27f, 1);

class GameScreensTest : public ::testing::Test {
 protected:
  void SetUp() override { data = gametest::TempDir("game-screens"); }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(data, ec);
  }
  std::vector<std::string> Args(int backendPort, int roomsPort, double after, const std::string& png) {
    return {"--backend",
            "127.0.0.1:" + std::to_string(backendPort),
            "--rooms",
            "127.0.0.1:" + std::to_string(roomsPort),
            "--data-dir",
            (data / png).string(),
            "--screenshot-after",
            std::to_string(after),
            (ShotDir() / png).string()};
  }
  fs::path data;
};

TEST_F(GameScreensTest, TheLauncherShowsItsCaptionAndBarWhileTheLoginWaits) {
  SilentPort backend;
  gametest::Rooms rooms;
  ASSERT_EQ(RunClient(Args(backend.port, rooms.port, 1.5, "launcher.png")), 0);
  const Image img = LoadPng(ShotDir() / "launcher.png");
  ASSERT_EQ(img.width, 1280);
  ASSERT_EQ(img.height, 720);
  // The bar (600 × 18 under the caption, centred): 0.6 filled while only the scene is ready.
  const int barX = 640 - 300, barY = 360 - 110 + 150 + 9;
  EXPECT_LT(Distance(img.At(barX + 20, barY), Color(0.25f, 0.75f, 0.35f, 1)), 0.05f);
  EXPECT_LT(Distance(img.At(barX + 580, barY), Color(0.2f, 0.23f, 0.3f, 1)), 0.05f);
  EXPECT_LT(Distance(img.At(10, 10), Color(0.06f, 0.08f, 0.12f, 1)), 0.05f);
}

TEST_F(GameScreensTest, TheMenuAndTheRoomBrowserWithTwoRooms) {
  gametest::Backend backend;
  gametest::Rooms rooms;
  ASSERT_GT(backend.port, 0);
  ASSERT_GT(rooms.port, 0);
  ASSERT_EQ(RunClient(Args(backend.port, rooms.port, 5, "menu.png")), 0);
  const Image menu = LoadPng(ShotDir() / "menu.png");
  ASSERT_EQ(menu.width, 1000) << "the lobby's long side is 1000 pixels";
  ASSERT_EQ(menu.height, 562);
  EXPECT_LT(Distance(menu.At(8, 300), kBackground), 0.04f);
  EXPECT_LT(Distance(menu.At(330, 285), Over(kPanel, kBackground)), 0.04f);  // the player panel
  EXPECT_LT(Distance(menu.At(376, 398), kButton), 0.04f);                    // the refresh button
  EXPECT_LT(Distance(menu.At(967, 135), Over(kPanel, kBackground)), 0.04f);  // no room listed

  // Two rooms on the service, kept alive while the client looks.
  std::vector<std::unique_ptr<gametest::Client>> hosts;
  for (const char* name : {"Harbor Brawl", "Depot Night"}) {
    gametest::ClientOptions o;
    o.roomsPort = rooms.port;
    o.game = false;
    o.seed = 20 + hosts.size();
    hosts.push_back(gametest::MakeClient(o));
    auto& c = *hosts.back();
    {
      engine::App::Scope scope(*c.app);
      c.rooms->SetNickname(name);
      c.rooms->Connect("quorvel_v1.0");
    }
    ASSERT_TRUE(gametest::StepUntil(c, [&] { return c.rooms->isConnected(); }));
    {
      engine::App::Scope scope(*c.app);
      ConnectMenu::JoinRequest r{name, hosts.size() == 1 ? "Harbor" : "Depot", 10, "TDM", "CLOSE", 600, -1};
      c.rooms->JoinOrCreateRoom(name, ConnectMenu::Options(r));
    }
    ASSERT_TRUE(gametest::StepUntil(c, [&] { return c.rooms->inRoom(); }));
  }
  std::vector<gametest::Client*> all;
  for (auto& h : hosts) all.push_back(h.get());
  auto last = std::chrono::steady_clock::now();
  ASSERT_EQ(RunClient(Args(backend.port, rooms.port, 5, "rooms.png"),
                      [&] {
                        const auto now = std::chrono::steady_clock::now();
                        const float dt = std::chrono::duration<float>(now - last).count();
                        last = now;
                        for (auto* c : all) {
                          engine::App::Scope scope(*c->app);
                          c->app->Step(std::clamp(dt, 0.001f, 0.1f));
                        }
                      }),
            0);
  const Image browser = LoadPng(ShotDir() / "rooms.png");
  ASSERT_EQ(browser.width, 1000);
  // Two rows under the column headings, nothing below them.
  EXPECT_LT(Distance(browser.At(967, 96 + 26 + 13), kRow), 0.04f);
  EXPECT_LT(Distance(browser.At(967, 96 + 54 + 13), kRow), 0.04f);
  EXPECT_LT(Distance(browser.At(967, 96 + 82 + 13), Over(kPanel, kBackground)), 0.04f);
}

TEST_F(GameScreensTest, ADownRoomServiceShowsTheErrorOverlayAndADownBackendTheFatalPopup) {
  gametest::Backend backend;
  ASSERT_GT(backend.port, 0);
  const int closed = gametest::ClosedPort();
  ASSERT_EQ(RunClient(Args(backend.port, closed, 9, "rooms-down.png")), 0);
  const Image overlay = LoadPng(ShotDir() / "rooms-down.png");
  ASSERT_EQ(overlay.width, 1000);
  // The overlay's cancel button at (W − 265, H − 45, 250 × 30) and the red error line at (W/2 − 150, H/2 − 15).
  const Color cancel = overlay.At(1000 - 265 + 5, 562 - 45 + 5);
  EXPECT_GT(Distance(cancel, kBackground), 0.1f) << "a button is drawn there";
  bool red = false;
  for (int x = 350; x < 700 && !red; ++x)
    for (int y = 266; y < 296 && !red; ++y) {
      const Color c = overlay.At(x, y);
      red = c.r > 0.6f && c.g < 0.3f && c.b < 0.3f;
    }
  EXPECT_TRUE(red) << "the connection error in red";

  gametest::Rooms rooms;
  ASSERT_EQ(RunClient(Args(closed, rooms.port, 3, "backend-down.png")), 0);
  const Image popup = LoadPng(ShotDir() / "backend-down.png");
  ASSERT_EQ(popup.width, 1280);
  // The popup's panel (440 × 230, centred) over the launcher.
  EXPECT_LT(Distance(popup.At(640 - 200, 360 + 100), Color(0.1f, 0.12f, 0.16f, 1)), 0.05f);
  EXPECT_LT(Distance(popup.At(580, 437), kButton), 0.05f);  // its OKAY button
}

}  // namespace
