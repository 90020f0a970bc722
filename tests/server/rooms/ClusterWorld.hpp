#pragma once
// Three vantrell-rooms nodes on one Redis, each on its own 127.0.0.x address, and raw clients
// that follow redirects from node to node as the room client does.
#include <httplib.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UdpWorld.hpp"
#include "support/RedisProcess.hpp"

namespace rooms_test {

struct Node {
  std::string address;
  std::unique_ptr<RoomsProcess> process;
  uint16_t metricsPort = 0;
  uint16_t port() const { return process->port; }
};

// Raw clients of any nodes, and the nodes' metrics.
class ClusterClients {
 public:
  RawClient& Add(const std::string& host, uint16_t port) {
    clients.push_back(std::make_unique<RawClient>(std::make_unique<EnetTestLink>(host, port)));
    hostOf[clients.back().get()] = host;
    return *clients.back();
  }

  void PumpAll() {
    for (auto& c : clients) {
      c->Pump();
      static_cast<EnetTestLink&>(c->Link()).Flush();
    }
  }

  bool RunUntil(const std::function<bool()>& done, double seconds = 20) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      PumpAll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  RawClient& Connected(const std::string& nick, const Node& node) { return Connected(nick, node.address, node.port()); }
  RawClient& Connected(const std::string& nick, const std::string& host, uint16_t port) {
    RawClient& c = Add(host, port);
    c.Open();
    EXPECT_TRUE(RunUntil([&] { return c.linkUp; })) << host << ":" << port;
    c.Send(pr::Connect{pr::kProtocolVersion, "vantrell", "v1", nick});
    EXPECT_TRUE(RunUntil([&] { return c.Count<pr::Connected>() == 1; }));
    return c;
  }

  // Asks for the room at `from` and follows redirects (to at most 3 more nodes or hosts) as the
  // room client does. The client that ends up in the room, or the last one asked, is returned;
  // `hops` says how many redirects it took.
  RawClient& Join(const std::string& nick, RawClient& from, const std::string& room, bool create, int* hops = nullptr) {
    RawClient* c = &from;
    if (hops) *hops = 0;
    for (int hop = 0; hop <= 3; ++hop) {
      const size_t redirects = c->Count<pr::Redirected>();
      c->Send(pr::JoinOrCreate{room, {}, create});
      EXPECT_TRUE(RunUntil([&] {
        return c->Count<pr::Joined>() > 0 || c->Count<pr::JoinFailed>() > 0 || c->Count<pr::Redirected>() > redirects;
      })) << room;
      if (c->Count<pr::Redirected>() == redirects) return *c;
      const pr::Redirected r = *c->Last<pr::Redirected>();
      const std::string host = r.host.empty() ? hostOf[c] : r.host;
      c->Link().Disconnect();
      c = &Connected(nick, host, uint16_t(r.port));
      if (hops) ++*hops;
    }
    return *c;
  }

  // GET /metrics of a node ("" when it does not answer).
  static std::string Metrics(const Node& node) {
    httplib::Client http(node.address, node.metricsPort);
    http.set_connection_timeout(2, 0);
    http.set_read_timeout(2, 0);
    auto res = http.Get("/metrics");
    return res && res->status == 200 ? res->body : std::string();
  }
  // One sample's value from a scrape (-1 when absent).
  static double Sample(const std::string& scrape, const std::string& series) {
    for (const auto& line : Lines(scrape))
      if (line.rfind(series + " ", 0) == 0) return std::stod(line.substr(series.size() + 1));
    return -1;
  }

  std::vector<std::unique_ptr<RawClient>> clients;
  std::map<const RawClient*, std::string> hostOf;
};

// Nodes on 127.0.0.2, .3, ... sharing a Redis of their own on 127.0.0.1.
class ClusterWorld : public ClusterClients {
 public:
  // `expiry`: the directory's expiry, short so that faults show quickly.
  explicit ClusterWorld(size_t count = 3, double expiry = 2.0) : expiry_(expiry) {
    static int counter = 0;
    cluster_ = "test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    for (size_t k = 0; k < count; ++k) StartNode("127.0.0." + std::to_string(2 + k));
  }

  Node& StartNode(const std::string& address) {
    const std::string config =
        WriteConfig(R"({"directory": {"redis": ")" + redis.Address() + R"(", "cluster": ")" + cluster_ +
                    R"(", "expirySeconds": )" + std::to_string(expiry_) + R"(, "timeoutSeconds": 0.3}, "metrics": ")" +
                    address + R"(:0", "lobbyRefreshSeconds": 0.05, "lobbyChangeDelay": 0.02})");
    auto node = std::make_unique<Node>();
    node->address = address;
    node->process = std::make_unique<RoomsProcess>(
        std::vector<std::string>{"--listen", address + ":0", "--config", config, "--status-interval", "0.5"});
    const std::string& out = node->process->stdoutText;
    const auto at = out.find("metrics on port ");
    if (at != std::string::npos) node->metricsPort = uint16_t(std::atoi(out.c_str() + at + 16));
    nodes.push_back(std::move(node));
    return *nodes.back();
  }

  RedisProcess redis;
  std::vector<std::unique_ptr<Node>> nodes;

 private:
  double expiry_;
  std::string cluster_;
};

}  // namespace rooms_test
