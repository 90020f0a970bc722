/*
 * Components that turn engine and room-service callbacks into plain data a test can assert on.
 * Recorder flattens callbacks into strings in one list, which its query methods search by prefix.
 * Soldier and Beacon hook themselves to a NetworkView in Awake, and from then on stream records
 * and remote calls land in their public vectors. Soldier gets its view from the template set up by
 * RegisterSoldier, while Beacon adds its own and numbers it in Start.
 */
#pragma once
// Components the scenarios put into their Apps: a recorder of every room-service callback, and
// a networked "Soldier" template with remote calls and a stream.
#include <sstream>
#include <string>
#include <vector>

#include "engine/App.hpp"
#include "engine/GameObject.hpp"
#include "platform/rooms/NetworkView.hpp"
#include "platform/rooms/RoomCallbacks.hpp"
#include "platform/rooms/RoomClient.hpp"
#include "protocol/rooms/Codec.hpp"

namespace rooms_client_test {

// Joins the keys with commas in the table's own iteration order, so keys a and b give "a,b" and an
// empty table gives an empty string.
inline std::string Keys(const platform::Table& t) {
  std::string out;
  for (const auto& [k, v] : t) out += (out.empty() ? "" : ",") + k;
  return out;
}

// Every callback as one line, in arrival order.
class Recorder : public engine::Component, public platform::RoomCallbacks {
 public:
  std::vector<std::string> events;
  // Set this before joining. The recorder stops the message queue but does not start it again, so
  // the test has to do that itself.
  bool pauseOnJoin = false;

  void OnConnectedToServer() override { events.push_back("connected"); }
  void OnFailedToConnect(const std::string& reason) override { events.push_back("connectFailed:" + reason); }
  void OnDisconnected(const std::string& reason) override { events.push_back("disconnected:" + reason); }
  void OnRoomListUpdate() override { events.push_back("roomList"); }
  void OnJoinedRoom() override {
    events.push_back("joined");
    // Runs inside the join callback, after "joined" is recorded, so the pause begins at the join
    // itself and not a step later.
    if (pauseOnJoin) app().GetService<platform::RoomClient>()->SetMessageQueueRunning(false);
  }
  void OnCreateRoomFailed(platform::JoinFailure code, const std::string&) override {
    events.push_back("createFailed:" + std::to_string(int(code)));
  }
  void OnJoinRoomFailed(platform::JoinFailure code, const std::string&) override {
    events.push_back("joinFailed:" + std::to_string(int(code)));
  }
  void OnLeftRoom() override { events.push_back("left"); }
  void OnPlayerConnected(const platform::RoomPlayer& p) override {
    events.push_back("playerConnected:" + std::to_string(p.actorNumber()));
  }
  void OnPlayerDisconnected(const platform::RoomPlayer& p) override {
    events.push_back("playerDisconnected:" + std::to_string(p.actorNumber()));
  }
  void OnMasterClientSwitched(const platform::RoomPlayer& p) override {
    events.push_back("masterSwitched:" + std::to_string(p.actorNumber()));
  }
  void OnRoomPropertiesChanged(const platform::Table& changed) override {
    events.push_back("roomProps:" + protocol::rooms::ToString(changed));
  }
  void OnPlayerPropertiesChanged(const platform::RoomPlayer& p, const platform::Table& changed) override {
    events.push_back("playerProps:" + std::to_string(p.actorNumber()) + ":" + protocol::rooms::ToString(changed));
  }
  void OnRequestRefused(platform::RequestOp request, platform::Refusal code, const std::string&) override {
    events.push_back(std::string("refused:") + protocol::rooms::OpName(request) + ":" +
                     protocol::rooms::RefusalName(code));
  }

  // Matches by prefix, so "joinFailed" counts failures with any code. Numbers need their closing
  // separator: "playerProps:1" also matches "playerProps:12:...", while "playerProps:1:" does not.
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const auto& e : events)
      if (e.rfind(prefix, 0) == 0) ++n;
    return n;
  }
  bool Has(const std::string& prefix) const { return Count(prefix) > 0; }
  // Events from `prefix`-matching ones only, in order.
  std::vector<std::string> Matching(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> out;
    for (const auto& e : events)
      for (const auto& p : prefixes)
        if (e.rfind(p, 0) == 0) {
          out.push_back(e);
          // One match is enough; without the break an event fitting two prefixes would be listed
          // twice.
          break;
        }
    return out;
  }
};

// A networked body: records what the view looked like at Awake, its creation info, every
// remote call and every stream record; the owner streams a counter and its position.
class Soldier : public engine::Component, public platform::RoomCallbacks {
 public:
  struct Call {
    std::string method;
    int sender = 0;
    std::string args;
  };
  struct Snapshot {
    int counter = 0;
    engine::Vector3 pos;
    double sendTime = 0;
    int sender = 0;
  };

