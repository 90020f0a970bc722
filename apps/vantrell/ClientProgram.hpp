#pragma once
// The client program behind main(): its options and the run (window or headless).
#include <string>

struct ClientOptions {
  bool demo = false;
  bool headless = false;
  double screenshotAfter = -1;  // seconds; below 0: none
  std::string screenshotPath;
  bool screenshotWindow = false;  // the screenshot is of the whole window, not the game's picture
  double quitAfter = -1;          // seconds of real time; below 0: run until closed
  std::string profile = "default";
  std::string dataDir;
  int width = 0;  // 0: the screen's default
  int height = 0;
  std::string backend;       // HOST:PORT of a running backend; empty: the embedded one
  std::string rooms;         // HOST:PORT of a running room service; empty: the embedded one
  std::string signInConfig;  // the local sign-in issuer's config file
  std::string menuPage;      // a menu page to open once the menu shows; empty: none
  int bots = 0;              // bot clients in this process, in a "NORMAL" room of their own the player can join
};

// Runs the client; the process's exit code.
int RunClient(const ClientOptions& options);
