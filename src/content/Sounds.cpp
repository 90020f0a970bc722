/*
 * Makes the game's sound clips with the synthesiser and groups them into sets for weapons,
 * players, casings, the bomb and the match. Nothing is kept between calls, so a caller that wants
 * to share clips must hold on to the returned set. Announcer lines use recorded speech when
 * SpokenClip finds some and a tone motif otherwise. MakeMatchSounds fills the set that
 * AssignMatchSounds hands to a RoomController, and the two match the streak clips by position
 * alone.
 */
#include "content/Sounds.hpp"

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/audio/SoundSynth.hpp"
#include "match/RoomController.hpp"

namespace content {

namespace {

using engine::SoundSynth;
using Tone = SoundSynth::Tone;

// Shot character per weapon class: body pitch (Hz), length (s), noise share.
struct ShotStyle {
  float bodyHz, seconds, crack;
};

// Grenade, flashbang and C4 would land in the default case, but MakeShotSound returns before
// asking for their style.
ShotStyle StyleOf(FireType t) {
  switch (t) {
    case FireType::Pistol:
      return {210, 0.22f, 0.6f};
    case FireType::MachinePistol:
      return {240, 0.16f, 0.65f};
    case FireType::Dual:
      return {220, 0.2f, 0.6f};
    case FireType::Shotgun:
      return {95, 0.5f, 0.45f};
    case FireType::SniperRifle:
      return {70, 0.8f, 0.55f};
    case FireType::SniperRifleAuto:
      return {85, 0.6f, 0.55f};
    case FireType::m246:
      return {120, 0.3f, 0.5f};
    case FireType::Knife:
      return {0, 0.18f, 1.0f};  // a swish: all noise
    default:
      return {140, 0.3f, 0.5f};  // rifles
  }
}

const char* ClassName(FireType t) {
  switch (t) {
    case FireType::MachineGun:
      return "rifle";
    case FireType::Pistol:
      return "pistol";
    case FireType::Shotgun:
      return "shotgun";
    case FireType::SniperRifle:
      return "sniper";
    case FireType::Knife:
      return "knife";
    case FireType::GRENADE_LAUNCHER:
      return "grenade";
    case FireType::MachinePistol:
      return "smg";
    case FireType::SniperRifleAuto:
      return "auto-sniper";
    case FireType::Dual:
      return "dual";
    case FireType::m246:
      return "lmg";
    case FireType::C4:
      return "c4";
    case FireType::FlashBang:
      return "flashbang";
  }
  // Reached only by a value that has no case above.
  return "weapon";
}

// Notes (Hz).
constexpr float C5 = 523.25f, D5 = 587.33f, E5 = 659.25f, G5 = 783.99f, A5 = 880, C6 = 1046.5f, Eb5 = 622.25f, G4 = 392,
                C4 = 261.63f, E4 = 329.63f;

}  // namespace

WeaponSet::Clip MakeShotSound(FireType type) {
  const std::string name = std::string(ClassName(type)) + "-fire";
  if (type == FireType::GRENADE_LAUNCHER || type == FireType::FlashBang)
    return SoundSynth::Mechanism(name, {0, 0.05f}, 900);  // the pin and the lever
  // The 0 Hz entry separates the two pips; the three entries last 0.16 s together.
  if (type == FireType::C4) return SoundSynth::Tones(name, {{1200, 0.06f}, {0, 0.04f}, {1350, 0.06f}}, 0.3f);
  const ShotStyle st = StyleOf(type);
  return SoundSynth::Gunshot(name, st.bodyHz, st.seconds, st.crack);
}

WeaponSounds MakeHandlingSounds() {
  WeaponSounds s;
  s.draw = SoundSynth::Mechanism("weapon-draw", {0, 0.12f}, 1500);
  s.clipOut = SoundSynth::Mechanism("weapon-clipout", {0, 0.03f}, 1100);
  s.clipIn = SoundSynth::Mechanism("weapon-clipin", {0, 0.09f}, 1300);
  s.clipPull = SoundSynth::Mechanism("weapon-clippull", {0, 0.1f, 0.16f}, 1800);
  return s;
}

PlayerSounds MakePlayerSounds() {
  PlayerSounds p;
  p.hit = SoundSynth::Thud("hit");
  p.flashRinging = SoundSynth::Ringing("flash-ringing", 2.5f);
  for (int i = 1; i <= 4; ++i) p.steps.push_back(SoundSynth::Footstep("step" + std::to_string(i), i));
  for (int i = 1; i <= 3; ++i) p.ladder.push_back(SoundSynth::Mechanism("ladder" + std::to_string(i), {0}, 420));
  return p;
}

CasingSounds MakeCasingSounds() {
  CasingSounds c;
  // High, bright rings for brass; the plastic hull of a shell knocks lower.
  const float brass[] = {3400, 4100, 4900};
  // Clip names count from 1 while the index starts at 0: casing1 to casing3, then shell1 and
  // shell2.
  for (size_t i = 0; i < std::size(brass); ++i)
    c.brass.push_back(SoundSynth::Mechanism("casing" + std::to_string(i + 1), {0}, brass[i]));
  const float shell[] = {900, 1150};
  for (size_t i = 0; i < std::size(shell); ++i)
    c.shell.push_back(SoundSynth::Mechanism("shell" + std::to_string(i + 1), {0}, shell[i]));
  return c;
}

BombSounds MakeBombSounds() {
  BombSounds b;
  b.pip = SoundSynth::Tones("c4-beep", {{1400, 0.08f}}, 0.4f);
  b.explode = SoundSynth::Explosion("c4-explode", 2.5f);
  b.planted = SoundSynth::Tones("c4-planted", {{660, 0.15f}, {880, 0.15f}});
  b.armed = SoundSynth::Tones("c4-armed", {{1400, 0.07f}, {0, 0.05f}, {1400, 0.07f}, {0, 0.05f}, {1800, 0.12f}});
  b.plant = SoundSynth::Tones(
      "c4-plant", {{1200, 0.05f}, {0, 0.15f}, {1300, 0.05f}, {0, 0.15f}, {1100, 0.05f}, {0, 0.15f}, {1250, 0.05f}});
  b.grenadeBlast = SoundSynth::Explosion("grenade-explode", 1.6f);
  // This is the same clip object as grenadeBlast, so editing its samples would change both.
  b.explosion1 = b.grenadeBlast;
  b.explosion2 = SoundSynth::Explosion("explosion-2", 1.9f);
  return b;
}

// Turns the first usable line called `name` into a clip, or returns null if there is none or it
// holds nothing but quiet.
WeaponSet::Clip SpokenClip(std::span<const SpokenLine> lines, const std::string& name) {
  for (const SpokenLine& line : lines) {
    // A line without a positive sample rate is passed over and the search goes on.
    if (name != line.name || line.frequency <= 0) continue;
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = "spoken-" + name;
    clip->frequency = line.frequency;
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.pcm);
    // Samples are 16-bit, two bytes each; an odd byte at the end is ignored.
    const std::size_t count = line.bytes / 2;
    auto sample = [&](std::size_t i) {
      // The low byte comes first. Joining the bytes by hand avoids depending on the buffer's
      // alignment or the machine's byte order. Bytes 00 40 make 16384, which becomes 0.5; bytes 00
      // 80 make -32768, which becomes -1.
      return static_cast<float>(static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8))) / 32768.0f;
    };
    // The speaker's silence before and after the words would only delay the line.
    constexpr float kQuiet = 1.0f / 512;
    // The range runs from first up to but not including last. The limit of 1/512 equals 64 of
    // 32768 steps, so values up to 63 are trimmed at either end and 64 is kept; pauses between
    // words stay.
    std::size_t first = 0, last = count;
    while (first < last && std::abs(sample(first)) < kQuiet) ++first;
    while (last > first && std::abs(sample(last - 1)) < kQuiet) --last;
    clip->samples.reserve(last - first);
    for (std::size_t i = first; i < last; ++i) clip->samples.push_back(sample(i));
    // A null result here makes the announcer fall back to its motif.
    if (clip->samples.empty()) return nullptr;
    return clip;
  }
  return nullptr;
}

