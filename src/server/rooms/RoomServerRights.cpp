// The room's rights as the server applies them (the rules are RoomRights' and the config's):
// refusals told once, the relay budgets, who may call, view caps, master switches with the team
// data that goes with the role, team-only delivery, and the hand-over of a silent master.
#include <fmt/format.h>

#include <algorithm>

#include "server/rooms/RoomServerImpl.hpp"

namespace server::rooms {

using namespace protocol::rooms;

// A refusal of what an honest client never sends: counted every time (the interval summary has
// them by code), but logged and told to the sender once per kind and log interval, so a flood of
// them costs no flood of answers and leaves the peer's log lines for what matters.
void RoomServer::Impl::RefuseRight(Peer& p, ClientOp request, Refusal code, const std::string& reason,
                                   uint64_t& counter) {
  ++counter;
  ++stats.refused;
  intervalRefused.Add(RefusalName(code));
  if (p.toldInterval != logInterval) {
    p.toldInterval = logInterval;
    p.told.clear();
  }
  if (!p.told.emplace(request, code).second) return;
  PeerLog(&p, LogLevel::Warn,
          fmt::format("refused {} from peer {} (actor {}{}{}): {}", OpName(request), p.id, p.actor,
                      p.room ? " in room " : "", p.room ? "\"" + Esc(p.room->name) + "\"" : "",
                      EscapeClientText(reason, 4 * config.log.maxClientTextBytes)));
  SendTo(p, Refused{request, code, reason});
}

// What a room member has the server relay counts as its traffic (the master's silence is
// measured by it) and against its budgets; false when the message is past them.
bool RoomServer::Impl::AdmitRelay(Peer& p, const ClientMessage& message, size_t bytes) {
  if (!p.room) return true;
  RelayKind kind;
  ClientOp op;
  if (std::holds_alternative<SetProperties>(message)) {
    kind = RelayKind::Properties, op = ClientOp::SetProperties;
  } else if (auto call = std::get_if<RpcCall>(&message)) {
    kind = RelayKind::Calls, op = ClientOp::Rpc;
    if (!p.budgets.AdmitCall(call->method, now)) {
      RefuseRight(p, op, Refusal::OverBudget,
                  fmt::format("more \"{}\" calls than {} a second", Esc(call->method),
                              config.rights.budgets.callsPerSecond.at(call->method)),
                  stats.overBudget);
      return false;
    }
  } else if (std::holds_alternative<StreamUpdate>(message)) {
    kind = RelayKind::Streams, op = ClientOp::Stream;
  } else if (std::holds_alternative<Instantiate>(message)) {
    kind = RelayKind::Views, op = ClientOp::Instantiate;
  } else if (std::holds_alternative<Destroy>(message)) {
    kind = RelayKind::Views, op = ClientOp::Destroy;
  } else {
    return true;
  }
  p.lastRoomTraffic = now;
  if (p.budgets.Admit(kind, bytes, now)) return true;
  RefuseRight(p, op, Refusal::OverBudget, fmt::format("past its {} budget", RelayKindName(kind)), stats.overBudget);
  return false;
}

// `view` is null for a scene view, which the room owns and its master controls.
bool RoomServer::Impl::MayCall(Peer& p, Room& r, const RpcCall& m, const Instantiated* view) {
  const bool isMaster = p.actor == r.master;
  if (rights.MayCall(m.method, isMaster, view ? view->owner == p.actor : isMaster)) return true;
  RefuseRight(p, ClientOp::Rpc, Refusal::CallDenied,
              fmt::format("\"{}\" on view {} is the {}'s to call", Esc(m.method), m.viewId,
                          rights.RuleOf(m.method) == CallRule::Master ? "master" : "view owner"),
              stats.callsDenied);
  return false;
}

bool RoomServer::Impl::UnderViewCap(Peer& p, Room& r, const std::string& templateName) {
  const size_t cap = rights.ViewCap(templateName);
  if (cap == SIZE_MAX) return true;
  const size_t held = size_t(std::count_if(r.cache.begin(), r.cache.end(), [&](const Instantiated& v) {
    return v.owner == p.actor && v.templateName == templateName;
  }));
  if (held < cap) return true;
  RefuseRight(p, ClientOp::Instantiate, Refusal::TooManyViews,
              fmt::format("player {} holds {} live \"{}\" views, as many as it may", p.actor, held, Esc(templateName)),
              stats.viewsCapped);
  return false;
}

// A member's view of the team keys changed (its team, or its being master): it gets what it now
// sees and loses what it no longer does, as a change of the room table by the server.
void RoomServer::Impl::SyncTeamKeys(Room& r, int32_t actor, int32_t teamBefore, bool allBefore) {
  Member* m = FindMember(r, actor);
  if (!m) return;
  Table change = rights.VisibilityChange(r.properties, teamBefore, allBefore, m->team, actor == r.master);
  if (!change.empty()) SendTo(*m->peer, PropertiesChanged{kRoomActor, 0, std::move(change)});
}

void RoomServer::Impl::SwitchMaster(Room& r, int32_t to, int32_t previous) {
  r.master = to;
  Broadcast(r, MasterSwitched{r.master, previous});
  if (Member* m = FindMember(r, to)) SyncTeamKeys(r, to, m->team, false);
  if (Member* m = FindMember(r, previous)) SyncTeamKeys(r, previous, m->team, true);
}

// A room-table change goes to everyone; one with team keys gives each member what it sees.
void RoomServer::Impl::BroadcastRoomChange(Room& r, int32_t writer, Table changes) {
  if (!rights.HasTeamKeys(changes)) return Broadcast(r, PropertiesChanged{kRoomActor, writer, std::move(changes)});
  RoomBusy(r);  // starts a new second of the room's fan-out when one is due
  for (auto& [actor, m] : r.members) {
    Table seen = rights.Visible(changes, m.team, actor == r.master || actor == writer);
    if (seen.empty()) continue;
    SendTo(*m.peer, PropertiesChanged{kRoomActor, writer, std::move(seen)});
    r.windowBytes += sendBuf.size();
  }
}

// All and Others reach everyone but the sender (it ran an All call itself); Team only the
// sender's team, and nobody for a sender without one.
void RoomServer::Impl::BroadcastCall(Room& r, Peer& sender, RpcTarget target, RpcRelayed relayed) {
  if (target != RpcTarget::Team) return Broadcast(r, relayed, sender.id);
  const Member* self = FindMember(r, sender.actor);
  const int32_t team = self ? self->team : 0;
  if (team == 0) return;
  broadcastBuf.clear();
  EncodeAppend(relayed, broadcastBuf);
  RoomBusy(r);
  for (const auto& [actor, member] : r.members)
    if (actor != sender.actor && member.team == team) {
      r.windowBytes += broadcastBuf.size();
      SendBytes(*member.peer, Channel::Reliable, broadcastBuf);
    }
}

// A master that sent nothing for masterSilenceSeconds while another member plays (sent within
// the last half of that) is replaced by the next member after it (actor order, wrapping) that
// plays; the room hears MasterSwitched. A room where everyone stopped at once (a client process
// that froze or ended) keeps its master.
void RoomServer::Impl::ReplaceSilentMasters() {
  const double silence = config.rights.masterSilenceSeconds;
  if (silence <= 0 || now < nextSilenceCheck) return;
  nextSilenceCheck = now + std::min(0.5, silence / 4);
  for (auto& [key, room] : rooms) {
    Room& r = *room;
    Member* master = FindMember(r, r.master);
    if (!master || r.members.size() < 2 || now - master->peer->lastRoomTraffic < silence) continue;
    int32_t next = 0;
    auto it = r.members.upper_bound(r.master);
    for (size_t i = 0; i + 1 < r.members.size() && !next; ++i, ++it) {
      if (it == r.members.end()) it = r.members.begin();
      if (now - it->second.peer->lastRoomTraffic < silence / 2) next = it->first;
    }
    if (!next) continue;
    ++stats.masterHandovers;
    PeerLog(master->peer, LogLevel::Warn,
            fmt::format("master actor {} of room \"{}\" sent nothing for {:.1f} s; actor {} is master now", r.master,
                        Esc(r.name), now - master->peer->lastRoomTraffic, next));
    SwitchMaster(r, next, r.master);
  }
}

}  // namespace server::rooms
