/*
 * Shares this node's rooms with the cluster through Redis and keeps a local picture of the other
 * nodes' rooms. A single thread loops in Run: Push writes what changed here and renews the
 * expiries, ReleaseQueued gives up closed names, and Pull rebuilds nodes_ when the shared version
 * moved. Claim and Locate ask Redis directly over separate connections, while the other queries
 * read nodes_ under mutex_. written_, claimed_ and redis_ carry no lock: Start uses them before
 * the thread exists and Stop after it has joined.
 */
#include "server/rooms/RedisDirectory.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <random>

#include "protocol/rooms/Codec.hpp"
#include "server/rooms/RedisClient.hpp"

namespace server::rooms {

using protocol::rooms::RoomInfo;
using protocol::rooms::RoomList;
using Kind = ClusterDirectory::Where::Kind;

namespace {

// Claims a name for a node unless another holds it: "" when it now holds, else the holder.
constexpr const char* kClaimScript =
    "local cur = redis.call('GET', KEYS[1]) "
    "if cur == false or cur == ARGV[1] then redis.call('SET', KEYS[1], ARGV[1], 'PX', ARGV[2]) return '' end "
    "return cur";
// Renews every name this node holds; 0 for a name another node took meanwhile.
constexpr const char* kRenewScript =
    "local out = {} "
    "for i, k in ipairs(KEYS) do "
    "  local cur = redis.call('GET', k) "
    "  if cur == false or cur == ARGV[1] then redis.call('SET', k, ARGV[1], 'PX', ARGV[2]) out[i] = 1 "
    "  else out[i] = 0 end "
    "end "
    "return out";
// Deletes a name only while it still holds this node's id, so a name that lapsed and was taken
// elsewhere survives a late release.
constexpr const char* kReleaseScript =
    "if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end return 0";

// The pause between two passes of Run; changes marked within it go out in one push.
constexpr double kPollSeconds = 0.1;

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Hex keeps ':' out of the parts of a key. Unencoded, the pairs ("a:b", "c") and ("a", "b:c")
// would both give "a:b:c" and share one name key.
std::string Hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(s.size() * 2);
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Accepts only the lowercase digits Hex writes. On failure `out` may hold the part decoded so far.
bool Unhex(const std::string& s, std::string& out) {
  if (s.size() % 2) return false;
  out.clear();
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t i = 0; i < s.size(); i += 2) {
    int hi = nibble(s[i]), lo = nibble(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out += char(hi * 16 + lo);
  }
  return true;
}

std::string NewNodeId() {
  std::random_device rd;
  std::uniform_int_distribution<uint64_t> d;
  return fmt::format("{:016x}", d(rd));
}

std::string Millis(double seconds) { return std::to_string(int64_t(seconds * 1000)); }

// A room field's name: "r:<serial>:<port>:<hex app key>".
bool ParseRoomField(const std::string& f, uint64_t& serial, uint16_t& port, std::string& appKey) {
  // "r:12:7777:6162" has its colons at a = 4 and b = 9, giving serial 12, port 7777 and app key
  // "ab". The `used` checks refuse digits followed by other characters, and the catch takes empty
  // or overflowing numbers.
  if (f.rfind("r:", 0) != 0) return false;
  const size_t a = f.find(':', 2), b = a == std::string::npos ? a : f.find(':', a + 1);
  if (b == std::string::npos) return false;
  try {
    size_t used = 0;
    serial = std::stoull(f.substr(2, a - 2), &used);
    if (used != a - 2) return false;
    const unsigned long p = std::stoul(f.substr(a + 1, b - a - 1), &used);
    if (used != b - a - 1 || p == 0 || p > 65535) return false;
    port = uint16_t(p);
  } catch (...) {
    return false;
  }
  return Unhex(f.substr(b + 1), appKey);
}

// Compares in order, so both lists must be sorted by serial, as Pull leaves them.
bool SameRooms(const std::vector<ClusterDirectory::RemoteRoom>& a, const std::vector<ClusterDirectory::RemoteRoom>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.serial == y.serial && x.port == y.port && x.info == y.info;
  });
}

}  // namespace

