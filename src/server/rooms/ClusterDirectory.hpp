#pragma once
// The part of the room directory that several nodes (vantrell-rooms processes) share: which node
// holds each room name, every node's listed rooms, online counts and load. A RoomDirectory
// without one is the process's own directory (the embedded default); with one, it asks it about
// every room it does not hold itself. RedisDirectory is the implementation; nothing here names
// the store.
//
// Calls that reach the store (Claim, Locate) block the calling host for one round trip at most
// (the store's timeout); everything else reads a cache the implementation keeps fresh on its own
// thread. While the store is unreachable, Available() is false and callers refuse what needs it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "protocol/rooms/Messages.hpp"

namespace server::rooms {

// What this node holds, for the directory to publish.
struct LocalRoom {
  std::string appKey;
  uint64_t serial = 0;
  uint16_t port = 0;  // of the host it lives on
  protocol::rooms::RoomInfo info;
};
struct LocalState {
  std::vector<LocalRoom> rooms;                         // created rooms
  std::vector<std::pair<std::string, int32_t>> online;  // by app key
  std::vector<uint16_t> ports;                          // of this node's hosts
  size_t roomCount = 0, maxRooms = 0;                   // reservations count too
};

class ClusterDirectory {
 public:
  // Where a name is, as the cluster knows it.
  struct Where {
    enum class Kind : uint8_t { Mine, Other, Absent, Unavailable } kind = Kind::Absent;
    std::string node;  // Other: the node's id
    std::string host;  // Other: the node's address for players
    uint16_t port = 0;
  };
  struct RemoteRoom {
    uint64_t serial = 0;
    uint16_t port = 0;  // of the node's host that holds it
    protocol::rooms::RoomInfo info;
  };
  // Called (from the directory's thread) with the app keys whose remote list (true) or only
  // counts (false) changed.
  using ChangeHandler = std::function<void(const std::string& appKey, bool list)>;
  using StateSource = std::function<LocalState()>;

  virtual ~ClusterDirectory() = default;

  // Starts publishing what `source` says and reporting changes; before the hosts run.
  virtual void Start(StateSource source, ChangeHandler changed) = 0;
  virtual void Stop() = 0;
  virtual bool Available() const = 0;

  // The node a new room should go to: the least-loaded one with free slots (this one on a tie),
  // as Mine or Other; Absent when every node is full.
  virtual Where ChooseNode(size_t localRooms, size_t localMaxRooms) = 0;
  // Claims `name` for the chosen node (Mine: this one) for `seconds`: Mine when the claim holds,
  // Other with the holder's address when another node holds it, Unavailable when the store
  // cannot be asked. `host` is the asking host (each has its own connection).
  virtual Where Claim(size_t host, const std::string& appKey, const std::string& name, const Where& node,
                      double seconds) = 0;
  // Which node holds `name` (Mine: this node's claim, a room not made here yet).
  virtual Where Locate(size_t host, const std::string& appKey, const std::string& name) = 0;
  // The name is free again (the room closed here); done in the background.
  virtual void Release(const std::string& appKey, const std::string& name) = 0;
  // This node's rooms or counts changed: published soon, in the background.
  virtual void MarkDirty() = 0;
  // A serial for a new room of this node: unique across the cluster and in creation order.
  virtual uint64_t NewSerial() = 0;

  // The other nodes' rooms and counts of one app key, from the cache.
  virtual std::vector<RemoteRoom> RemoteRooms(const std::string& appKey) const = 0;
  virtual int32_t RemoteOnline(const std::string& appKey) const = 0;

  // For operators: reachability, the nodes seen, and how often the store failed.
  struct Stats {
    bool available = false;
    size_t nodes = 0;  // this one included
    size_t remoteRooms = 0;
    uint64_t failures = 0;  // store calls that failed (unreachable, timed out)
  };
  virtual Stats Status() const = 0;
};

}  // namespace server::rooms
