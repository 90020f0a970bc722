/*
 * Turns the JSON config text into a ServerConfig or one error message. LoadServerConfig reads the
 * file and hands its text to ParseServerConfig, which checks the top-level key names, reads each
 * section through the helpers and then compares limits that depend on each other. The helpers
 * write into a config that already holds the defaults, so a key that is absent changes nothing.
 * They report a bad value by throwing ConfigError, which ParseServerConfig catches, so the first
 * problem found ends the reading and is the one reported.
 */
#include "server/rooms/ServerConfig.hpp"

#include <climits>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "protocol/rooms/Messages.hpp"

namespace server::rooms {
namespace {

using nlohmann::json;

// Thrown by the helpers and caught in ParseServerConfig. It does not derive from std::exception,
// so a handler for that type would miss it.
struct ConfigError {
  std::string what;
};

// The prefix in where makes the message name the full path, such as "limits.maxPeer". Sections
// whose keys are free names (rpcRules, viewsPerTemplate and the like) are not passed through here.
// A new setting must be added both to the list given here and to the code that reads it, or the
// config is refused as having an unknown key.
void CheckKeys(const json& object, const std::set<std::string>& allowed, const std::string& where) {
  for (const auto& [key, value] : object.items()) {
    if (!allowed.count(key)) throw ConfigError{"unknown key \"" + where + key + "\""};
  }
}

// Reads one optional number into out, with both bounds included. When it throws or the key is
// absent, out keeps its former value. The bounds given by callers must fit T, since the cast at
// the end relies on them.
template <class T>
void ReadNumber(const json& object, const char* key, T& out, double min, double max, const std::string& where) {
  if (!object.contains(key)) return;
  const json& v = object.at(key);
  if (!v.is_number()) throw ConfigError{"\"" + where + key + "\" must be a number"};
  double d = v.get<double>();
  // Written as a negated "inside the range" test so that a NaN would fail it too. to_string prints
  // six decimals, so a minimum of 0.1 shows as 0.100000 in the message.
  if (!(d >= min && d <= max))
    throw ConfigError{"\"" + where + key + "\" must be between " + std::to_string(min) + " and " + std::to_string(max)};
  if constexpr (std::is_integral_v<T>) {
    // Goes by how the number is written: 64 is accepted for an integer field, 64.0 is not, because
    // the parser stores it as a floating-point value. The range was tested before, so 70000.5 for
    // maxPeers is reported as out of range, not as a fraction.
    if (!v.is_number_integer()) throw ConfigError{"\"" + where + key + "\" must be a whole number"};
    out = static_cast<T>(v.get<int64_t>());
  } else {
    out = static_cast<T>(d);
  }
}

// An empty array is accepted and gives an empty vector, which replaces the caller's default; a
// caller that needs at least one entry has to test for that itself.
std::vector<std::string> ReadStrings(const json& v, const std::string& name) {
  if (!v.is_array()) throw ConfigError{"\"" + name + "\" must be an array of strings"};
  std::vector<std::string> out;
  for (const auto& s : v) {
    if (!s.is_string() || s.get<std::string>().empty())
      throw ConfigError{"\"" + name + "\" must hold non-empty strings"};
    out.push_back(s.get<std::string>());
  }
  return out;
}

// Checks each limit on its own. The rules that tie several limits together are in
// ParseServerConfig, after this has run, because either side of them may be a default.
void ReadLimits(const json& j, ServerLimits& l) {
  if (!j.is_object()) throw ConfigError{"\"limits\" must be an object"};
  const std::string w = "limits.";
  CheckKeys(j,
            {"maxMessageBytes",
             "maxPeers",
             "maxRooms",
             "maxPlayersPerRoom",
             "maxPropertiesPerTable",
             "maxKeyBytes",
             "maxNameBytes",
             "maxStringBytes",
             "maxListEntries",
             "maxViewsPerPlayer",
             "maxListedRooms",
             "maxMessagesPerSecond",
             "maxBytesPerSecond",
             "maxQueuedBytesPerPeer",
             "maxQueuedBytesForLists",
             "maxQueuedBytesTotal",
             "maxListedPropertyBytes",
             "maxRoomListBytes",
             "maxSnapshotBytes",
             "maxPeersPerAddress",
             "maxWaitingDataBytes",
             "maxWaitingDataBytesTotal",
             "maxRoomBytesPerSecond",
             "maxReservationsPerAddress"},
            w);
  ReadNumber(j, "maxMessageBytes", l.maxMessageBytes, 256, 1 << 20, w);
  ReadNumber(j, "maxPeers", l.maxPeers, 1, 65535, w);
  ReadNumber(j, "maxRooms", l.maxRooms, 1, 1e6, w);
  ReadNumber(j, "maxPlayersPerRoom", l.maxPlayersPerRoom, 1, 255, w);
  ReadNumber(j, "maxPropertiesPerTable", l.maxPropertiesPerTable, 1, 4096, w);
  ReadNumber(j, "maxKeyBytes", l.maxKeyBytes, 1, 4096, w);
  ReadNumber(j, "maxNameBytes", l.maxNameBytes, 1, 4096, w);
  ReadNumber(j, "maxStringBytes", l.maxStringBytes, 1, 1 << 20, w);
  ReadNumber(j, "maxListEntries", l.maxListEntries, 1, 65536, w);
  ReadNumber(j, "maxViewsPerPlayer", l.maxViewsPerPlayer, 1, 999, w);
  // A page's rooms and removals must stay within what a client decodes (a string list holds 1024).
  ReadNumber(j, "maxListedRooms", l.maxListedRooms, 1, 1024, w);
  ReadNumber(j, "maxMessagesPerSecond", l.maxMessagesPerSecond, 1, 1e7, w);
  ReadNumber(j, "maxBytesPerSecond", l.maxBytesPerSecond, 1024, 4e9, w);
  ReadNumber(j, "maxQueuedBytesPerPeer", l.maxQueuedBytesPerPeer, 64 * 1024, 1e10, w);
  ReadNumber(j, "maxQueuedBytesForLists", l.maxQueuedBytesForLists, 1024, 1e10, w);
  ReadNumber(j, "maxQueuedBytesTotal", l.maxQueuedBytesTotal, 1024 * 1024, 1e12, w);
  // The one limit here that may be 0; with that, entries have no room for listed properties.
  ReadNumber(j, "maxListedPropertyBytes", l.maxListedPropertyBytes, 0, 1 << 20, w);
  // The upper bound follows kMaxServerMessageBytes, so changing that constant also changes which
  // configs are accepted here and for maxSnapshotBytes.
  ReadNumber(j, "maxRoomListBytes", l.maxRoomListBytes, 1024, double(protocol::rooms::kMaxServerMessageBytes / 2), w);
  // Headroom below the client's read limit for the players' names and the message's own fields.
  ReadNumber(j, "maxSnapshotBytes", l.maxSnapshotBytes, 16 * 1024,
             double(protocol::rooms::kMaxServerMessageBytes * 3 / 4), w);
  ReadNumber(j, "maxPeersPerAddress", l.maxPeersPerAddress, 1, 4095, w);
  ReadNumber(j, "maxWaitingDataBytes", l.maxWaitingDataBytes, 64 * 1024, 1 << 30, w);
  ReadNumber(j, "maxWaitingDataBytesTotal", l.maxWaitingDataBytesTotal, 64 * 1024, 1e12, w);
  ReadNumber(j, "maxRoomBytesPerSecond", l.maxRoomBytesPerSecond, 64 * 1024, 1e12, w);
  ReadNumber(j, "maxReservationsPerAddress", l.maxReservationsPerAddress, 1, 1e6, w);
}

void ReadLog(const json& j, LogLimits& l) {
  if (!j.is_object()) throw ConfigError{"\"log\" must be an object"};
  const std::string w = "log.";
  CheckKeys(j, {"summarySeconds", "linesPerPeer", "linesPerInterval", "maxClientTextBytes"}, w);
  ReadNumber(j, "summarySeconds", l.summarySeconds, 0.1, 3600, w);
  ReadNumber(j, "linesPerPeer", l.linesPerPeer, 0, 1e6, w);
  ReadNumber(j, "linesPerInterval", l.linesPerInterval, 0, 1e7, w);
  ReadNumber(j, "maxClientTextBytes", l.maxClientTextBytes, 8, 4096, w);
}

// Compares with CallRuleName, so the spelling of each rule is kept in one place. A new rule has to
// be added to this loop, to CallRuleName and to the message in ReadCallRule.
std::optional<CallRule> ParseCallRule(const json& v) {
  if (!v.is_string()) return std::nullopt;
  for (CallRule r : {CallRule::Anyone, CallRule::Owner, CallRule::Master})
    if (v.get<std::string>() == CallRuleName(r)) return r;
  return std::nullopt;
}

CallRule ReadCallRule(const json& v, const std::string& name) {
  auto rule = ParseCallRule(v);
  if (!rule) throw ConfigError{"\"" + name + "\" must be one of anyone, owner, master"};
  return *rule;
}

// Returns the very object it was given, not a copy, so callers can loop over items() of the
// result: the reference stays good as long as the parsed tree does, even though the name string is
// gone by then.
const json& Object(const json& v, const std::string& name) {
  if (!v.is_object()) throw ConfigError{"\"" + name + "\" must be an object"};
  return v;
}

// Shared by the four message kinds. The name comes in with its full path, so errors read like
// "budgets.calls.perSecond". A side that is left out stays at 0, which means unbounded.
void ReadBudget(const json& j, Budget& b, const std::string& name) {
  Object(j, name);
  const std::string w = name + ".";
  CheckKeys(j, {"perSecond", "bytesPerSecond"}, w);
  ReadNumber(j, "perSecond", b.perSecond, 0, 1e7, w);
  ReadNumber(j, "bytesPerSecond", b.bytesPerSecond, 0, 4e9, w);
}

void ReadBudgets(const json& j, Budgets& b) {
  Object(j, "budgets");
  const std::string w = "budgets.";
  CheckKeys(j, {"burstSeconds", "properties", "calls", "streams", "views", "callsPerSecond"}, w);
  ReadNumber(j, "burstSeconds", b.burstSeconds, 0.1, 60, w);
  // The contains test has to come first: on a const json, operator[] with a missing key is
  // undefined behaviour and does not return null.
  if (j.contains("properties")) ReadBudget(j["properties"], b.properties, w + "properties");
  if (j.contains("calls")) ReadBudget(j["calls"], b.calls, w + "calls");
  if (j.contains("streams")) ReadBudget(j["streams"], b.streams, w + "streams");
  if (j.contains("views")) ReadBudget(j["views"], b.views, w + "views");
  if (j.contains("callsPerSecond")) {
    for (const auto& [name, v] : Object(j["callsPerSecond"], w + "callsPerSecond").items()) {
      if (name.empty()) throw ConfigError{"\"budgets.callsPerSecond\" names must not be empty"};
      // Read into a local first, so the map gets an entry only once the number has passed. The
      // minimum of 0.01 rules out 0, so unlike in the budgets above, 0 cannot be used here to mean
      // unbounded.
      double rate = 0;
      ReadNumber(j["callsPerSecond"], name.c_str(), rate, 0.01, 1e7, w + "callsPerSecond.");
      b.callsPerSecond[name] = rate;
    }
  }
}

// These keys sit at the top level of the config, so there is no CheckKeys here; ParseServerConfig
// has already compared them with its list.
void ReadRights(const json& j, RightsConfig& r) {
  if (j.contains("masterPlayerKeys")) {
    for (const auto& [key, values] : Object(j["masterPlayerKeys"], "masterPlayerKeys").items()) {
      const std::string name = "masterPlayerKeys." + key;
      if (key.empty() || !values.is_array()) throw ConfigError{"\"" + name + "\" must be an array of whole numbers"};
      // Creates the entry even when the array is empty. That matters, because a listed key without
      // values means the owner may write nothing, while a key that is not listed has no such rule.
      std::vector<int32_t>& allowed = r.masterPlayerKeys[key];
      for (const auto& v : values) {
        if (!v.is_number_integer() || v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX)
          throw ConfigError{"\"" + name + "\" must be an array of whole numbers"};
        allowed.push_back(int32_t(v.get<int64_t>()));
      }
    }
  }
  if (j.contains("rpcRules")) {
    for (const auto& [call, rule] : Object(j["rpcRules"], "rpcRules").items()) {
      if (call.empty()) throw ConfigError{"\"rpcRules\" names must not be empty"};
      r.rpcRules[call] = ReadCallRule(rule, "rpcRules." + call);
    }
  }
  if (j.contains("rpcUnlisted")) r.rpcUnlisted = ReadCallRule(j["rpcUnlisted"], "rpcUnlisted");
  if (j.contains("viewsPerTemplate")) {
    for (const auto& [name, cap] : Object(j["viewsPerTemplate"], "viewsPerTemplate").items()) {
      size_t n = 0;
      ReadNumber(j["viewsPerTemplate"], name.c_str(), n, 0, 999, "viewsPerTemplate.");
      r.viewsPerTemplate[name] = n;
    }
  }
  if (j.contains("budgets")) ReadBudgets(j["budgets"], r.budgets);
  ReadNumber(j, "masterSilenceSeconds", r.masterSilenceSeconds, 0, 3600, "");
  if (j.contains("teamKey")) {
    if (!j["teamKey"].is_string()) throw ConfigError{"\"teamKey\" must be a string"};
    r.teamKey = j["teamKey"].get<std::string>();
  }
  if (j.contains("teamRoomKeys")) {
    for (const auto& [key, team] : Object(j["teamRoomKeys"], "teamRoomKeys").items()) {
      int32_t t = 0;
      // Team numbers start at 1 because 0 stands for "no team" in the player table.
      ReadNumber(j["teamRoomKeys"], key.c_str(), t, 1, INT32_MAX, "teamRoomKeys.");
      r.teamRoomKeys[key] = t;
    }
    // Runs after both keys were read, so their order in the file does not matter. An empty
    // teamRoomKeys object is fine without a teamKey.
    if (!r.teamRoomKeys.empty() && r.teamKey.empty())
      throw ConfigError{"\"teamRoomKeys\" needs \"teamKey\" (the player key that holds a member's team)"};
  }
}

void ReadDirectory(const json& j, DirectoryConfig& d) {
  if (!j.is_object()) throw ConfigError{"\"directory\" must be an object"};
  const std::string w = "directory.";
  CheckKeys(j, {"redis", "cluster", "publicHost", "expirySeconds", "timeoutSeconds"}, w);
  // The one required key of the section: naming "directory" at all means sharing it on Redis. Port
  // 0 is a valid result of SplitHostPort but nothing can be reached at it, so it is refused
  // separately.
  if (!j.contains("redis") || !j["redis"].is_string() ||
      !SplitHostPort(j["redis"].get<std::string>(), d.redisHost, d.redisPort) || d.redisPort == 0)
    throw ConfigError{"\"directory.redis\" must be HOST:PORT of the Redis server"};
  if (j.contains("cluster")) {
    const json& c = j["cluster"];
    // The name becomes part of every key: plain characters only.
    if (!c.is_string() || c.get<std::string>().empty() || c.get<std::string>().size() > 64 ||
        c.get<std::string>().find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.") !=
            std::string::npos)
      throw ConfigError{"\"directory.cluster\" must be 1 to 64 letters, digits, '-', '_' or '.'"};
    d.cluster = c.get<std::string>();
  }
  if (j.contains("publicHost")) {
    const json& h = j["publicHost"];
    // The allowed characters leave out the colon, so neither a port nor an IPv6 address can be
    // given here. An empty string is refused as well; to use the listen address, leave the key
    // out.
    if (!h.is_string() || h.get<std::string>().empty() || h.get<std::string>().size() > 253 ||
        h.get<std::string>().find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.") !=
            std::string::npos)
      throw ConfigError{"\"directory.publicHost\" must be a host name or IPv4 address"};
    d.publicHost = h.get<std::string>();
  }
  ReadNumber(j, "expirySeconds", d.expirySeconds, 1.0, 600.0, w);
  ReadNumber(j, "timeoutSeconds", d.timeoutSeconds, 0.05, 10.0, w);
  // Compared last because either value may be a default. One command that runs into its timeout
  // then takes at most half of an entry's life: with the default expiry of 5 s, a timeout of 2.5
  // passes and 2.6 is refused.
  if (d.timeoutSeconds * 2 > d.expirySeconds)
    throw ConfigError{"\"directory.timeoutSeconds\" must be at most half of directory.expirySeconds"};
}

}  // namespace

// Gives the spelling used in the config file; ParseCallRule matches against it, so changing a
// string here changes what configs may say.
const char* CallRuleName(CallRule rule) {
  switch (rule) {
    case CallRule::Anyone:
      return "anyone";
    case CallRule::Owner:
      return "owner";
    case CallRule::Master:
      return "master";
  }
  // Reached only by a value outside the enum, such as one made by a cast.
  return "?";
}

// host and port are written only on success, so a caller's defaults survive a refused text.
bool SplitHostPort(const std::string& text, std::string& host, uint16_t& port) {
  // The last colon separates the port, so a host that has colons itself keeps them: "::1:80" gives
  // "::1" and 80.
  auto colon = text.rfind(':');
  // Refuses a missing colon, an empty host, an empty port and a port of more than five characters.
  // For "a:65535" the colon is at 1 and the size is 7, so 1 + 6 < 7 is false and it passes; one
  // more digit fails. Five digits at most also keep value far from overflowing.
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() || colon + 6 < text.size()) return false;
  unsigned value = 0;
  for (size_t i = colon + 1; i < text.size(); ++i) {
    // Digits only, so signs and spaces are refused, which a library conversion might let through.
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + unsigned(text[i] - '0');
  }
  if (value > 65535) return false;
  host = text.substr(0, colon);
  port = uint16_t(value);
  return true;
}

