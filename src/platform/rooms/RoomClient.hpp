#pragma once
// The room-service client of one App: connection and its states, the lobby's room list and
// counts, join-or-create and leave, the current room and its players, the master, property
// tables, the shared clock, network instantiation, views, remote calls and streams.
//
// It is an engine::AppService: in frame phase 1 it services its link and delivers what arrived,
// in arrival order, to the App's components (RoomCallbacks) unless the message queue is paused;
// in phase 7 it sends the streams that are due. The link is injected: a loopback link from the
// in-process hub or an EnetClientLink.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/AppService.hpp"
#include "engine/FifoQueue.hpp"
#include "engine/Math.hpp"
#include "platform/rooms/MismatchLog.hpp"
#include "platform/rooms/NetworkView.hpp"
#include "platform/rooms/Room.hpp"
#include "platform/rooms/RoomPlayer.hpp"
#include "platform/rooms/ServerClock.hpp"
#include "protocol/rooms/Link.hpp"
#include "protocol/rooms/Messages.hpp"
#include "protocol/rooms/RoomListState.hpp"

namespace engine {
class App;
class GameObject;
}  // namespace engine

namespace platform {

enum class ConnectionState : uint8_t {
  Disconnected,   // not connected (also the state at construction)
  Connecting,     // the transport is connecting
  Initialising,   // the transport is up; the server has not accepted the app and version yet
  Connected,      // in the lobby or in a room
  Disconnecting,  // closing
};
const char* ConnectionStateName(ConnectionState state);

// The app's room-service settings (from its configuration, not from code).
struct RoomAppSettings {
  std::string appId = "vantrell";
  std::string preferredRegion;      // informative: one server serves one region
  int sendRate = 10;                // stream serialisations per second
  double backgroundTimeout = 45.0;  // seconds without service (or paused) before disconnecting
  // Calls and stream records from members that this client cannot take are logged in full a few
  // times per sender, then counted and summarised this often (MismatchLog).
  double mismatchLogSeconds = 10.0;
};

class RoomClient final : public engine::AppService {
 public:
  static constexpr int kMaxSendRate = 60;
  static constexpr size_t kMaxHeldStreams = 4096;    // stream records kept while paused
  static constexpr int kMaxRedirects = 3;            // hosts one join may be sent on to
  static constexpr size_t kMaxSpareValueLists = 64;  // read records' lists kept for the next ones

  RoomClient(engine::App& app, std::unique_ptr<protocol::rooms::ClientLink> link, RoomAppSettings settings = {});
  ~RoomClient() override;
  RoomClient(const RoomClient&) = delete;
  RoomClient& operator=(const RoomClient&) = delete;

  // ---- connection ----
  // Connects with the app settings and this game version; false (nothing done) unless disconnected.
  bool Connect(const RoomAppSettings& settings, const std::string& gameVersion);
  bool Connect(const std::string& gameVersion) { return Connect(settings_, gameVersion); }
  void Disconnect();
  ConnectionState connectionState() const { return state_; }
  bool isConnected() const { return state_ == ConnectionState::Connected; }
  const RoomAppSettings& appSettings() const { return settings_; }
  const std::string& gameVersion() const { return gameVersion_; }
  void SetPreferredRegion(std::string region) { settings_.preferredRegion = std::move(region); }
  const std::string& preferredRegion() const { return settings_.preferredRegion; }
  // The region of the server this client is connected to ("" before).
  const std::string& region() const { return region_; }
  // Last measured round trip to the server, milliseconds; 0 before the first measurement.
  int ping() const { return ping_; }
  // Disconnect after this many seconds without service (no frames) or with the App paused.
  void SetBackgroundTimeout(double seconds) { settings_.backgroundTimeout = seconds; }
  double backgroundTimeout() const { return settings_.backgroundTimeout; }
  void SetMismatchLogSeconds(double seconds) {
    settings_.mismatchLogSeconds = seconds;
    mismatches_.SetInterval(seconds);
  }

  // ---- lobby ----
  int countOfPlayersOnline() const { return playersOnline_; }
  int countOfRooms() const { return roomsCount_; }
  const std::vector<RoomListEntry>& roomList() const { return roomList_; }

