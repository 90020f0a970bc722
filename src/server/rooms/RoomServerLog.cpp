// Log throttling: the lines peers cause, a few per peer and a few hundred in all per interval,
// and the summary of what was counted instead.
#include <fmt/format.h>

#include "server/rooms/RoomServerImpl.hpp"

namespace server::rooms {

using namespace protocol::rooms;

std::string RoomServer::Impl::Esc(const std::string& s) const {
  return EscapeClientText(s, config.log.maxClientTextBytes);
}

// A line caused by a peer (or by peers, when `p` is null): at most a few per peer and a few
// hundred in all per interval; the rest are counted and summarised.
void RoomServer::Impl::PeerLog(Peer* p, LogLevel level, const std::string& line) {
  if (!log.Enabled(level)) return;
  bool allowed = intervalLines < config.log.linesPerInterval;
  if (allowed && p) {
    if (p->logInterval != logInterval) {
      p->logInterval = logInterval;
      p->logLines = 0;
    }
    allowed = p->logLines < config.log.linesPerPeer;
    if (allowed) ++p->logLines;
  }
  if (!allowed) {
    ++intervalSuppressed;
    ++stats.logLinesSuppressed;
    return;
  }
  ++intervalLines;
  log.Write(level, line);
}

void RoomServer::Impl::Summarise() {
  if (now - logIntervalStart < config.log.summarySeconds) return;
  if (intervalRefused.total || intervalDropped.total || intervalSuppressed)
    log.Info(fmt::format("in the last {:.0f} s: refused {}, dropped {}, log lines suppressed {}",
                         now - logIntervalStart, intervalRefused.Text(), intervalDropped.Text(), intervalSuppressed));
  intervalRefused = {};
  intervalDropped = {};
  intervalSuppressed = 0;
  intervalLines = 0;
  ++logInterval;
  logIntervalStart = now;
}

}  // namespace server::rooms
