// The real vantrell-rooms with several hosts: where new rooms go. Rooms placed on another host
// wait there a while for their creators; those waits lapse on time whoever asks next, one address
// holds only a few at once, and a host whose slots are all taken gets no new rooms.
#include <enet/enet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "UdpWorld.hpp"

using namespace rooms_test;

namespace {

size_t StatusLineCount(const RoomsProcess& server) { return CountOf(server.Log(), "status: "); }

size_t Replies(const RawClient& c) {
  return c.Count<pr::Redirected>() + c.Count<pr::JoinFailed>() + c.Count<pr::Joined>();
}

bool Refused(const RawClient& c, const std::string& words) {
  for (const auto& f : c.All<pr::JoinFailed>())
    if (f.reason.find(words) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(RoomsPlacement, ReservationsLapseWhateverKeyAsksAndOneAddressHoldsFew) {
  // Reservations last 2 × connectTimeoutSeconds: 2 s here.
  RoomsProcess server({"--listen", "127.0.0.1:0", "--config", WriteConfig(R"({"connectTimeoutSeconds": 1.0,
                                       "limits": {"maxRooms": 8, "maxReservationsPerAddress": 4}})"),
                       "--hosts", "4", "--status-interval", "0.2"});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  RawClient& anchor = w.InRoom("Anchor", "Anchor");  // the lobby's host holds a room: new ones go elsewhere

  // Attackers: every connection a new game version, every create sent elsewhere and never followed.
  // They go on from address to address until the server has no room left.
  bool full = false;
  size_t firstAddressRedirects = 0;
  bool firstAddressRefused = false;
  for (int address = 3; address < 12 && !full; ++address) {
    const std::string from = "127.0.0." + std::to_string(address);
    for (int c = 0; c < 3 && !full; ++c) {
      RawClient& a = w.Add(from);
      a.Open();
      ASSERT_TRUE(w.RunUntil([&] { return a.linkUp; }));
      a.Send(pr::Connect{pr::kProtocolVersion, "vantrell", fmt::format("junk{}-{}", address, c), "A"});
      for (int r = 0; r < 4; ++r) a.Send(pr::JoinOrCreate{fmt::format("X{}-{}-{}", address, c, r), {}, true});
      ASSERT_TRUE(w.RunUntil([&] { return Replies(a) == 4; })) << server.Log();
      full = Refused(a, "no room for more rooms");
      if (address == 3) {
        firstAddressRedirects += a.Count<pr::Redirected>();
        firstAddressRefused = firstAddressRefused || Refused(a, "from this address");
      }
    }
  }
  EXPECT_LE(firstAddressRedirects, 4u) << "rooms one address left waiting";
  EXPECT_TRUE(firstAddressRefused);
  ASSERT_TRUE(full) << "the attackers should fill the server";

  // An honest player of another version asks again at every status line: once the reservations
  // have lapsed it gets its room.
  RawClient& honest = w.Connected("Honest", "127.0.0.2");
  honest.Send(pr::JoinOrCreate{"Honest", {}, true});
  size_t lines = StatusLineCount(server);
  ASSERT_TRUE(w.RunUntil(
      [&] {
        if (honest.Count<pr::Joined>() + honest.Count<pr::Redirected>() > 0) return true;
        if (StatusLineCount(server) > lines && honest.Count<pr::JoinFailed>() > 0) {
          lines = StatusLineCount(server);
          honest.Clear();
          honest.Send(pr::JoinOrCreate{"Honest", {}, true});
        }
        return false;
      },
      20))
      << server.Log();
  EXPECT_FALSE(anchor.linkDown);
}

TEST(RoomsPlacement, AHostWhoseSlotsAreAllTakenGetsNoNewRooms) {
  // 40 slots a host; rooms of 16.
  RoomsProcess server({"--listen", "127.0.0.1:0", "--config", WriteConfig(R"({"connectTimeoutSeconds": 30.0,
                                       "limits": {"maxPeers": 40, "maxPlayersPerRoom": 16}})"),
                       "--hosts", "2", "--status-interval", "0.2"});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  RawClient& anchor = w.InRoom("Anchor", "Anchor");
  RawClient& probe = w.Connected("Probe");
  probe.Send(pr::JoinOrCreate{"Probe", {}, true});
  ASSERT_TRUE(w.RunUntil([&] { return probe.Count<pr::Redirected>() == 1; })) << server.Log();
  const uint16_t other = uint16_t(probe.Last<pr::Redirected>()->port);

  // Silent connections take every slot of the other host (they never say Connect).
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = other;
  ENetAddress local{};
  enet_address_set_host_ip(&local, "127.0.0.3");
  ENetHost* silent = enet_host_create(&local, 60, pr::kChannelCount, 0, 0);
  ASSERT_NE(silent, nullptr);
  for (int i = 0; i < 60; ++i) enet_host_connect(silent, &address, pr::kChannelCount, 0);
  size_t up = 0;
  auto pumpSilent = [&] {
    ENetEvent e;
    while (enet_host_service(silent, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) ++up;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
  };
  ASSERT_TRUE(w.RunUntil([&] {
    pumpSilent();
    return up >= 40;
  })) << up;
  const size_t lines = StatusLineCount(server);
  ASSERT_TRUE(w.RunUntil([&] {
    pumpSilent();
    return StatusLineCount(server) >= lines + 2;
  }));

  // New rooms stay on the host where their players can connect.
  for (int i = 0; i < 3; ++i) {
    RawClient& c = w.Connected("C" + std::to_string(i));
    c.Send(pr::JoinOrCreate{"R" + std::to_string(i), {}, true});
    ASSERT_TRUE(w.RunUntil([&] {
      pumpSilent();
      return Replies(c) == 1;
    }));
    EXPECT_EQ(c.Count<pr::Joined>(), 1u) << "room " << i << " was sent to the full host";
  }
  enet_host_destroy(silent);
  EXPECT_FALSE(anchor.linkDown);
}