  // ---- rooms ----
  // Used at the next join (and sent with the connection).
  void SetNickname(std::string nickname);
  const std::string& nickname() const { return local_->nickname_; }
  // Joins the named room or creates it with `options`; the outcome is OnJoinedRoom,
  // OnJoinRoomFailed or OnCreateRoomFailed. False when not connected or already in or joining a room.
  // A room on another host of the service is followed there without the caller seeing it: the
  // link reconnects to that host's port and the join is asked again (a lost connection on the
  // way is OnDisconnected, as any other).
  bool JoinOrCreateRoom(const std::string& name, const RoomOptions& options);
  // Leaves the current room; OnLeftRoom follows. False when not in a room.
  bool LeaveRoom();
  bool inRoom() const { return room_ != nullptr; }
  const Room* currentRoom() const { return room_.get(); }

  // ---- players ----
  // Always present; actor 0 outside a room.
  const RoomPlayer& localPlayer() const { return *local_; }
  RoomPlayerPtr localPlayerPtr() const { return local_; }
  // Players of the room in actor order, the local one included; empty outside a room.
  std::vector<RoomPlayerPtr> players() const;
  RoomPlayerPtr GetPlayer(int32_t actor) const;
  // The player after `player` in actor order, wrapping round (itself when alone).
  RoomPlayerPtr NextPlayer(const RoomPlayer& player) const;
  bool isMasterClient() const { return room_ && masterActor_ == local_->actor_; }
  RoomPlayerPtr masterClient() const { return GetPlayer(masterActor_); }
  int32_t masterActor() const { return room_ ? masterActor_ : 0; }
  // Hands the master role to `player`; only the master may (the server refuses others).
  bool SetMasterClient(const RoomPlayer& player);

  // ---- property tables ----
  // One write of several keys, applied by the server as one change and reported to every
  // client, the writer included; this client's copy changes only with that report. A null
  // value removes the key. `expected`: keys that must hold these values (null: be absent).
  bool SetRoomProperties(const Table& changes, const Table& expected = {});
  // Any player's table; the server lets a non-master write only its own. Outside a room the
  // local player's table changes at once and is carried into the next room.
  bool SetPlayerProperties(const RoomPlayer& player, const Table& changes, const Table& expected = {});
  bool SetLocalPlayerProperties(const Table& changes) { return SetPlayerProperties(*local_, changes); }

  // Refusals the server answered this client with since it was made (OnRequestRefused tells
  // each); an honest client of a room with rights should see none.
  uint64_t refusalCount() const { return refusals_; }

  // ---- clock ----
  // The server's clock: seconds since it started, as estimated from the round trips.
  double time() const;

  // ---- incoming messages ----
  // Paused: arrivals are held (in order) and delivered when it runs again.
  void SetMessageQueueRunning(bool running) { queueRunning_ = running; }
  bool isMessageQueueRunning() const { return queueRunning_; }

  // ---- streams ----
  void SetSendRate(int perSecond);
  int sendRate() const { return settings_.sendRate; }

  // ---- network objects ----
  // Builds the template here at once and on every other client of the room (and on later
  // joiners); the root's view gets its number and owner before Awake. Null when not in a room,
  // the template is unknown or the player has no free view number.
  engine::GameObject* Instantiate(const std::string& templateName, engine::Vector3 position,
                                  engine::Quaternion rotation, const ValueList& data = {});
  // Destroys a network-instantiated object here and for all (its owner or the master may).
  void Destroy(engine::GameObject* object);
  NetworkView* FindView(int32_t viewId) const;

  // ---- engine hooks ----
  void OnMainThread() override;
  void AfterLateUpdate() override;

 private:
  friend class NetworkView;
  struct Inbound;

  void RegisterView(NetworkView& view);
  void UnregisterView(NetworkView& view);
  bool SendRpc(NetworkView& view, const std::string& method, RpcTarget target, ValueList params);

