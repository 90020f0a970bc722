/*
 * Links a component to the room client: it holds the view's number and owner, works out who
 * controls it, and passes remote calls out through the client and in to registered handlers. The
 * client is looked up on each use and may be absent, which the methods allow for.
 */
#include "platform/rooms/NetworkView.hpp"

#include "engine/App.hpp"
#include "platform/rooms/RoomClient.hpp"

namespace platform {

RoomClient* NetworkView::Client() const { return app().GetService<RoomClient>(); }

void NetworkView::SetViewId(int32_t id) {
  if (id <= 0 || id >= protocol::rooms::kViewsPerOwner) {
    app().log.Error("room service: " + std::to_string(id) + " is not a scene view number (1 to 999)");
    return;
  }
  RoomClient* client = Client();
  // Unregistered while viewId_ still holds the old number, and registered again only after the
  // owner and receive state are reset.
  if (client && viewId_ != 0) client->UnregisterView(*this);
  viewId_ = id;
  owner_ = 0;
  receivedSequence_ = 0;
  receivedFrom_ = 0;
  if (client) client->RegisterView(*this);
}

RoomPlayerPtr NetworkView::owner() const {
  RoomClient* client = Client();
  return client && owner_ > 0 ? client->GetPlayer(owner_) : nullptr;
}

int32_t NetworkView::controllerActor() const {
  if (isSceneView()) {
    RoomClient* client = Client();
    return client ? client->masterActor() : 0;
  }
  return owner_;
}

bool NetworkView::isMine() const {
  RoomClient* client = Client();
  // A view without a number is nobody's, even inside a room.
  if (!client || !client->inRoom() || viewId_ == 0) return false;
  return controllerActor() == client->localPlayer().actorNumber();
}

void NetworkView::Observe(engine::Component& component) {
  for (const auto& r : observed_)
    if (r.get() == &component) return;
  observed_.emplace_back(&component);
}

void NetworkView::AddRpcHandler(std::string name, engine::Ref<engine::Component> owner, RpcHandler handler) {
  rpcs_.push_back(Rpc{std::move(name), std::move(owner), std::move(handler)});
}

bool NetworkView::SendRpc(const std::string& method, RpcTarget target, ValueList params) {
  RoomClient* client = Client();
  if (!client) {
    app().log.Error("room service: remote call \"" + method + "\" without a room client");
    return false;
  }
  return client->SendRpc(*this, method, target, std::move(params));
}

bool NetworkView::Dispatch(const std::string& method, const ValueList& params, const MessageInfo& info) {
  bool ran = false;
  // Handlers may register or remove others; walk a snapshot of the count.
  const size_t n = rpcs_.size();
  // Handlers added during the loop wait for the next call; the second test guards against a list
  // that has shrunk.
  for (size_t i = 0; i < n && i < rpcs_.size(); ++i) {
    if (rpcs_[i].name != method) continue;
    engine::Component* owner = rpcs_[i].owner.get();
    if (!owner) continue;
    // Copied because a handler that registers another may reallocate rpcs_ and destroy the
    // function while it runs.
    RpcHandler handler = rpcs_[i].handler;
    if (handler(params, info)) ran = true;
  }
  return ran;
}

void NetworkView::OnDestroy() {
  if (RoomClient* client = Client()) client->UnregisterView(*this);
}

}  // namespace platform
