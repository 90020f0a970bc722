// The real vantrell-rooms under abuse: what a peer can make the server send, hold or log is
// bounded, and the players of other rooms carry on. Memory is read from /proc.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "UdpWorld.hpp"

using namespace rooms_test;

namespace {

// Reads the whole log anew on every call and keeps its order, so back() is the newest status line
// and the size can serve as a position to wait from.
std::vector<std::string> StatusLines(const RoomsProcess& server) {
  std::vector<std::string> out;
  for (const auto& line : Lines(server.Log()))
    if (line.find("status: ") != std::string::npos) out.push_back(line);
  return out;
}

// Waits until the server has written `count` more status lines than `seen`.
bool WaitStatusLines(UdpWorld& w, const RoomsProcess& server, size_t more, double seconds = 30) {
  // The count is taken at the call, so lines already written do not satisfy the wait: with 7 lines
  // seen and 2 more asked for, it ends at 9. The first new line may still describe time before the
  // call.
  const size_t seen = StatusLines(server).size();
  return w.RunUntil([&] { return StatusLines(server).size() >= seen + more; }, seconds);
}

// Builds about 1000 bytes per string, each filled with one letter that cycles through the
// alphabet. FatData(15) is thus 15,000 bytes of text, from a's to o's.
pr::ValueList FatData(size_t strings) {
  pr::ValueList data;
  for (size_t i = 0; i < strings; ++i) data.push_back(std::string(1000, char('a' + i % 26)));
  return data;
}

}  // namespace

// Ten lobby clients stop reading while twenty rooms keep rewriting large listed properties. The
// test then checks two things: the server's memory stays bounded, and a stream between two players
// in another room still arrives.
TEST(RoomsProcessLimits, FatLobbyListsStayBoundedAndARoomsStreamsFlow) {
  SmallSanitizerQuarantineForServers();
  RoomsProcess server({"--listen", "127.0.0.1:0", "--config", ShippedConfig(), "--status-interval", "0.25"});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  RawClient& a = w.InRoom("A", "Play");
  RawClient& b = w.InRoom("B", "Play");
  a.Send(pr::Instantiate{1001, "Player", {}, {}, {}});
  ASSERT_TRUE(w.RunUntil([&] { return b.Count<pr::Instantiated>() == 1; }));

  // Lobby clients that never read what they are sent.
  std::vector<RawClient*> deaf;
  for (int i = 0; i < 10; ++i) {
    RawClient& c = w.Connected("Deaf" + std::to_string(i));
    // Paused after Connected has returned, since the handshake needs the client to read the
    // server's answer.
    c.paused = true;
    deaf.push_back(&c);
  }
  // Measured once the deaf clients are connected, so the cost of their connections is not counted
  // as growth.
  const size_t before = ResidentBytes(server.pid);

  // Rooms that list 64 properties of 1000 bytes each.
  pr::RoomOptions fat;
  for (int k = 0; k < 64; ++k) fat.lobbyProperties.push_back("k" + std::to_string(k));
  std::vector<RawClient*> attackers;
  for (int i = 0; i < 20; ++i) attackers.push_back(&w.InRoom("M" + std::to_string(i), "Fat" + std::to_string(i), fat));
  // Spreads the 64 keys over five messages of about 13 KB: parts 0 to 3 carry 13 keys each, and
  // part 4 starts at 52 and is cut by the min to the 12 keys 52 to 63.
  auto writeAll = [&](char fill) {
    for (RawClient* m : attackers)
      for (int part = 0; part < 5; ++part) {
        pr::Table t;
        for (int k = part * 13; k < std::min(64, part * 13 + 13); ++k)
          t["k" + std::to_string(k)] = std::string(1000, fill);
        m->Send(pr::SetProperties{0, t, {}});
      }
  };
  for (int round = 0; round < 8; ++round) {
    // A new letter each round, 'a' to 'h', makes every write a real change of the stored values.
    writeAll(char('a' + round));
    // The sequence numbers run on across the rounds, 1 to 10 in the first and 71 to 80 in the
    // last, so no update repeats or falls behind an earlier one.
    for (int s = 0; s < 10; ++s)
      a.Send(pr::StreamUpdate{1001, uint32_t(round * 10 + s + 1), 1.0, {pr::Vector3{}}}, pr::Channel::Unreliable);
    // Waiting for a status line spaces the rounds out, so the server gets to deal with one set of
    // writes before the next arrives.
    ASSERT_TRUE(WaitStatusLines(w, server, 1)) << server.Log();
  }
  // 80 updates were sent on the unreliable channel, so up to five may be lost without failing the
  // test.
  ASSERT_TRUE(w.RunUntil([&] { return b.Count<pr::StreamRelayed>() >= 75; })) << b.Count<pr::StreamRelayed>();
  const size_t after = ResidentBytes(server.pid);
  // One full list is 20 rooms x 64 x 1000 bytes, about 1.28 MB. Queued for ten deaf clients over
  // eight rounds it would come to some 100 MB, far beyond the 32 MiB allowed here.
  EXPECT_LT(after, before + 32 * kMiB) << "resident " << before / kMiB << " -> " << after / kMiB << " MiB";
  EXPECT_FALSE(a.linkDown || b.linkDown);
}

