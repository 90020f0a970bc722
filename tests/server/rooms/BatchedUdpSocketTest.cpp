// The batched UDP layer beneath ENet: a server host's datagrams go through recvmmsg and sendmmsg
// intact, client hosts of the same process keep libenet's own path, and datagrams ENet cannot use
// are dropped without disturbing the rest.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "server/rooms/BatchedUdpSocket.hpp"

using server::rooms::BatchedUdpSocket;

namespace {

// A payload that names its sender and sequence, so that a byte out of place shows.
std::vector<uint8_t> Payload(size_t peer, size_t seq, size_t length) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = uint8_t(peer * 131 + seq * 31 + i * 7);
  return bytes;
}

struct EnetOnce {
  EnetOnce() { enet_initialize(); }
};

// Room for a burst in the kernel, and no throttle dropping unreliable packets: loopback loses
// nothing else, so every echo is due.
void Roomy(ENetHost* host) {
  enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, 8 * 1024 * 1024);
  enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, 8 * 1024 * 1024);
}
void NoThrottle(ENetPeer* peer) {
  enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
}

// A server host on a batched socket that echoes every packet to its sender on the same channel.
struct EchoServer {
  ENetHost* host = nullptr;
  std::unique_ptr<BatchedUdpSocket> socket;
  uint16_t port = 0;
  int errors = 0;  // enet_host_service calls that failed

  EchoServer() {
    static EnetOnce once;
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    host = enet_host_create(&a, 256, 2, 0, 0);
    Roomy(host);
    ENetAddress bound{};
    enet_socket_get_address(host->socket, &bound);
    port = bound.port;
    socket = std::make_unique<BatchedUdpSocket>(host->socket);
  }
  ~EchoServer() {
    socket.reset();
    enet_host_destroy(host);
  }
  // One pass as EnetServerHost makes it: wait on the batch, read everything, send in one flush.
  void Pass() {
    socket->Wait(1);
    ENetEvent e;
    for (int r = enet_host_service(host, &e, 0); r != 0;
         r = enet_host_check_events(host, &e) > 0 ? 1 : enet_host_service(host, &e, 0)) {
      if (r < 0) {
        ++errors;
        break;
      }
      if (e.type == ENET_EVENT_TYPE_CONNECT) NoThrottle(e.peer);
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        ENetPacket* echo = enet_packet_create(e.packet->data, e.packet->dataLength, e.packet->flags);
        enet_peer_send(e.peer, e.channelID, echo);
        enet_packet_destroy(e.packet);
      }
    }
    enet_host_flush(host);
    socket->Flush();
  }
};

ENetHost* ClientHost() {
  ENetAddress a{};
  enet_address_set_host_ip(&a, "127.0.0.1");
  ENetHost* host = enet_host_create(&a, 64, 2, 0, 0);
  if (host) Roomy(host);
  return host;
}

ENetPeer* Connect(ENetHost* client, uint16_t port) {
  ENetAddress to{};
  enet_address_set_host_ip(&to, "127.0.0.1");
  to.port = port;
  return enet_host_connect(client, &to, 2, 0);
}

// Runs the server and the clients until `done`, bounded by a generous deadline (not a timing check).
bool RunUntil(EchoServer& server, const std::vector<ENetHost*>& clients,
              const std::function<void(ENetHost*, ENetEvent&)>& onEvent, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    server.Pass();
    for (ENetHost* c : clients) {
      ENetEvent e;
      while (enet_host_service(c, &e, 0) > 0) {
        onEvent(c, e);
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
      }
    }
  }
  return true;
}

int RawSocketTo(uint16_t port, sockaddr_in& to) {
  to = sockaddr_in{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return socket(AF_INET, SOCK_DGRAM, 0);
}

}  // namespace

