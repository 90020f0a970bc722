/*
 * Turns one MetricsInput snapshot into the text a Prometheus scrape reads. RenderRoomsMetrics
 * appends to a single Writer from top to bottom, first the families with a sample per host, then
 * totals summed over the hosts, then directory and process values. It gathers nothing itself:
 * rates, uptime and CPU time come ready in the input, and ProcessCpuSeconds is a separate reading
 * for the caller to pass in. Each family's Head has to come right before its own samples, because
 * the format wants a family's lines in one group.
 */
#include "server/rooms/RoomsMetrics.hpp"

#include <fmt/format.h>
#include <sys/resource.h>

#include <map>

namespace server::rooms {

namespace {

// A label value as Prometheus reads it: backslash, quote and newline escaped.
std::string Label(const std::string& s) {
  // Escapes byte by byte, so UTF-8 passes through unchanged. The input a"b gives a\"b, and a real
  // line break becomes a backslash and the letter n, since a raw one would end the sample line
  // early.
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out;
}

// Collects the output in text; the order of calls is the order of the lines.
struct Writer {
  std::string text;
  // Call once per family, also when several Line calls follow; a repeated TYPE line for one name
  // breaks the format.
  void Head(const char* name, const char* type, const char* help) {
    text += fmt::format("# HELP {} {}\n# TYPE {} {}\n", name, help, name, type);
  }
  // The labels go in as they are, so text that is not fixed in the code must have gone through
  // Label first. The doubled braces in the format string print single ones, as in name{host="0"}
  // 5.
  void Line(const char* name, const std::string& labels, double value) {
    text += labels.empty() ? fmt::format("{} {}\n", name, value) : fmt::format("{}{{{}}} {}\n", name, labels, value);
  }
  // One family with a value per host.
  template <class F>
  void PerHost(const char* name, const char* type, const char* help, const std::vector<ServerStats>& hosts, F value) {
    // The host label is the index in the vector, so a host keeps its time series only while the
    // caller keeps the order of hosts stable. Values become double, which is exact for counts up
    // to 2 to the power 53.
    Head(name, type, help);
    for (size_t k = 0; k < hosts.size(); ++k) Line(name, fmt::format("host=\"{}\"", k), double(value(hosts[k])));
  }
};

}  // namespace

double ProcessCpuSeconds() {
  // Zeroed first, so a failed getrusage yields 0 and not stray stack content.
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // The two parts are whole seconds and microseconds: 2 s and 500000 us make 2.5.
  auto sec = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return sec(u.ru_utime) + sec(u.ru_stime);
}

std::string RenderRoomsMetrics(const MetricsInput& in) {
  Writer w;
  const auto& h = in.hosts;
  w.PerHost("vantrell_rooms_rooms", "gauge", "Rooms held by the host.", h, [](auto& s) { return s.rooms; });
  w.PerHost("vantrell_rooms_peers", "gauge", "Connected peers of the host.", h, [](auto& s) { return s.peers; });
  w.PerHost("vantrell_rooms_messages_in_total", "counter", "Client messages received.", h,
            [](auto& s) { return s.messagesIn; });
  w.PerHost("vantrell_rooms_messages_out_total", "counter", "Messages sent to clients.", h,
            [](auto& s) { return s.messagesOut; });
  w.PerHost("vantrell_rooms_bytes_in_total", "counter", "Bytes received.", h, [](auto& s) { return s.bytesIn; });
  w.PerHost("vantrell_rooms_bytes_out_total", "counter", "Bytes sent.", h, [](auto& s) { return s.bytesOut; });
  w.Head("vantrell_rooms_messages_in_per_second", "gauge", "Client messages received over the last second.");
  w.Line("vantrell_rooms_messages_in_per_second", "", in.messagesInPerSecond);
  w.Head("vantrell_rooms_messages_out_per_second", "gauge", "Messages sent over the last second.");
  w.Line("vantrell_rooms_messages_out_per_second", "", in.messagesOutPerSecond);
  w.Head("vantrell_rooms_drops_total", "counter", "Peers disconnected by the server, by reason.");
  uint64_t dropped = 0, slow = 0, noConnect = 0, streams = 0, lists = 0, redirects = 0;
  // Merges the hosts' counts by raw reason, so each reason is printed once and in sorted order; a
  // label set that appeared twice would be a duplicate sample. Escaping waits until output.
  std::map<std::string, uint64_t> refusals;
  for (const auto& s : h) {
    dropped += s.peersDropped;
    slow += s.slowPeersDropped;
    noConnect += s.connectTimeouts;
    streams += s.streamsDropped;
    lists += s.listsSkipped;
    redirects += s.redirects;
    for (const auto& [reason, n] : s.refusals) refusals[reason] += n;
  }
  w.Line("vantrell_rooms_drops_total", "reason=\"too slow\"", double(slow));
  w.Line("vantrell_rooms_drops_total", "reason=\"no Connect\"", double(noConnect));
  // What is left of peersDropped once the two named reasons are taken out: 10 dropped, 3 slow and
  // 2 without Connect leave 5. The min keeps the unsigned subtraction from wrapping: 4 dropped
  // against 5 named gives 0, not a huge number.
  w.Line("vantrell_rooms_drops_total", "reason=\"other\"", double(dropped - std::min(dropped, slow + noConnect)));
  w.Head("vantrell_rooms_streams_dropped_total", "counter", "Stream records dropped for numbers that are not finite.");
  w.Line("vantrell_rooms_streams_dropped_total", "", double(streams));
  uint64_t shed = 0;
  for (const auto& s : h) shed += s.messagesShed;
  w.Head("vantrell_rooms_messages_shed_total", "counter", "Unreliable messages not sent: the queue budget was taken.");
  w.Line("vantrell_rooms_messages_shed_total", "", double(shed));
  w.Head("vantrell_rooms_lists_skipped_total", "counter", "Room lists held back from peers with full queues.");
  w.Line("vantrell_rooms_lists_skipped_total", "", double(lists));
  w.Head("vantrell_rooms_redirects_total", "counter", "Joins sent to the host or node that holds the room.");
  w.Line("vantrell_rooms_redirects_total", "", double(redirects));
  w.Head("vantrell_rooms_refusals_total", "counter", "Requests refused, by reason.");
  // Without refusals the family has its header and no samples.
  for (const auto& [reason, n] : refusals)
    w.Line("vantrell_rooms_refusals_total", fmt::format("reason=\"{}\"", Label(reason)), double(n));
  w.Head("vantrell_rooms_directory_shared", "gauge", "1 when the directory is shared with other nodes on Redis.");
  w.Line("vantrell_rooms_directory_shared", "", in.directory ? 1 : 0);
  // Without a shared directory these families are left out altogether, so that "up" being 0 means
  // only that Redis does not answer.
  if (in.directory) {
    w.Head("vantrell_rooms_directory_up", "gauge", "1 while Redis answers.");
    w.Line("vantrell_rooms_directory_up", "", in.directory->available ? 1 : 0);
    w.Head("vantrell_rooms_directory_nodes", "gauge", "Nodes of the cluster this node sees, itself included.");
    w.Line("vantrell_rooms_directory_nodes", "", double(in.directory->nodes));
    w.Head("vantrell_rooms_directory_remote_rooms", "gauge", "Rooms of other nodes listed here.");
    w.Line("vantrell_rooms_directory_remote_rooms", "", double(in.directory->remoteRooms));
    w.Head("vantrell_rooms_directory_failures_total", "counter", "Redis calls that failed.");
    w.Line("vantrell_rooms_directory_failures_total", "", double(in.directory->failures));
  }
  w.Head("process_cpu_seconds_total", "counter", "User and system CPU time of the process.");
  w.Line("process_cpu_seconds_total", "", in.cpuSeconds);
  w.Head("vantrell_rooms_uptime_seconds", "gauge", "Seconds since the service started.");
  w.Line("vantrell_rooms_uptime_seconds", "", in.uptimeSeconds);
  return w.text;
}

}  // namespace server::rooms