ConfigResult ParseServerConfig(const std::string& jsonText) {
  ConfigResult result;
  // Refers into result, so fields read before an error stay changed in the returned config.
  // Callers must test the result before they use it.
  ServerConfig& c = result.config;
  try {
    // Not const, so operator[] on a missing key would insert a null; the contains tests before
    // each use prevent that.
    json j = json::parse(jsonText);
    if (!j.is_object()) throw ConfigError{"the config must be a JSON object"};
    CheckKeys(j,
              {"appIds",
               "region",
               "logLevel",
               "limits",
               "lobbyRefreshSeconds",
               "lobbyChangeDelay",
               "peerTimeoutSeconds",
               "connectTimeoutSeconds",
               "batchSeconds",
               "sharedRoomKeys",
               "log",
               "hosts",
               "directory",
               "metrics",
               "masterPlayerKeys",
               "rpcRules",
               "rpcUnlisted",
               "viewsPerTemplate",
               "budgets",
               "masterSilenceSeconds",
               "teamKey",
               "teamRoomKeys"},
              "");
    if (j.contains("appIds")) c.appIds = ReadStrings(j["appIds"], "appIds");
    // Leaving "appIds" out keeps the default app and passes; an explicit empty array replaces it
    // and ends up here.
    if (c.appIds.empty()) throw ConfigError{"\"appIds\" must name at least one app"};
    if (j.contains("region")) {
      if (!j["region"].is_string() || j["region"].get<std::string>().empty())
        throw ConfigError{"\"region\" must be a non-empty string"};
      c.region = j["region"].get<std::string>();
    }
    if (j.contains("logLevel")) {
      // The type is tested before get, here and in the helpers, because get on a wrong type throws
      // a json exception, and that would be reported as "not valid JSON" and not by the name of
      // the key.
      auto level = j["logLevel"].is_string() ? ParseLogLevel(j["logLevel"].get<std::string>()) : std::nullopt;
      if (!level) throw ConfigError{"\"logLevel\" must be one of debug, info, warn, error"};
      c.logLevel = *level;
    }
    if (j.contains("limits")) ReadLimits(j["limits"], c.limits);
    if (j.contains("log")) ReadLog(j["log"], c.log);
    ReadNumber(j, "lobbyRefreshSeconds", c.lobbyRefreshSeconds, 0.0, 2.0, "");
    ReadNumber(j, "lobbyChangeDelay", c.lobbyChangeDelay, 0.0, 2.0, "");
    ReadNumber(j, "peerTimeoutSeconds", c.peerTimeoutSeconds, 1.0, 300.0, "");
    ReadNumber(j, "connectTimeoutSeconds", c.connectTimeoutSeconds, 0.1, 300.0, "");
    ReadNumber(j, "batchSeconds", c.batchSeconds, 0.0, 0.02, "");
    ReadNumber(j, "hosts", c.hosts, 1, double(kMaxHosts), "");
    // The largest snapshot plus one more message must fit in a peer's queue, or a join to a full
    // room could get the peer dropped. The defaults need 2097152 + 16384 = 2113536 bytes of the
    // 8388608 allowed.
    if (c.limits.maxQueuedBytesPerPeer < c.limits.maxSnapshotBytes + c.limits.maxMessageBytes)
      throw ConfigError{"\"limits.maxQueuedBytesPerPeer\" must hold a whole join snapshot (limits.maxSnapshotBytes)"};
    // A lobby's whole list goes to a peer in one go, however many pages it takes.
    const auto& l = c.limits;
    // Lists are still sent to a peer that has up to maxQueuedBytesForLists queued, so the queue
    // must hold that much and the whole list on top. The defaults need 262144 + 1000 * (128 + 1024
    // + 32) = 1446144 bytes. Raising only maxRooms to 10000 needs 12102144, more than the default
    // 8388608, so maxQueuedBytesPerPeer has to be raised with it.
    if (l.maxQueuedBytesPerPeer <
        l.maxQueuedBytesForLists + l.maxRooms * (l.maxNameBytes + l.maxListedPropertyBytes + 32))
      throw ConfigError{
          "\"limits.maxQueuedBytesPerPeer\" must hold limits.maxQueuedBytesForLists and a whole room list "
          "(limits.maxRooms entries of limits.maxNameBytes and limits.maxListedPropertyBytes)"};
    // A list given here replaces the default keys and does not add to them; an empty array leaves
    // no shared keys.
    if (j.contains("sharedRoomKeys")) c.sharedRoomKeys = ReadStrings(j["sharedRoomKeys"], "sharedRoomKeys");
    ReadRights(j, c.rights);
    if (j.contains("directory")) ReadDirectory(j["directory"], c.directory);
    if (j.contains("metrics")) {
      std::string host;
      uint16_t port = 0;
      // The split parts serve only as a check; the config keeps the text as written. Port 0 is
      // accepted here, unlike for Redis.
      if (!j["metrics"].is_string() || !SplitHostPort(j["metrics"].get<std::string>(), host, port))
        throw ConfigError{"\"metrics\" must be HOST:PORT for the metrics endpoint"};
      c.metrics = j["metrics"].get<std::string>();
    }
  } catch (const ConfigError& e) {
    result.error = e.what;
  } catch (const json::exception& e) {
    // Mainly syntax errors from json::parse; the library's text tells where in the input it
    // stopped.
    result.error = std::string("not valid JSON: ") + e.what();
  }
  return result;
}

ConfigResult LoadServerConfig(const std::string& path) {
  // Binary mode hands the bytes to the parser without line-end translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ConfigResult r;
    r.error = "cannot read config file " + path;
    return r;
  }
  std::ostringstream text;
  text << in.rdbuf();
  ConfigResult r = ParseServerConfig(text.str());
  // Adds the path only for errors in the content; the message for a file that cannot be opened
  // already has it. An empty file opens fine and fails in the parser, so it gets the path here.
  if (!r) r.error = path + ": " + r.error;
  return r;
}

}  // namespace server::rooms
