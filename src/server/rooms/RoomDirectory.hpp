#pragma once
// What the hosts of one room service share: which host each room lives on (room names are unique
// per app id and game version across all hosts, and a new room is placed on a host with seats
// for it and the fewest rooms), every room's lobby-list entry, the online counts, the connections
// per address and each host's connection slots.
// Each host runs its own RoomServer on its own thread; they meet only here, under one lock, and
// only on connects, joins, leaves and listed changes (never per stream record).
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "protocol/rooms/Messages.hpp"
#include "server/rooms/ClusterDirectory.hpp"
#include "server/rooms/ServerConfig.hpp"

namespace server::rooms {

class RoomDirectory {
 public:
  // The service's limits from its config; a placed room waits 2 × connectTimeoutSeconds for its
  // creator (the time to close one connection and open another, with room to spare).
  RoomDirectory(size_t hosts, const ServerConfig& config);

  size_t Hosts() const { return ports_.size(); }
  // The UDP port of each host, for redirects; set before the hosts run.
  void SetPort(size_t host, uint16_t port) { ports_.at(host) = port; }
  uint16_t Port(size_t host) const { return ports_.at(host); }
  // Shares the directory with other nodes from now on (before the hosts run): rooms this process
  // does not hold are looked up, claimed and listed there. Starts it.
  void Join(std::shared_ptr<ClusterDirectory> cluster);
  // Stops sharing (the node leaves the cluster's lists at once).
  void Leave();
  ClusterDirectory* Cluster() const { return cluster_.get(); }
  // The clock every host's server time counts from.
  std::chrono::steady_clock::time_point Epoch() const { return epoch_; }

  // ---- peers ----
  // A peer of this app key passed Connect; false (nothing counted) when the service is full.
  bool AddPeer(const std::string& appKey, size_t host);
  void RemovePeer(const std::string& appKey, size_t host);
  // A transport connection from this IPv4 address; false (nothing counted) past the limit.
  bool AddConnection(uint32_t address);
  void RemoveConnection(uint32_t address);
  // A host's transport slots: taken (connected, connecting or leaving) and all it has. A host
  // that never reported counts as having room.
  void SetSlots(size_t host, size_t taken, size_t total);

  // ---- rooms ----
  struct Placement {
    // Busy: the asker's address already has as many rooms waiting for their creators as it may.
    // Unavailable: the shared directory cannot be reached, so nothing beyond this node's own
    // rooms can be settled.
    enum class Kind : uint8_t { Here, Elsewhere, NotFound, Full, Busy, Unavailable } kind = Kind::NotFound;
    size_t host = 0;
    // Elsewhere: where the joiner goes (an empty address: this process, another of its hosts).
    std::string address;
    uint16_t port = 0;
  };
  // What asks for a new room: the asker's IPv4 address (0: unknown, e.g. in process) and the
  // players the room takes.
  struct Asker {
    uint32_t address = 0;
    size_t seats = 1;
  };
  // Where a JoinOrCreate for this room goes, asked by `host`. A new room (with `create`) is
  // reserved on a host with free slots for its seats, the one with the fewest rooms among them
  // (this one on a tie); when no host has that many free, on the one with the most. It counts
  // against the room limit and its asker's address until it is created there or its reservation
  // lapses; every call lets lapse whatever reservation is due, of any app key.
  Placement Place(const std::string& appKey, const std::string& name, size_t host, bool create, Asker asker);
  // The room now exists on `host` (reserved there or not); returns its serial (list order).
  uint64_t Created(const std::string& appKey, size_t host, protocol::rooms::RoomInfo entry);
  // Its list entry changed (players, listed properties).
  void Update(const std::string& appKey, size_t host, const protocol::rooms::RoomInfo& entry);
  void Closed(const std::string& appKey, const std::string& name, size_t host);

  // ---- lobby ----
  struct Counts {
    int32_t online = 0;
    int32_t rooms = 0;
  };
  Counts CountsOf(const std::string& appKey) const;
  // List entries of every host's rooms of this app key by serial, in creation order.
  std::vector<std::pair<uint64_t, protocol::rooms::RoomInfo>> Listing(const std::string& appKey) const;
  // App keys whose list (true) or only counts (false) another host changed since the last call.
  std::vector<std::pair<std::string, bool>> TakeChanges(size_t host);

 private:
  using Clock = std::chrono::steady_clock;
  struct Entry {
    size_t host = 0;
    uint64_t serial = 0;  // 0 while only reserved
    Clock::time_point reservedUntil;
    uint32_t address = 0;  // of the asker, while only reserved
    protocol::rooms::RoomInfo info;
  };
  struct Reservation {
    Clock::time_point until;
    std::string appKey, name;
  };
  struct Slots {
    size_t taken = 0, total = 0;  // total 0: never reported
  };
  struct AppLobby {
    std::map<std::string, Entry> rooms;         // by name
    std::map<uint64_t, const Entry*> bySerial;  // created rooms
    int32_t online = 0;
  };
  void Changed(const std::string& appKey, size_t from, bool list);
  void Lapse(Clock::time_point now);
  void Unreserved(const Entry& e);
  size_t Target(size_t host, size_t seats) const;
  Placement PlaceInCluster(const std::string& appKey, const std::string& name, size_t host, bool create, Asker asker);
  Placement Reserve(const std::string& appKey, const std::string& name, size_t host, Asker asker,
                    Clock::time_point now);
  LocalState Local() const;

  const size_t maxRooms_, maxPeers_, maxPeersPerAddress_, maxReservationsPerAddress_;
  const Clock::duration reserve_;
  const Clock::time_point epoch_;
  std::vector<uint16_t> ports_;
  mutable std::mutex mutex_;
  std::map<std::string, AppLobby> lobbies_;  // by app key
  std::vector<size_t> roomsOn_;              // rooms (and reservations) per host
  size_t rooms_ = 0, online_ = 0;
  uint64_t nextSerial_ = 1;
  std::unordered_map<uint32_t, size_t> connections_;
  std::deque<Reservation> reservations_;              // in expiry order (every one lasts reserve_)
  std::unordered_map<uint32_t, size_t> reservedBy_;   // live reservations per asker address
  std::vector<Slots> slots_;                          // per host
  std::vector<std::map<std::string, bool>> changes_;  // per host
  std::shared_ptr<ClusterDirectory> cluster_;
};

}  // namespace server::rooms
