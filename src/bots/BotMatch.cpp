/*
 * Plays a match between bot clients in one process and sums up what they saw. The constructor
 * picks, separately for rooms and backend, an embedded service or a running server; Begin then
 * makes the clients, gets them into one room and gives them sides. Run calls Begin, steps frames
 * until the first client has recorded the rounds asked for, then compares the records, posts the
 * scores and prints the summary. Waiting goes through StepUntil, whose frames come from StepAll,
 * so the clients advance only inside those calls. Errors gather in the summary, and one from Begin
 * skips both play and posting.
 */
#include "bots/BotMatch.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <thread>
#include <tuple>

#include "account/Bridge.hpp"
#include "bots/Bot.hpp"
#include "bots/BotClient.hpp"
#include "bots/BotCrew.hpp"
#include "content/Assets.hpp"
#include "engine/App.hpp"
#include "match/Wire.hpp"
#include "match/modes/GameMode.hpp"
#include "platform/backend/BackendClient.hpp"
#include "platform/backend/HttpBackendTransport.hpp"
#include "platform/backend/InProcessBackendTransport.hpp"
#include "platform/rooms/EnetClientLink.hpp"
#include "platform/rooms/RoomClient.hpp"
#include "platform/rooms/RoomValues.hpp"
#include "server/backend/EmbeddedBackend.hpp"
#include "server/rooms/LoopbackHub.hpp"
#include "server/rooms/ServerConfig.hpp"

namespace bots {

namespace {

// Room set-up and the post-match wait, on top of the rounds' own time.
constexpr double kJoinSeconds = 60;
// Goes into the default time limit only; a maxMatchSeconds above 0 is taken as it is.
constexpr double kSpareSeconds = 90;
// Past the last round: the lines still travelling reach every client.
constexpr double kSettleSeconds = 1.0;
// Applies to each of the two backend waits in PostScores, so posting and reading the board may
// take twice this.
constexpr double kBackendSeconds = 30;

// Splits at the last colon, so "::1:7000" gives host "::1" and port 7000. The limit of five digits
// is checked before std::stoi, which therefore cannot throw on letters or overflow; 0 and anything
// above 65535 are refused by the last line. On false the outputs may already have been changed.
bool SplitHostPort(const std::string& text, std::string& host, int& port) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
  host = text.substr(0, colon);
  const std::string digits = text.substr(colon + 1);
  if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  port = std::stoi(digits);
  return port > 0 && port <= 65535;
}

// Strips blanks only, not tabs or line ends; a text of blanks alone becomes empty.
std::string Trim(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string TeamName(wire::Team team) {
  return team == wire::Team::A ? "Counter" : team == wire::Team::B ? "Terorist" : "-";
}

// `n` counts from 1. A team win goes before a winner's name, and a result with neither reads as a
// draw.
std::string ResultText(const RoundResult& r, bool normal, int n) {
  std::ostringstream o;
  o << (normal ? "round " : "match ") << n << ": ";
  if (r.status == wire::RoundStatus::TeamAWon)
    o << "Counter won";
  else if (r.status == wire::RoundStatus::TeamBWon)
    o << "Terorist won";
  else if (!r.winner.empty())
    o << Trim(r.winner) << " won";
  else
    o << "draw";
  o << " (Counter " << r.teamA << " : " << r.teamB << " Terorist)";
  return o.str();
}

std::string KillText(const KillLine& k) {
  std::ostringstream o;
  o.setf(std::ios::fixed);
  o.precision(2);
  o << "[" << k.at << " s] " << Trim(k.killer) << " " << Trim(k.weapon) << " " << Trim(k.victim);
  return o.str();
}

}  // namespace

// A null hub or backend means that a running server is used instead, and then the host and port
// beside it are filled.
struct BotMatch::Services {
  std::shared_ptr<server::rooms::LoopbackHub> hub;
  std::shared_ptr<server::backend::BackendService> backend;
  std::filesystem::path ownedFolder;  // removed at the end
  std::string roomsHost, backendHost;
  int roomsPort = 0, backendPort = 0;
  bool embeddedRooms() const { return hub != nullptr; }

