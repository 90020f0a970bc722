// The shop, the leaderboard and the daily gift as a player sees them: the real vantrell window
// under Xvfb, logged in to the real vantrell-backend, one screenshot a page (kept in the build
// folder's window-shots for the docs), checked where the pages draw their parts.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "engine/App.hpp"
#include "platform/backend/BackendClient.hpp"
#include "platform/backend/HttpBackendTransport.hpp"
#include "support/GameWorld.hpp"

namespace {

namespace fs = std::filesystem;
namespace pb = protocol::backend;

struct Pixel {
  float r, g, b;
};

struct Png {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  Pixel At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f};
  }
};

Png Load(const fs::path& path) {
  Png p;
  int n = 0;
  unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &n, 4);
  if (!data) return p;
  p.rgba.assign(data, data + static_cast<size_t>(p.width) * p.height * 4);
  stbi_image_free(data);
  return p;
}

float Distance(Pixel a, Pixel b) {
  return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

int RunProgram(const std::vector<std::string>& args, std::chrono::seconds limit) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -2;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

fs::path ShotDir() {
  const char* bin = std::getenv("VANTRELL_BINARY_DIR");
  fs::path d = fs::path(bin ? bin : ".") / "window-shots";
  fs::create_directories(d);
  return d;
}

// Two players with kills on the board, so that the leaderboard has rows above the own one.
void PostScores(int port) {
  for (auto [id, name, kills] : {std::tuple{"window-alice", "Alice", 41}, std::tuple{"window-bob", "Bob", 17}}) {
    engine::App app(testing_support::QuietConfig());
    engine::App::Scope scope(app);
    auto& backend = app.AddService<platform::BackendClient>(
        app, std::make_unique<platform::HttpBackendTransport>("127.0.0.1", port));
    int done = 0;
    pb::LoginWithCustomIdRequest login{"VANTRELL", true, id, {}};
    backend.LoginWithCustomId(
        login,
        [&](const pb::LoginResult&) {
          backend.UpdateDisplayName(
              {name}, [&](const auto&) { ++done; }, [&](const auto&) { done = 100; });
          backend.UpdatePlayerStatistics(
              {{{"HighScore", kills}, {"Montly", kills}}}, [&](const auto&) { ++done; },
              [&](const auto&) { done = 100; });
        },
        [&](const pb::BackendError&) { done = 100; });
    for (int i = 0; i < 2000 && done < 2; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      app.Step(0.005f);
    }
    ASSERT_EQ(done, 2) << id;
  }
}

class MenuWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    backend = new gametest::Backend();
    if (backend->port > 0) PostScores(backend->port);
  }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  static gametest::Backend* backend;

  // The menu with `page` open after `seconds`, as a PNG of the window.
  Png Shot(const std::string& page, double seconds = 8) {
    const char* client = std::getenv("VANTRELL_CLIENT");
    EXPECT_NE(client, nullptr);
    EXPECT_GT(backend->port, 0) << backend->Log();
    const fs::path shot = ShotDir() / ("menu-" + page + ".png");
    fs::remove(shot);
    const fs::path data = gametest::TempDir("menu-window-" + page);
    const int rc =
        RunProgram({client, "--backend", "127.0.0.1:" + std::to_string(backend->port), "--menu-page", page,
                    "--screenshot-after", std::to_string(seconds), shot.string(), "--data-dir", data.string()},
                   std::chrono::seconds(180));
    fs::remove_all(data);
    EXPECT_EQ(rc, 0);
    return Load(shot);
  }
};
gametest::Backend* MenuWindowTest::backend = nullptr;

// Canvas pixels of the menu (the lobby makes the long side 1000 pixels).
constexpr Pixel kPage{0.09f, 0.11f, 0.15f};

TEST_F(MenuWindowTest, TheShopShowsTheDefaultAk47OnItsPage) {
  const Png img = Shot("shop");
  ASSERT_EQ(img.width, 1000);
  EXPECT_LT(Distance(img.At(900, 300), kPage), 0.03f);  // the page covers the lobby
  EXPECT_LT(Distance(img.At(560, 270), Pixel{0x6b / 255.f, 0x4a / 255.f, 0x2b / 255.f}), 0.03f);  // the body's tint
  EXPECT_LT(Distance(img.At(380, 270), Pixel{0x3b / 255.f, 0x2a / 255.f, 0x1a / 255.f}), 0.03f);  // the stock's
  EXPECT_LT(Distance(img.At(95, 150), Pixel{1.0f, 0.8f, 0.2f}), 0.03f);  // the AK47 tab's frame
}

TEST_F(MenuWindowTest, TheLeaderboardListsThePlayersWithRankIcons) {
  const Png img = Shot("leaderboard");
  ASSERT_EQ(img.width, 1000);
  // Rows of the monthly list: the first place's gold icon, the second's silver.
  EXPECT_LT(Distance(img.At(47, 172), Pixel{1.0f, 0.84f, 0.0f}), 0.03f);
  EXPECT_LT(Distance(img.At(47, 198), Pixel{0.75f, 0.75f, 0.78f}), 0.03f);
  // The own entry's row at the bottom.
  EXPECT_LT(Distance(img.At(440, 494), Pixel{0.25f, 0.22f, 0.1f}), 0.03f);
}

TEST_F(MenuWindowTest, TheDailyGiftOffersItsClaimWithTheCoinIcon) {
  const Png img = Shot("gift");
  ASSERT_EQ(img.width, 1000);
  EXPECT_LT(Distance(img.At(300, 200), Pixel{0.1f, 0.12f, 0.16f}), 0.03f);  // the popup's panel
  EXPECT_LT(Distance(img.At(682, 244), Pixel{1.0f, 0.8f, 0.15f}), 0.03f);   // its coin icon
}

}  // namespace
