// The real vantrell-rooms under storms that cost the attacker little: connection churn, connect
// storms, lobbies of many peers, held fragments, rooms whose fan-out fills their queues. Rooms of
// bystanders play throughout; what they receive, and how late, is asserted loosely.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <memory>

#include "Bystanders.hpp"

using namespace rooms_test;

namespace {

// ENet clients from `addresses` loopback addresses, `perAddress` at a time from each, that connect,
// say Connect and close again as fast as the server lets them.
class Churn {
 public:
  Churn(uint16_t port, int addresses, int perAddress) {
    enet_address_set_host_ip(&server_, "127.0.0.1");
    server_.port = port;
    for (int i = 0; i < addresses; ++i) {
      ENetAddress local{};
      enet_address_set_host_ip(&local, ("127.0.1." + std::to_string(i + 1)).c_str());
      ENetHost* h = enet_host_create(&local, size_t(perAddress), pr::kChannelCount, 0, 0);
      EXPECT_NE(h, nullptr);
      hosts_.push_back(h);
      for (int k = 0; k < perAddress; ++k) enet_host_connect(h, &server_, pr::kChannelCount, 0);
    }
  }
  ~Churn() {
    for (ENetHost* h : hosts_) enet_host_destroy(h);
  }

  void Pump() {
    static const std::vector<uint8_t> hello = pr::Encode(pr::Connect{pr::kProtocolVersion, "vantrell", "v1", "churn"});
    ENetEvent e;
    for (ENetHost* h : hosts_)
      while (enet_host_service(h, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_CONNECT) {
          SendReliable(e.peer, hello);
          enet_host_flush(h);
          enet_peer_disconnect_now(e.peer, pr::kEnetGoodbyeData);
          ++cycles;
          enet_host_connect(h, &server_, pr::kChannelCount, 0);
        } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
          enet_host_connect(h, &server_, pr::kChannelCount, 0);
        } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
          enet_packet_destroy(e.packet);
        }
      }
  }

  size_t cycles = 0;

 private:
  ENetAddress server_{};
  std::vector<ENetHost*> hosts_;
};

// ENet clients from `addresses` loopback addresses, `perAddress` from each, all connecting at
// once; with `hello` each says Connect and stays in the lobby, without it each stays silent.
class Storm {
 public:
  Storm(uint16_t port, int addresses, int perAddress, bool hello, int firstAddress = 1) : hello_(hello) {
    ENetAddress server{};
    enet_address_set_host_ip(&server, "127.0.0.1");
    server.port = port;
    for (int i = 0; i < addresses; ++i) {
      ENetAddress local{};
      enet_address_set_host_ip(&local, ("127.0.2." + std::to_string(firstAddress + i)).c_str());
      ENetHost* h = enet_host_create(&local, size_t(perAddress), pr::kChannelCount, 0, 0);
      EXPECT_NE(h, nullptr);
      hosts_.push_back(h);
      for (int k = 0; k < perAddress; ++k) enet_host_connect(h, &server, pr::kChannelCount, 0);
    }
  }
  ~Storm() {
    for (ENetHost* h : hosts_) enet_host_destroy(h);
  }

  void Pump() {
    static const std::vector<uint8_t> hello = pr::Encode(pr::Connect{pr::kProtocolVersion, "vantrell", "v1", "storm"});
    ENetEvent e;
    for (ENetHost* h : hosts_)
      while (enet_host_service(h, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_CONNECT) {
          ++up;
          if (hello_) SendReliable(e.peer, hello);
        } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
          received += e.packet->dataLength;
          enet_packet_destroy(e.packet);
        }
      }
  }

  // Sends what is queued (a Connect) without reading anything.
  void Flush() {
    for (ENetHost* h : hosts_) enet_host_flush(h);
  }

  size_t up = 0, received = 0;

 private:
  bool hello_;
  std::vector<ENetHost*> hosts_;
};

}  // namespace

TEST(RoomsProcessStorms, ConnectionChurnCostsNoPlayerItsLatency) {
  RoomsProcess server({"--listen", "127.0.0.1:0", "--config", ShippedConfig()});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  Bystanders players(w);
  players.PlayFor(1.0);
  const std::string calm = players.Text();
  players.Reset();
  Churn churn(server.port, 16, 48);
  players.PlayFor(4.0, [&] { churn.Pump(); });
  EXPECT_GE(churn.cycles, 1000u);
  EXPECT_GE(players.Delivered(), 0.9) << players.Text() << "; calm " << calm;
  EXPECT_LT(players.P99(), 0.2) << players.Text() << "; calm " << calm << "; " << churn.cycles << " cycles";
  EXPECT_FALSE(players.AnyDropped());
}

TEST(RoomsProcessStorms, ConnectStormsFromManyAddressesCostNoPlayerItsLatency) {
  RoomsProcess server({"--listen", "127.0.0.1:0", "--config", ShippedConfig()});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  Bystanders players(w);
  players.PlayFor(1.0);
  const std::string calm = players.Text();
  players.Reset();
  // 2,000 lobby peers and 1,000 silent connections from 90 addresses, all at once.
  Storm lobby(server.port, 60, 33, true);
  Storm silent(server.port, 30, 33, false, 100);
  players.PlayFor(4.0, [&] {
    lobby.Pump();
    silent.Pump();
  });
  EXPECT_GE(lobby.up + silent.up, 2500u);
  EXPECT_GE(players.Delivered(), 0.9) << players.Text() << "; calm " << calm;
  EXPECT_LT(players.P99(), 0.2) << players.Text() << "; calm " << calm;
  EXPECT_FALSE(players.AnyDropped());
}