  ~Services() {
    // Set only for a folder the constructor made itself, so a dataDir given by the caller stays on
    // disk. The error_code form keeps a failed removal from throwing out of the destructor.
    if (!ownedFolder.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(ownedFolder, ec);
    }
  }
};

BotMatch::BotMatch(BotMatchOptions options) : o_(std::move(options)), services_(std::make_unique<Services>()) {
  const auto assets = content::AssetsFolder();
  Services& s = *services_;
  if (!o_.rooms.empty()) {
    if (!SplitHostPort(o_.rooms, s.roomsHost, s.roomsPort)) throw std::runtime_error("--rooms: HOST:PORT expected");
  } else {
    auto config = server::rooms::LoadServerConfig((assets / "rooms" / "server.json").string());
    // Without a readable server.json the hub runs on default settings. The first Tick hands it the
    // starting clock before Begin creates any link.
    s.hub =
        std::make_shared<server::rooms::LoopbackHub>(config ? config.config : server::rooms::ServerConfig{}, o_.seed);
    s.hub->Tick(clock_);
  }
  if (!o_.backend.empty()) {
    if (!SplitHostPort(o_.backend, s.backendHost, s.backendPort))
      throw std::runtime_error("--backend: HOST:PORT expected");
  } else {
    std::filesystem::path folder = o_.dataDir;
    if (folder.empty()) {
      // mkdtemp replaces the X's in place, so it needs the string's own buffer, and `pattern`
      // holds the real path afterwards. As services_ is already built here, a later throw in this
      // constructor still removes the folder.
      std::string pattern = (std::filesystem::temp_directory_path() / "vantrell-sim-XXXXXX").string();
      if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
      folder = s.ownedFolder = pattern;
    }
    s.backend = server::backend::EmbeddedBackend::Open((assets / "backend" / "title.json").string(), folder).service;
  }
}

BotMatch::~BotMatch() {
  clients_.clear();  // the Apps go before the services they talk to
}

// The hub ticks before the clients, so they step against a room service already at the new time.
// At 0.02 s a frame, 50 calls make one virtual second; with a running room server clock_ stands
// still.
void BotMatch::StepAll() {
  const float dt = o_.frameSeconds;
  if (services_->embeddedRooms()) {
    clock_ += dt;
    services_->hub->Tick(clock_);
  }
  for (auto& c : clients_) c->Step(dt);
}

// Steps frames until `done` holds or `seconds` of client time have passed, and returns whether it
// held. `done` is asked before each frame and once more after the last, so a condition met by the
// final frame still counts. 60 s at 0.02 s is about 3000 frames; frameSeconds must be above 0 or
// the loop would not end.
bool BotMatch::StepUntil(const std::function<bool()>& done, double seconds) {
  using clock = std::chrono::steady_clock;
  // The room service alone sets the pace: with an embedded one the loop runs unthrottled even when
  // the backend is a running server.
  const bool wall = !services_->embeddedRooms();
  auto next = clock::now();
  for (double t = 0; t < seconds; t += o_.frameSeconds) {
    if (done()) return true;
    if (wall) {
      // Running servers keep real time: a frame of the clients is a frame of the wall clock.
      next += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(o_.frameSeconds));
      // Sleeping until a fixed point, not for a fixed length, lets the frames after a slow one
      // catch up instead of adding the delay to the match.
      std::this_thread::sleep_until(next);
    }
    StepAll();
  }
  return done();
}

