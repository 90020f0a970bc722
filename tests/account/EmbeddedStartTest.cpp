// `vantrell` with no service flags: the embedded backend and room service, data in the data folder,
// from the launcher to the menu; a second start logs in to the same account by its stored method.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "support/GameWorld.hpp"

extern char** environ;

namespace {

// The environment variable wins over the directory compiled in, so the same test binary can run
// against a client built elsewhere.
std::string ClientBinary() {
  const char* b = std::getenv("VANTRELL_BINARY_DIR");
  return std::string(b ? b : VANTRELL_TEST_BINARY_DIR) + "/apps/vantrell/vantrell";
}

// Runs the headless client for `seconds`; its log (stderr) text.
std::string RunHeadless(const std::filesystem::path& data, double seconds) {
  const std::string log = (data / "client.log").string();
  std::vector<std::string> args{ClientBinary(),          "--headless", "--quit-after",
                                std::to_string(seconds), "--data-dir", data.string()};
  std::vector<char*> argv;
  // These pointers refer into the strings of `args`, so `args` must stay alive and unchanged until
  // the spawn. posix_spawn finds the end of the list by the null pointer added last.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 2 is stderr. O_TRUNC makes a second run in the same folder replace the first run's
  // log, so the returned text covers one run.
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Returning here skips waitpid, which has no child to wait for. The text lacks the expected log
  // lines, so the test fails and prints it.
  if (spawned != 0) return "spawn failed";
  int status = 0;
  waitpid(pid, &status, 0);
  std::string text = backendtest::ReadFile(log);
  // The raw wait status is appended, so on Linux an exit code of 1 reads as 256. The test looks
  // for the words "exit status" to notice a crash or a failing exit.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += "\n(exit status " + std::to_string(status) + ")";
  return text;
}

TEST(EmbeddedStartTest, TheClientWithoutFlagsReachesTheMenuOnItsEmbeddedServices) {
  const auto data = gametest::TempDir("embedded-start");
  const std::string first = RunHeadless(data, 4);
  EXPECT_NE(first.find("client: embedded backend"), std::string::npos) << first;
  EXPECT_NE(first.find("client: embedded room service"), std::string::npos) << first;
  EXPECT_NE(first.find("GameLauncher.cs  server time received."), std::string::npos) << first;
  EXPECT_NE(first.find("QVSessionApprover.cs  session is true."), std::string::npos) << first;
  EXPECT_NE(first.find("0 available rooms"), std::string::npos) << first;
  EXPECT_EQ(first.find("exit status"), std::string::npos) << first;
  EXPECT_TRUE(std::filesystem::exists(data / "backend.db"));
  EXPECT_TRUE(std::filesystem::exists(data / "prefs-default.json"));

  // Cuts from the marker to the end of its line. Without the marker the result is empty, and two
  // empty results would compare equal, hence the separate check that the first id is not empty.
  const auto id = [](const std::string& log) {
    const auto at = log.find("user logged with id ");
    return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
  };
  // The same data folder is what carries the account and its stored login method over to this run.
  const std::string second = RunHeadless(data, 4);
  EXPECT_NE(second.find("stored login : True"), std::string::npos) << second;
  EXPECT_FALSE(id(first).empty());
  EXPECT_EQ(id(second), id(first));
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
}

}  // namespace
