#pragma once
// BotMatch: a match of bot clients in one process — on the embedded services (the room service and
// the backend in this process, on the virtual clock, as fast as the CPU allows) or against running
// servers (on the wall clock, the servers keep real time). It prints the kill feed and the round
// results as they come, then a summary; with the same seed on the embedded services the same match
// plays twice.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "bots/MatchRecord.hpp"

namespace bots {

class BotClient;

struct BotMatchOptions {
  int bots = 8;
  std::string mode = "NORMAL";
  std::string map = "Depot";
  int rounds = 3;
  std::string rooms;    // HOST:PORT of a running vantrell-rooms; empty: embedded
  std::string backend;  // HOST:PORT of a running vantrell-backend; empty: embedded
  uint64_t seed = 1;
  // Seconds of one round ("NORMAL") or one match ("TDM", "FFA"). Short, so that runs are quick; the
  // lobby's own choices (240 s and up) are for people.
  float roundSeconds = 60;
  float frameSeconds = 0.02f;  // one frame of every client
  float maxMatchSeconds = 0;   // 0: enough for the rounds asked (see BotMatch.cpp)
  std::string dataDir;         // the embedded backend's folder; empty: a fresh temporary one
  std::string roomName = "RoomVOP-bots";
  bool postScores = true;  // the kill scores to the leaderboard at the end
  bool quiet = false;      // no kill feed and round lines while it runs
};

struct PlayerLine {
  std::string name;
  wire::Team team = wire::Team::None;
  int kills = 0, deaths = 0;
};

struct BotMatchSummary {
  std::vector<RoundResult> rounds;  // as the first client saw them
  std::vector<KillLine> killFeed;   // the first client's, up to the last round asked for
  std::vector<PlayerLine> players;  // in actor order
  int teamAScore = 0, teamBScore = 0;
  bool consistent = false;  // every client saw the same results and kill feed
  std::vector<std::string> inconsistencies;
  int errorLines = 0;
  std::vector<std::string> errors;
  std::vector<std::pair<std::string, long long>> leaderboard;  // "HighScore" top entries
  bool scoresPosted = false;
  double matchSeconds = 0;  // on the clients' clock
  bool finished = false;    // the rounds asked for were played
  bool normal = true;       // bomb rounds (else matches of "TDM" or "FFA")
  // The printed summary (no wall-clock figures in it, so that runs can be compared).
  std::string Text() const;
};

class BotMatch {
 public:
  explicit BotMatch(BotMatchOptions options);
  ~BotMatch();

  // Plays the match; lines go to `out` as they happen.
  BotMatchSummary Run(std::ostream& out);

  // Run in parts, for callers that step the match themselves (the benchmark): the bots connect,
  // join one after the other and pick their sides (false when that failed); then one frame of all.
  bool Begin(std::ostream& out);
  void Frame();
  const std::vector<std::unique_ptr<BotClient>>& clients() const { return clients_; }

 private:
  struct Services;
  bool StepUntil(const std::function<bool()>& done, double seconds);
  void StepAll();
  void Collect(BotMatchSummary& s, size_t upTo);
  void PostScores(BotMatchSummary& s);

  BotMatchOptions o_;
  std::unique_ptr<Services> services_;
  std::vector<std::unique_ptr<BotClient>> clients_;
  double clock_ = 1000.0;  // the virtual clock of the embedded room service
  BotMatchSummary begun_;  // what Begin found
};

}  // namespace bots
