#pragma once
// The cluster directory on Redis. Keys, under "vr:<cluster>:":
//   nodes              set of node ids that have registered
//   node:<id>          hash: "info" (JSON: address, ports, load, online counts by app key) and one
//                      field "r:<serial>:<port>:<hex app key>" per listed room (its RoomList entry in
//                      the room protocol's encoding); expires unless renewed
//   name:<hex app key>:<hex name>   the id of the node that holds (or was given) the name; SET NX
//                      semantics by script, so two creators of one name on two nodes make one room
//   version            bumped on every change, so an unchanged cluster costs one GET per poll
// Everything a node wrote expires `expirySeconds` after its last renewal, so a node killed outright
// leaves every lobby within that time. The node's thread renews every expirySeconds / 5, publishes
// changes within a poll (0.1 s) and reads the others' changes as often.
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "server/rooms/ClusterDirectory.hpp"
#include "server/rooms/ServerConfig.hpp"
#include "server/rooms/ServerLog.hpp"

namespace server::rooms {

class RedisClient;

class RedisDirectory final : public ClusterDirectory {
 public:
  // `publicHost`: this node's address for players; `hosts`: its ENet hosts (one connection each).
  RedisDirectory(const DirectoryConfig& config, std::string publicHost, size_t hosts, ServerLog log,
                 double logIntervalSeconds);
  ~RedisDirectory() override;

  void Start(StateSource source, ChangeHandler changed) override;
  void Stop() override;
  bool Available() const override { return available_; }
  Where ChooseNode(size_t localRooms, size_t localMaxRooms) override;
  Where Claim(size_t host, const std::string& appKey, const std::string& name, const Where& node,
              double seconds) override;
  Where Locate(size_t host, const std::string& appKey, const std::string& name) override;
  void Release(const std::string& appKey, const std::string& name) override;
  void MarkDirty() override;
  uint64_t NewSerial() override;
  std::vector<RemoteRoom> RemoteRooms(const std::string& appKey) const override;
  int32_t RemoteOnline(const std::string& appKey) const override;
  Stats Status() const override;

  const std::string& NodeId() const { return nodeId_; }

 private:
  struct Node {
    std::string host;
    std::vector<uint16_t> ports;
    size_t rooms = 0, maxRooms = 0;
    size_t placed = 0;  // rooms sent there since its load was last read
    std::map<std::string, int32_t> online;
    std::map<std::string, std::vector<RemoteRoom>> listed;  // by app key, in serial order
  };
  struct HostConnection;

  void Run();
  bool Push(bool full);
  bool Pull(bool full);
  void ReleaseQueued();
  void SetAvailable(bool ok, const std::string& error);
  Where NodeWhere(const std::string& id, const std::string& appKey, const std::string& name) const;  // under mutex_
  std::string Key(const std::string& rest) const { return prefix_ + rest; }
  std::string NameKey(const std::string& appKey, const std::string& name) const;

  const DirectoryConfig config_;
  const std::string publicHost_;
  const std::string prefix_;
  const std::string nodeId_;
  ServerLog log_;
  const double logInterval_;
  std::unique_ptr<RedisClient> redis_;  // the directory thread's
  std::vector<std::unique_ptr<HostConnection>> hostConnections_;
  StateSource source_;
  ChangeHandler changed_;

  std::atomic<bool> available_{false};
  std::atomic<uint64_t> failures_{0};
  std::atomic<uint64_t> lastSerial_{0};
  mutable std::mutex mutex_;  // the cache below and the queues
  std::condition_variable wake_;
  bool dirty_ = true, stopping_ = false;
  std::vector<std::pair<std::string, std::string>> releases_;
  std::map<std::string, Node> nodes_;           // other nodes, by id
  double lastGoodPull_ = 0;                     // on the thread's clock
  double lastComplaint_ = 0;                    // when the log last said Redis was away (0: it is not)
  std::map<std::string, std::string> written_;  // our node hash as last written
  std::string lastVersion_;
  std::set<std::pair<std::string, std::string>> claimed_;  // names renewed with our rooms
  std::thread thread_;
};

}  // namespace server::rooms
