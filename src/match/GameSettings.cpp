/*
 * Creates the per-App match state and clears its per-room part, leaving settings such as key
 * bindings alone.
 */
#include "match/GameSettings.hpp"

#include <fmt/format.h>

#include <cmath>

#include "engine/App.hpp"

// Masked amounts can be read back only while cnst keeps this one drawn value.
GameSettings::GameSettings(engine::App& app) : cnst(app.random.Range(kMaskMin, kMaskMax)) {}

GameSettings& GameSettings::Get() { return engine::App::Current().Global<GameSettings>(); }

std::string GameSettings::ColorToHex(engine::Color color) {
  // Clamping first keeps each channel within two hex digits; 0.5 gives 127.5, rounded to 128, so
  // 80.
  auto byte = [](float v) { return static_cast<unsigned>(std::lround(engine::Mathf::Clamp01(v) * 255.0f)); };
  return fmt::format("{:02X}{:02X}{:02X}", byte(color.r), byte(color.g), byte(color.b));
}

void GameSettings::ResetMatchFlags() {
  C4on = TimeOff = ShowMessageBombMe = ShowBombPlace = C4CreateUI = AB = C4Fire = C4idle = Diffuse = MoveOn = AnimOn =
      C4Diffuse = false;
  WinTeam.clear();
  C4Who.clear();
  input.mobileFiring = input.mobileCrounch = false;
  ourTeam = wire::Team::None;
  currentGameMode.clear();
  menuOpened = false;
}