bool BotMatch::Begin(std::ostream& out) {
  BotMatchSummary& summary = begun_;
  const bool normal = modes::Find(o_.mode).bombRounds();
  summary.normal = normal;
  const bool ffa = modes::Find(o_.mode).freeForAll();
  out << "vantrell-sim: " << o_.bots << " bots, " << o_.mode << " on " << o_.map << ", " << o_.rounds
      << (normal ? " rounds" : " matches") << ", seed " << o_.seed << " ("
      << (services_->embeddedRooms() ? "embedded room service" : "room service at " + o_.rooms) << ", "
      << (services_->backend ? "embedded backend" : "backend at " + o_.backend) << ")\n";

  for (int i = 0; i < o_.bots; ++i) {
    BotClientConfig c;
    c.name = "Bot" + std::to_string(i + 1);
    // Seed 2 gives its bots 2001, 2002 and so on, so runs with neighbouring seeds share no bot
    // seed up to 1000 bots.
    c.seed = o_.seed * 1000 + static_cast<uint64_t>(i) + 1;
    c.expectedPlayers = o_.bots;
    // The ids depend on the seed and the bot's number alone, so a repeated run against a kept
    // backend folder logs in with the same ids.
    c.customId = "bot-" + std::to_string(o_.seed) + "-" + std::to_string(i + 1);
    if (services_->embeddedRooms())
      c.roomLink = services_->hub->CreateLink();
    else
      c.roomLink =
          std::make_unique<platform::EnetClientLink>(services_->roomsHost, static_cast<uint16_t>(services_->roomsPort));
    if (services_->backend) {
      // The lambda holds its own shared pointer, which keeps the service alive as long as the
      // transport.
      auto service = services_->backend;
      c.backend = std::make_unique<platform::InProcessBackendTransport>(
          [service](const protocol::backend::BackendCall& call) { return service->Handle(call); });
    } else {
      c.backend = std::make_unique<platform::HttpBackendTransport>(services_->backendHost, services_->backendPort);
    }
    clients_.push_back(std::make_unique<BotClient>(std::move(c)));
  }
  auto all = [&](auto pred) {
    return std::all_of(clients_.begin(), clients_.end(), [&](const auto& c) { return pred(*c); });
  };
  // Nobody joins before all clients are connected and logged in; the time limit is for the whole
  // group, while the one for joining below starts anew for each client.
  if (!StepUntil([&] { return all([](BotClient& c) { return c.rooms().isConnected() && c.loggedIn(); }); },
                 kJoinSeconds)) {
    summary.errors.push_back("the bots could not connect and log in");
  }

  const platform::RoomOptions options = BotCrew::Options(o_.mode, o_.map, o_.roundSeconds, std::max(o_.bots, 2));
  // One at a time, so that the actor numbers (and with them the whole match) follow the seed.
  for (auto& c : clients_) {
    // The first failure ends the joining, so one stuck client does not cost a full wait for each
    // one after it.
    if (!summary.errors.empty()) break;
    c->Join(o_.roomName, options);
    if (!StepUntil([&] { return c->ready(); }, kJoinSeconds))
      summary.errors.push_back(c->name() + " could not join room \"" + o_.roomName + "\"");
  }
  for (size_t i = 0; i < clients_.size() && summary.errors.empty(); ++i) {
    Bot* bot = clients_[i]->bot();
    // Even places go to A and odd ones to B, so 7 bots split 4 to 3; in a free-for-all they all
    // take A.
    bot->preferredTeam = ffa || i % 2 == 0 ? wire::Team::A : wire::Team::B;
    bot->chooseTeam = true;
  }
  return summary.errors.empty();
}

void BotMatch::Frame() { StepAll(); }

BotMatchSummary BotMatch::Run(std::ostream& out) {
  // The result can be ignored because a failure is also in begun_.errors, copied next. The play is
  // then skipped, but the summary is still filled and printed.
  Begin(out);
  BotMatchSummary summary = begun_;
  const bool normal = summary.normal;
  // Lines of the first client as they come.
  size_t printedKills = 0, printedRounds = 0;
  // Prints what was added to the first client's record since the last call; the two counters
  // remember how far it got. They advance in quiet mode too, and past kills of rounds beyond the
  // last one asked for, which are not printed.
  auto print = [&] {
    if (clients_.empty()) return;
    const MatchRecord& r = clients_.front()->record();
    for (; printedKills < r.kills.size(); ++printedKills)
      if (!o_.quiet && r.kills[printedKills].round < o_.rounds) out << KillText(r.kills[printedKills]) << "\n";
    for (; printedRounds < r.rounds.size() && printedRounds < static_cast<size_t>(o_.rounds); ++printedRounds)
      if (!o_.quiet) out << ResultText(r.rounds[printedRounds], normal, static_cast<int>(printedRounds) + 1) << "\n";
    out.flush();
  };
  // With the defaults, 3 rounds of 60 s give 3 * (60 + 15) + 90 = 315 s.
  const double limit =
      o_.maxMatchSeconds > 0 ? o_.maxMatchSeconds : o_.rounds * (o_.roundSeconds + 15.0) + kSpareSeconds;
  const double start = clients_.empty() ? 0 : clients_.front()->app().time.realtimeSinceStartup;
  if (summary.errors.empty()) {
    summary.finished = StepUntil(
        [&] {
          print();
          return clients_.front()->record().rounds.size() >= static_cast<size_t>(o_.rounds);
        },
        limit);
    // The condition never holds, so this steps the whole settle time; the wait before it watched
    // only the first client, and the others may still lack the last result.
    StepUntil([] { return false; }, kSettleSeconds);
    print();
    if (!summary.finished) summary.errors.push_back("the rounds were not over in " + std::to_string(int(limit)) + " s");
  }
  if (!clients_.empty()) summary.matchSeconds = clients_.front()->app().time.realtimeSinceStartup - start;
  Collect(summary, static_cast<size_t>(o_.rounds));
  if (o_.postScores && summary.errors.empty()) PostScores(summary);
  // Done after the posting, so that error lines logged during it are gathered as well.
  for (auto& c : clients_) {
    summary.errorLines += c->ErrorLines();
    for (const auto& l : c->app().log.lines())
      if (l.level == engine::LogLevel::Error) summary.errors.push_back(c->name() + ": " + l.text);
  }
  out << summary.Text();
  out.flush();
  return summary;
}