TEST(BatchedUdpSocket, ManyPeersExchangeIntactPacketsThroughBatchedReadsAndWrites) {
  ASSERT_TRUE(BatchedUdpSocket::interposed()) << "libenet does not call this process's socket functions";
  EchoServer server;
  ASSERT_TRUE(server.socket->batching());
  // Three client hosts (libenet's own socket path) of 20 peers each.
  constexpr size_t kHosts = 3, kPeersPerHost = 20;
  // Sizes: tiny, one datagram, a full MTU's worth, and fragmented ones (reliable and not).
  const std::vector<size_t> sizes = {1, 200, 1300, 3000, 20000};
  std::vector<ENetHost*> clients;
  std::vector<ENetPeer*> peers;
  for (size_t h = 0; h < kHosts; ++h) {
    clients.push_back(ClientHost());
    ASSERT_NE(clients.back(), nullptr);
    for (size_t p = 0; p < kPeersPerHost; ++p) {
      peers.push_back(Connect(clients.back(), server.port));
      peers.back()->data = reinterpret_cast<void*>(peers.size() - 1);
    }
  }
  size_t connected = 0, echoed = 0, wrong = 0;
  auto onEvent = [&](ENetHost*, ENetEvent& e) {
    if (e.type == ENET_EVENT_TYPE_CONNECT) {
      ++connected;
      NoThrottle(e.peer);
      const size_t index = reinterpret_cast<size_t>(e.peer->data);
      for (size_t s = 0; s < sizes.size(); ++s) {
        auto bytes = Payload(index, s, sizes[s]);
        const bool reliable = s % 2 == 0;
        enet_peer_send(e.peer, reliable ? 0 : 1,
                       enet_packet_create(bytes.data(), bytes.size(),
                                          reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT));
      }
    } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
      const size_t index = reinterpret_cast<size_t>(e.peer->data);
      bool match = false;
      for (size_t s = 0; s < sizes.size(); ++s)
        if (e.packet->dataLength == sizes[s] &&
            Payload(index, s, sizes[s]) == std::vector<uint8_t>(e.packet->data, e.packet->data + e.packet->dataLength))
          match = true;
      ++(match ? echoed : wrong);
    }
  };
  ASSERT_TRUE(RunUntil(server, clients, onEvent, [&] { return echoed + wrong == peers.size() * sizes.size(); }))
      << "connected " << connected << ", echoed " << echoed;
  EXPECT_EQ(connected, peers.size());
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(server.errors, 0);
  const auto& c = server.socket->counters();
  EXPECT_GT(c.received, peers.size() * sizes.size());
  EXPECT_GT(c.sent, peers.size() * sizes.size());
  // Batched both ways: fewer system calls than datagrams.
  EXPECT_LT(c.receiveCalls, c.received);
  EXPECT_LT(c.sendCalls, c.sent);
  EXPECT_EQ(c.dropped, 0u);
  EXPECT_EQ(c.sendFailures, 0u);
  for (ENetHost* h : clients) enet_host_destroy(h);
}

TEST(BatchedUdpSocket, EmptyAndOversizedDatagramsAreDroppedAndTheRestGetThrough) {
  EchoServer server;
  ENetHost* client = ClientHost();
  ENetPeer* peer = Connect(client, server.port);
  bool up = false;
  size_t echoes = 0;
  auto onEvent = [&](ENetHost*, ENetEvent& e) {
    if (e.type == ENET_EVENT_TYPE_CONNECT) up = true;
    if (e.type == ENET_EVENT_TYPE_RECEIVE) ++echoes;
  };
  ASSERT_TRUE(RunUntil(server, {client}, onEvent, [&] { return up; }));

  // Junk first, queued in the server's socket ahead of the peer's packets: an empty datagram (a
  // zero-length read, which ENet takes for an empty socket), one just past ENet's largest and one
  // of 60 KB (truncated reads, which fail a whole service call in libenet), several times over.
  sockaddr_in to{};
  const int raw = RawSocketTo(server.port, to);
  ASSERT_GE(raw, 0);
  const std::vector<uint8_t> big(60000, 0xAB);
  const size_t junkSizes[] = {0, BatchedUdpSocket::kMaxDatagram + 1, big.size()};
  constexpr int kRounds = 100;  // more than one receive batch of junk
  for (int round = 0; round < kRounds; ++round)
    for (size_t size : junkSizes)
      ASSERT_EQ(sendto(raw, big.data(), size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), ssize_t(size));
  const auto payload = Payload(1, 2, 500);
  for (int i = 0; i < 10; ++i)
    enet_peer_send(peer, 0, enet_packet_create(payload.data(), payload.size(), ENET_PACKET_FLAG_RELIABLE));
  enet_host_flush(client);

  ASSERT_TRUE(RunUntil(server, {client}, onEvent, [&] { return echoes == 10; }));
  EXPECT_EQ(server.errors, 0);
  EXPECT_EQ(server.socket->counters().dropped, uint64_t(kRounds) * 3);
  close(raw);
  enet_host_destroy(client);
}

TEST(BatchedUdpSocket, WakeEndsAWaitAndAnUnattachedSocketStillWaits) {
  EchoServer server;
  server.socket->Wake();
  EXPECT_FALSE(server.socket->Wait(60000));  // returns at once: woken, nothing to read

  // A second layer on the same socket cannot attach; it batches nothing but waits all the same.
  BatchedUdpSocket second(server.host->socket);
  EXPECT_FALSE(second.batching());
  sockaddr_in to{};
  const int raw = RawSocketTo(server.port, to);
  const uint8_t byte = 1;
  ASSERT_EQ(sendto(raw, &byte, 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 1);
  EXPECT_TRUE(second.Wait(60000));
  close(raw);
}
