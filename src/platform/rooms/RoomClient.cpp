/*
 * Runs this client's side of the room connection: it turns link events and server messages into
 * room state and into callbacks to the game. OnMainThread drains the link into inbox_ by way of
 * Take, then Deliver applies the queue in order while queueRunning_ holds; AfterLateUpdate writes
 * the view streams and drains again without delivering. Take applies clock, connection and
 * redirect messages on arrival, so state_ can be ahead of what callbacks have been told. Joining,
 * leaving and property writes inside a room only send a request; room_ and players_ change when
 * the answer is delivered. Instantiate, Destroy and most remote calls also act locally at once.
 */
#include "platform/rooms/RoomClient.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/App.hpp"
#include "engine/GameObject.hpp"
#include "platform/rooms/RoomCallbacks.hpp"
#include "protocol/rooms/Codec.hpp"

namespace platform {

namespace pr = protocol::rooms;

namespace {
// Larger messages would make the server drop this client; refuse them here instead.
constexpr size_t kMaxMessageBytes = 16 * 1024;
// Pings: a quick burst after connecting so that the clock settles, then one a second.
constexpr int kQuickPings = 5;
constexpr double kQuickPingInterval = 0.2;
constexpr double kPingInterval = 1.0;

// The server's messages may be larger than what it accepts: a join snapshot carries every table
// and cached instantiation of the room, which the server keeps below this bound.
pr::DecodeLimits ServerMessageLimits() {
  // Only the message size is replaced; every other limit keeps the default that DecodeLimits gives
  // it.
  pr::DecodeLimits l;
  l.maxMessageBytes = pr::kMaxServerMessageBytes;
  return l;
}

// Numbers that are not finite are never taken from the wire: the entries go, and a message that
// carries one in its values is dropped whole.
void DropNonFinite(pr::Table& t) {
  std::erase_if(t, [](const auto& kv) { return !pr::IsFinite(kv.second); });
}
}  // namespace

const char* ConnectionStateName(ConnectionState state) {
  switch (state) {
    case ConnectionState::Disconnected:
      return "Disconnected";
    case ConnectionState::Connecting:
      return "Connecting";
    case ConnectionState::Initialising:
      return "Initialising";
    case ConnectionState::Connected:
      return "Connected";
    case ConnectionState::Disconnecting:
      return "Disconnecting";
  }
  // Reached only by a value outside the enumerators. With no default case above, compilers can
  // warn when a new state is not handled.
  return "?";
}

// One entry of inbox_: a server message, or a connection event queued among the messages so that
// the game sees both in order. `message` counts only for Kind::Message, `reason` only for
// ConnectFailed and Disconnected.
struct RoomClient::Inbound {
  enum class Kind : uint8_t { Message, Connected, ConnectFailed, Disconnected };
  Kind kind = Kind::Message;
  pr::ServerMessage message;
  std::string reason;
};

// Members are initialised in the order the class declares them, whatever the order here.
// mismatches_ reads settings_, so settings_ must stay declared before it. The body also reads
// settings_, as the parameter has been moved from.
RoomClient::RoomClient(engine::App& app, std::unique_ptr<pr::ClientLink> link, RoomAppSettings settings)
    : app_(app),
      link_(std::move(link)),
      settings_(std::move(settings)),
      local_(std::make_shared<RoomPlayer>()),
      mismatches_(app.log, settings_.mismatchLogSeconds) {
  local_->isLocal_ = true;
  SetSendRate(settings_.sendRate);
}

RoomClient::~RoomClient() {
  // Nothing is polled or delivered after this, so the game gets no callback for a close that comes
  // from destruction.
  if (link_ && link_->State() != pr::LinkState::Disconnected) link_->Disconnect();
}

// Local seconds, the one time base for pings, timeouts and stream pacing; time() gives the
// server's.
double RoomClient::LocalNow() const { return app_.time.realtimeSinceStartup; }

// ---- connection -------------------------------------------------------------------------------

bool RoomClient::Connect(const RoomAppSettings& settings, const std::string& gameVersion) {
  // Disconnecting is refused as well: a new attempt has to wait until Drain has seen the link
  // close and LinkDown has set Disconnected.
  if (state_ != ConnectionState::Disconnected) return false;
  // The caller may pass this client's own settings_ back; the address test avoids assigning the
  // record to itself.
  if (&settings != &settings_) settings_ = settings;
  SetSendRate(settings_.sendRate);
  mismatches_.SetInterval(settings_.mismatchLogSeconds);
  gameVersion_ = gameVersion;
  // These two flags decide which callback LinkDown queues for this attempt, so they are cleared
  // before the link starts.
  everConnected_ = false;
  connectFailQueued_ = false;
  closeReason_.clear();
  region_.clear();
  clock_.Reset();
  pingsSent_ = 0;
  // Set before the link starts, because Drain answers the link's Connected event with a handshake
  // only if it finds this state.
  state_ = ConnectionState::Connecting;
  link_->Connect();
  return true;
}

void RoomClient::Disconnect() {
  if (state_ == ConnectionState::Disconnected || state_ == ConnectionState::Disconnecting) return;
  // Only starts the close. The Disconnected state follows when Drain sees the link's event, and
  // OnDisconnected when the queue is delivered. Leaving Connected here also keeps Drain from
  // following a pending move to another host.
  state_ = ConnectionState::Disconnecting;
  link_->Disconnect();
}

void RoomClient::SetNickname(std::string nickname) {
  // Kept even when offline: the handshake in Drain sends whatever name is stored here.
  local_->nickname_ = std::move(nickname);
  if (isConnected()) Send(pr::SetNickname{local_->nickname_});
}

// The lower bound matters to SendStreams, which divides by the rate: a setting of 0 becomes 1, an
// interval of one second.
void RoomClient::SetSendRate(int perSecond) { settings_.sendRate = std::clamp(perSecond, 1, kMaxSendRate); }

void RoomClient::Send(const pr::ClientMessage& message, pr::Channel channel) {
  // A message for a link that is not up is dropped without a log line. That includes a move
  // between hosts, when state_ stays Connected while the link is down.
  if (link_->State() != pr::LinkState::Connected) return;
  // One buffer for every message sent: it keeps its capacity, so sending allocates nothing.
  std::vector<uint8_t>& bytes = sendBuffer_;
  // EncodeAppend adds to the end, so the last message has to go first; clear() keeps the capacity.
  bytes.clear();
  pr::EncodeAppend(message, bytes);
  // Measured on the encoded bytes, the size that goes out: 16384 bytes are still sent, 16385 are
  // not.
  if (bytes.size() > kMaxMessageBytes) {
    app_.log.Error("room service: " + std::string(pr::OpName(pr::ClientOp(pr::PeekOpcode(bytes)))) + " of " +
                   std::to_string(bytes.size()) + " bytes not sent (limit " + std::to_string(kMaxMessageBytes) + ")");
    return;
  }
  link_->Send(channel, bytes);
}

// ---- rooms --------------------------------------------------------------------------------------

bool RoomClient::JoinOrCreateRoom(const std::string& name, const RoomOptions& options) {
  if (!isConnected()) {
    app_.log.Error("room service: cannot join \"" + name + "\" while not connected");
    return false;
  }
  // One join at a time. joining_ stays set until the server answers with Joined or JoinFailed, or
  // the connection goes down.
  if (room_ || joining_) return false;
  joining_ = true;
  // Name and options are kept because a redirect repeats the same join on another host, in
  // Apply(pr::Connected&).
  joinName_ = name;
  joinOptions_ = options;
  redirects_ = 0;
  Send(pr::JoinOrCreate{name, options, true});
  return true;
}

bool RoomClient::LeaveRoom() {
  if (!room_ || leaving_) return false;
  // room_ stays until the server's Left is delivered, so the game still sees the room meanwhile;
  // the flag turns away a second request.
  leaving_ = true;
  Send(pr::Leave{});
  return true;
}

std::vector<RoomPlayerPtr> RoomClient::players() const {
  // A copy that shares the records, so callers can walk it while players come and go.
  std::vector<RoomPlayerPtr> out;
  out.reserve(players_.size());
  for (const auto& [actor, p] : players_) out.push_back(p);
  return out;
}

std::shared_ptr<RoomPlayer> RoomClient::FindPlayer(int32_t actor) const {
  auto it = players_.find(actor);
  return it == players_.end() ? nullptr : it->second;
}

RoomPlayerPtr RoomClient::GetPlayer(int32_t actor) const { return FindPlayer(actor); }

RoomPlayerPtr RoomClient::NextPlayer(const RoomPlayer& player) const {
  if (players_.empty()) return nullptr;
  // The first actor number above the given one, wrapping round at the end. With actors 1, 3 and 7,
  // 3 is followed by 7 and 7 by 1. The given player need not be in the map: 4 also leads to 7. A
  // player alone gets its own record.
  auto it = players_.upper_bound(player.actorNumber());
  return it == players_.end() ? players_.begin()->second : it->second;
}

RoomPlayerPtr RoomClient::SenderRecord(int32_t actor) const {
  // No player has such a number, so the sender in MessageInfo can be null, and handlers have to
  // allow for that.
  if (actor <= 0) return nullptr;
  if (auto p = FindPlayer(actor)) return p;
  // Already gone: a record with only its number.
  auto gone = std::make_shared<RoomPlayer>();
  gone->actor_ = actor;
  return gone;
}

bool RoomClient::SetMasterClient(const RoomPlayer& player) {
  if (!room_) return false;
  // A request only: masterActor_ and the players' master flags change when MasterSwitched is
  // delivered.
  Send(pr::SetMaster{player.actorNumber()});
  return true;
}

bool RoomClient::SetRoomProperties(const Table& changes, const Table& expected) {
  if (!room_) {
    app_.log.Error("room service: room properties written outside a room");
    return false;
  }
  if (changes.empty()) return false;
  // The local table is not touched here. A read straight after this call gives the old values
  // until the server's PropertiesChanged is delivered.
  Send(pr::SetProperties{pr::kRoomActor, changes, expected});
  return true;
}

bool RoomClient::SetPlayerProperties(const RoomPlayer& player, const Table& changes, const Table& expected) {
  if (changes.empty()) return false;
  if (!room_) {
    // Kept by this client and carried into the next room.
    if (!player.isLocal()) return false;
    // Outside a room the change takes effect at once, `expected` is not looked at and no callback
    // is made. Apply(pr::Joined&) later sends the table to the server.
    ApplyChanges(local_->properties_, changes);
    return true;
  }
  // ClearRoom gives the local record number 0 and PlayerJoined refuses numbers of zero or less, so
  // such a record names nobody in the room.
  if (player.actorNumber() <= 0) return false;
  Send(pr::SetProperties{player.actorNumber(), changes, expected});
  return true;
}

double RoomClient::time() const { return clock_.Time(LocalNow()); }

// ---- views and objects --------------------------------------------------------------------------

NetworkView* RoomClient::FindView(int32_t viewId) const {
  // An entry may outlive its view; the reference then yields null, so a null result means either
  // an unknown number or a view that is gone.
  auto it = views_.find(viewId);
  return it == views_.end() ? nullptr : it->second.get();
}

void RoomClient::RegisterView(NetworkView& view) {
  // Number 0 marks a view that has not been given one; such views are never listed.
  if (view.viewId_ == 0) return;
  auto& slot = views_[view.viewId_];
  if (slot.get() && slot.get() != &view)
    app_.log.Error("room service: view number " + std::to_string(view.viewId_) +
                   " is used twice; the newer view takes it");
  slot = engine::Ref<NetworkView>(&view);
}

void RoomClient::UnregisterView(NetworkView& view) {
  auto it = views_.find(view.viewId_);
  // RegisterView lets a newer view take over a number. The entry is erased only if it is still
  // this view's or its view is gone, so an old view's end does not unhook its successor.
  if (it != views_.end() && (it->second.get() == &view || !it->second.get())) views_.erase(it);
}

engine::GameObject* RoomClient::Build(const std::string& templateName, engine::Vector3 position,
                                      engine::Quaternion rotation, int32_t viewId, int32_t owner, const ValueList& data,
                                      const MessageInfo& info) {
  if (!app_.templates.Has(templateName)) {
    app_.log.Error("room service: no template named \"" + templateName + "\" for view " + std::to_string(viewId));
    return nullptr;
  }
  // One build batch around the template's own, so that the view has its number and owner
  // before any Awake of the new object runs.
  app_.BeginBuild();
  engine::GameObject* root = app_.templates.Instantiate(templateName, position, rotation);
  NetworkView* view = nullptr;
  if (root) {
    view = root->GetComponent<NetworkView>();
    // A template without a view on its root gets one here, since every networked object must be
    // reachable by number.
    if (!view) view = &root->AddComponent<NetworkView>();
    view->viewId_ = viewId;
    view->owner_ = owner;
    view->instantiationData_ = data;
    // Registered inside the batch, so an Awake of the new object can already find the view by its
    // number.
    RegisterView(*view);
  }
  // Called even when Instantiate returned nothing, so that each BeginBuild has its EndBuild.
  app_.EndBuild();
  if (!root) return nullptr;
  // Callers pass a null view because none exists before the build; the copy gets the real one.
  MessageInfo withView = info;
  withView.view = view;
  // RoomCallbacks is not a Component, so the cast goes across to the other base. The destroyed()
  // test is made for each component in turn, as an earlier handler may have destroyed a later one.
  for (engine::Component* c : root->GetComponentsInChildren<engine::Component>(true))
    if (auto cb = dynamic_cast<RoomCallbacks*>(c); cb && !c->destroyed()) cb->OnNetworkInstantiate(withView);
  return root;
}

engine::GameObject* RoomClient::Instantiate(const std::string& templateName, engine::Vector3 position,
                                            engine::Quaternion rotation, const ValueList& data) {
  if (!room_) {
    app_.log.Error("room service: cannot instantiate \"" + templateName + "\" outside a room");
    return nullptr;
  }
  if (!app_.templates.Has(templateName)) {
    app_.log.Error("room service: no template named \"" + templateName + "\"");
    return nullptr;
  }
  int32_t viewId = 0;
  // At most one try per slot, so the search ends with viewId 0 when all of this client's numbers
  // are in use.
  for (int tries = 0; tries < pr::kViewsPerOwner - 1 && viewId == 0; ++tries) {
    int32_t slot = nextViewSlot_;
    // Slots run from 1 to kViewsPerOwner - 1 and then start over; slot 0 is never given out. Were
    // kViewsPerOwner 100, actor 3 would get 301 to 399, then 301 again, which keeps the numbers of
    // different actors apart.
    nextViewSlot_ = slot % (pr::kViewsPerOwner - 1) + 1;
    int32_t candidate = local_->actor_ * pr::kViewsPerOwner + slot;
    if (!FindView(candidate)) viewId = candidate;
  }
  if (viewId == 0) {
    app_.log.Error("room service: no free view number for \"" + templateName + "\"");
    return nullptr;
  }
  // Sent before the build so that whatever the new object sends follows its creation.
  Send(pr::Instantiate{viewId,
                       templateName,
                       {position.x, position.y, position.z},
                       {rotation.x, rotation.y, rotation.z, rotation.w},
                       data});
  // Built without waiting for the server. Should the same creation come back from it,
  // Apply(pr::Instantiated&) finds the number taken and ignores it.
  return Build(templateName, position, rotation, viewId, local_->actor_, data, MessageInfo{local_, time(), nullptr});
}

void RoomClient::Destroy(engine::GameObject* object) {
  if (!object || object->destroyed()) return;
  NetworkView* view = object->GetComponent<NetworkView>();
  // Numbers from Instantiate start at kViewsPerOwner, since actor numbers start at 1. A view with
  // a lower number, or an object without a view, is destroyed here only and no message is sent.
  if (view && room_ && view->viewId_ >= pr::kViewsPerOwner) {
    if (view->owner_ != local_->actor_ && !isMasterClient()) {
      app_.log.Error("room service: view " + std::to_string(view->viewId_) +
                     " belongs to another player; only its owner or the master may destroy it");
      return;
    }
    Send(pr::Destroy{view->viewId_});
  }
  // Unregistered before the object goes, so later messages for this number no longer find it.
  if (view) UnregisterView(*view);
  engine::Destroy(object);
}

bool RoomClient::SendRpc(NetworkView& view, const std::string& method, RpcTarget target, ValueList params) {
  if (!room_ || view.viewId_ == 0) {
    app_.log.Error("room service: remote call \"" + method + "\" " +
                   (room_ ? "on a view without a number" : "outside a room"));
    return false;
  }
  Send(pr::RpcCall{view.viewId_, method, target, params});
  // The sender's own copy runs All and Team calls at once (a team call is the sender's team's).
  if (target != RpcTarget::Others) {
    MessageInfo info{local_, time(), &view};
    if (!view.Dispatch(method, params, info))
      app_.log.Error("room service: remote call \"" + method + "\" on view " + std::to_string(view.viewId_) +
                     " found no method that takes its parameters");
  }
  // True means that the call was made, not that a local method took it: a mismatch above is only
  // logged.
  return true;
}

// ---- incoming -----------------------------------------------------------------------------------

template <class F>
void RoomClient::Broadcast(F&& f) {
  // Handlers run inside this call and may call back into this client, so the Apply methods bring
  // their own state up to date before they broadcast.
  app_.Global<RoomCallbackRegistry>().ForEachLive(f);
}

void RoomClient::LinkDown(const std::string& linkReason) {
  // A reason noted earlier, by the server's message or by this client, says more than the link's
  // own and wins.
  const std::string reason = closeReason_.empty() ? linkReason : closeReason_;
  state_ = ConnectionState::Disconnected;
  joining_ = false;
  hop_.reset();
  Inbound in;
  // One ending per attempt: a connection that was once established reports Disconnected, one that
  // never was reports ConnectFailed. If the server's refusal has already queued ConnectFailed,
  // nothing is added, so OnFailedToConnect is not called twice.
  if (everConnected_) {
    in.kind = Inbound::Kind::Disconnected;
  } else if (!connectFailQueued_) {
    in.kind = Inbound::Kind::ConnectFailed;
  } else {
    return;
  }
  in.reason = reason;
  inbox_.push_back(std::move(in));
}

void RoomClient::Drain() {
  // The event's buffer is kept across calls, so a link that hands buffers back allocates none.
  pr::LinkEvent ev;
  ev.bytes = std::move(linkBuffer_);
  while (link_->Poll(ev)) {
    switch (ev.kind) {
      case pr::LinkEvent::Kind::Connected:
        // Either the first connection or the arrival at a room's host. In the second case state_
        // stays Connected, but the new host needs the handshake all the same.
        if (state_ == ConnectionState::Connecting || (hop_ && hop_->reconnecting)) {
          if (state_ == ConnectionState::Connecting) state_ = ConnectionState::Initialising;
          Send(pr::Connect{pr::kProtocolVersion, settings_.appId, gameVersion_, local_->nickname_});
        }
        break;
      case pr::LinkEvent::Kind::Disconnected:
        // The close before a move to the room's host: connect there.
        if (hop_ && !hop_->reconnecting && state_ == ConnectionState::Connected) {
          if (link_->Retarget(hop_->host, hop_->port)) {
            hop_->reconnecting = true;
            link_->Connect();
            // Leaves the switch before LinkDown, so the move is not reported as a lost connection.
            break;
          }
          closeReason_ = "the room lives on another host, which this connection cannot reach";
        } else if (hop_ && closeReason_.empty() && state_ == ConnectionState::Connected) {
          // Reached only once the move is under way and if no reason is known yet; a refusal noted
          // in Apply(pr::ConnectFailed&) is kept.
          closeReason_ = "could not reach the room's host " + hop_->host + (hop_->host.empty() ? "" : " ") +
                         "on port " + std::to_string(hop_->port) + ": " + ev.reason;
        }
        LinkDown(ev.reason);
        break;
      case pr::LinkEvent::Kind::Received: {
        // A packet holds one or more whole messages.
        static const pr::DecodeLimits limits = ServerMessageLimits();
        size_t offset = 0;
        // DecodeServerMessageAt moves offset past each message it reads. After an unreadable one
        // the start of the next is unknown, so the rest of the packet is given up.
        while (offset < ev.bytes.size()) {
          // A stream record's value list used before is refilled: steady streams allocate none.
          pr::ServerMessage reuse;
          // The opcode is only peeked at, to decide whether a spare value list is worth handing to
          // the decoder.
          const auto op = pr::ServerOp(pr::PeekOpcode(std::span(ev.bytes).subspan(offset)));
          if (op == pr::StreamRelayed::op && !spareValues_.empty()) {
            reuse = pr::StreamRelayed{0, 0, 0, 0, std::move(spareValues_.back())};
            spareValues_.pop_back();
          }
          auto decoded = pr::DecodeServerMessageAt(ev.bytes, offset, limits, std::move(reuse));
          if (!decoded) {
            app_.log.Error("room service sent a message this client cannot read: " + decoded.error);
            // Set before the link closes, so that LinkDown reports this reason and not the link's.
            closeReason_ = "unreadable message from the room service";
            Disconnect();
            break;
          }
          Take(*decoded.message);
        }
        break;
      }
    }
  }
  ev.bytes.clear();
  linkBuffer_ = std::move(ev.bytes);
}

// What must happen on arrival (the clock, the connection's state) happens here; the rest is
// queued for delivery in order.
void RoomClient::Take(pr::ServerMessage& m) {
  // Pongs must not wait in the queue: while it is held, the waiting time would count as round-trip
  // time and upset the clock.
  if (auto pong = std::get_if<pr::Pong>(&m)) return Apply(*pong);
  if (auto c = std::get_if<pr::Connected>(&m)) return Apply(*c);
  if (auto f = std::get_if<pr::ConnectFailed>(&m)) return Apply(*f);
  if (auto d = std::get_if<pr::Disconnected>(&m)) return Apply(*d);
  if (auto r = std::get_if<pr::Redirected>(&m)) return Apply(*r);
  if (auto st = std::get_if<pr::StreamRelayed>(&m)) {
    if (!pr::AllFinite(st->values)) return;
    // Unreliable anyway: while the queue is held, a flood of them is cut off.
    if (heldStreams_ >= kMaxHeldStreams) return;
    // Counts the stream records now in inbox_; Deliver takes one off for each that it removes.
    ++heldStreams_;
  }
  Inbound in;
  in.message = std::move(m);
  inbox_.push_back(std::move(in));
}

void RoomClient::Apply(pr::Pong& pong) {
  // The round trip is in seconds and ping_ in milliseconds: 0.0426 becomes 43. If the clock gives
  // no value for this pong, ping_ keeps its last one.
  if (auto rtt = clock_.AddPong(pong.clientTime, pong.serverTime, LocalNow())) ping_ = int(std::lround(*rtt * 1000));
}

void RoomClient::Apply(pr::Connected& c) {
  if (hop_ && hop_->reconnecting) {
    // On the room's host: the game saw no change of connection; the join is asked again.
    hop_.reset();
    region_ = c.region;
    // The clock starts again from this host's time, as the earlier seed came from the host just
    // left.
    clock_.Seed(c.serverTime, LocalNow());
    SendPing();
    Send(pr::JoinOrCreate{joinName_, joinOptions_, true});
    return;
  }
  // Taken only as the answer to the handshake; at any other time the message changes nothing.
  if (state_ != ConnectionState::Initialising) return;
  state_ = ConnectionState::Connected;
  // From here on LinkDown reports the end of the link as OnDisconnected instead of
  // OnFailedToConnect.
  everConnected_ = true;
  region_ = c.region;
  clock_.Seed(c.serverTime, LocalNow());
  SendPing();
  Inbound in;
  in.kind = Inbound::Kind::Connected;
  inbox_.push_back(std::move(in));
}

void RoomClient::Apply(pr::ConnectFailed& f) {
  // During a move the game already counts as connected, so no ConnectFailed is queued; LinkDown
  // later reports OnDisconnected with this reason.
  if (hop_) {
    // The room's host would not take this client; the server closes the link next.
    closeReason_ = "the room's host refused the connection: " + f.reason;
    return;
  }
  closeReason_ = f.reason;
  connectFailQueued_ = true;
  Inbound in;
  in.kind = Inbound::Kind::ConnectFailed;
  in.reason = f.reason;
  inbox_.push_back(std::move(in));
}

void RoomClient::Apply(pr::Disconnected& d) {
  // Only the reason is noted; the state changes when the link's own Disconnected event reaches
  // LinkDown.
  closeReason_ = d.reason;
  app_.log.Error("room service closed the connection: " + d.reason);
}

// A redirect's address is the server's word: a plain host name or IPv4 address, nothing that a
// resolver or a log line could read as more.
static bool IsHostName(const std::string& h) {
  // 253 characters is the longest a DNS name can be in text form.
  if (h.size() > 253) return false;
  // all_of holds for an empty name, which is accepted: such a redirect gives just a port. A colon,
  // slash, space or line break fails.
  return std::all_of(h.begin(), h.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'; });
}

// Arrives at once (not queued): the link moves before anything else is sent.
void RoomClient::Apply(pr::Redirected& r) {
  // A redirect counts only as the answer to a pending join, and only one move can be under way.
  if (!joining_ || hop_ || state_ != ConnectionState::Connected) return;
  // The port test makes the later cast to uint16_t exact. ++redirects_ stands last, so only
  // redirects that pass the other tests are counted; JoinOrCreateRoom resets the count, and the
  // limit stops hosts from sending the client round in circles.
  if (r.port == 0 || r.port > 65535 || !IsHostName(r.host) || r.roomName != joinName_ || ++redirects_ > kMaxRedirects) {
    // Queued as if the server had sent it, so joining_ is cleared and OnJoinRoomFailed called in
    // the usual order.
    Inbound in;
    in.message = pr::JoinFailed{pr::JoinFailure::ServerFull, false,
                                "the room service could not settle which of its hosts holds the room"};
    inbox_.push_back(std::move(in));
    return;
  }
  app_.log.Info("room service: room \"" + joinName_ + "\" lives on " + (r.host.empty() ? "port " : r.host + ":") +
                std::to_string(r.port) + ", moving there");
  // hop_ has to be set before the link closes: it is how Drain tells this close from a lost
  // connection.
  hop_ = Hop{uint16_t(r.port), r.host, false};
  link_->Disconnect();
}

void RoomClient::Deliver() {
  // The flag is read again before every entry, so a handler can pause the queue in the middle; the
  // rest waits in order.
  while (queueRunning_ && !inbox_.empty()) {
    // Taken out before it is applied, because applying Joined puts new entries at the front of
    // inbox_.
    Inbound in = std::move(inbox_.front());
    inbox_.pop_front();
    if (in.kind == Inbound::Kind::Message && std::holds_alternative<pr::StreamRelayed>(in.message)) --heldStreams_;
    Apply(in);
  }
}

void RoomClient::Apply(Inbound& in) {
  switch (in.kind) {
    case Inbound::Kind::Connected:
      Broadcast([](RoomCallbacks& cb) { cb.OnConnectedToServer(); });
      return;
    case Inbound::Kind::ConnectFailed:
      Broadcast([&](RoomCallbacks& cb) { cb.OnFailedToConnect(in.reason); });
      return;
    case Inbound::Kind::Disconnected:
      // The lobby's list belonged to that connection.
      roomList_.clear();
      lobbyList_.Reset();
      playersOnline_ = 0;
      roomsCount_ = 0;
      // Losing the connection ends the room too: OnLeftRoom comes first, then OnDisconnected, and
      // the room is already cleared for both.
      if (room_) {
        ClearRoom();
        Broadcast([](RoomCallbacks& cb) { cb.OnLeftRoom(); });
      }
      Broadcast([&](RoomCallbacks& cb) { cb.OnDisconnected(in.reason); });
      return;
    case Inbound::Kind::Message:
      // Overload resolution picks the Apply for the type held, so every alternative of
      // ServerMessage needs one, including those that Take handles on arrival.
      std::visit([this](auto& m) { Apply(m); }, in.message);
      return;
  }
}

void RoomClient::Apply(pr::LobbyStats& m) {
  // No callback is made for these counts; only a completed room list makes one.
  playersOnline_ = m.playersOnline;
  roomsCount_ = m.rooms;
}

// The list changes once an update's last page is in; an update that does not fit the list is
// ignored and the list stays as it was.
void RoomClient::Apply(pr::RoomList& m) {
  std::string error;
  switch (lobbyList_.Apply(m, &error)) {
    case pr::RoomListState::Result::Pending:
      return;
    case pr::RoomListState::Result::Ignored:
      app_.log.Error("room service: a room-list update was ignored: " + error);
      return;
    case pr::RoomListState::Result::Updated:
      break;
  }
  // The list is rebuilt whole, so references into the old entries end here.
  roomList_.clear();
  roomList_.reserve(lobbyList_.rooms().size());
  for (const auto& r : lobbyList_.rooms())
    roomList_.push_back(RoomListEntry{r.name, r.playerCount, r.maxPlayers, r.open, r.visible, r.properties});
  Broadcast([](RoomCallbacks& cb) { cb.OnRoomListUpdate(); });
}

void RoomClient::Apply(pr::JoinFailed& m) {
  // Cleared before the callbacks, so a handler can ask for another room at once.
  joining_ = false;
  app_.log.Info("room service: " + std::string(m.creating ? "creating" : "joining") + " the room failed: " + m.reason);
  if (m.creating)
    Broadcast([&](RoomCallbacks& cb) { cb.OnCreateRoomFailed(m.code, m.reason); });
  else
    Broadcast([&](RoomCallbacks& cb) { cb.OnJoinRoomFailed(m.code, m.reason); });
}

void RoomClient::Apply(pr::Left&) {
  if (!room_) return;
  ClearRoom();
  Broadcast([](RoomCallbacks& cb) { cb.OnLeftRoom(); });
}

void RoomClient::Apply(pr::PlayerJoined& m) {
  // A player already known is ignored, so a repeated message neither replaces the record that the
  // game may hold nor calls OnPlayerConnected again.
  if (!room_ || m.player.actor <= 0 || players_.count(m.player.actor)) return;
  auto p = std::make_shared<RoomPlayer>();
  p->actor_ = m.player.actor;
  p->nickname_ = m.player.nickname;
  DropNonFinite(m.player.properties);
  p->properties_ = std::move(m.player.properties);
  p->inRoom_ = true;
  p->isMaster_ = p->actor_ == masterActor_;
  players_[p->actor_] = p;
  room_->playerCount_ = int32_t(players_.size());
  Broadcast([&](RoomCallbacks& cb) { cb.OnPlayerConnected(*p); });
}

void RoomClient::Apply(pr::PlayerLeft& m) {
  auto p = FindPlayer(m.actor);
  // The local player is never removed this way; its own leaving arrives as Left.
  if (!room_ || !p || p->isLocal_) return;
  // `p` still shares ownership, so the record outlives its place in the map and can be passed to
  // the callbacks.
  players_.erase(m.actor);
  p->inRoom_ = false;
  room_->playerCount_ = int32_t(players_.size());
  Broadcast([&](RoomCallbacks& cb) { cb.OnPlayerDisconnected(*p); });
}

void RoomClient::Apply(pr::MasterSwitched& m) {
  if (!room_) return;
  // Stored even if no such player is known yet: PlayerJoined compares against it and sets the flag
  // then. The callback is made only for a known player.
  masterActor_ = m.newMaster;
  for (auto& [actor, p] : players_) p->isMaster_ = actor == masterActor_;
  if (auto p = FindPlayer(masterActor_)) Broadcast([&](RoomCallbacks& cb) { cb.OnMasterClientSwitched(*p); });
}

void RoomClient::Apply(pr::PropertiesChanged& m) {
  if (!room_) return;
  // One bad number drops the whole change, so the table and the callback's `changed` never
  // disagree about which keys were written.
  if (!pr::AllFinite(m.changes)) {
    app_.log.Error("room service: a property change with a number that is not finite was ignored");
    return;
  }
  if (m.actor == pr::kRoomActor) {
    ApplyChanges(room_->properties_, m.changes);
    Broadcast([&](RoomCallbacks& cb) { cb.OnRoomPropertiesChanged(m.changes); });
  } else if (auto p = FindPlayer(m.actor)) {
    ApplyChanges(p->properties_, m.changes);
    Broadcast([&](RoomCallbacks& cb) { cb.OnPlayerPropertiesChanged(*p, m.changes); });
  }
}

void RoomClient::Apply(pr::Refused& m) {
  ++refusals_;
  app_.log.Error("room service refused " + std::string(pr::OpName(m.request)) + ": " + m.reason + " (" +
                 pr::RefusalName(m.code) + ")");
  Broadcast([&](RoomCallbacks& cb) { cb.OnRequestRefused(m.request, m.code, m.reason); });
}

void RoomClient::Apply(pr::Joined& m) {
  // A snapshot is not dropped for a bad number, as the client would then never enter the room.
  // Only the bad table entries go, and below the instantiations whose data holds one.
  DropNonFinite(m.properties);
  for (auto& info : m.players) DropNonFinite(info.properties);
  std::erase_if(m.instantiations, [](const pr::Instantiated& v) { return !pr::AllFinite(v.data); });
  joining_ = false;
  leaving_ = false;
  room_ = std::make_unique<Room>();
  room_->name_ = m.roomName;
  room_->maxPlayers_ = m.maxPlayers;
  room_->open_ = m.open;
  room_->visible_ = m.visible;
  room_->properties_ = std::move(m.properties);
  room_->lobbyProperties_ = std::move(m.lobbyProperties);
  masterActor_ = m.masterActor;
  // What the local player wrote outside the room goes with it into the room.
  Table carried = local_->properties_;
  players_.clear();
  local_->actor_ = m.localActor;
  local_->properties_.clear();
  for (auto& info : m.players) {
    // The local player's entry reuses local_, so pointers the game took before joining stay the
    // local player.
    std::shared_ptr<RoomPlayer> p = info.actor == m.localActor ? local_ : std::make_shared<RoomPlayer>();
    p->actor_ = info.actor;
    p->nickname_ = info.nickname;
    p->properties_ = std::move(info.properties);
    p->inRoom_ = true;
    p->isMaster_ = info.actor == masterActor_;
    players_[info.actor] = p;
  }
  // Repeated outside the loop so that the local player is in the map and marked even if the
  // snapshot did not list it.
  local_->inRoom_ = true;
  local_->isMaster_ = local_->actor_ == masterActor_;
  players_[local_->actor_] = local_;
  room_->playerCount_ = int32_t(players_.size());
  // Slots can start over, because view numbers are built from the actor number just received.
  nextViewSlot_ = 1;
  if (!carried.empty()) {
    // Carried values win over the snapshot's: with {a: 1} from the server and {a: 2, b: 3}
    // carried, the table becomes {a: 2, b: 3}. The same changes are sent so that the server has
    // them too.
    ApplyChanges(local_->properties_, carried);
    Send(pr::SetProperties{local_->actor_, carried, {}});
  }
  // The cached instantiations come next, as if they had just arrived: a client that pauses
  // its queue on joining (to load the map first) gets them after it resumes.
  for (auto it = m.instantiations.rbegin(); it != m.instantiations.rend(); ++it) {
    // Walking backwards while pushing to the front keeps the order: A, B, C are pushed as C, B, A,
    // and A is delivered first, ahead of messages already waiting.
    Inbound in;
    in.message = std::move(*it);
    inbox_.push_front(std::move(in));
  }
  Broadcast([](RoomCallbacks& cb) { cb.OnJoinedRoom(); });
}

void RoomClient::ClearRoom() {
  // Objects are collected first and destroyed after the walk, so nothing a destruction sets off
  // can change views_ under the iterator.
  std::vector<engine::GameObject*> gone;
  for (auto it = views_.begin(); it != views_.end();) {
    NetworkView* v = it->second.get();
    if (!v) {
      it = views_.erase(it);
      continue;
    }
    // Scene views stay registered for the next room. Without this reset, low sequence numbers
    // there could be taken for old records and dropped.
    v->receivedSequence_ = 0;
    v->receivedFrom_ = 0;
    if (!v->isSceneView()) {
      gone.push_back(&v->gameObject());
      it = views_.erase(it);
    } else {
      ++it;
    }
  }
  for (engine::GameObject* o : gone) engine::Destroy(o);
  // The game may still hold these records, so they are marked as out of the room before the map
  // lets them go.
  for (auto& [actor, p] : players_) {
    p->inRoom_ = false;
    p->isMaster_ = false;
  }
  players_.clear();
  room_.reset();
  // Only the number and the flags are reset. local_->properties_ stays, and the next join carries
  // it along.
  local_->actor_ = 0;
  local_->inRoom_ = false;
  local_->isMaster_ = false;
  masterActor_ = 0;
  joining_ = false;
  leaving_ = false;
}

void RoomClient::Apply(pr::Instantiated& m) {
  // A number already in use is ignored, so a creation that is repeated does not build a second
  // object.
  if (!room_ || FindView(m.viewId) || !pr::AllFinite(m.data)) return;
  Build(m.templateName, {m.position.x, m.position.y, m.position.z},
        {m.rotation.x, m.rotation.y, m.rotation.z, m.rotation.w}, m.viewId, m.owner, m.data,
        MessageInfo{SenderRecord(m.owner), m.serverTime, nullptr});
}

void RoomClient::Apply(pr::Destroyed& m) {
  NetworkView* view = FindView(m.viewId);
  if (!view) return;
  // Taken off the list while the view is still known to exist; the object it sits on goes next.
  UnregisterView(*view);
  engine::Destroy(&view->gameObject());
}

void RoomClient::Apply(pr::RpcRelayed& m) {
  // A call for a view this client does not have is dropped: the object may be gone already.
  NetworkView* view = FindView(m.viewId);
  if (!view || !room_) return;
  if (!pr::AllFinite(m.params)) {
    mismatches_.Report(LocalNow(), m.sender,
                       "room service: remote call \"" + m.method + "\" with a number that is not finite was ignored");
    return;
  }
  MessageInfo info{SenderRecord(m.sender), m.serverTime, view};
  // A mismatch is reported per sender through mismatches_, whose interval comes from the settings,
  // and not straight to the log.
  if (!view->Dispatch(m.method, m.params, info))
    mismatches_.Report(LocalNow(), m.sender,
                       "room service: remote call \"" + m.method + "\" on view " + std::to_string(m.viewId) +
                           " found no method that takes its parameters");
}

void RoomClient::Apply(pr::StreamRelayed& m) {
  NetworkView* view = FindView(m.viewId);
  // Sequenced: an older record than the last one taken from this sender is dropped.
  if (!view || !room_ || view->isMine() || (m.sender == view->receivedFrom_ && m.sequence <= view->receivedSequence_))
    return RecycleValues(std::move(m.values));
  // The sequence is compared per sender. After 7 from actor 2, its 6 and 7 are dropped and 9 is
  // taken; an 8 arriving later is dropped. A 1 from actor 3 is taken, since a new sender has a
  // count of its own.
  view->receivedFrom_ = m.sender;
  view->receivedSequence_ = m.sequence;
  RoomStream stream = RoomStream::ForReading(std::move(m.values));  // the record is used up here
  MessageInfo info{SenderRecord(m.sender), m.sendTime, view};
  // All observed components read from one stream in list order, so each must read just what its
  // counterpart wrote, or those after it start at the wrong value.
  for (const auto& ref : view->observed_)
    if (auto cb = dynamic_cast<RoomCallbacks*>(ref.get())) cb->OnSerializeView(stream, info);
  if (stream.bad())
    mismatches_.Report(LocalNow(), m.sender,
                       "room service: stream of view " + std::to_string(m.viewId) +
                           " does not fit its reader at value " + std::to_string(stream.badIndex()));
  RecycleValues(stream.TakeValues());
}

// A record's value list goes back to the decoder for the next record.
void RoomClient::RecycleValues(ValueList values) {
  // Lists beyond the limit are freed when `values` goes out of scope.
  if (spareValues_.size() < kMaxSpareValueLists) spareValues_.push_back(std::move(values));
}

// ---- frame hooks --------------------------------------------------------------------------------

void RoomClient::SendPing() {
  // A lost ping costs only one clock sample, so it need not be sent reliably.
  Send(pr::Ping{LocalNow()}, pr::Channel::Unreliable);
  lastPingSent_ = LocalNow();
  ++pingsSent_;
}

void RoomClient::OnMainThread() {
  const double now = LocalNow();
  if (state_ != ConnectionState::Disconnected && state_ != ConnectionState::Disconnecting) {
    // Catches an app that was not run at all: with a timeout of 30, a last call at 100 and this
    // one at 131 end the connection. A negative lastService_ means there is no earlier call to
    // measure from.
    bool starved = lastService_ >= 0 && now - lastService_ > settings_.backgroundTimeout;
    // Catches an app that still runs but stays paused, where the gap between calls is short.
    bool pausedTooLong = app_.paused() && pausedSince_ >= 0 && now - pausedSince_ > settings_.backgroundTimeout;
    if (starved || pausedTooLong) {
      app_.log.Info("room service: disconnecting after " + std::to_string(int(settings_.backgroundTimeout)) +
                    " s in the background");
      closeReason_ = "background timeout";
      Disconnect();
    }
  }
  if (app_.paused()) {
    // Only the start of the pause is stored; writing it every frame would keep the measured pause
    // near zero.
    if (pausedSince_ < 0) pausedSince_ = now;
  } else {
    pausedSince_ = -1;
  }
  lastService_ = now;
  mismatches_.Tick(now);
  // Drained before Deliver, so what has arrived by now reaches the game in this same frame.
  Drain();
  if (isConnected()) {
    // The ping sent on connecting counts too: with it at 0 s, the others of the burst go at about
    // 0.2, 0.4, 0.6 and 0.8 s, and then one a second.
    double interval = pingsSent_ < kQuickPings ? kQuickPingInterval : kPingInterval;
    if (now - lastPingSent_ >= interval) SendPing();
  }
  Deliver();
}

void RoomClient::AfterLateUpdate() {
  // Written after LateUpdate, so the streams carry the values that the frame ended with.
  SendStreams();
  // Servicing the link again here sends what this frame queued without waiting a frame.
  Drain();
}

void RoomClient::SendStreams() {
  if (!room_ || !isConnected()) return;
  const double now = LocalNow();
  const double interval = 1.0 / settings_.sendRate;
  // The small allowance keeps rounding from delaying a due send by a frame. At 10 a second with
  // the last send at 1.00, a frame at 1.117 sends and stores 1.10, so the next is due at 1.20 and
  // not 1.217. A frame at 1.35 is past two intervals and stores 1.35, so missed sends are not made
  // up.
  if (now - lastStreamSend_ < interval - 1e-6) return;
  // Keep the rate steady across frames that do not divide the interval; restart after a gap.
  lastStreamSend_ = now - lastStreamSend_ < 2 * interval ? lastStreamSend_ + interval : now;
  for (auto& [id, ref] : views_) {
    NetworkView* v = ref.get();
    if (!v || !v->isActiveAndEnabled() || v->synchronization_ == ViewSynchronization::Off || v->observed_.empty() ||
        !v->isMine())
      continue;
    // The record's values go into one reused list, handed back after encoding.
    RoomStream stream = RoomStream::ForWriting(std::move(streamValues_));
    MessageInfo info{local_, time(), v};
    for (const auto& obs : v->observed_)
      if (auto cb = dynamic_cast<RoomCallbacks*>(obs.get())) cb->OnSerializeView(stream, info);
    // Nothing written means no record and no sequence number used; the list is still taken back
    // for the next view.
    if (stream.count() == 0) {
      streamValues_ = stream.TakeValues();
      continue;
    }
    // Incremented before use, so each record's number is above the last one sent, as the receiving
    // side's comparison needs.
    pr::ClientMessage update = pr::StreamUpdate{id, ++v->sentSequence_, info.timestamp, stream.TakeValues()};
    Send(update, pr::Channel::Unreliable);
    // Send only reads the message, so the list comes back with its capacity for the next view.
    streamValues_ = std::move(std::get<pr::StreamUpdate>(update).values);
  }
}

}  // namespace platform
