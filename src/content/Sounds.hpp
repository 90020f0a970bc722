#pragma once
// The game's sounds, made in code (engine::SoundSynth) once per App: each weapon class's shot and
// handling, steps, hits, the bomb's and the grenades' sounds, and the match's announcer cues.
#include <memory>
#include <vector>

#include "combat/WeaponSet.hpp"
#include "engine/audio/AudioClip.hpp"

class RoomController;

namespace content {

struct WeaponSounds {
  WeaponSet::Clip fire, draw, clipOut, clipIn, clipPull;
};

// The handling sounds every weapon shares (draw, magazine out and in, the pull), without a shot.
WeaponSounds MakeHandlingSounds();
// The shot (or throw, or keypad) of the weapon class `type`, named after the class.
WeaponSet::Clip MakeShotSound(FireType type);

struct PlayerSounds {
  WeaponSet::Clip hit, flashRinging;
  std::vector<WeaponSet::Clip> steps, ladder;
};
PlayerSounds MakePlayerSounds();

struct BombSounds {
  WeaponSet::Clip pip, explode, planted, armed, plant;
  WeaponSet::Clip grenadeBlast, explosion1, explosion2;
};
// The bomb's sounds and the blasts of the grenades and explosion effects.
BombSounds MakeBombSounds();

// The clinks of ejected shells on whatever they land on: brass cases and shotgun shells.
struct CasingSounds {
  std::vector<WeaponSet::Clip> brass, shell;
};
CasingSounds MakeCasingSounds();

// The round controller's clips: the buy sounds, the round winners, the kill streak and head-shot
// cues, the defuse sounds. Made once (MakeMatchSounds) and handed to every round controller.
struct MatchSounds {
  WeaponSet::Clip buy, cashRegister, ctWin, tWin, headShot, killed, bombDisarm, defusing, defuseTake;
  std::vector<WeaponSet::Clip> streaks;  // double kill, hat trick, ... god-like
};
MatchSounds MakeMatchSounds();
void AssignMatchSounds(RoomController& rc, const MatchSounds& sounds);

}  // namespace content
