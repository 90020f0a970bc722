#pragma once
// What a node's metrics endpoint says, in Prometheus' text format: per host and in all, rooms,
// peers, messages and bytes (counters, and per second over the last second), drops, refusals
// by reason, the directory's state and the process's CPU time.
#include <optional>
#include <string>
#include <vector>

#include "server/rooms/ClusterDirectory.hpp"
#include "server/rooms/RoomServer.hpp"

namespace server::rooms {

struct MetricsInput {
  std::vector<ServerStats> hosts;
  double messagesInPerSecond = 0, messagesOutPerSecond = 0;
  std::optional<ClusterDirectory::Stats> directory;  // absent: the process's own directory
  double cpuSeconds = 0;                             // user + system
  double uptimeSeconds = 0;
};

std::string RenderRoomsMetrics(const MetricsInput& in);
// User plus system CPU time of this process so far.
double ProcessCpuSeconds();

}  // namespace server::rooms