// Keeps the claims of one host from waiting on another's or on the directory thread. The mutex is
// needed because host indices past the end share the last connection.
struct RedisDirectory::HostConnection {
  std::mutex mutex;
  RedisClient client;
  HostConnection(const DirectoryConfig& c) : client(c.redisHost, c.redisPort, c.timeoutSeconds) {}
};

RedisDirectory::RedisDirectory(const DirectoryConfig& config, std::string publicHost, size_t hosts, ServerLog log,
                               double logIntervalSeconds)
    : config_(config),
      publicHost_(std::move(publicHost)),
      prefix_("vr:" + config.cluster + ":"),
      nodeId_(NewNodeId()),
      log_(std::move(log)),
      logInterval_(logIntervalSeconds),
      redis_(std::make_unique<RedisClient>(config.redisHost, config.redisPort, config.timeoutSeconds)) {
  // At least one is made even for zero hosts, since Claim and Locate clamp to size() - 1, which
  // would wrap around on an empty list.
  for (size_t k = 0; k < std::max<size_t>(hosts, 1); ++k)
    hostConnections_.push_back(std::make_unique<HostConnection>(config));
}

RedisDirectory::~RedisDirectory() { Stop(); }

std::string RedisDirectory::NameKey(const std::string& appKey, const std::string& name) const {
  return Key("name:" + Hex(appKey) + ":" + Hex(name));
}

void RedisDirectory::Start(StateSource source, ChangeHandler changed) {
  source_ = std::move(source);
  changed_ = std::move(changed);
  // The first registration happens before any player can connect, so that a node that cannot
  // reach Redis says so at once.
  const bool ok = Push(true) && Pull(true);
  SetAvailable(ok, redis_->Error());
  if (ok)
    log_.Info(fmt::format("directory: node {} registered in cluster \"{}\" at Redis {} as {} (expiry {} s)", nodeId_,
                          config_.cluster, redis_->Address(), publicHost_, config_.expirySeconds));
  // Runs even if the registration failed: the loop keeps trying, and its first success pushes
  // everything. From here on source_ and changed_ are called on this thread.
  thread_ = std::thread([this] { Run(); });
}

void RedisDirectory::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || !thread_.joinable()) return;
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  // Leaving on purpose: the node and its names go at once rather than after the expiry.
  if (!available_) return;
  std::vector<std::vector<std::string>> cmds = {{"DEL", Key("node:" + nodeId_)}, {"SREM", Key("nodes"), nodeId_}};
  for (const auto& [appKey, name] : claimed_)
    cmds.push_back({"EVAL", kReleaseScript, "1", NameKey(appKey, name), nodeId_});
  // Makes the other nodes read the list again at their next poll instead of waiting for their
  // periodic full pull.
  cmds.push_back({"INCR", Key("version")});
  std::vector<RedisReply> replies;
  redis_->Pipeline(cmds, replies);
}

void RedisDirectory::Run() {
  // Five renewals fit in one expiry, so a few may fail before the node lapses. With an expiry of
  // 15 s it renews every 3 s and, during an outage, tries every 1.5 s.
  const double renew = config_.expirySeconds / 5;
  double lastPush = SteadySeconds(), lastFull = lastPush, lastTry = 0;
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, std::chrono::duration<double>(kPollSeconds), [&] { return stopping_; });
    if (stopping_) break;
    // Taken and cleared before Push reads the state: a change marked while the push runs sets the
    // flag again and is sent on the next pass.
    const bool dirty = dirty_;
    dirty_ = false;
    lock.unlock();
    const double now = SteadySeconds();
    // While Redis is away, a reconnect is tried twice a renewal, not every poll.
    if (!available_ && now - lastTry < renew / 2) {
      lock.lock();
      dirty_ = dirty_ || dirty;
      continue;
    }
    lastTry = now;
    const bool wasAvailable = available_;
    bool ok = true;
    if (dirty || now - lastPush >= renew || !wasAvailable) {
      // After an outage it is unknown what Redis still has, so the push is a full one.
      ok = Push(!wasAvailable);
      if (ok) lastPush = now;
    }
    // Follows Push because it relies on claimed_, which Push has just brought up to date with the
    // rooms open here.
    if (ok) ReleaseQueued();
    if (ok) {
      const bool full = now - lastFull >= renew || !wasAvailable;
      ok = Pull(full);
      if (ok && full) lastFull = now;
    }
    SetAvailable(ok, redis_->Error());
    if (!ok) ++failures_;
    // Nothing is listed from other nodes for longer than they could have lived unrenewed.
    std::vector<std::string> gone;
    lock.lock();
    // The change did not get through, so its mark goes back, joined with any set in the meantime.
    if (!ok) dirty_ = dirty_ || dirty;
    // Short failures keep the last known rooms listed; only after a whole expiry without a good
    // pull are they dropped.
    if (!ok && now - lastGoodPull_ > config_.expirySeconds && !nodes_.empty()) {
      for (const auto& [id, n] : nodes_) {
        for (const auto& [k, l] : n.listed) gone.push_back(k);
        for (const auto& [k, c] : n.online) gone.push_back(k);
      }
      nodes_.clear();
    }
    if (!gone.empty()) {
      // The handler runs unlocked, because one that asks for RemoteRooms or RemoteOnline would
      // lock mutex_ a second time. It may hear the same app key more than once.
      lock.unlock();
      for (const auto& k : gone) changed_(k, true);
      lock.lock();
    }
  }
}

