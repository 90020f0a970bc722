#pragma once
// Every message between a room-service client and the server, as plain structs. Client
// messages are requests; server messages are replies and events. Each struct names its opcode;
// the codec (Codec.hpp) encodes one message as a msgpack array [opcode, fields...].
//
// Actor numbers start at 1 inside a room; 0 means "the room" where a table owner is named and
// "nobody" where a player is named. Times are seconds on the server's clock unless a field says
// otherwise.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "protocol/rooms/Value.hpp"

namespace protocol::rooms {

// 2: a packet may carry several messages back to back; refusals RoomTooLarge and BadValue.
// 3: the room list comes as updates (whole, then only what changed) in pages; Redirected sends a
//    joiner to the host its room lives on.
// 4: the Team call target; refusals CallDenied, OverBudget and TooManyViews.
//    Redirected names the node's address too (rooms of one lobby live on several machines);
//    JoinFailed DirectoryUnavailable. A client of 3 is refused at Connect with a reason it reads.
inline constexpr uint32_t kProtocolVersion = 4;
inline constexpr int32_t kRoomActor = 0;         // table owner "the room" in SetProperties/PropertiesChanged
inline constexpr int32_t kViewsPerOwner = 1000;  // instantiated view id = owner * 1000 + n, n in 1..999
// The largest server message a client reads (a join snapshot is the largest). The server bounds
// every room's snapshot below it, so both sides agree on what a joiner can take.
inline constexpr size_t kMaxServerMessageBytes = 4 * 1024 * 1024;

// Every enumeration the wire carries has one table of its values and names below its definition;
// the codec accepts exactly the values of the table and names them from it.
template <class E>
struct EnumEntry {
  E value;
  const char* name;
};

enum class ClientOp : uint8_t {
  Connect = 1,
  SetNickname = 2,
  JoinOrCreate = 3,
  Leave = 4,
  SetProperties = 5,
  SetMaster = 6,
  Instantiate = 7,
  Destroy = 8,
  Rpc = 9,
  Stream = 10,
  Ping = 11,
};
inline constexpr EnumEntry<ClientOp> kClientOpValues[] = {
    {ClientOp::Connect, "Connect"},
    {ClientOp::SetNickname, "SetNickname"},
    {ClientOp::JoinOrCreate, "JoinOrCreate"},
    {ClientOp::Leave, "Leave"},
    {ClientOp::SetProperties, "SetProperties"},
    {ClientOp::SetMaster, "SetMaster"},
    {ClientOp::Instantiate, "Instantiate"},
    {ClientOp::Destroy, "Destroy"},
    {ClientOp::Rpc, "Rpc"},
    {ClientOp::Stream, "Stream"},
    {ClientOp::Ping, "Ping"},
};

enum class ServerOp : uint8_t {
  Connected = 64,
  ConnectFailed = 65,
  LobbyStats = 66,
  RoomList = 67,
  Joined = 68,
  JoinFailed = 69,
  Left = 70,
  PlayerJoined = 71,
  PlayerLeft = 72,
  MasterSwitched = 73,
  PropertiesChanged = 74,
  Instantiated = 75,
  Destroyed = 76,
  Rpc = 77,
  Stream = 78,
  Pong = 79,
  Refused = 80,
  Disconnected = 81,
  Redirected = 82,
};
inline constexpr EnumEntry<ServerOp> kServerOpValues[] = {
    {ServerOp::Connected, "Connected"},
    {ServerOp::ConnectFailed, "ConnectFailed"},
    {ServerOp::LobbyStats, "LobbyStats"},
    {ServerOp::RoomList, "RoomList"},
    {ServerOp::Joined, "Joined"},
    {ServerOp::JoinFailed, "JoinFailed"},
    {ServerOp::Left, "Left"},
    {ServerOp::PlayerJoined, "PlayerJoined"},
    {ServerOp::PlayerLeft, "PlayerLeft"},
    {ServerOp::MasterSwitched, "MasterSwitched"},
    {ServerOp::PropertiesChanged, "PropertiesChanged"},
    {ServerOp::Instantiated, "Instantiated"},
    {ServerOp::Destroyed, "Destroyed"},
    {ServerOp::Rpc, "Rpc"},
    {ServerOp::Stream, "Stream"},
    {ServerOp::Pong, "Pong"},
    {ServerOp::Refused, "Refused"},
    {ServerOp::Disconnected, "Disconnected"},
    {ServerOp::Redirected, "Redirected"},
};

enum class RpcTarget : uint8_t {
  All = 0,     // every client of the room; the sender runs it locally at once and the server skips it
  Others = 1,  // every client but the sender
  // The clients whose team (the player property the server is told to read) is the sender's;
  // the sender runs it locally at once. A sender without a team reaches nobody else.
  Team = 2,
};
inline constexpr EnumEntry<RpcTarget> kRpcTargetValues[] = {
    {RpcTarget::All, "All"},
    {RpcTarget::Others, "Others"},
    {RpcTarget::Team, "Team"},
};

// ---- shared records -------------------------------------------------------------------------

struct RoomOptions {
  int32_t maxPlayers = 0;  // 0..255, 0 = unlimited
  bool visible = true;     // listed in the lobby
  bool open = true;        // others may join
  Table customProperties;
  std::vector<std::string> lobbyProperties;  // keys of customProperties shown in the room list
  bool cleanupCacheOnLeave = true;           // a leaving player's instantiated views go with it
  bool operator==(const RoomOptions&) const = default;
};

struct PlayerInfo {
  int32_t actor = 0;
  std::string nickname;
  Table properties;
  bool operator==(const PlayerInfo&) const = default;
};

// One entry of the lobby's room list; `properties` holds only the room's lobby properties.
struct RoomInfo {
  std::string name;
  int32_t playerCount = 0;
  int32_t maxPlayers = 0;
  bool open = true;
  bool visible = true;
  Table properties;
  bool operator==(const RoomInfo&) const = default;
};

// ---- client -> server -----------------------------------------------------------------------

// First message after the transport connects. Rooms are shared only by clients of the same
// app id and game version.
struct Connect {
  static constexpr ClientOp op = ClientOp::Connect;
  uint32_t protocolVersion = kProtocolVersion;
  std::string appId;
  std::string gameVersion;
  std::string nickname;
  bool operator==(const Connect&) const = default;
};

// Name shown to the room's players; takes effect at the next join (the current room keeps the old one).
struct SetNickname {
  static constexpr ClientOp op = ClientOp::SetNickname;
  std::string nickname;
  bool operator==(const SetNickname&) const = default;
};

// Joins the room of that name; creates it with `options` when it does not exist and `create`.
struct JoinOrCreate {
  static constexpr ClientOp op = ClientOp::JoinOrCreate;
  std::string roomName;
  RoomOptions options;
  bool create = true;
  bool operator==(const JoinOrCreate&) const = default;
};

struct Leave {
  static constexpr ClientOp op = ClientOp::Leave;
  bool operator==(const Leave&) const = default;
};

// One change of one table, applied as a whole or refused as a whole. A Null value removes the
// key. When `expected` is not empty, every key in it must currently hold that value (Null: be
// absent), else the write is refused.
struct SetProperties {
  static constexpr ClientOp op = ClientOp::SetProperties;
  int32_t actor = kRoomActor;  // kRoomActor = the room's table, else that player's
  Table changes;
  Table expected;
  bool operator==(const SetProperties&) const = default;
};

// Only the current master may hand the role on.
struct SetMaster {
  static constexpr ClientOp op = ClientOp::SetMaster;
  int32_t actor = 0;
  bool operator==(const SetMaster&) const = default;
};

// The creator picks the view id (its actor * 1000 + n) so that its own copy exists at once;
// the server checks the number and relays to everyone else (and caches it for late joiners).
struct Instantiate {
  static constexpr ClientOp op = ClientOp::Instantiate;
  int32_t viewId = 0;
  std::string templateName;
  Vector3 position;
  Quaternion rotation;
  ValueList data;
  bool operator==(const Instantiate&) const = default;
};

// Destroys an instantiated view for all: by its owner or by the master.
struct Destroy {
  static constexpr ClientOp op = ClientOp::Destroy;
  int32_t viewId = 0;
  bool operator==(const Destroy&) const = default;
};

struct RpcCall {
  static constexpr ClientOp op = ClientOp::Rpc;
  int32_t viewId = 0;
  std::string method;
  RpcTarget target = RpcTarget::All;
  ValueList params;
  bool operator==(const RpcCall&) const = default;
};

// One serialisation of one owned view; sent on the unreliable channel. `sequence` grows by one
// per send of that view; `sendTime` is the sender's estimate of the server clock.
struct StreamUpdate {
  static constexpr ClientOp op = ClientOp::Stream;
  int32_t viewId = 0;
  uint32_t sequence = 0;
  double sendTime = 0;
  ValueList values;
  bool operator==(const StreamUpdate&) const = default;
};

// Clock and round-trip probe; `clientTime` is the client's own clock, echoed back untouched.
struct Ping {
  static constexpr ClientOp op = ClientOp::Ping;
  double clientTime = 0;
  bool operator==(const Ping&) const = default;
};

using ClientMessage = std::variant<Connect, SetNickname, JoinOrCreate, Leave, SetProperties, SetMaster, Instantiate,
                                   Destroy, RpcCall, StreamUpdate, Ping>;

// ---- server -> client -----------------------------------------------------------------------

struct Connected {
  static constexpr ServerOp op = ServerOp::Connected;
  double serverTime = 0;
  std::string region;
  bool operator==(const Connected&) const = default;
};

enum class ConnectFailure : uint8_t { UnknownApp = 1, ProtocolMismatch = 2, ServerFull = 3, BadRequest = 4 };

struct ConnectFailed {
  static constexpr ServerOp op = ServerOp::ConnectFailed;
  ConnectFailure code = ConnectFailure::BadRequest;
  std::string reason;
  bool operator==(const ConnectFailed&) const = default;
};
inline constexpr EnumEntry<ConnectFailure> kConnectFailureValues[] = {
    {ConnectFailure::UnknownApp, "UnknownApp"},
    {ConnectFailure::ProtocolMismatch, "ProtocolMismatch"},
    {ConnectFailure::ServerFull, "ServerFull"},
    {ConnectFailure::BadRequest, "BadRequest"},
};

// Counts for the client's app id and game version; sent to clients outside a room.
struct LobbyStats {
  static constexpr ServerOp op = ServerOp::LobbyStats;
  int32_t playersOnline = 0;
  int32_t rooms = 0;
  bool operator==(const LobbyStats&) const = default;
};

// One page of an update of the lobby's list of visible rooms (creation order), sent to clients
// outside a room when it changed. A client's first update replaces whatever it held (`replace`);
// later ones carry only what changed since the client's previous update: the names of rooms gone,
// then the rooms added or changed (a changed room keeps its place, an added one goes last). An
// update too large for one message comes as several pages, every one but the last with `more`;
// only `replace` on the first. The list a client shows is the one after an update's last page.
// A room's name appears at most once in an update's `rooms`; `removed` names listed rooms.
struct RoomList {
  static constexpr ServerOp op = ServerOp::RoomList;
  bool replace = true;
  std::vector<RoomInfo> rooms;       // added or changed
  std::vector<std::string> removed;  // applied before `rooms`
  bool more = false;                 // pages of this update follow
  bool operator==(const RoomList&) const = default;
};

// An instantiated view, live or replayed from the room's cache.
struct Instantiated {
  static constexpr ServerOp op = ServerOp::Instantiated;
  int32_t viewId = 0;
  int32_t owner = 0;
  std::string templateName;
  Vector3 position;
  Quaternion rotation;
  ValueList data;
  double serverTime = 0;  // when the server accepted the creation
  bool operator==(const Instantiated&) const = default;
};

// Everything a joining client needs; `players` in actor order, `instantiations` in creation order.
struct Joined {
  static constexpr ServerOp op = ServerOp::Joined;
  std::string roomName;
  bool created = false;  // this join created the room
  int32_t localActor = 0;
  int32_t masterActor = 0;
  int32_t maxPlayers = 0;
  bool open = true;
  bool visible = true;
  bool cleanupCacheOnLeave = true;
  std::vector<std::string> lobbyProperties;
  Table properties;
  std::vector<PlayerInfo> players;
  std::vector<Instantiated> instantiations;
  double serverTime = 0;
  bool operator==(const Joined&) const = default;
};

enum class JoinFailure : uint8_t {
  Full = 1,            // the room has reached its maximum players
  Closed = 2,          // the room is not open
  NotFound = 3,        // no such room and create was not asked for
  ServerFull = 4,      // creating would exceed the server's room limit
  InvalidOptions = 5,  // bad name or options
  AlreadyInRoom = 6,
  NotConnected = 7,  // Connect has not been accepted yet
  // The rooms' shared directory cannot be reached: no new rooms and no joins of rooms on other
  // nodes until it returns (rooms of this node still take joiners).
  DirectoryUnavailable = 8,
};
inline constexpr EnumEntry<JoinFailure> kJoinFailureValues[] = {
    {JoinFailure::Full, "Full"},
    {JoinFailure::Closed, "Closed"},
    {JoinFailure::NotFound, "NotFound"},
    {JoinFailure::ServerFull, "ServerFull"},
    {JoinFailure::InvalidOptions, "InvalidOptions"},
    {JoinFailure::AlreadyInRoom, "AlreadyInRoom"},
    {JoinFailure::NotConnected, "NotConnected"},
    {JoinFailure::DirectoryUnavailable, "DirectoryUnavailable"},
};

struct JoinFailed {
  static constexpr ServerOp op = ServerOp::JoinFailed;
  JoinFailure code = JoinFailure::NotFound;
  bool creating = false;  // the failure happened while creating the room
  std::string reason;
  bool operator==(const JoinFailed&) const = default;
};

// Confirms Leave; the client is back in the lobby.
struct Left {
  static constexpr ServerOp op = ServerOp::Left;
  bool operator==(const Left&) const = default;
};

struct PlayerJoined {
  static constexpr ServerOp op = ServerOp::PlayerJoined;
  PlayerInfo player;
  bool operator==(const PlayerJoined&) const = default;
};

// Order when a player goes: Destroyed for each of its views (when the room cleans up), then
// PlayerLeft, then MasterSwitched if it was the master.
struct PlayerLeft {
  static constexpr ServerOp op = ServerOp::PlayerLeft;
  int32_t actor = 0;
  bool timedOut = false;
  bool operator==(const PlayerLeft&) const = default;
};

struct MasterSwitched {
  static constexpr ServerOp op = ServerOp::MasterSwitched;
  int32_t newMaster = 0;
  int32_t previousMaster = 0;  // may have just left the room
  bool operator==(const MasterSwitched&) const = default;
};

// An applied table change, sent to every client of the room including the writer. The keys of
// `changes` are the changed keys; a Null value means the key was removed. `sender` is the true
// writer, stamped by the server (0 when the server itself changed the table, e.g. a nickname).
struct PropertiesChanged {
  static constexpr ServerOp op = ServerOp::PropertiesChanged;
  int32_t actor = kRoomActor;
  int32_t sender = 0;
  Table changes;
  bool operator==(const PropertiesChanged&) const = default;
};

struct Destroyed {
  static constexpr ServerOp op = ServerOp::Destroyed;
  int32_t viewId = 0;
  int32_t sender = 0;  // who destroyed it; 0 when its owner left the room
  bool operator==(const Destroyed&) const = default;
};

struct RpcRelayed {
  static constexpr ServerOp op = ServerOp::Rpc;
  int32_t sender = 0;  // stamped by the server
  int32_t viewId = 0;
  std::string method;
  ValueList params;
  double serverTime = 0;  // when the server relayed it
  bool operator==(const RpcRelayed&) const = default;
};

struct StreamRelayed {
  static constexpr ServerOp op = ServerOp::Stream;
  int32_t sender = 0;  // stamped by the server
  int32_t viewId = 0;
  uint32_t sequence = 0;
  double sendTime = 0;  // the sender's clock time, passed through
  ValueList values;
  bool operator==(const StreamRelayed&) const = default;
};

struct Pong {
  static constexpr ServerOp op = ServerOp::Pong;
  double clientTime = 0;  // echoed from Ping
  double serverTime = 0;
  bool operator==(const Pong&) const = default;
};

enum class Refusal : uint8_t {
  NotConnected = 1,
  NotInRoom = 2,
  WriteDenied = 3,        // a non-master wrote a table other than its own, or a key only the master writes
  ExpectationFailed = 4,  // SetProperties.expected did not match
  NoSuchPlayer = 5,
  NotMaster = 6,
  BadView = 7,        // unknown, foreign or malformed view id
  LimitExceeded = 8,  // too many keys, views, or a value too large
  RoomTooLarge = 9,   // the room's join snapshot would outgrow what a joining client can take
  BadValue = 10,      // a float or double that is not finite
  CallDenied = 11,    // the sender may not make this remote call (the master's, or the view owner's)
  OverBudget = 12,    // past the sender's rate or byte budget for this kind of message or call
  TooManyViews = 13,  // the player has as many live views of this template as it may
};
inline constexpr EnumEntry<Refusal> kRefusalValues[] = {
    {Refusal::NotConnected, "NotConnected"}, {Refusal::NotInRoom, "NotInRoom"},
    {Refusal::WriteDenied, "WriteDenied"},   {Refusal::ExpectationFailed, "ExpectationFailed"},
    {Refusal::NoSuchPlayer, "NoSuchPlayer"}, {Refusal::NotMaster, "NotMaster"},
    {Refusal::BadView, "BadView"},           {Refusal::LimitExceeded, "LimitExceeded"},
    {Refusal::RoomTooLarge, "RoomTooLarge"}, {Refusal::BadValue, "BadValue"},
    {Refusal::CallDenied, "CallDenied"},     {Refusal::OverBudget, "OverBudget"},
    {Refusal::TooManyViews, "TooManyViews"},
};

// A request that was understood but not carried out; the requester's copy stays unchanged.
// Refusals of what an honest client never sends (CallDenied, OverBudget, TooManyViews, a denied
// write of a master's key) are answered once per kind and log interval, however many follow.
struct Refused {
  static constexpr ServerOp op = ServerOp::Refused;
  ClientOp request = ClientOp::SetProperties;
  Refusal code = Refusal::WriteDenied;
  std::string reason;
  bool operator==(const Refused&) const = default;
};

// Sent just before the server closes the connection.
struct Disconnected {
  static constexpr ServerOp op = ServerOp::Disconnected;
  std::string reason;
  bool operator==(const Disconnected&) const = default;
};

// Answers JoinOrCreate when the room lives on another host or node of the service (or is placed
// there): the client connects to `host`:`port` (the same address when `host` is empty), sends
// Connect, and asks again there.
struct Redirected {
  static constexpr ServerOp op = ServerOp::Redirected;
  std::string roomName;
  uint32_t port = 0;  // a UDP port (1 to 65535)
  std::string host;   // a host name or IPv4 address; empty: the address this client is connected to
  bool operator==(const Redirected&) const = default;
};

using ServerMessage = std::variant<Connected, ConnectFailed, LobbyStats, RoomList, Joined, JoinFailed, Left,
                                   PlayerJoined, PlayerLeft, MasterSwitched, PropertiesChanged, Instantiated, Destroyed,
                                   RpcRelayed, StreamRelayed, Pong, Refused, Disconnected, Redirected>;

// A message added to a variant must also get its op in the table, in the same order.
template <class Variant, auto& kTable, size_t... I>
constexpr bool OpsMatch(std::index_sequence<I...>) {
  return std::size(kTable) == sizeof...(I) && ((std::variant_alternative_t<I, Variant>::op == kTable[I].value) && ...);
}
static_assert(OpsMatch<ClientMessage, kClientOpValues>(std::make_index_sequence<std::variant_size_v<ClientMessage>>{}),
              "every client message has its op in kClientOpValues, in variant order");
static_assert(OpsMatch<ServerMessage, kServerOpValues>(std::make_index_sequence<std::variant_size_v<ServerMessage>>{}),
              "every server message has its op in kServerOpValues, in variant order");

}  // namespace protocol::rooms