// One client asks for a large room's snapshot again and again without reading any of it. The
// server has to cut it off and count it as too slow, instead of keeping the unsent data.
TEST(RoomsProcessLimits, AJoinerThatNeverReadsIsDroppedAtItsBudget) {
  SmallSanitizerQuarantineForServers();
  // The built-in defaults: the shipped views budget would take minutes to let the big room in.
  RoomsProcess server({"--listen", "127.0.0.1:0", "--config", WriteConfig("{}"), "--status-interval", "0.25"});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  // A room whose join snapshot is about a megabyte: 64 views of 15 KB.
  RawClient& h1 = w.InRoom("H1", "Big");
  RawClient& h2 = w.InRoom("H2", "Big");
  RawClient& watcher = w.InRoom("W", "Big");
  // View ids start at the owner's actor number times 1000: H1 makes 1001 to 1032 and H2 makes 2001
  // to 2032, so the two never clash.
  for (int i = 1; i <= 32; ++i) {
    h1.Send(pr::Instantiate{1000 + i, "Crate", {}, {}, FatData(15)});
    h2.Send(pr::Instantiate{2000 + i, "Crate", {}, {}, FatData(15)});
  }
  // The watcher owns none of the views, so seeing 64 proves that both owners' objects are in the
  // room before memory is measured.
  ASSERT_TRUE(w.RunUntil([&] { return watcher.Count<pr::Instantiated>() == 64; })) << server.Log();
  const size_t before = ResidentBytes(server.pid);

  // Add and Open are used instead of Connected, because this client must be paused before it says
  // Connect and so cannot wait for the reply.
  RawClient& x = w.Add();
  x.Open();
  ASSERT_TRUE(w.RunUntil([&] { return x.linkUp; }));
  x.paused = true;  // from here on it only sends
  x.Send(pr::Connect{pr::kProtocolVersion, "vantrell", "v1", "X"});
  // Each join asks for a snapshot of about 960 KB. A hundred of them held in memory would be about
  // 96 MB, against the 40 MiB allowed below.
  for (int i = 0; i < 100; ++i) {
    x.Send(pr::JoinOrCreate{"Big", {}, true});
    x.Send(pr::Leave{});
  }
  static_cast<EnetTestLink&>(x.Link()).Flush();
  ASSERT_TRUE(w.RunUntil([&] { return server.Log().find("too slow") != std::string::npos; })) << server.Log();
  // Two lines are needed: the first may have been gathered before the drop was counted, while the
  // second covers the time after it.
  ASSERT_TRUE(WaitStatusLines(w, server, 2));
  const size_t after = ResidentBytes(server.pid);
  EXPECT_LT(after, before + 40 * kMiB) << "resident " << before / kMiB << " -> " << after / kMiB << " MiB";
  EXPECT_NE(StatusLines(server).back().find("too slow 1"), std::string::npos) << StatusLines(server).back();
}