  // The -1 defaults mean the callback has not run yet, which keeps that case apart from a recorded
  // 0.
  int viewIdAtAwake = -1;
  int ownerAtAwake = -1;
  int instantiatedBy = -1;
  size_t dataAtInstantiate = 0;
  std::vector<Call> calls;
  std::vector<Snapshot> received;
  int counter = 0;

  // Dereferences the lookup unchecked, so the object must already hold a NetworkView, in Awake
  // too.
  platform::NetworkView& view() const { return *GetComponent<platform::NetworkView>(); }

  void Awake() override {
    auto& v = view();
    viewIdAtAwake = v.viewId();
    ownerAtAwake = v.ownerActor();
    v.Observe(*this);
    v.AddRpc("DamageRemote", *this, &Soldier::DamageRemote);
    v.AddRpc("FireRemoteRPC", *this, &Soldier::FireRemoteRPC);
    v.AddRpc("Note", *this, &Soldier::Note);
  }
  void OnNetworkInstantiate(const platform::MessageInfo& info) override {
    // 0 stands for a call without a sender, here and in the other records.
    instantiatedBy = info.sender ? info.sender->actorNumber() : 0;
    dataAtInstantiate = view().instantiationData().size();
  }
  void OnSerializeView(platform::RoomStream& stream, const platform::MessageInfo& info) override {
    if (stream.isWriting()) {
      // Incremented before writing, so the first record carries 1 and a gap in the received
      // counters shows a record that was not read.
      stream.Write(++counter);
      stream.Write(transform().position());
    } else {
      Snapshot s;
      // Reads must follow the order and types of the writes above: the counter first, then the
      // position.
      s.counter = stream.Read<int32_t>();
      s.pos = stream.Read<engine::Vector3>();
      s.sendTime = info.timestamp;
      s.sender = info.sender ? info.sender->actorNumber() : 0;
      received.push_back(s);
    }
  }

  void DamageRemote(const platform::IntArray& hit, int32_t attacker, const platform::MessageInfo& info) {
    std::ostringstream s;
    // Packs size, first element and attacker into one string: hit {16, 1, 3} from attacker 2 gives
    // "3:16:2". An empty array gives 0 as its first element instead of reading out of bounds.
    s << hit.size() << ":" << (hit.empty() ? 0 : hit[0]) << ":" << attacker;
    calls.push_back({"DamageRemote", info.sender ? info.sender->actorNumber() : 0, s.str()});
  }
  void FireRemoteRPC(const platform::MessageInfo& info) {
    calls.push_back({"FireRemoteRPC", info.sender ? info.sender->actorNumber() : 0, ""});
  }
  void Note(const std::string& text, const platform::MessageInfo& info) {
    calls.push_back({"Note", info.sender ? info.sender->actorNumber() : 0, text});
  }
  int Calls(const std::string& method) const {
    int n = 0;
    for (const auto& c : calls) n += c.method == method;
    return n;
  }
};

// The round controller's shape: a scene view with the fixed number 100, streamed by the master,
// with a report call that anyone may send.
class Beacon : public engine::Component, public platform::RoomCallbacks {
 public:
  std::vector<int> fromMaster;  // sender of each stream record read
  std::vector<std::string> reports;
  // Null until Awake has run, so view() must not be called before then.
  platform::NetworkView* view_ = nullptr;

  platform::NetworkView& view() const { return *view_; }
  void Awake() override {
    view_ = &gameObject().AddComponent<platform::NetworkView>();
    view_->Observe(*this);
    view_->AddRpc("PostActivityRemote", *this, &Beacon::PostActivityRemote);
  }
  void Start() override { view_->SetViewId(100); }
  void OnSerializeView(platform::RoomStream& stream, const platform::MessageInfo& info) override {
    int32_t status = 0;
    // One call serves both directions. The value read is discarded, since only the sender of a
    // record matters here.
    stream.Serialize(status);
    if (stream.isReading()) fromMaster.push_back(info.sender ? info.sender->actorNumber() : 0);
  }
  // The two unnamed integers keep the signature in line with the call's arguments; they are not
  // recorded.
  void PostActivityRemote(const std::string& left, const std::string& middle, const std::string& right, int32_t,
                          int32_t, const platform::MessageInfo& info) {
    reports.push_back(std::to_string(info.sender ? info.sender->actorNumber() : 0) + ":" + left + middle + right);
  }
};

// Registers on the given App only, so each App that is to create a Soldier needs its own call.
inline void RegisterSoldier(engine::App& app) {
  app.templates.Register("Soldier", [](engine::GameObject& root) {
    // The behaviour is added before the view on purpose: its Awake must still see the number.
    root.AddComponent<Soldier>();
    // Soldier::Awake dereferences this view, so the template relies on Awake running only after
    // both components are added.
    root.AddComponent<platform::NetworkView>();
  });
}

}  // namespace rooms_client_test
