// The real vantrell-rooms with the shipped rights: a hostile member's writes of the master's keys,
// calls it may not make, a second body, floods, a stalled master and the other team's data are
// refused (or held back) and counted; the honest member beside it sees what it always saw.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "UdpWorld.hpp"
#include "server/rooms/ServerConfig.hpp"

using namespace rooms_test;

namespace {

const server::rooms::ServerConfig& Shipped() {
  static const server::rooms::ServerConfig config = server::rooms::LoadServerConfig(ShippedConfig()).config;
  return config;
}

// The shipped config with some keys replaced.
std::string ShippedWith(const nlohmann::json& overrides) {
  std::ifstream in(ShippedConfig());
  nlohmann::json j = nlohmann::json::parse(in);
  j.merge_patch(overrides);
  return WriteConfig(j.dump());
}

std::string LastStatus(const RoomsProcess& server) {
  std::string last;
  for (const auto& line : Lines(server.Log()))
    if (line.find("status: ") != std::string::npos) last = line;
  return last;
}

bool WaitStatus(UdpWorld& w, const RoomsProcess& server, const std::string& part) {
  return w.RunUntil([&] { return LastStatus(server).find(part) != std::string::npos; });
}

// The server's clock, from a Pong.
double ServerTime(UdpWorld& w, RawClient& c) {
  const size_t pongs = c.Count<pr::Pong>();
  c.Send(pr::Ping{0});
  EXPECT_TRUE(w.RunUntil([&] { return c.Count<pr::Pong>() > pongs; }));
  return c.Last<pr::Pong>()->serverTime;
}

// Waits until the server's clock reaches `t`, asking it at most every 20 ms (asking as fast as
// loopback answers would pass the flood cut).
bool WaitServerTime(UdpWorld& w, RawClient& c, double t) {
  auto asked = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  size_t pongs = c.Count<pr::Pong>();
  bool waiting = false;
  return w.RunUntil([&] {
    if (waiting && c.Count<pr::Pong>() > pongs) {
      waiting = false;
      if (c.Last<pr::Pong>()->serverTime >= t) return true;
    }
    if (!waiting && std::chrono::steady_clock::now() - asked >= std::chrono::milliseconds(20)) {
      asked = std::chrono::steady_clock::now();
      pongs = c.Count<pr::Pong>();
      waiting = true;
      c.Send(pr::Ping{0});
    }
    return false;
  });
}

template <class M>
size_t CountIf(const RawClient& c, const std::function<bool(const M&)>& f) {
  size_t n = 0;
  for (const auto& m : c.All<M>()) n += f(m);
  return n;
}

size_t Calls(const RawClient& c, const std::string& method) {
  return CountIf<pr::RpcRelayed>(c, [&](const pr::RpcRelayed& r) { return r.method == method; });
}

struct Served {
  RoomsProcess server;
  UdpWorld w;
  explicit Served(const std::string& config = ShippedConfig())
      : server({"--listen", "127.0.0.1:0", "--config", config, "--status-interval", "0.2"}), w(server.port) {}
};

}  // namespace

TEST(RoomsProcessRights, OnlyTheMasterWritesKillsDeathsAndHealthButTheOwnerStartsItsTable) {
  Served s;
  ASSERT_NE(s.server.port, 0) << s.server.Log();
  RawClient& master = s.w.InRoom("A", "R");
  RawClient& cheat = s.w.InRoom("B", "R");
  // The owner's own write when the map scene starts (zeros and -1) is its to make.
  cheat.Send(pr::SetProperties{2, {{"Kills", 0}, {"Deaths", 0}, {"Team", 1}, {"PlayerHP", -1}, {"Ping", 30}}, {}});
  ASSERT_TRUE(s.w.RunUntil([&] { return master.Count<pr::PropertiesChanged>() == 1; }));
  // A forged kill count and a forged heal, one alone and one hidden in an honest write.
  cheat.Send(pr::SetProperties{2, {{"Kills", 50}}, {}});
  cheat.Send(pr::SetProperties{2, {{"Ping", 31}, {"PlayerHP", 100}}, {}});
  cheat.Send(pr::SetProperties{2, {{"Deaths", pr::Null{}}}, {}});
  // The master writes them for anyone.
  master.Send(pr::SetProperties{2, {{"Kills", 1}, {"PlayerHP", 100}}, {}});
  ASSERT_TRUE(s.w.RunUntil([&] { return cheat.Count<pr::PropertiesChanged>() == 2; }));
  ASSERT_TRUE(WaitStatus(s.w, s.server, "keys denied 3")) << LastStatus(s.server);
  ASSERT_EQ(cheat.Count<pr::Refused>(), 1u) << "told once";
  EXPECT_EQ(cheat.Last<pr::Refused>()->code, pr::Refusal::WriteDenied);
  EXPECT_NE(cheat.Last<pr::Refused>()->reason.find("only the master writes \"Kills\""), std::string::npos);
  EXPECT_EQ(master.Count<pr::PropertiesChanged>(), 2u) << "no forged value reached the master";
  const pr::Table table = s.w.InRoom("C", "R").Last<pr::Joined>()->players.at(1).properties;
  EXPECT_EQ(table.at("Kills"), pr::Value(1));
  EXPECT_EQ(table.at("PlayerHP"), pr::Value(100));
  EXPECT_EQ(table.at("Ping"), pr::Value(30));
}

