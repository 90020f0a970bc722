#pragma once
// Raw protocol clients against the real vantrell-rooms over UDP, and what the tests read of the
// process: its config, its log and its resident memory.
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RawClient.hpp"
#include "support/EnetTestLink.hpp"
#include "support/RoomsProcess.hpp"

namespace rooms_test {

class UdpWorld {
 public:
  explicit UdpWorld(uint16_t port) : port_(port) {}

  // `localHost` picks the client's own address (another 127.x address is another IP to the server);
  // `port` another host of the service (0: the world's).
  RawClient& Add(const std::string& localHost = {}, uint16_t port = 0) {
    clients.push_back(
        std::make_unique<RawClient>(std::make_unique<EnetTestLink>("127.0.0.1", port ? port : port_, localHost)));
    return *clients.back();
  }

  void PumpAll() {
    for (auto& c : clients) {
      if (c->paused) continue;
      c->Pump();
      static_cast<EnetTestLink&>(c->Link()).Flush();
    }
  }

  // Waits on a condition with a generous wall-clock bound.
  bool RunUntil(const std::function<bool()>& done, double seconds = 20) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      PumpAll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  RawClient& Connected(const std::string& nick, const std::string& localHost = {}, uint16_t port = 0) {
    RawClient& c = Add(localHost, port);
    c.Open();
    EXPECT_TRUE(RunUntil([&] { return c.linkUp; }));
    c.Send(pr::Connect{pr::kProtocolVersion, "vantrell", "v1", nick});
    EXPECT_TRUE(RunUntil([&] { return c.Count<pr::Connected>() == 1; }));
    return c;
  }

  RawClient& InRoom(const std::string& nick, const std::string& room, const pr::RoomOptions& options = {},
                    uint16_t port = 0) {
    RawClient& c = Add({}, port);
    c.Open();
    EXPECT_TRUE(RunUntil([&] { return c.linkUp; }));
    c.Send(pr::Connect{pr::kProtocolVersion, "vantrell", "v1", nick});
    c.Send(pr::JoinOrCreate{room, options, true});
    EXPECT_TRUE(RunUntil([&] { return c.Count<pr::Joined>() == 1; }));
    return c;
  }

  std::vector<std::unique_ptr<RawClient>> clients;

 private:
  uint16_t port_;
};

inline std::string WriteConfig(const std::string& text) {
  static int n = 0;
  std::string path =
      "/tmp/vantrell-rooms-test-config-" + std::to_string(getpid()) + "-" + std::to_string(n++) + ".json";
  std::ofstream(path) << text;
  return path;
}

inline std::string ShippedConfig() {
  return std::string(std::getenv("VANTRELL_SOURCE_DIR")) + "/assets/rooms/server.json";
}

inline constexpr size_t kMiB = 1024 * 1024;

// Queues bytes for a raw ENet peer as one reliable packet; a peer that is gone does not take it.
inline void SendReliable(ENetPeer* peer, const std::vector<uint8_t>& bytes) {
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (enet_peer_send(peer, 0, packet) != 0) enet_packet_destroy(packet);
}

// Under AddressSanitizer freed memory waits in a quarantine of up to 256 MB, so resident memory
// would show what was ever allocated rather than what is held; the servers these tests measure
// get a small one.
inline void SmallSanitizerQuarantineForServers() {
  const char* now = std::getenv("ASAN_OPTIONS");
  std::string options = now ? now : "";
  if (options.find("quarantine_size_mb") != std::string::npos) return;
  options += std::string(options.empty() ? "" : ":") + "quarantine_size_mb=4:thread_local_quarantine_size_kb=64";
  setenv("ASAN_OPTIONS", options.c_str(), 1);
}

// Resident memory of a process, from /proc.
inline size_t ResidentBytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return size_t(std::stoull(line.substr(6))) * 1024;
  return 0;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

inline size_t CountOf(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

}  // namespace rooms_test