void RedisDirectory::SetAvailable(bool ok, const std::string& error) {
  double& lastComplaint = lastComplaint_;
  const bool was = available_.exchange(ok);
  const double now = SteadySeconds();
  // Warns at once when Redis goes away, then at most once per logInterval_ while it stays away.
  // lastComplaint is 0 until a warning was logged, so a first successful start does not report a
  // recovery.
  if (!ok && (was || now - lastComplaint >= logInterval_)) {
    lastComplaint = now;
    log_.Warn(fmt::format(
        "directory: Redis at {}:{} {}: {}; serving the rooms held here, refusing new rooms and joins of rooms on "
        "other nodes",
        config_.redisHost, config_.redisPort, was ? "unreachable" : "still unreachable", error));
  } else if (ok && !was && lastComplaint != 0) {
    lastComplaint = 0;
    log_.Info(fmt::format("directory: Redis at {}:{} reachable again; this node's rooms are registered anew",
                          config_.redisHost, config_.redisPort));
  }
}

// Builds the complete set of hash fields for this node, then sends only the difference from
// written_, the fields Redis last accepted. With nothing changed, what remains is the existence
// check and the renewals.
bool RedisDirectory::Push(bool full) {
  const LocalState st = source_();
  std::map<std::string, std::string> fields;
  nlohmann::json info = {{"host", publicHost_},
                         {"ports", st.ports},
                         {"rooms", st.roomCount},
                         {"maxRooms", st.maxRooms},
                         {"online", nlohmann::json::object()}};
  // App keys may hold any bytes, while a JSON dump throws on text that is not UTF-8; hex avoids
  // that.
  for (const auto& [appKey, n] : st.online) info["online"][Hex(appKey)] = n;
  fields["info"] = info.dump();
  std::set<std::pair<std::string, std::string>> names;
  for (const LocalRoom& r : st.rooms) {
    // Each room travels as a RoomList message of exactly one room, which lets Pull decode it with
    // the ordinary codec.
    const auto bytes = protocol::rooms::Encode(protocol::rooms::ServerMessage(RoomList{true, {r.info}, {}, false}));
    fields[fmt::format("r:{}:{}:{}", r.serial, r.port, Hex(r.appKey))] = std::string(bytes.begin(), bytes.end());
    names.emplace(r.appKey, r.info.name);
  }
  if (full) written_.clear();
  const std::string nodeKey = Key("node:" + nodeId_);
  // Has to come first: the HSET below would create the hash anew and hide that it had been lost.
  std::vector<std::vector<std::string>> cmds = {{"EXISTS", nodeKey}};
  std::vector<std::string> hset = {"HSET", nodeKey}, hdel = {"HDEL", nodeKey};
  for (const auto& [f, v] : fields) {
    auto w = written_.find(f);
    if (w == written_.end() || w->second != v) {
      hset.push_back(f);
      hset.push_back(v);
    }
  }
  for (const auto& [f, v] : written_)
    if (!fields.count(f)) hdel.push_back(f);
  // The first two entries are the command and its key, so a size above 2 means there is something
  // to send. Redis answers a bare HSET or HDEL with an error, which would fail the whole push.
  const bool changed = hset.size() > 2 || hdel.size() > 2;
  if (hset.size() > 2) cmds.push_back(hset);
  if (hdel.size() > 2) cmds.push_back(hdel);
  // Placed after HSET, since a hash that was just created has no expiry of its own.
  cmds.push_back({"PEXPIRE", nodeKey, Millis(config_.expirySeconds)});
  cmds.push_back({"SADD", Key("nodes"), nodeId_});
  // Fixes the order of the names, so that element i of the script's answer belongs to renewed[i].
  std::vector<std::pair<std::string, std::string>> renewed(names.begin(), names.end());
  if (!renewed.empty()) {
    std::vector<std::string> eval = {"EVAL", kRenewScript, std::to_string(renewed.size())};
    for (const auto& [appKey, name] : renewed) eval.push_back(NameKey(appKey, name));
    eval.push_back(nodeId_);
    eval.push_back(Millis(config_.expirySeconds));
    cmds.push_back(std::move(eval));
  }
  // Goes last, so a node that sees the new version also finds the new fields.
  if (changed) cmds.push_back({"INCR", Key("version")});
  std::vector<RedisReply> replies;
  if (!redis_->Pipeline(cmds, replies)) return false;
  // An error leaves written_ as it was before the send, so the next push works out the same
  // difference and sends it again.
  for (const auto& r : replies)
    if (r.IsError()) {
      log_.Error("directory: Redis refused an update: " + r.text);
      return false;
    }
  // Redis lost what we wrote (restarted, or our key lapsed): everything again, now.
  if (!full && replies[0].integer == 0 && !written_.empty()) return Push(true);
  written_ = std::move(fields);
  if (!renewed.empty()) {
    // The renewal's answer is last, or last but one when INCR follows. A push of EXISTS, HSET,
    // PEXPIRE, SADD, EVAL and INCR gives 6 replies, and the answer is at index 4.
    const RedisReply& out = replies[replies.size() - (changed ? 2 : 1)];
    // claimed_ still holds the names of the previous push here, so a name held elsewhere is logged
    // when it first appears and not at every renewal.
    for (size_t i = 0; i < out.elements.size() && i < renewed.size(); ++i)
      if (out.elements[i].integer == 0 && claimed_.count(renewed[i]) == 0)
        log_.Warn(fmt::format("directory: another node holds the name of room \"{}\" held here",
                              EscapeClientText(renewed[i].second, 64)));
  }
  claimed_ = std::move(names);
  return true;
}