TEST(RoomsProcessRights, CallsComeOnlyFromWhoMayMakeThem) {
  Served s;
  ASSERT_NE(s.server.port, 0) << s.server.Log();
  RawClient& master = s.w.InRoom("A", "R");
  RawClient& cheat = s.w.InRoom("B", "R");
  RawClient& other = s.w.InRoom("C", "R");
  master.Send(pr::Instantiate{1001, "Player", {}, {}, {}});
  cheat.Send(pr::Instantiate{2001, "Player", {}, {}, {}});
  ASSERT_TRUE(s.w.RunUntil([&] { return other.Count<pr::Instantiated>() == 2; }));
  // Kills, round wins, a bomb's end and another player's shots: not the cheat's to call.
  cheat.Send(pr::RpcCall{1001, "KillPlayer", pr::RpcTarget::All, {int32_t(2)}});
  cheat.Send(pr::RpcCall{2001, "WonT", pr::RpcTarget::All, {}});
  cheat.Send(pr::RpcCall{166, "Explode", pr::RpcTarget::All, {}});
  cheat.Send(pr::RpcCall{1001, "FireRemoteRPC", pr::RpcTarget::Others, {}});
  // What is its to call goes through: its own shots, a damage report for the master to check, chat.
  cheat.Send(pr::RpcCall{2001, "FireRemoteRPC", pr::RpcTarget::Others, {}});
  cheat.Send(pr::RpcCall{1001, "DamageRemote", pr::RpcTarget::All, {pr::IntArray{3, 1, 2}, int32_t(2)}});
  cheat.Send(pr::RpcCall{100, "SendChatRemote", pr::RpcTarget::All, {std::string("B"), std::string("hi"), 1, false}});
  master.Send(pr::RpcCall{166, "Explode", pr::RpcTarget::All, {}});
  master.Send(pr::RpcCall{2001, "KillPlayer", pr::RpcTarget::All, {int32_t(1)}});
  ASSERT_TRUE(s.w.RunUntil([&] { return Calls(other, "KillPlayer") == 1 && Calls(other, "Explode") == 1; }));
  ASSERT_TRUE(WaitStatus(s.w, s.server, "calls denied 4")) << LastStatus(s.server);
  EXPECT_EQ(Calls(other, "FireRemoteRPC"), 1u);
  EXPECT_EQ(Calls(other, "DamageRemote"), 1u);
  EXPECT_EQ(Calls(other, "SendChatRemote"), 1u);
  EXPECT_EQ(Calls(other, "WonT"), 0u);
  for (const auto& r : other.All<pr::RpcRelayed>())
    if (r.method == "KillPlayer" || r.method == "Explode") {
      EXPECT_EQ(r.sender, 1) << r.method;
    }
  ASSERT_EQ(cheat.Count<pr::Refused>(), 1u) << "told once";
  EXPECT_EQ(cheat.Last<pr::Refused>()->code, pr::Refusal::CallDenied);
  EXPECT_NE(s.server.Log().find("\"KillPlayer\" on view 1001 is the master's to call"), std::string::npos);
}