// Members come, leave eight objects each and go, until the room refuses more. A later joiner must
// then receive exactly what was accepted.
TEST(RoomsProcessLimits, ARoomCannotGrowPastWhatAJoinerCanTake) {
  // The message rate is raised so that the snapshot limit is what stops the room. At 15,000 bytes
  // an object, 17 come to 255,000 and the 18th passes 262,144, so the third member should already
  // meet the refusal.
  RoomsProcess server({"--listen", "127.0.0.1:0", "--config",
                       WriteConfig(R"({"limits": {"maxSnapshotBytes": 262144, "maxMessagesPerSecond": 100000}})")});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  pr::RoomOptions keep;
  // Objects must outlive the member that made them, or the room would shrink at each leave and
  // never reach its limit. Anchor stays inside throughout, so the room is never empty between
  // members.
  keep.cleanupCacheOnLeave = false;
  RawClient& anchor = w.InRoom("Anchor", "Kept", keep);
  // Short-lived members leave their objects behind until the room refuses more.
  size_t accepted = 0;
  bool refused = false;
  for (int member = 0; member < 40 && !refused; ++member) {
    RawClient& m = w.InRoom("M" + std::to_string(member), "Kept", keep);
    const int32_t actor = m.Last<pr::Joined>()->localActor;
    // Ids are built from the actor number the server gave this member, for example 3001 to 3008
    // for actor 3, so they do not collide with those left by earlier members.
    for (int i = 1; i <= 8; ++i) m.Send(pr::Instantiate{actor * 1000 + i, "Crate", {}, {}, FatData(15)});
    // The ping is sent after the eight objects, so once its answer is here the refusals for them
    // have arrived too and can be counted.
    m.Send(pr::Ping{1.0});
    ASSERT_TRUE(w.RunUntil([&] { return m.Count<pr::Pong>() == 1; }));
    // An object that is not refused counts as accepted: with three refusals, five are added.
    accepted += 8 - m.Count<pr::Refused>();
    for (const auto& r : m.All<pr::Refused>()) {
      EXPECT_EQ(r.code, pr::Refusal::RoomTooLarge) << r.reason;
      refused = true;
    }
    m.Send(pr::Leave{});
    ASSERT_TRUE(w.RunUntil([&] { return m.Count<pr::Left>() == 1; }));
  }
  EXPECT_TRUE(refused);
  RawClient& late = w.InRoom("Late", "Kept", keep);
  ASSERT_TRUE(late.Last<pr::Joined>());
  // The makers are gone by now, so these objects can come only from what the room kept. An equal
  // count shows that none was lost and no refused one was stored.
  EXPECT_EQ(late.Last<pr::Joined>()->instantiations.size(), accepted);
  EXPECT_FALSE(anchor.linkDown);
}

// One address tries to open far more connections than it may hold. The test checks the number let
// in, that a player from another address still gets through, and that the silent ones are dropped
// after the one-second timeout.
TEST(RoomsProcessLimits, SilentConnectionsFromOneAddressLeaveRoomForAPlayer) {
  RoomsProcess server({"--listen", "127.0.0.1:0", "--config", WriteConfig(R"({"connectTimeoutSeconds": 1.0})")});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  // 5,000 connections from one address that never say Connect, on two sockets.
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  // ENet keeps the port in host byte order, so it is assigned without conversion.
  address.port = server.port;
  std::vector<ENetHost*> silent;
  for (int h = 0; h < 2; ++h) {
    // A null address makes a client-side host. Two hosts are needed because ENet allows at most
    // 4095 peers in one, fewer than the 5,000 wanted.
    silent.push_back(enet_host_create(nullptr, 2500, pr::kChannelCount, 0, 0));
    ASSERT_NE(silent.back(), nullptr);
    for (int i = 0; i < 2500; ++i) enet_host_connect(silent.back(), &address, pr::kChannelCount, 0);
  }
  size_t up = 0, down = 0;
  // Drains both hosts without blocking. ENet does nothing for a host that is not serviced, so each
  // wait below calls this in its condition. A received packet belongs to the caller and has to be
  // destroyed.
  auto pumpSilent = [&] {
    ENetEvent e;
    for (ENetHost* host : silent)
      while (enet_host_service(host, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_CONNECT) ++up;
        if (e.type == ENET_EVENT_TYPE_DISCONNECT) ++down;
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
      }
  };
  ASSERT_TRUE(w.RunUntil([&] {
    pumpSilent();
    return up >= 64;
  }));
  // A player from another address gets in and plays.
  RawClient& player = w.Connected("P", "127.0.0.2");
  player.Send(pr::JoinOrCreate{"R", {}, true});
  ASSERT_TRUE(w.RunUntil([&] {
    pumpSilent();
    return player.Count<pr::Joined>() == 1;
  }));
  // The earlier wait needed at least 64 connections and this allows no more, so together they pin
  // the count for one address at exactly 64.
  EXPECT_LE(up, 64u) << "connections from one address";
  // Those that never said Connect are let go.
  ASSERT_TRUE(w.RunUntil([&] {
    pumpSilent();
    return down >= up;
  })) << up
      << " up, " << down << " down";
  for (ENetHost* host : silent) enet_host_destroy(host);
  EXPECT_FALSE(player.linkDown);
}