bool RedisDirectory::Pull(bool full) {
  RedisReply version;
  // Read before the data: a change that lands in between leaves the older version remembered, and
  // the next poll reads again.
  if (!redis_->Command({"GET", Key("version")}, version)) return false;
  // A full pull ignores an unchanged version because a node that merely expires does not raise it.
  // A missing version is not a String and also leads to a read.
  if (!full && version.text == lastVersion_ && version.type == RedisReply::Type::String) {
    std::lock_guard lock(mutex_);
    lastGoodPull_ = SteadySeconds();
    return true;
  }
  RedisReply members;
  if (!redis_->Command({"SMEMBERS", Key("nodes")}, members)) return false;
  std::vector<std::string> ids;
  // nodes_ holds other nodes only; the local one is handled apart in ChooseNode, NodeWhere and
  // Status.
  for (const auto& m : members.elements)
    if (m.text != nodeId_) ids.push_back(m.text);
  std::vector<std::vector<std::string>> cmds;
  for (const auto& id : ids) cmds.push_back({"HGETALL", Key("node:" + id)});
  std::vector<RedisReply> replies;
  if (!cmds.empty() && !redis_->Pipeline(cmds, replies)) return false;

  std::map<std::string, Node> fresh;
  std::vector<std::string> expired;
  protocol::rooms::DecodeLimits limits;
  for (size_t i = 0; i < ids.size() && i < replies.size(); ++i) {
    const auto& e = replies[i].elements;
    // The node's hash expired, but members of the set have no expiry of their own, so the id is
    // removed below. A node that is alive after all adds itself again with its next push.
    if (e.empty()) {
      expired.push_back(ids[i]);
      continue;
    }
    Node n;
    // Stays false until a valid "info" field is seen, so rooms without a usable address are not
    // listed.
    bool good = false;
    // HGETALL answers field, value, field, value in one flat array.
    for (size_t f = 0; f + 1 < e.size(); f += 2) {
      const std::string& field = e[f].text;
      const std::string& value = e[f + 1].text;
      if (field == "info") {
        // Another node's word: read with care; a node with a broken entry is left out.
        auto j = nlohmann::json::parse(value, nullptr, false);
        // With exceptions off, broken JSON parses to a discarded value, which is not an object.
        // That test must come first, since value() throws on anything else.
        if (!j.is_object() || !j.value("host", nlohmann::json()).is_string()) continue;
        try {
          n.host = j["host"].get<std::string>();
          for (const auto& port : j.at("ports")) {
            const int64_t v = port.get<int64_t>();
            // Thrown as a JSON exception so that the catch below treats a bad port like any other
            // malformed entry.
            if (v < 1 || v > 65535) throw nlohmann::json::other_error::create(501, "bad port", nullptr);
            n.ports.push_back(uint16_t(v));
          }
          n.rooms = j.at("rooms").get<size_t>();
          n.maxRooms = j.at("maxRooms").get<size_t>();
          for (const auto& [hexKey, count] : j.at("online").items()) {
            std::string appKey;
            if (Unhex(hexKey, appKey)) n.online[appKey] = count.get<int32_t>();
          }
          // The address goes to players in redirects: a host name or IPv4 address, nothing else.
          good = !n.host.empty() && n.host.size() <= 253 &&
                 n.host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") ==
                     std::string::npos &&
                 !n.ports.empty();
        } catch (const nlohmann::json::exception&) {
          good = false;
        }
        continue;
      }
      RemoteRoom room;
      std::string appKey;
      // A field or room that cannot be read is skipped alone; the node and its other rooms stay.
      if (!ParseRoomField(field, room.serial, room.port, appKey)) continue;
      auto decoded = protocol::rooms::DecodeServerMessage(
          std::span(reinterpret_cast<const uint8_t*>(value.data()), value.size()), limits);
      auto* list = decoded ? std::get_if<RoomList>(&*decoded.message) : nullptr;
      if (!list || list->rooms.size() != 1) continue;
      room.info = std::move(list->rooms.front());
      n.listed[appKey].push_back(std::move(room));
    }
    // Nodes that pass have at least one port, which NodeWhere and ChooseNode need for
    // ports.front().
    if (!good) continue;
    // Hash fields come in no fixed order; unsorted, the same rooms could look changed to
    // SameRooms.
    for (auto& [k, l] : n.listed)
      std::sort(l.begin(), l.end(), [](const auto& a, const auto& b) { return a.serial < b.serial; });
    fresh.emplace(ids[i], std::move(n));
  }
  if (!expired.empty()) {
    std::vector<std::string> srem = {"SREM", Key("nodes")};
    srem.insert(srem.end(), expired.begin(), expired.end());
    RedisReply ignored;
    redis_->Command(srem, ignored);
  }

  // Which app keys changed, for the lobbies that show them.
  std::map<std::string, bool> changes;
  {
    std::lock_guard lock(mutex_);
    // Records true where a room list differs and false where only an online count does; emplace
    // leaves an earlier true in place. It runs in both directions because one pass sees only the
    // keys in its first map, so the second finds what has vanished.
    auto note = [&](const std::map<std::string, Node>& a, const std::map<std::string, Node>& b) {
      for (const auto& [id, n] : a) {
        auto other = b.find(id);
        for (const auto& [k, l] : n.listed) {
          const bool same =
              other != b.end() && other->second.listed.count(k) && SameRooms(l, other->second.listed.at(k));
          if (!same) changes[k] = true;
        }
        for (const auto& [k, c] : n.online) {
          const bool same = other != b.end() && other->second.online.count(k) && other->second.online.at(k) == c;
          if (!same) changes.emplace(k, false);
        }
      }
    };
    note(fresh, nodes_);
    note(nodes_, fresh);
    for (auto& [id, n] : fresh) {
      auto old = nodes_.find(id);
      // Rooms sent there count until its own figure has caught up with them.
      if (old != nodes_.end()) {
        // With 10 rooms before, 3 placed and 12 rooms now, grew is 2 and placed falls to 1, so the
        // load ChooseNode sees stays at 13.
        const size_t grew = n.rooms > old->second.rooms ? n.rooms - old->second.rooms : 0;
        n.placed = old->second.placed > grew ? old->second.placed - grew : 0;
      }
    }
    nodes_ = std::move(fresh);
    lastGoodPull_ = SteadySeconds();
    lastVersion_ = version.text;
  }
  // Called after the lock is gone, so a handler can query the directory and already sees the new
  // nodes.
  for (const auto& [k, list] : changes) changed_(k, list);
  return true;
}