TEST(RoomsProcessRights, OneBodyAPlayerAndARespawnStillWorks) {
  Served s;
  ASSERT_NE(s.server.port, 0) << s.server.Log();
  RawClient& a = s.w.InRoom("A", "R");
  RawClient& cheat = s.w.InRoom("B", "R");
  ASSERT_EQ(Shipped().rights.viewsPerTemplate.at("Player"), 1u);
  cheat.Send(pr::Instantiate{2001, "Player", {}, {}, {}});
  for (int i = 2; i <= 10; ++i) cheat.Send(pr::Instantiate{2000 + i, "Player", {}, {}, {}});
  // The honest respawn: the old body goes, then the new one comes.
  cheat.Send(pr::Destroy{2001});
  cheat.Send(pr::Instantiate{2011, "Player", {}, {}, {}});
  ASSERT_TRUE(s.w.RunUntil([&] { return a.Count<pr::Instantiated>() == 2 && a.Count<pr::Destroyed>() == 1; }));
  ASSERT_TRUE(WaitStatus(s.w, s.server, "views capped 9")) << LastStatus(s.server);
  EXPECT_EQ(a.Last<pr::Instantiated>()->viewId, 2011);
  ASSERT_EQ(cheat.Count<pr::Refused>(), 1u);
  EXPECT_EQ(cheat.Last<pr::Refused>()->code, pr::Refusal::TooManyViews);
  EXPECT_EQ(s.w.InRoom("C", "R").Last<pr::Joined>()->instantiations.size(), 1u);
}

TEST(RoomsProcessRights, BudgetsCutAFloodWhileHonestTrafficFlows) {
  Served s;
  ASSERT_NE(s.server.port, 0) << s.server.Log();
  const auto& budgets = Shipped().rights.budgets;
  RawClient& a = s.w.InRoom("A", "R");
  RawClient& cheat = s.w.InRoom("B", "R");
  a.Send(pr::Instantiate{1001, "Player", {}, {}, {}});
  cheat.Send(pr::Instantiate{2001, "Player", {}, {}, {}});
  ASSERT_TRUE(s.w.RunUntil([&] { return a.Count<pr::Instantiated>() == 1 && cheat.Count<pr::Instantiated>() == 1; }));

  // Chat far past its own limit, and own-table writes of 1 KB each, all at once.
  const int chats = 200, writes = 60;
  for (int i = 0; i < chats; ++i)
    cheat.Send(
        pr::RpcCall{100, "SendChatRemote", pr::RpcTarget::All, {std::string("B"), std::string("spam"), 1, false}});
  for (int i = 0; i < writes; ++i)
    cheat.Send(pr::SetProperties{2, {{"Junk", std::string(1000, char('a' + i % 26))}}, {}});
  // An honest burst from the other member at once: a shot and a stream record each of 20.
  for (int i = 1; i <= 20; ++i) {
    a.Send(pr::RpcCall{1001, "FireRemoteRPC", pr::RpcTarget::Others, {}});
    a.Send(pr::StreamUpdate{1001, uint32_t(i), 1.0, {pr::Vector3{1, 2, 3}, 1.5f, 2, 0, 1}}, pr::Channel::Unreliable);
  }
  cheat.Send(pr::Ping{1});
  ASSERT_TRUE(s.w.RunUntil([&] { return cheat.Count<pr::Pong>() >= 1 && Calls(cheat, "FireRemoteRPC") == 20; }));
  ASSERT_TRUE(s.w.RunUntil([&] { return cheat.Count<pr::StreamRelayed>() >= 18; })) << "unreliable, but on loopback";
  ASSERT_TRUE(WaitStatus(s.w, s.server, "over budget")) << LastStatus(s.server);
  const double burst = budgets.burstSeconds;
  const size_t chatsIn = Calls(a, "SendChatRemote");
  const size_t writesIn = CountIf<pr::PropertiesChanged>(a, [](const auto& c) { return c.actor == 2; });
  // What passed is what the buckets hold (plus what refilled while the flood arrived).
  EXPECT_GE(chatsIn, size_t(budgets.callsPerSecond.at("SendChatRemote") * burst));
  EXPECT_LE(chatsIn, size_t(budgets.callsPerSecond.at("SendChatRemote") * (burst + 1)));
  EXPECT_LE(writesIn, size_t(budgets.properties.bytesPerSecond * (burst + 1) / 1000));
  EXPECT_LT(writesIn, size_t(writes) / 2);
  EXPECT_FALSE(cheat.linkDown) << "over budget is refused, not a flood";
  std::set<pr::Refusal> codes;
  for (const auto& r : cheat.All<pr::Refused>()) codes.insert(r.code);
  EXPECT_EQ(codes, (std::set<pr::Refusal>{pr::Refusal::OverBudget}));
  EXPECT_LE(cheat.Count<pr::Refused>(), 2u) << "told once for calls, once for writes";
  EXPECT_EQ(a.Count<pr::Refused>(), 0u);
}

