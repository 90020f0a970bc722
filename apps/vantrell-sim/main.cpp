// vantrell-sim: headless runs. For now: the engine demo on the virtual clock.
#include <CLI/CLI.hpp>
#include <iostream>

#include "content/demo/EngineDemo.hpp"

int main(int argc, char** argv) {
  CLI::App cli{"vantrell-sim: headless runs of the game on the virtual clock"};
  content::demo::EngineDemoOptions demo;
  bool engineDemo = false;
  cli.add_flag("--engine-demo", engineDemo, "run the engine demo scene and print it frame by frame");
  cli.add_option("--seconds", demo.seconds, "virtual seconds to run")->check(CLI::Range(0.1f, 600.0f));
  cli.add_option("--fps", demo.framesPerSecond, "frames per virtual second")->check(CLI::Range(1, 1000));
  cli.add_option("--seed", demo.seed, "random seed");
  CLI11_PARSE(cli, argc, argv);
  content::demo::RunEngineDemo(std::cout, demo);
  return 0;
}