// A nickname is chosen by the client and ends up in the log. If its newline were written as it is,
// the rest would stand as a line of its own, looking like one from the server.
TEST(RoomsProcessLimits, ANicknameWithANewlineStaysOnOneLogLine) {
  RoomsProcess server({"--listen", "127.0.0.1:0", "--config", ShippedConfig()});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  RawClient& c = w.Add();
  c.Open();
  ASSERT_TRUE(w.RunUntil([&] { return c.linkUp; }));
  // The text after the newline copies the log's own layout of time and level, and the ending is
  // the terminal sequence that clears the screen.
  c.Send(pr::Connect{pr::kProtocolVersion, "vantrell", "v1", "Eve\n     0.000 [error] forged\x1b[2J"});
  c.Send(pr::JoinOrCreate{"Room Two", {}, true});  // a name with a newline is refused (see below)
  ASSERT_TRUE(w.RunUntil([&] { return server.Log().find("joined room") != std::string::npos; })) << server.Log();
  size_t forged = 0;
  for (const auto& line : Lines(server.Log())) {
    // rfind with position 0 matches at the start of the line only, so a line that merely contains
    // the text further on passes.
    EXPECT_NE(line.rfind("     0.000 [error] forged", 0), 0u) << "a forged line: " << line;
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    if (line.find("forged") == std::string::npos) continue;
    ++forged;
    // The doubled backslash looks for the four characters \x0a in the log, which is the newline
    // byte written out.
    EXPECT_NE(line.find("Eve\\x0a"), std::string::npos) << line;
  }
  // Without this the loop would also pass if the nickname had not been logged at all.
  EXPECT_GE(forged, 1u) << server.Log();
}

TEST(RoomsProcessLimits, RoomNamesMustBeVisibleUtf8AndTheLogEscapesTheRest) {
  RoomsProcess server({"--listen", "127.0.0.1:0", "--config", ShippedConfig()});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  RawClient& c = w.Connected("Probe");
  // The NUL entry gives its length, since a plain literal would end at the NUL. The overlong entry
  // is split in two literals because the "a" of "ay" would otherwise be read as another hex digit
  // of \xaf.
  const std::vector<std::string> refused = {
      "Play\xe2\x80\x8b",        // a zero-width space
      "\xe2\x80\xaeyalP",        // right-to-left override
      std::string("Pl\0ay", 5),  // NUL
      "Pl\nay",                  // newline
      "Play\xff\xfe",            // not UTF-8
      "Pl\xc0\xaf"
      "ay",                // an overlong '/'
      "\xef\xbb\xbfPlay",  // byte-order mark
  };
  for (const auto& name : refused) c.Send(pr::JoinOrCreate{name, {}, true});
  // Both kinds of answer are counted, so a name that is wrongly accepted ends the wait and shows
  // up in the next check instead of as a timeout.
  ASSERT_TRUE(w.RunUntil([&] { return c.Count<pr::JoinFailed>() + c.Count<pr::Joined>() == refused.size(); }));
  EXPECT_EQ(c.Count<pr::Joined>(), 0u);
  for (const auto& f : c.All<pr::JoinFailed>()) EXPECT_EQ(f.code, pr::JoinFailure::InvalidOptions) << f.reason;

  // Case, blanks and letters of other scripts still make rooms of their own.
  for (std::string name : {"Play", "play", " Play", "Pl\xd0\xb0y"}) {  // the last with a Cyrillic a
    RawClient& p = w.Connected("P");
    p.Send(pr::JoinOrCreate{name, {}, true});
    ASSERT_TRUE(w.RunUntil([&] { return p.Count<pr::Joined>() == 1; })) << name;
    // Being the creator proves that the name matched no room made before it: "play" did not lead
    // into "Play", nor did the one with a leading blank.
    EXPECT_TRUE(p.Last<pr::Joined>()->created) << name;
  }
  // Nothing invisible or invalid reaches the log raw.
  RawClient& n = w.Connected("Nick\xe2\x80\xae\xff");
  // The creator of "Play" is still connected, so this client joins an existing room, which puts
  // its nickname in the log.
  n.Send(pr::JoinOrCreate{"Play", {}, true});
  ASSERT_TRUE(w.RunUntil([&] { return n.Count<pr::Joined>() == 1; }));
  // The two bad parts are escaped differently: the override character is valid UTF-8 and appears
  // as its code point, while the stray byte appears as a hex byte.
  ASSERT_TRUE(w.RunUntil([&] { return server.Log().find("Nick\\u202e\\xff") != std::string::npos; })) << server.Log();
  const std::string log = server.Log();
  EXPECT_EQ(log.find("\xe2\x80\xae"), std::string::npos);
  EXPECT_EQ(log.find("\xe2\x80\x8b"), std::string::npos);
  EXPECT_EQ(log.find('\xff'), std::string::npos);
}