TEST(RoomsProcessStorms, ManyLobbyPeersThatNeverReadHoldTheServerToItsQueueBudget) {
  SmallSanitizerQuarantineForServers();
  // Pages of 16 KiB; the server may queue 4 MiB for all its peers together.
  RoomsProcess server({"--listen", "127.0.0.1:0", "--config",
                       WriteConfig(R"({"limits": {"maxRoomListBytes": 16384, "maxQueuedBytesTotal": 4194304}})"),
                       "--status-interval", "0.25"});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  Bystanders players(w);
  // 100 rooms listing 1 KB each: a list of about 100 KB.
  pr::RoomOptions fat;
  fat.lobbyProperties = {"k"};
  fat.customProperties = {{"k", std::string(1000, 'f')}};
  for (int i = 0; i < 100; ++i) {
    RawClient& m = w.Add("127.0.3." + std::to_string(1 + i / 50));
    m.Open();
    ASSERT_TRUE(w.RunUntil([&] { return m.linkUp; }));
    m.Send(pr::Connect{pr::kProtocolVersion, "vantrell", "v1", "M"});
    m.Send(pr::JoinOrCreate{"Fat" + std::to_string(i), fat, true});
  }
  ASSERT_TRUE(w.RunUntil([&] {
    players.Tick();
    return server.Log().find("status: rooms 102,") != std::string::npos;
  })) << server.Log();
  const size_t before = ResidentBytes(server.pid);
  players.Reset();

  // 400 lobby peers from 8 addresses say Connect and then never read again.
  Storm deaf(server.port, 8, 50, true, 50);
  ASSERT_TRUE(w.RunUntil([&] {
    players.Tick();
    deaf.Pump();
    return deaf.up == 400;
  }));
  deaf.Flush();
  players.PlayFor(3.0);
  const size_t after = ResidentBytes(server.pid);
  EXPECT_LT(after, before + 16 * kMiB) << "resident " << before / kMiB << " -> " << after / kMiB << " MiB";
  EXPECT_GE(players.Delivered(), 0.9) << players.Text();
  EXPECT_LT(players.P99(), 0.2) << players.Text();
  EXPECT_FALSE(players.AnyDropped());
}

TEST(RoomsProcessStorms, ARoomsFanOutCannotCrowdOutTheOtherRooms) {
  RoomsProcess server({"--listen", "127.0.0.1:0", "--config", ShippedConfig()});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  Bystanders players(w);
  // 32 members of one room, each calling with 4 KB of parameters 200 times a second: 800 KB/s in
  // from each, within its own limits, and 25 MB/s for the room to send on from each. They read
  // what comes without looking at it.
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = server.port;
  std::vector<ENetHost*> hosts;
  for (int h = 0; h < 2; ++h) {
    ENetAddress local{};
    enet_address_set_host_ip(&local, ("127.0.4." + std::to_string(h + 1)).c_str());
    hosts.push_back(enet_host_create(&local, 16, pr::kChannelCount, 0, 0));
    ASSERT_NE(hosts.back(), nullptr);
    for (int i = 0; i < 16; ++i) enet_host_connect(hosts.back(), &address, pr::kChannelCount, 0);
  }
  const std::vector<uint8_t> hello = pr::Encode(pr::Connect{pr::kProtocolVersion, "vantrell", "v1", "Loud"});
  const std::vector<uint8_t> join = pr::Encode(pr::JoinOrCreate{"Loud", {}, true});
  const std::vector<uint8_t> shout = pr::Encode(
      pr::RpcCall{1,
                  "Shout",
                  pr::RpcTarget::Others,
                  {std::string(1000, 'a'), std::string(1000, 'b'), std::string(1000, 'c'), std::string(1000, 'd')}});
  std::vector<ENetPeer*> up;
  auto service = [&] {
    ENetEvent e;
    for (ENetHost* h : hosts)
      while (enet_host_service(h, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_CONNECT) {
          up.push_back(e.peer);
          for (const auto* m : {&hello, &join}) SendReliable(e.peer, *m);
        }
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
      }
  };
  ASSERT_TRUE(w.RunUntil([&] {
    players.Tick();
    service();
    return up.size() == 32;
  }));
  players.Reset();
  double next = Bystanders::Clock();
  players.PlayFor(4.0, [&] {
    service();
    if (Bystanders::Clock() < next) return;
    next += 0.005;
    for (ENetPeer* p : up) SendReliable(p, shout);
    for (ENetHost* h : hosts) enet_host_flush(h);
  });
  for (ENetHost* h : hosts) enet_host_destroy(h);
  EXPECT_GE(players.Delivered(), 0.9) << players.Text();
  EXPECT_LT(players.P99(), 0.2) << players.Text();
  EXPECT_FALSE(players.AnyDropped());
}
