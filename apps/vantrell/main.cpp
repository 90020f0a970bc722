// vantrell: the game client.
//   vantrell [--demo] [--headless] [--screenshot-after SECONDS PATH] [--screenshot-window] [--quit-after SECONDS]
//            [--profile NAME] [--data-dir DIR] [--width W] [--height H]
//            [--backend HOST:PORT] [--rooms HOST:PORT | --connect HOST:PORT] [--sign-in-config FILE]
//            [--menu-page shop|coins|leaderboard|gift] [--bots N]
#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "ClientProgram.hpp"
#include "GameServices.hpp"

int main(int argc, char** argv) {
  CLI::App cli{"Vantrell Ops client"};
  ClientOptions o;
  // Receives both values of --screenshot-after as text; it stays empty when the option is absent,
  // which is how the code after parsing tells.
  std::vector<std::string> shot;
  cli.add_flag("--demo", o.demo, "show the engine demo (map, canvas and GUI window)");
  cli.add_flag("--headless", o.headless, "run without a window");
  cli.add_option("--screenshot-after", shot, "write a PNG of the game's picture after SECONDS to PATH, then quit")
      ->expected(2)
      ->type_name("SECONDS PATH");
  cli.add_flag("--screenshot-window", o.screenshotWindow,
               "the screenshot shows the whole window (the picture scaled into it, bars included)");
  cli.add_option("--quit-after", o.quitAfter, "quit after SECONDS of real time")->check(CLI::NonNegativeNumber);
  cli.add_option("--profile", o.profile, "stored-settings profile")->check([](const std::string& p) {
    // A check returns an empty string to accept and a message to refuse: "player_2" passes, "a/b"
    // and "" do not. The cast matters because isalnum is undefined for negative char values.
    for (char c : p)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'))
        return std::string("letters, digits, - and _ only");
    return p.empty() ? std::string("empty profile name") : std::string();
  });
  cli.add_option("--data-dir", o.dataDir, "data folder");
  cli.add_option("--width", o.width, "window width")->check(CLI::Range(64, 16384));
  cli.add_option("--height", o.height, "window height")->check(CLI::Range(64, 16384));
  // Shared by --backend, --rooms and --connect, so a bad address is refused during parsing, before
  // any service starts. The host and port found here are thrown away and the text is split again
  // where it is used.
  auto hostPort = [](const std::string& v) {
    std::string host;
    int port = 0;
    return ParseHostPort(v, host, port) ? std::string() : std::string("HOST:PORT with a port of 1 to 65535");
  };
  cli.add_option("--backend", o.backend, "a running vantrell-backend (default: the embedded one)")
      ->check(hostPort)
      ->type_name("HOST:PORT");
  cli.add_option("--rooms", o.rooms, "a running vantrell-rooms (default: the embedded one)")
      ->check(hostPort)
      ->type_name("HOST:PORT");
  // Writes to the same field as --rooms, so giving both is refused rather than letting one
  // silently win.
  cli.add_option("--connect", o.rooms, "the room service at HOST:PORT (as --rooms)")
      ->check(hostPort)
      ->type_name("HOST:PORT")
      ->excludes("--rooms");
  cli.add_option("--bots", o.bots, "N bot clients in this process open a \"NORMAL\" room to join from the menu")
      ->check(CLI::Range(0, 31))
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);  // scripts/play's default, then the caller's
  cli.add_option("--sign-in-config", o.signInConfig, "the local sign-in issuer's config (JSON with its secret)")
      ->check(CLI::ExistingFile);
  cli.add_option("--menu-page", o.menuPage, "open a page of the menu once it shows (for screenshots)")
      ->check(CLI::IsMember({"shop", "coins", "leaderboard", "gift"}));
  // On --help or a bad option this macro prints the text and returns from main, so the code below
  // sees only checked options.
  CLI11_PARSE(cli, argc, argv);
  if (!shot.empty()) {
    try {
      o.screenshotAfter = std::stod(shot[0]);
    } catch (const std::exception&) {
      std::fprintf(stderr, "--screenshot-after: SECONDS must be a number\n");
      return 2;
    }
    // Refused because a negative time means "no screenshot" in ClientOptions: with -5 the client
    // would run on and never write the file.
    if (o.screenshotAfter < 0) {
      std::fprintf(stderr, "--screenshot-after: SECONDS must not be negative\n");
      return 2;
    }
    o.screenshotPath = shot[1];
  }
  return RunClient(o);
}