MatchSounds MakeMatchSounds(std::span<const SpokenLine> spoken) {
  // The announcer's line `name` if it was spoken, else `motif`.
  auto announce = [&](const char* name, WeaponSet::Clip motif) {
    WeaponSet::Clip words = SpokenClip(spoken, name);
    // The motif is an argument, so it has already been synthesised even when the spoken words win.
    return words ? words : motif;
  };
  MatchSounds m;
  m.buy = SoundSynth::Mechanism("buy", {0, 0.08f}, 1000);
  // Doubling a frequency raises it an octave: G5 * 2 is 1567.98 Hz.
  m.cashRegister = SoundSynth::Tones("cash-register", {{C6, 0.08f}, {G5 * 2, 0.25f}}, 0.35f);
  // The announcer's cues as short motifs: rising for a team win, a longer climb for every
  // further kill streak step.
  m.ctWin = announce("ctWin", SoundSynth::Tones("ct-win", {{C5, 0.15f}, {E5, 0.15f}, {G5, 0.15f}, {C6, 0.4f}}));
  // Differs from the other win cue only in its second note, E flat for E, which turns the major
  // chord minor.
  m.tWin = announce("tWin", SoundSynth::Tones("t-win", {{C5, 0.15f}, {Eb5, 0.15f}, {G5, 0.15f}, {C6, 0.4f}}));
  m.headShot = announce("headShot", SoundSynth::Tones("headshot", {{A5, 0.08f}, {0, 0.03f}, {A5 * 1.5f, 0.16f}}));
  const float climb[] = {C5, D5, E5, G5, A5, C6, D5 * 2, E5 * 2};
  // In the order AssignMatchSounds hands them out.
  const char* streakNames[] = {"DoubleKill", "Hattrick",  "killingSpree", "Unstoppable",
                               "MegaKill",   "UltraKill", "MonsterKill",  "GodLike"};
  for (size_t i = 0; i < std::size(streakNames); ++i) {
    std::vector<Tone> notes;
    // Streak i climbs through notes 0 to i + 1: i = 0 plays C5 and D5, then holds D5 an octave up
    // (1174.66 Hz) for 0.25 s. At i = 7 the index would reach 8, past the table's eight notes, so
    // the size check here and the min below stop it at 7.
    for (size_t k = 0; k <= i + 1 && k < std::size(climb); ++k) notes.push_back({climb[k], 0.09f});
    notes.push_back({climb[std::min(i + 1, std::size(climb) - 1)] * 2, 0.25f});
    // One clip is pushed for each name, spoken or not, so positions stay aligned with streakNames.
    // Motif names start at "streak2", for the double kill.
    m.streaks.push_back(announce(streakNames[i], SoundSynth::Tones("streak" + std::to_string(i + 2), notes)));
  }
  m.killed = announce("KillNormalDie", SoundSynth::Tones("killed", {{G4, 0.15f}, {E4, 0.15f}, {C4, 0.35f}}));
  m.bombDisarm = SoundSynth::Tones("bomb-disarmed", {{G5, 0.12f}, {E5, 0.12f}, {C5, 0.3f}});
  m.defusing = SoundSynth::Mechanism("defusing", {0, 0.2f, 0.4f, 0.6f}, 1600);
  m.defuseTake = SoundSynth::Mechanism("defuse-take", {0, 0.06f}, 700);
  return m;
}

void AssignMatchSounds(RoomController& rc, const MatchSounds& m) {
  rc.buySound = m.buy;
  rc.cashRegisterSound = m.cashRegister;
  rc.ctWin = m.ctWin;
  rc.tWin = m.tWin;
  rc.headShot = m.headShot;
  // Keep this in the same order as streakNames in MakeMatchSounds; a swap in just one of them
  // would play the wrong announcement.
  RoomController::Clip* streaks[] = {&rc.DoubleKill, &rc.Hattrick,  &rc.killingSpree, &rc.Unstoppable,
                                     &rc.MegaKill,   &rc.UltraKill, &rc.MonsterKill,  &rc.GodLike};
  // If the set holds fewer streak clips than there are fields, the remaining fields keep what they
  // had.
  for (size_t i = 0; i < std::size(streaks) && i < m.streaks.size(); ++i) *streaks[i] = m.streaks[i];
  rc.KillNormalDie = m.killed;
  rc.bombDisarm = m.bombDisarm;
  rc.Diffuse = m.defusing;
  rc.DiffuseTake = m.defuseTake;
}

}  // namespace content