// Three kinds of noise are made in turn, and then both the number of log lines and the longest
// line are checked.
TEST(RoomsProcessLimits, RefusalFloodsLongNamesAndGarbagePeersLeaveABoundedLog) {
  // The message and byte rates are raised so that the flood is answered refusal by refusal and not
  // cut short. The short summary interval brings the collected refusals into the log soon.
  RoomsProcess server({"--listen", "127.0.0.1:0", "--config", WriteConfig(R"({"log": {"summarySeconds": 0.5},
                                       "limits": {"maxMessagesPerSecond": 100000, "maxBytesPerSecond": 104857600}})")});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  RawClient& a = w.InRoom("A", "R");
  RawClient& b = w.InRoom("B", "R");
  // B joined second and is not the master, so under the built-in rules each of these score writes
  // is refused.
  for (int i = 0; i < 3000; ++i) b.Send(pr::SetProperties{0, {{"TeamAScore", int32_t(i)}}, {}});
  ASSERT_TRUE(w.RunUntil([&] { return b.Count<pr::Refused>() == 3000; })) << b.Count<pr::Refused>();
  RawClient& named = w.Connected("N");
  for (int i = 0; i < 100; ++i) named.Send(pr::JoinOrCreate{std::string(1000, 'n'), {}, true});
  ASSERT_TRUE(w.RunUntil([&] { return named.Count<pr::JoinFailed>() == 100; }));
  for (int i = 0; i < 50; ++i) {
    RawClient& g = w.Add();
    g.Open();
    ASSERT_TRUE(w.RunUntil([&] { return g.linkUp; }));
    // These bytes come before any Connect and do not form a message, so the server is expected to
    // close the link.
    g.SendRaw({0xc1, 0xc1, 0xc1});
    ASSERT_TRUE(w.RunUntil([&] { return g.linkDown; }));
  }
  // The refusals must have reached the log before its lines are counted, or the limit would be
  // checked too early.
  ASSERT_TRUE(w.RunUntil([&] { return server.Log().find("WriteDenied") != std::string::npos; })) << server.Log();
  const auto lines = Lines(server.Log());
  EXPECT_LT(lines.size(), 400u) << "3,000 refusals, 100 long names and 50 garbage peers";
  size_t longest = 0;
  for (const auto& line : lines) longest = std::max(longest, line.size());
  // The room names were 1000 characters long, so staying under 600 shows that the log shortens
  // them.
  EXPECT_LT(longest, 600u);
  EXPECT_FALSE(a.linkDown || b.linkDown);
}

TEST(RoomsProcessLimits, IdleLobbiesSendNothing) {
  // All 300 peers share one address, so the limit per address is raised well above the 64 that the
  // default allows.
  RoomsProcess server({"--listen", "127.0.0.1:0", "--config",
                       WriteConfig(R"({"limits": {"maxPeersPerAddress": 1000}})"), "--status-interval", "0.25"});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  // 300 peers, each alone in the lobby of its own game version, on one socket.
  constexpr int kPeers = 300;
  ENetHost* host = enet_host_create(nullptr, kPeers, pr::kChannelCount, 0, 0);
  ASSERT_NE(host, nullptr);
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = server.port;
  std::vector<ENetPeer*> peers;
  for (int i = 0; i < kPeers; ++i) peers.push_back(enet_host_connect(host, &address, pr::kChannelCount, 0));
  int up = 0;
  size_t messages = 0;
  auto pump = [&] {
    ENetEvent e;
    while (enet_host_service(host, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) {
        // The counter gives each peer its own version, v0 to v299, and with it a lobby of its own.
        auto bytes = pr::Encode(pr::Connect{pr::kProtocolVersion, "vantrell", "v" + std::to_string(up), "idle"});
        enet_peer_send(e.peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        ++up;
      }
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        std::span<const uint8_t> packet(e.packet->data, e.packet->dataLength);
        // One packet may carry several messages. Decoding moves the offset past each, and the loop
        // ends at the packet's end or at the first message that fails to decode.
        for (size_t offset = 0; offset < packet.size() && pr::DecodeServerMessageAt(packet, offset);) ++messages;
        enet_packet_destroy(e.packet);
      }
    }
    enet_host_flush(host);
  };
  // Each peer hears Connected, its lobby's counts and list, and the counts once more when its own
  // arrival has gone round the lobby.
  ASSERT_TRUE(w.RunUntil([&] {
    pump();
    // Four messages for each of 300 peers make 1,200. Waiting for them keeps the opening traffic
    // out of the idle measurement.
    return up == kPeers && messages >= size_t(4 * kPeers);
  })) << messages
      << " messages\n"
      << server.Log();
  const size_t seen = StatusLines(server).size();
  ASSERT_TRUE(w.RunUntil([&] {
    pump();
    return StatusLines(server).size() >= seen + 3;
  }));
  const auto status = StatusLines(server);
  // Starts one past the first new line, because that one may still cover the last of the opening
  // traffic. With three new lines, at least two are checked.
  for (size_t i = seen + 1; i < status.size(); ++i)
    EXPECT_NE(status[i].find("out 0/s"), std::string::npos) << status[i];
  enet_host_destroy(host);
}

// Sends NaN and infinity through each way a value can travel, then good values behind them. The
// good ones must arrive and the bad ones must leave no trace with the other player.
TEST(RoomsProcessLimits, NonFiniteNumbersNeverReachAnotherPlayer) {
  RoomsProcess server({"--listen", "127.0.0.1:0", "--config", ShippedConfig()});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  RawClient& a = w.InRoom("A", "R");
  RawClient& b = w.InRoom("B", "R");
  a.Send(pr::Instantiate{1001, "Player", {}, {}, {}});
  ASSERT_TRUE(w.RunUntil([&] { return b.Count<pr::Instantiated>() == 1; }));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  a.Send(pr::SetProperties{0, {{"ReferenceTime", nan}}, {}});
  a.Send(pr::SetProperties{2, {{"PlayerHP", -inf}}, {}});
  a.Send(pr::RpcCall{1001, "Fire", pr::RpcTarget::Others, {inf}});
  a.Send(pr::Instantiate{1002, "Crate", {}, {}, {nan}});
  // A bad stream update is dropped without an answer, which is why five bad messages lead to four
  // refusals below.
  a.Send(pr::StreamUpdate{1001, 1, 1.0, {nan}}, pr::Channel::Unreliable);
  a.Send(pr::StreamUpdate{1001, 2, 1.0, {1.5f}}, pr::Channel::Unreliable);
  // Sent last on purpose: once this call reaches B, the bad calls and writes before it have been
  // dealt with, so the zero counts below mean something.
  a.Send(pr::RpcCall{1001, "Fire", pr::RpcTarget::Others, {2.5}});
  ASSERT_TRUE(w.RunUntil([&] { return a.Count<pr::Refused>() == 4 && b.Count<pr::RpcRelayed>() == 1; }));
  ASSERT_TRUE(w.RunUntil([&] { return b.Count<pr::StreamRelayed>() == 1; }));
  for (const auto& r : a.All<pr::Refused>()) EXPECT_EQ(r.code, pr::Refusal::BadValue) << r.reason;
  EXPECT_EQ(b.Count<pr::PropertiesChanged>(), 0u);
  // The one instantiation is view 1001 from the start of the test. The one with NaN in its data
  // was not passed on.
  EXPECT_EQ(b.Count<pr::Instantiated>(), 1u);
  EXPECT_EQ(b.Last<pr::StreamRelayed>()->values, (pr::ValueList{1.5f}));
  EXPECT_EQ(b.Last<pr::RpcRelayed>()->params, (pr::ValueList{2.5}));
}

TEST(RoomsProcessLimits, ANonMasterMayNotWriteScoresOrTheCarrier) {
  RoomsProcess server({"--listen", "127.0.0.1:0", "--config", ShippedConfig()});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  RawClient& master = w.InRoom("A", "R");
  RawClient& other = w.InRoom("B", "R");
  const std::vector<std::string> masters = {"TeamAScore", "TeamBScore", "TeamANormalScore", "TeamBNormalScore"};
  // Four score keys and the carrier make the five refusals expected below. HowPlayer is the one
  // key here that any player may write, so it is the one change the master sees.
  for (const auto& key : masters) other.Send(pr::SetProperties{0, {{key, int32_t(5)}}, {}});
  other.Send(pr::SetProperties{0, {{"C4Who", std::string("B")}}, {}});
  other.Send(pr::SetProperties{0, {{"HowPlayer", int32_t(2)}}, {}});
  ASSERT_TRUE(
      w.RunUntil([&] { return other.Count<pr::Refused>() == 5 && master.Count<pr::PropertiesChanged>() == 1; }));
  for (const auto& r : other.All<pr::Refused>()) EXPECT_EQ(r.code, pr::Refusal::WriteDenied);
  EXPECT_EQ(master.Last<pr::PropertiesChanged>()->changes, (pr::Table{{"HowPlayer", int32_t(2)}}));
  master.Send(pr::SetProperties{0, {{"TeamAScore", int32_t(1)}}, {}});
  // The first of the two is B's own HowPlayer write, which comes back to its sender as well; the
  // second is the master's score.
  ASSERT_TRUE(w.RunUntil([&] { return other.Count<pr::PropertiesChanged>() == 2; }));
}

namespace {

// A UDP hop between one ENet client and the server that drops the last fragment of every
// fragmented packet (and its resends), so that the server holds packets that never complete.
class FragmentEater {
 public:
  // Binds to port 0 on loopback, so the system picks a free port, and getsockname reads it back
  // for the client to connect to. The socket does not block, which lets Pump return when nothing
  // is waiting.
  explicit FragmentEater(uint16_t serverPort) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&self), sizeof self);
    socklen_t len = sizeof self;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&self), &len);
    port = ntohs(self.sin_port);
    server_.sin_family = AF_INET;
    server_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server_.sin_port = htons(serverPort);
  }
  ~FragmentEater() { close(fd_); }

  // Moves what has arrived in both directions. Server traffic passes unchanged and anything else
  // is taken as the client's and filtered. The client's address is learned from its latest
  // datagram, so one hop serves one client. The address length is reset on each pass because
  // recvfrom overwrites it.
  void Pump() {
    uint8_t buf[4096];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    for (ssize_t n; (n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len)) > 0;
         len = sizeof from) {
      // Both ports are in network byte order, so they compare directly.
      if (from.sin_port == server_.sin_port) {
        if (client_.sin_port) sendto(fd_, buf, size_t(n), 0, reinterpret_cast<sockaddr*>(&client_), sizeof client_);
        continue;
      }
      client_ = from;
      std::vector<uint8_t> out = Filter(buf, size_t(n));
      if (!out.empty()) sendto(fd_, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&server_), sizeof server_);
    }
  }

  uint16_t port = 0;
  size_t eaten = 0;

 private:
  // Copies a datagram command by command, leaving out final fragments. It relies on plain ENet
  // framing, with no compression or checksum, which is how the hosts in these tests are created.
  std::vector<uint8_t> Filter(const uint8_t* d, size_t n) {
    uint16_t peerId = uint16_t(d[0] << 8 | d[1]);
    // The header is two bytes, the peer id with flags in its high bits, and grows to four when the
    // flag for the sent time is set.
    size_t off = (peerId & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    std::vector<uint8_t> out(d, d + off);
    while (off + sizeof(ENetProtocolCommandHeader) <= n) {
      const uint8_t command = d[off] & ENET_PROTOCOL_COMMAND_MASK;
      size_t size = enet_protocol_command_size(command);
      if (size == 0 || off + size > n) break;
      ENetProtocol p{};
      // Copied into a local because a command may start at any byte offset, where reading it
      // through a struct pointer would not be allowed.
      std::memcpy(&p, d + off, size);
      bool drop = false;
      // The table size covers the fixed part alone. Commands with data add their payload length,
      // or the walk would take payload bytes for the next command.
      if (command == ENET_PROTOCOL_COMMAND_SEND_RELIABLE) size += ENET_NET_TO_HOST_16(p.sendReliable.dataLength);
      if (command == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE) size += ENET_NET_TO_HOST_16(p.sendUnreliable.dataLength);
      if (command == ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED) size += ENET_NET_TO_HOST_16(p.sendUnsequenced.dataLength);
      if (command == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT || command == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT) {
        size += ENET_NET_TO_HOST_16(p.sendFragment.dataLength);
        // Fragments are numbered from 0, so of five the last is number 4, and 4 + 1 == 5 selects
        // it. Resends carry the same number and are dropped as well.
        drop =
            ENET_NET_TO_HOST_32(p.sendFragment.fragmentNumber) + 1 == ENET_NET_TO_HOST_32(p.sendFragment.fragmentCount);
      }
      if (off + size > n) break;
      if (drop)
        ++eaten;
      else
        out.insert(out.end(), d + off, d + off + size);
      off += size;
    }
    return out.size() > 2 ? out : std::vector<uint8_t>{};
  }

  int fd_ = -1;
  sockaddr_in server_{};
  sockaddr_in client_{};
};

}  // namespace