TEST(RoomsProcessRights, ASilentMasterIsHandedOverToTheNextMemberThatPlays) {
  const double silence = 1.0;
  Served s(ShippedWith({{"masterSilenceSeconds", silence}}));
  ASSERT_NE(s.server.port, 0) << s.server.Log();
  RawClient& master = s.w.InRoom("A", "R");
  RawClient& b = s.w.InRoom("B", "R");
  RawClient& c = s.w.InRoom("C", "R");
  RawClient& d = s.w.InRoom("D", "R");
  // Honest play for three times the silence, a step every 0.1 s: the master writes every
  // 0.5 s, B and D write their pings, C (actor 3) says nothing. The master stays.
  const double start = ServerTime(s.w, b);
  int32_t step = 0;
  for (double t = start; t < start + 3 * silence; t += 0.1) {
    ASSERT_TRUE(WaitServerTime(s.w, b, t));
    if (++step % 5 == 0) master.Send(pr::SetProperties{0, {{"ReferenceTime", float(t)}}, {}});
    b.Send(pr::SetProperties{2, {{"Ping", step}}, {}});
    d.Send(pr::SetProperties{4, {{"Ping", step}}, {}});
  }
  ASSERT_TRUE(s.w.RunUntil([&] { return c.Count<pr::PropertiesChanged>() >= size_t(2 * step + step / 5); }));
  EXPECT_EQ(c.Count<pr::MasterSwitched>(), 0u) << s.server.Log();
  // Now the master decides nothing (it still answers pings) while B and D play.
  const double stall = ServerTime(s.w, b);
  double t = stall;
  while (c.Count<pr::MasterSwitched>() == 0 && t < stall + silence + 3) {
    t += 0.1;
    ASSERT_TRUE(WaitServerTime(s.w, b, t));
    master.Send(pr::Ping{0});
    b.Send(pr::SetProperties{2, {{"Ping", ++step}}, {}});
    d.Send(pr::SetProperties{4, {{"Ping", step}}, {}});
  }
  EXPECT_GE(t - stall, silence - 0.05);
  EXPECT_LT(t - stall, silence + 1.0);
  for (RawClient* x : {&master, &b, &c, &d}) {
    ASSERT_TRUE(s.w.RunUntil([&] { return x->Count<pr::MasterSwitched>() == 1; }));
    EXPECT_EQ(x->Last<pr::MasterSwitched>()->newMaster, 2) << "the next member that plays; C was silent";
    EXPECT_EQ(x->Last<pr::MasterSwitched>()->previousMaster, 1);
  }
  ASSERT_TRUE(WaitStatus(s.w, s.server, "master hand-overs 1")) << LastStatus(s.server);
  EXPECT_NE(s.server.Log().find("master actor 1 of room \"R\" sent nothing for"), std::string::npos);
  // The old master is a member like any other now.
  master.Send(pr::RpcCall{166, "Explode", pr::RpcTarget::All, {}});
  b.Send(pr::RpcCall{166, "Difuse2", pr::RpcTarget::All, {}});
  ASSERT_TRUE(s.w.RunUntil([&] { return Calls(c, "Difuse2") == 1 && master.Count<pr::Refused>() == 1; }));
  EXPECT_EQ(master.Last<pr::Refused>()->code, pr::Refusal::CallDenied);
  EXPECT_EQ(Calls(c, "Explode"), 0u);
}