void RedisDirectory::ReleaseQueued() {
  std::vector<std::pair<std::string, std::string>> queued;
  {
    std::lock_guard lock(mutex_);
    // Swapped out under the lock, so callers of Release do not wait for Redis.
    queued.swap(releases_);
  }
  if (queued.empty()) return;
  std::vector<std::vector<std::string>> cmds;
  for (const auto& [appKey, name] : queued)
    // A name made again here since it closed stays ours.
    if (!claimed_.count({appKey, name})) cmds.push_back({"EVAL", kReleaseScript, "1", NameKey(appKey, name), nodeId_});
  // If this fails the names lapse on their own within the expiry: no renewal covers them now.
  std::vector<RedisReply> replies;
  if (!cmds.empty()) redis_->Pipeline(cmds, replies);
}

void RedisDirectory::MarkDirty() {
  {
    std::lock_guard lock(mutex_);
    dirty_ = true;
  }
  wake_.notify_all();
}

// Only queues the name; the directory thread talks to Redis. The dirty mark makes it push, which
// stops renewing the name once its room has left the local state.
void RedisDirectory::Release(const std::string& appKey, const std::string& name) {
  {
    std::lock_guard lock(mutex_);
    releases_.emplace_back(appKey, name);
    dirty_ = true;
  }
  wake_.notify_all();
}