// Eight peers offer 120 MB in all, as packets whose last fragment never arrives. The server may
// grow by less than 16 MiB, and a normal player must still get an answer.
TEST(RoomsProcessLimits, PacketsThatNeverCompleteHoldOnlyABoundedBuffer) {
  SmallSanitizerQuarantineForServers();
  RoomsProcess server({"--listen", "127.0.0.1:0", "--config", ShippedConfig()});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  RawClient& player = w.InRoom("P", "R");
  const size_t before = ResidentBytes(server.pid);
  constexpr int kAttackers = 8;
  std::vector<std::unique_ptr<FragmentEater>> eaters;
  std::vector<ENetHost*> hosts;
  std::vector<ENetPeer*> peers;
  for (int i = 0; i < kAttackers; ++i) {
    eaters.push_back(std::make_unique<FragmentEater>(server.port));
    hosts.push_back(enet_host_create(nullptr, 1, pr::kChannelCount, 0, 0));
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    // The client connects to its hop, not to the server, so all its traffic passes through the
    // filter.
    a.port = eaters.back()->port;
    peers.push_back(enet_host_connect(hosts.back(), &a, pr::kChannelCount, 0));
  }
  int up = 0;
  auto pump = [&] {
    ENetEvent e;
    for (int i = 0; i < kAttackers; ++i) {
      // The hop is pumped before and after the host, so replies reach the client and what it then
      // sends goes on to the server in the same pass.
      eaters[i]->Pump();
      while (enet_host_service(hosts[i], &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_CONNECT) {
          ++up;
          auto hello = pr::Encode(pr::Connect{pr::kProtocolVersion, "vantrell", "v1", "hoarder"});
          enet_peer_send(e.peer, 0, enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE));
        }
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
      }
      eaters[i]->Pump();
    }
  };
  ASSERT_TRUE(w.RunUntil([&] {
    pump();
    return up == kAttackers;
  }));
  // Each sends 15 MB in reliable 60 KB packets that are all but complete: the first one blocks the
  // ordered channel, so the server acknowledges and keeps everything that follows.
  std::vector<uint8_t> chunk(60000, 0x5a);
  for (int round = 0; round < 250; ++round) {
    for (int i = 0; i < kAttackers; ++i) {
      enet_peer_send(peers[i], 0, enet_packet_create(chunk.data(), chunk.size(), ENET_PACKET_FLAG_RELIABLE));
      enet_host_flush(hosts[i]);
    }
    for (int k = 0; k < 4; ++k) pump();
  }
  // Further passes let resends and acknowledgements go through before memory is read.
  for (int k = 0; k < 200; ++k) pump();
  player.Send(pr::Ping{1.0});
  ASSERT_TRUE(w.RunUntil([&] {
    pump();
    return player.Count<pr::Pong>() == 1;
  }));
  const size_t after = ResidentBytes(server.pid);
  size_t eaten = 0;
  for (auto& e : eaters) eaten += e->eaten;
  // Shows that fragments really were held back. Without it the memory check could pass because
  // nothing was ever left incomplete.
  EXPECT_GE(eaten, size_t(kAttackers)) << "fragments held back";
  EXPECT_LT(after, before + 16 * kMiB) << "resident " << before / kMiB << " -> " << after / kMiB << " MiB";
  for (ENetHost* h : hosts) enet_host_destroy(h);
  EXPECT_FALSE(player.linkDown);
}

