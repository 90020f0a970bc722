#pragma once
// The game's sounds, made in code (engine::SoundSynth) once per App: each weapon class's shot and
// handling, steps, hits, the bomb's and the grenades' sounds, and the match's announcer cues.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "combat/WeaponSet.hpp"
#include "content/AnnouncerLines.hpp"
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
// cues, the defuse sounds. Made once (MakeMatchSounds) and handed to every round controller. The
// announcer's lines (streaks, head shot, death, round winners) are spoken when the build made them
// (SpokenLines), tone motifs otherwise.
struct MatchSounds {
  WeaponSet::Clip buy, cashRegister, ctWin, tWin, headShot, killed, bombDisarm, defusing, defuseTake;
  std::vector<WeaponSet::Clip> streaks;  // double kill, hat trick, ... god-like
};
MatchSounds MakeMatchSounds(std::span<const SpokenLine> spoken = SpokenLines());
// The spoken line `name` of `lines` as a clip named "spoken-" + name, its silent ends cut; null when
// there is none.
WeaponSet::Clip SpokenClip(std::span<const SpokenLine> lines, const std::string& name);
void AssignMatchSounds(RoomController& rc, const MatchSounds& sounds);

}  // namespace content