// Fills the summary from the records, with the first client as the reference the others are
// compared to.
void BotMatch::Collect(BotMatchSummary& s, size_t upTo) {
  if (clients_.empty()) return;
  // Clients may already be in a further round when the match is stopped, so the records are cut to
  // the same stretch. With upTo 3, kills stamped 0, 1 and 2 stay, and one that came after the
  // third result is dropped.
  auto cut = [&](const MatchRecord& r, std::vector<RoundResult>& rounds, std::vector<KillLine>& kills) {
    rounds.assign(r.rounds.begin(), r.rounds.begin() + static_cast<std::ptrdiff_t>(std::min(upTo, r.rounds.size())));
    kills.clear();
    for (const auto& k : r.kills)
      if (k.round < static_cast<int>(upTo)) kills.push_back(k);
  };
  cut(clients_.front()->record(), s.rounds, s.killFeed);
  s.consistent = true;
  for (size_t i = 1; i < clients_.size(); ++i) {
    std::vector<RoundResult> rounds;
    std::vector<KillLine> kills;
    cut(clients_[i]->record(), rounds, kills);
    if (rounds != s.rounds) {
      s.consistent = false;
      s.inconsistencies.push_back(clients_[i]->name() + " saw other round results");
    }
    // A killer shows his own line at once (a remote call to all runs at the sender without waiting
    // for the room), so it may stand before a line the room relayed earlier. The room's order holds
    // for the lines neither client wrote; the lines themselves must be the same on both.
    const std::string a = clients_.front()->name(), b = clients_[i]->name();
    auto relayed = [&](const std::vector<KillLine>& list) {
      std::vector<KillLine> out;
      for (const auto& k : list)
        if (Trim(k.killer) != a && Trim(k.killer) != b) out.push_back(k);
      return out;
    };
    // Sorts a copy by the same four fields that KillLine compares, so two lists with the same
    // lines in any order come out equal. The time `at` is in neither, as it is taken from each
    // client's own clock.
    auto sorted = [](std::vector<KillLine> list) {
      std::sort(list.begin(), list.end(), [](const KillLine& x, const KillLine& y) {
        return std::tie(x.round, x.killer, x.weapon, x.victim) < std::tie(y.round, y.killer, y.weapon, y.victim);
      });
      return list;
    };
    // The contents are compared before the order, so a client gets at most one of these two
    // messages.
    if (sorted(kills) != sorted(s.killFeed)) {
      s.consistent = false;
      s.inconsistencies.push_back(b + " saw other kill feed lines (" + std::to_string(kills.size()) +
                                  " lines, the first client " + std::to_string(s.killFeed.size()) + ")");
    } else if (relayed(kills) != relayed(s.killFeed)) {
      s.consistent = false;
      s.inconsistencies.push_back(b + " saw the relayed kill feed lines in another order");
    }
  }
  for (const auto& r : s.rounds) {
    s.teamAScore += r.status == wire::RoundStatus::TeamAWon ? 1 : 0;
    s.teamBScore += r.status == wire::RoundStatus::TeamBWon ? 1 : 0;
  }
  // These counters are the room's own at the end, not a count of the cut kill feed, so kills made
  // after the last result are in them.
  platform::RoomClient& rooms = clients_.front()->rooms();
  for (const auto& p : rooms.players()) {
    PlayerLine line;
    line.name = Trim(p->nickname());
    line.team = wire::TeamOf(*p);
    line.kills = p->Get<int32_t>(wire::player::Kills).value_or(0);
    line.deaths = p->Get<int32_t>(wire::player::Deaths).value_or(0);
    s.players.push_back(line);
  }
}