// Here the shared bound is the one under test: eight peers at 256 KiB each could hold 2 MiB, four
// times the total allowed. Peers must be let go for the sum to stay within it.
TEST(RoomsProcessLimits, HeldFragmentsOfAllPeersTogetherStayWithinTheirBound) {
  // Each peer may hold 256 KiB; all of them together 512 KiB.
  RoomsProcess server(
      {"--listen", "127.0.0.1:0", "--config", WriteConfig(R"({"limits": {"maxWaitingDataBytesTotal": 524288}})")});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  RawClient& player = w.InRoom("P", "R");
  constexpr int kAttackers = 8;
  std::vector<std::unique_ptr<FragmentEater>> eaters;
  std::vector<ENetHost*> hosts;
  std::vector<ENetPeer*> peers;
  for (int i = 0; i < kAttackers; ++i) {
    eaters.push_back(std::make_unique<FragmentEater>(server.port));
    hosts.push_back(enet_host_create(nullptr, 1, pr::kChannelCount, 0, 0));
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = eaters.back()->port;
    peers.push_back(enet_host_connect(hosts.back(), &a, pr::kChannelCount, 0));
  }
  int up = 0, down = 0;
  auto pump = [&] {
    ENetEvent e;
    for (int i = 0; i < kAttackers; ++i) {
      eaters[i]->Pump();
      while (enet_host_service(hosts[i], &e, 0) > 0) {
        // Unlike in the test before, no Connect is sent here. An ENet connection is enough for the
        // fragments to be held and counted.
        if (e.type == ENET_EVENT_TYPE_CONNECT) ++up;
        if (e.type == ENET_EVENT_TYPE_DISCONNECT) ++down;
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
      }
      eaters[i]->Pump();
    }
  };
  ASSERT_TRUE(w.RunUntil([&] {
    pump();
    return up == kAttackers;
  }));
  // Every attacker sends 60 KB packets that never complete until the server lets it go.
  std::vector<uint8_t> chunk(60000, 0x5a);
  // Sending is part of the condition, so the pressure goes on until enough peers are gone. By size
  // alone, eight packets of 60,000 bytes fit in 524,288 and a ninth does not, about one for each
  // attacker.
  ASSERT_TRUE(w.RunUntil([&] {
    for (int i = 0; i < kAttackers; ++i) {
      SendReliable(peers[i], chunk);
      enet_host_flush(hosts[i]);
    }
    pump();
    return down >= kAttackers / 2;
  })) << down
      << " of " << kAttackers << " attackers let go";
  // The player sent no fragments, so it must still be served after the others were let go.
  player.Send(pr::Ping{1.0});
  ASSERT_TRUE(w.RunUntil([&] { return player.Count<pr::Pong>() == 1; }));
  for (ENetHost* h : hosts) enet_host_destroy(h);
  EXPECT_FALSE(player.linkDown);
}