  void Send(const protocol::rooms::ClientMessage& message,
            protocol::rooms::Channel channel = protocol::rooms::Channel::Reliable);
  void Drain();
  void Take(protocol::rooms::ServerMessage& m);
  void Deliver();
  void Apply(Inbound& in);
  void RecycleValues(ValueList values);
  // One overload per server message, dispatched with std::visit.
  void Apply(protocol::rooms::Connected& m);
  void Apply(protocol::rooms::ConnectFailed& m);
  void Apply(protocol::rooms::LobbyStats& m);
  void Apply(protocol::rooms::RoomList& m);
  void Apply(protocol::rooms::Joined& m);
  void Apply(protocol::rooms::JoinFailed& m);
  void Apply(protocol::rooms::Left& m);
  void Apply(protocol::rooms::PlayerJoined& m);
  void Apply(protocol::rooms::PlayerLeft& m);
  void Apply(protocol::rooms::MasterSwitched& m);
  void Apply(protocol::rooms::PropertiesChanged& m);
  void Apply(protocol::rooms::Instantiated& m);
  void Apply(protocol::rooms::Destroyed& m);
  void Apply(protocol::rooms::RpcRelayed& m);
  void Apply(protocol::rooms::StreamRelayed& m);
  void Apply(protocol::rooms::Pong& m);
  void Apply(protocol::rooms::Refused& m);
  void Apply(protocol::rooms::Disconnected& m);
  void Apply(protocol::rooms::Redirected& m);
  void ClearRoom();
  void LinkDown(const std::string& reason);
  void SendPing();
  void SendStreams();
  engine::GameObject* Build(const std::string& templateName, engine::Vector3 position, engine::Quaternion rotation,
                            int32_t viewId, int32_t owner, const ValueList& data, const MessageInfo& info);
  std::shared_ptr<RoomPlayer> FindPlayer(int32_t actor) const;
  RoomPlayerPtr SenderRecord(int32_t actor) const;
  double LocalNow() const;
  template <class F>
  void Broadcast(F&& f);

  engine::App& app_;
  std::unique_ptr<protocol::rooms::ClientLink> link_;
  RoomAppSettings settings_;
  std::string gameVersion_;
  ConnectionState state_ = ConnectionState::Disconnected;
  bool everConnected_ = false;  // this connection reached Connected
  bool connectFailQueued_ = false;
  std::string closeReason_;
  std::string region_;
  int ping_ = 0;
  uint64_t refusals_ = 0;
  int playersOnline_ = 0;
  int roomsCount_ = 0;
  std::vector<RoomListEntry> roomList_;
  protocol::rooms::RoomListState lobbyList_;  // puts the server's list updates together

  std::shared_ptr<RoomPlayer> local_;
  std::unique_ptr<Room> room_;
  bool joining_ = false;
  std::string joinName_;  // the join in progress, asked again on the room's host
  RoomOptions joinOptions_;
  int redirects_ = 0;  // of the join in progress
  // Moving to the room's host: the link closes, then connects to `port` and sends Connect.
  struct Hop {
    uint16_t port = 0;
    std::string host;  // empty: the address of the current connection
    bool reconnecting = false;
  };
  std::optional<Hop> hop_;
  bool leaving_ = false;
  int32_t masterActor_ = 0;
  std::map<int32_t, std::shared_ptr<RoomPlayer>> players_;  // actor order

  std::map<int32_t, engine::Ref<NetworkView>> views_;  // by number
  int32_t nextViewSlot_ = 1;

  std::vector<uint8_t> sendBuffer_;     // reused by Send
  std::vector<uint8_t> linkBuffer_;     // reused by Drain
  ValueList streamValues_;              // reused by SendStreams
  std::vector<ValueList> spareValues_;  // lists of records read, refilled by the next records decoded
  engine::FifoQueue<Inbound> inbox_;    // keeps its buffer: a steady stream of records allocates no queue nodes
  size_t heldStreams_ = 0;
  bool queueRunning_ = true;

  ServerClock clock_;
  MismatchLog mismatches_;
  double lastPingSent_ = -1e9;
  int pingsSent_ = 0;

  double lastStreamSend_ = -1e9;
  double lastService_ = -1;
  double pausedSince_ = -1;
};

}  // namespace platform