void BotMatch::PostScores(BotMatchSummary& s) {
  // The kills of this match are the score each player's device has gathered; the game posts it
  // with the leaderboard call the menu makes.
  for (auto& c : clients_) {
    // PostLeaderboard takes no App and works on the current one, so each client's App is made
    // current for its own prefs and call.
    engine::App::Scope scope(c->app());
    const int kills = c->rooms().localPlayer().Get<int32_t>(wire::player::Kills).value_or(0);
    c->app().prefs.SetInt("#score_", kills);
    c->app().prefs.SetInt("#temp_Score", kills);
    Quorvel::Bridge::PostLeaderboard();
  }
  // A score counts as posted once "#score_" is gone from the client's prefs, which is why the key
  // is set above for all clients, even with 0 kills.
  s.scoresPosted = StepUntil(
      [&] {
        return std::all_of(clients_.begin(), clients_.end(),
                           [](const auto& c) { return !c->app().prefs.HasKey("#score_"); });
      },
      kBackendSeconds);
  if (!s.scoresPosted) {
    s.errors.push_back("the scores were not posted");
    return;
  }
  // Both callbacks set this, so a refused request ends the wait as well and leaves the board
  // empty.
  bool listed = false;
  {
    engine::App::Scope scope(clients_.front()->app());
    protocol::backend::GetLeaderboardRequest r;
    r.statisticName = "HighScore";
    r.maxResultsCount = 50;
    clients_.front()->backend()->GetLeaderboard(
        r,
        [&](const protocol::backend::GetLeaderboardResult& result) {
          for (const auto& e : result.leaderboard) s.leaderboard.push_back({e.displayName, e.statValue});
          listed = true;
        },
        [&](const protocol::backend::BackendError& e) {
          engine::LogError(platform::BackendClient::ErrorReport(e));
          listed = true;
        });
  }
  StepUntil([&] { return listed; }, kBackendSeconds);
}

// Builds the text from the stored fields alone. Names are padded to 8 columns and teams to 10:
// "Bot1" gets 4 blanks and "Counter" 3. The min with 9 keeps at least one blank and the unsigned
// subtraction from wrapping.
std::string BotMatchSummary::Text() const {
  std::ostringstream o;
  o << "summary\n";
  o << "  results:";
  if (rounds.empty()) o << " none";
  o << "\n";
  for (size_t i = 0; i < rounds.size(); ++i)
    o << "    " << ResultText(rounds[i], normal, static_cast<int>(i) + 1) << "\n";
  o << "  rounds won: Counter " << teamAScore << ", Terorist " << teamBScore << "\n";
  o << "  players:\n";
  for (const auto& p : players)
    o << "    " << p.name << std::string(p.name.size() < 8 ? 8 - p.name.size() : 1, ' ') << TeamName(p.team)
      << std::string(10 - std::min<size_t>(9, TeamName(p.team).size()), ' ') << "kills " << p.kills << "  deaths "
      << p.deaths << "\n";
  o << "  kill feed: " << killFeed.size() << " lines, " << (consistent ? "the same" : "NOT the same")
    << " on every client\n";
  for (const auto& i : inconsistencies) o << "    " << i << "\n";
  if (scoresPosted) {
    o << "  leaderboard HighScore:";
    for (const auto& [name, value] : leaderboard) o << " " << name << " " << value << ";";
    o << "\n";
  }
  o << "  errors: " << errors.size() << "\n";
  for (const auto& e : errors) o << "    " << e << "\n";
  return o.str();
}

}  // namespace bots