TEST(RoomsProcessRights, TeamChatAndTheCarrierReachOnlyTheirTeam) {
  Served s;
  ASSERT_NE(s.server.port, 0) << s.server.Log();
  ASSERT_EQ(Shipped().rights.teamRoomKeys.at("C4Who"), 2);
  RawClient& master = s.w.InRoom("M", "R");   // actor 1, team A
  RawClient& t1 = s.w.InRoom("T1", "R");      // actor 2, team B
  RawClient& t2 = s.w.InRoom("T2", "R");      // actor 3, team B
  RawClient& ct = s.w.InRoom("CT", "R");      // actor 4, team A
  RawClient& watcher = s.w.InRoom("S", "R");  // actor 5, no team
  const std::vector<RawClient*> all = {&master, &t1, &t2, &ct, &watcher};
  const int32_t teams[] = {1, 2, 2, 1, 0};
  for (int i = 0; i < 5; ++i) all[i]->Send(pr::SetProperties{i + 1, {{"Team", teams[i]}}, {}});
  ASSERT_TRUE(s.w.RunUntil([&] { return watcher.Count<pr::PropertiesChanged>() == 5; }));

  auto carrierOf = [](const RawClient& c) -> std::optional<pr::Value> {
    std::optional<pr::Value> v;
    for (const auto& m : c.All<pr::PropertiesChanged>())
      if (m.actor == 0 && m.changes.count("C4Who")) v = m.changes.at("C4Who");
    return v;
  };
  master.Send(pr::SetProperties{0, {{"C4Who", std::string("T1")}, {"GameStatus", 0}}, {}});
  ASSERT_TRUE(s.w.RunUntil([&] {
    return std::all_of(all.begin(), all.end(), [](RawClient* c) {
      return CountIf<pr::PropertiesChanged>(*c, [](const auto& m) { return m.changes.count("GameStatus") > 0; }) == 1;
    });
  }));
  EXPECT_EQ(carrierOf(master), pr::Value(std::string("T1"))) << "the master, which wrote it";
  EXPECT_EQ(carrierOf(t1), pr::Value(std::string("T1")));
  EXPECT_EQ(carrierOf(t2), pr::Value(std::string("T1")));
  EXPECT_FALSE(carrierOf(ct)) << "the other team never gets the carrier";
  EXPECT_FALSE(carrierOf(watcher));

  // Team chat: the sender's team only; a spectator's reaches nobody; public chat everyone.
  auto chat = [](RawClient& c, const std::string& text, pr::RpcTarget target) {
    c.Send(pr::RpcCall{100, "SendChatRemote", target, {std::string("x"), text, 0, target == pr::RpcTarget::Team}});
  };
  chat(t1, "plant B", pr::RpcTarget::Team);
  chat(ct, "rotate", pr::RpcTarget::Team);
  chat(watcher, "psst", pr::RpcTarget::Team);
  chat(master, "gl hf", pr::RpcTarget::All);
  ASSERT_TRUE(s.w.RunUntil([&] { return Calls(watcher, "SendChatRemote") == 1 && Calls(t2, "SendChatRemote") == 2; }));
  ASSERT_TRUE(s.w.RunUntil([&] { return Calls(master, "SendChatRemote") == 1 && Calls(ct, "SendChatRemote") == 1; }));
  auto texts = [](const RawClient& c) {
    std::vector<std::string> out;
    for (const auto& m : c.All<pr::RpcRelayed>()) out.push_back(std::get<std::string>(m.params.at(1)));
    std::sort(out.begin(), out.end());  // calls of different senders come in no set order
    return out;
  };
  EXPECT_EQ(texts(t2), (std::vector<std::string>{"gl hf", "plant B"}));
  EXPECT_EQ(texts(master), (std::vector<std::string>{"rotate"}));
  EXPECT_EQ(texts(ct), (std::vector<std::string>{"gl hf"}));
  EXPECT_EQ(texts(watcher), (std::vector<std::string>{"gl hf"}));

  // A late joiner sees no carrier until it joins team B, and loses it when it leaves.
  RawClient& late = s.w.InRoom("L", "R");  // actor 6
  EXPECT_EQ(late.Last<pr::Joined>()->properties.count("C4Who"), 0u);
  EXPECT_EQ(late.Last<pr::Joined>()->properties.at("GameStatus"), pr::Value(0));
  late.Send(pr::SetProperties{6, {{"Team", 2}}, {}});
  ASSERT_TRUE(s.w.RunUntil([&] { return carrierOf(late) == pr::Value(std::string("T1")); }));
  late.Send(pr::SetProperties{6, {{"Team", 1}}, {}});
  ASSERT_TRUE(s.w.RunUntil([&] { return carrierOf(late) == pr::Value(pr::Null{}); }));
  // A new master of team A learns the carrier (it keeps the round); the old one forgets it.
  master.Send(pr::SetMaster{4});
  ASSERT_TRUE(s.w.RunUntil([&] { return carrierOf(ct) == pr::Value(std::string("T1")); }));
  ASSERT_TRUE(s.w.RunUntil([&] { return carrierOf(master) == pr::Value(pr::Null{}); }));
  EXPECT_FALSE(carrierOf(watcher));
  EXPECT_EQ(s.w.InRoom("L2", "R").Last<pr::Joined>()->properties.count("C4Who"), 0u);
}
