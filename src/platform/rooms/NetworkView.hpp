#pragma once
// A network view: the engine component that gives an object an identity in the room. Scene
// views carry a fixed number (1..999, set with SetViewId), are owned by the room and controlled
// by the current master; network-instantiated views are numbered owner * 1000 + n and owned by
// their creator. The view carries remote calls by method name and streams its observed
// components at the client's send rate.
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "platform/rooms/MessageInfo.hpp"
#include "platform/rooms/RoomValues.hpp"
#include "protocol/rooms/Messages.hpp"

namespace platform {

class RoomClient;
using RpcTarget = protocol::rooms::RpcTarget;

enum class ViewSynchronization : uint8_t {
  Off,         // nothing streamed
  Unreliable,  // each serialisation sent once; the receiver drops older arrivals
};

namespace detail {
template <class T>
inline constexpr bool kIsInfo = std::is_same_v<std::decay_t<T>, MessageInfo>;

template <class T>
bool FillArg(T& out, const ValueList& params, size_t index, const MessageInfo& info) {
  if constexpr (kIsInfo<T>) {
    out = info;
    return true;
  } else {
    return index < params.size() && FromValue(params[index], out);
  }
}
}  // namespace detail

class NetworkView : public engine::Component {
 public:
  // A handler gets the call's parameters; false when they do not fit its signature.
  using RpcHandler = std::function<bool(const ValueList& params, const MessageInfo& info)>;

  int32_t viewId() const { return viewId_; }
  // Gives a scene view its fixed number (1..999). Other numbers are refused with an error line.
  void SetViewId(int32_t id);
  bool isSceneView() const { return viewId_ > 0 && viewId_ < protocol::rooms::kViewsPerOwner; }
  // The owning player's actor number; 0 for a room-owned scene view.
  int32_t ownerActor() const { return owner_; }
  // The owning player, or null for a scene view (or an owner this client does not know).
  RoomPlayerPtr owner() const;
  // The actor that controls the view now: the owner, or the master for a scene view.
  int32_t controllerActor() const;
  // True on the controlling client's copy.
  bool isMine() const;
  // Creation data given to Instantiate (empty for scene views).
  const ValueList& instantiationData() const { return instantiationData_; }

  ViewSynchronization synchronization() const { return synchronization_; }
  void SetSynchronization(ViewSynchronization s) { synchronization_ = s; }
  // Components whose OnSerializeView (RoomCallbacks) the view streams, in the order added.
  void Observe(engine::Component& component);
  const std::vector<engine::Ref<engine::Component>>& observed() const { return observed_; }

  // Registers `method` of `target` under `name`. Parameters are the wire types (int32_t, float,
  // double, bool, std::string, IntArray, PlayerRef, engine::Vector3, engine::Quaternion) and an
  // optional trailing const MessageInfo&.
  template <class C, class... A>
  void AddRpc(std::string name, C& target, void (C::*method)(A...)) {
    engine::Ref<engine::Component> ref(static_cast<engine::Component*>(&target));
    AddRpcHandler(std::move(name), ref, [ref, method](const ValueList& params, const MessageInfo& info) {
      C* self = static_cast<C*>(ref.get());
      return self ? Call(self, method, params, info, std::index_sequence_for<A...>{}) : true;
    });
  }
  void AddRpcHandler(std::string name, engine::Ref<engine::Component> owner, RpcHandler handler);

  // Sends a remote call: All runs it here at once and on the others through the server;
  // Others only there; Team here at once and on the others of this player's team (the server
  // reads each member's team from its table; without a team it reaches nobody else). False
  // when not in a room or the view has no number.
  template <class... A>
  bool RPC(const std::string& method, RpcTarget target, const A&... args) {
    return SendRpc(method, target, ValueList{ToValue(args)...});
  }
  bool SendRpc(const std::string& method, RpcTarget target, ValueList params);

  // Runs every handler registered under `method`; false when there is none or none fitted.
  bool Dispatch(const std::string& method, const ValueList& params, const MessageInfo& info);

  void OnDestroy() override;

 private:
  friend class RoomClient;

  template <class C, class... A, size_t... I>
  static bool Call(C* self, void (C::*method)(A...), const ValueList& params, const MessageInfo& info,
                   std::index_sequence<I...>) {
    constexpr size_t n = sizeof...(A);
    constexpr size_t infos = (0 + ... + (detail::kIsInfo<A> ? 1 : 0));
    if (params.size() != n - infos) return false;
    std::tuple<std::decay_t<A>...> args;
    bool ok = (true && ... && detail::FillArg(std::get<I>(args), params, I, info));
    if (!ok) return false;
    (self->*method)(std::get<I>(args)...);
    return true;
  }

  RoomClient* Client() const;

  struct Rpc {
    std::string name;
    engine::Ref<engine::Component> owner;
    RpcHandler handler;
  };
  int32_t viewId_ = 0;
  int32_t owner_ = 0;
  ValueList instantiationData_;
  ViewSynchronization synchronization_ = ViewSynchronization::Unreliable;
  std::vector<engine::Ref<engine::Component>> observed_;
  std::vector<Rpc> rpcs_;
  // Streams: what this copy sent last, and what it took last (older arrivals are dropped).
  uint32_t sentSequence_ = 0;
  uint32_t receivedSequence_ = 0;
  int32_t receivedFrom_ = 0;
};

}  // namespace platform