// Unix milliseconds above, then the node's tag and a counter: unique across the cluster (nodes
// differ in the tag) and in creation order across nodes within the clocks' agreement.
uint64_t RedisDirectory::NewSerial() {
  const uint64_t ms = uint64_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
  // The first four hex digits give 16 bits, of which 14 are kept: "ffff" becomes 0x3fff. Shifted
  // by 8 the tag fills bits 8 to 21, just below the milliseconds.
  const uint64_t tag = std::stoull(nodeId_.substr(0, 4), nullptr, 16) & 0x3fff;
  uint64_t next = (ms << 22) | (tag << 8);
  uint64_t last = lastSerial_.load();
  while (true) {
    // In the same millisecond, or after the clock stepped back, last + 1 wins and serials still
    // grow. A failed exchange reloads `last` and tries again.
    const uint64_t candidate = std::max(next, last + 1);
    if (lastSerial_.compare_exchange_weak(last, candidate)) return candidate;
  }
}

// The caller must hold mutex_, as this reads nodes_.
ClusterDirectory::Where RedisDirectory::NodeWhere(const std::string& id, const std::string& appKey,
                                                  const std::string& name) const {
  if (id == nodeId_) return {Kind::Mine, nodeId_, publicHost_, 0};
  auto n = nodes_.find(id);
  // A node not read yet (it registered moments ago): asked again, it will be known.
  if (n == nodes_.end()) return {Kind::Unavailable, id, {}, 0};
  // A name may be claimed before its room shows up in a pull; until then the node's first port
  // stands in for the room's own.
  uint16_t port = n->second.ports.front();
  auto l = n->second.listed.find(appKey);
  if (l != n->second.listed.end())
    for (const auto& r : l->second)
      if (r.info.name == name) port = r.port;
  return {Kind::Other, id, n->second.host, port};
}

