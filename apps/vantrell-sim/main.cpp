// vantrell-sim: headless runs on the virtual clock.
//   vantrell-sim --bots N [--mode NORMAL|TDM|FFA] [--map NAME] [--rounds R] [--rooms HOST:PORT]
//                [--backend HOST:PORT] [--seed S] [--round-seconds S]
//   vantrell-sim --engine-demo [--seconds S] [--fps N] [--seed N]
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

#include "bots/BotMatch.hpp"
#include "content/demo/EngineDemo.hpp"

int main(int argc, char** argv) {
  CLI::App cli{"vantrell-sim: headless runs of the game on the virtual clock"};
  // A flag given again wins (scripts/play passes its defaults before the caller's).
  cli.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  content::demo::EngineDemoOptions demo;
  bool engineDemo = false;
  bots::BotMatchOptions match;
  // Marks that --bots was not given; the option itself accepts only 1 to 32, so a user cannot
  // enter 0.
  match.bots = 0;
  // One flag serves both kinds of run; the value is copied into the options of whichever is chosen
  // below.
  uint64_t seed = 1;
  cli.add_flag("--engine-demo", engineDemo, "run the engine demo scene and print it frame by frame");
  cli.add_option("--seconds", demo.seconds, "engine demo: virtual seconds to run")->check(CLI::Range(0.1f, 600.0f));
  cli.add_option("--fps", demo.framesPerSecond, "engine demo: frames per virtual second")->check(CLI::Range(1, 1000));
  cli.add_option("--seed", seed, "random seed (the same seed plays the same match on the embedded services)");
  cli.add_option("--bots", match.bots, "play a match of N bot clients")->check(CLI::Range(1, 32));
  cli.add_option("--mode", match.mode, "game mode")->check(CLI::IsMember({"NORMAL", "TDM", "FFA"}));
  cli.add_option("--map", match.map, "map name (assets/maps)");
  cli.add_option("--rounds", match.rounds, "rounds (NORMAL) or matches (TDM, FFA) to play")->check(CLI::Range(1, 100));
  cli.add_option("--round-seconds", match.roundSeconds, "length of a round or match")->check(CLI::Range(20.0f, 900.0f));
  cli.add_option("--rooms", match.rooms, "a running vantrell-rooms (default: the embedded one)")
      ->type_name("HOST:PORT");
  cli.add_option("--backend", match.backend, "a running vantrell-backend (default: the embedded one)")
      ->type_name("HOST:PORT");
  cli.add_option("--data-dir", match.dataDir, "the embedded backend's folder (default: a fresh temporary one)");
  // On --help or a bad value this macro prints the message and returns from main with the parser's
  // own exit code.
  CLI11_PARSE(cli, argc, argv);
  // The demo is also what runs without any flags, and --engine-demo wins when --bots is given too.
  if (engineDemo || match.bots == 0) {
    demo.seed = seed;
    content::demo::RunEngineDemo(std::cout, demo);
    return 0;
  }
  match.seed = seed;
  try {
    bots::BotMatch sim(match);
    const bots::BotMatchSummary s = sim.Run(std::cout);
    // The exit code lets scripts tell the outcomes apart: 0 for a match that finished without
    // errors, 1 for one that ran but did not finish or collected errors, and 2 below when an
    // exception stopped it.
    return s.finished && s.errors.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "vantrell-sim: " << e.what() << "\n";
    return 2;
  }
}