// Starts with this node as the best and replaces it only by a strictly smaller load, so ties stay
// here. With 5 of 10 rooms here, a node at 4 + 1 placed does not win, but one at 3 does. If this
// node is full, the first node with space is taken and then compared with the rest.
ClusterDirectory::Where RedisDirectory::ChooseNode(size_t localRooms, size_t localMaxRooms) {
  std::lock_guard lock(mutex_);
  const Node* best = nullptr;
  std::string bestId;
  size_t bestLoad = localRooms;
  bool bestFree = localRooms < localMaxRooms;
  for (const auto& [id, n] : nodes_) {
    const size_t load = n.rooms + n.placed;
    if (load >= n.maxRooms) continue;
    if (!bestFree || load < bestLoad) {
      best = &n;
      bestId = id;
      bestLoad = load;
      bestFree = true;
    }
  }
  if (!bestFree) return {Kind::Absent, {}, {}, 0};
  if (!best) return {Kind::Mine, nodeId_, publicHost_, 0};
  // Counted at once, so that several choices between two pulls do not all land on the same node.
  ++nodes_[bestId].placed;
  return {Kind::Other, bestId, best->host, best->ports.front()};
}

// Reserves a name for `node`, which may be another node than this one, and returns either that
// node or the present holder. It blocks on Redis for up to the client's timeouts.
ClusterDirectory::Where RedisDirectory::Claim(size_t host, const std::string& appKey, const std::string& name,
                                              const Where& node, double seconds) {
  if (!available_) return {Kind::Unavailable, {}, {}, 0};
  auto& c = *hostConnections_[std::min(host, hostConnections_.size() - 1)];
  RedisReply reply;
  {
    std::lock_guard lock(c.mutex);
    // The script tests and sets in one atomic step. Repeating it is harmless: a second run finds
    // the same id, renews it and answers '' again.
    if (!c.client.Command({"EVAL", kClaimScript, "1", NameKey(appKey, name), node.node, Millis(seconds)}, reply) ||
        reply.IsError()) {
      ++failures_;
      return {Kind::Unavailable, {}, {}, 0};
    }
  }
  if (reply.text.empty()) return node;
  // c.mutex is already released here, so no thread holds it together with mutex_ or keeps readers
  // of nodes_ waiting on Redis.
  std::lock_guard lock(mutex_);
  return NodeWhere(reply.text, appKey, name);
}

ClusterDirectory::Where RedisDirectory::Locate(size_t host, const std::string& appKey, const std::string& name) {
  if (!available_) return {Kind::Unavailable, {}, {}, 0};
  auto& c = *hostConnections_[std::min(host, hostConnections_.size() - 1)];
  RedisReply reply;
  {
    std::lock_guard lock(c.mutex);
    if (!c.client.Command({"GET", NameKey(appKey, name)}, reply) || reply.IsError()) {
      ++failures_;
      return {Kind::Unavailable, {}, {}, 0};
    }
  }
  // A missing key answers Nil: nobody holds the name.
  if (reply.type != RedisReply::Type::String) return {Kind::Absent, {}, {}, 0};
  std::lock_guard lock(mutex_);
  return NodeWhere(reply.text, appKey, name);
}

// Returns copies, which stay valid when the next pull replaces nodes_. They are ordered by node
// id, then by serial.
std::vector<ClusterDirectory::RemoteRoom> RedisDirectory::RemoteRooms(const std::string& appKey) const {
  std::lock_guard lock(mutex_);
  std::vector<RemoteRoom> out;
  for (const auto& [id, n] : nodes_) {
    auto l = n.listed.find(appKey);
    if (l != n.listed.end()) out.insert(out.end(), l->second.begin(), l->second.end());
  }
  return out;
}

int32_t RedisDirectory::RemoteOnline(const std::string& appKey) const {
  std::lock_guard lock(mutex_);
  int32_t total = 0;
  for (const auto& [id, n] : nodes_) {
    auto c = n.online.find(appKey);
    // The count comes from another node, so a negative one is taken as 0 and cannot lower the
    // total.
    if (c != n.online.end()) total += std::max(0, c->second);
  }
  return total;
}

ClusterDirectory::Stats RedisDirectory::Status() const {
  std::lock_guard lock(mutex_);
  Stats s;
  s.available = available_;
  // The 1 is this node, which nodes_ leaves out.
  s.nodes = 1 + nodes_.size();
  for (const auto& [id, n] : nodes_)
    for (const auto& [k, l] : n.listed) s.remoteRooms += l.size();
  s.failures = failures_;
  return s;
}

}  // namespace server::rooms
