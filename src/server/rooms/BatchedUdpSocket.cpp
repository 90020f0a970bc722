/*
 * Gathers the datagrams ENet sends on a socket and passes them to the kernel many at a time, and
 * reads incoming ones in batches too. The two extern "C" functions at the end stand in front of
 * libenet's: they look the socket up in a process-wide table and go to its object, or on to
 * libenet's own definition when it has none. A sent datagram waits in the object until Flush runs,
 * which a full batch, Wait and the destructor also cause. The batches are used without a lock, so
 * one thread at a time may send, receive or wait; Wake only writes to an eventfd.
 */
#include "server/rooms/BatchedUdpSocket.hpp"

#include <dlfcn.h>
#include <enet/enet.h>
#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace server::rooms {

namespace {

// The sockets served here, by descriptor. Process-wide because libenet's calls are: whichever host
// calls, its socket's entry says whether it is batched.
constexpr int kMaxFds = 16384;
std::atomic<BatchedUdpSocket*> served[kMaxFds];

// The range check keeps a descriptor outside the table from indexing it; such a socket counts as
// not served. The acquire load pairs with the exchange in the constructor, so a caller sees a
// fully set up entry.
BatchedUdpSocket* Served(ENetSocket socket) {
  return socket >= 0 && socket < kMaxFds ? served[socket].load(std::memory_order_acquire) : nullptr;
}

using SendFunction = int (*)(ENetSocket, const ENetAddress*, const ENetBuffer*, size_t);
using ReceiveFunction = int (*)(ENetSocket, ENetAddress*, ENetBuffer*, size_t);

// libenet's own definitions, for every socket not served here.
SendFunction LibenetSend() {
  // RTLD_NEXT skips the definition in this file and finds the one that follows in the search
  // order. The result may be null, and callers then return -1.
  static const auto f = reinterpret_cast<SendFunction>(dlsym(RTLD_NEXT, "enet_socket_send"));
  return f;
}
ReceiveFunction LibenetReceive() {
  static const auto f = reinterpret_cast<ReceiveFunction>(dlsym(RTLD_NEXT, "enet_socket_receive"));
  return f;
}

// Bytes of outgoing datagrams a batch holds (ENet's are at most its MTU, 1,400 by default).
constexpr size_t kSendBytes = 256 * 1024;
// A receive that finds only unusable datagrams reads at most this many batches before it reports
// the socket empty, so that a flood of them cannot hold a service call.
constexpr int kMaxRefillsPerReceive = 16;

}  // namespace

// True when the process-wide lookup of enet_socket_send gives this file's function and libenet's
// own two can be found behind it. Otherwise ENet's calls would not reach the batches, and no
// socket is attached.
bool BatchedUdpSocket::interposed() {
  static const bool yes = [] {
    void* first = dlsym(RTLD_DEFAULT, "enet_socket_send");
    return first == reinterpret_cast<void*>(&enet_socket_send) && LibenetSend() && LibenetReceive();
  }();
  return yes;
}

BatchedUdpSocket::BatchedUdpSocket(int fd) : fd_(fd) {
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  BatchedUdpSocket* none = nullptr;
  // The exchange succeeds only on an empty entry, so a second object for the same descriptor stays
  // unattached and cannot displace the first.
  attached_ = interposed() && fd >= 0 && fd < kMaxFds &&
              served[fd].compare_exchange_strong(none, this, std::memory_order_acq_rel);
}

BatchedUdpSocket::~BatchedUdpSocket() {
  // Datagrams still queued go out before the entry is cleared. The socket itself is not closed
  // here, only the wake descriptor.
  Flush();
  if (attached_) served[fd_].store(nullptr, std::memory_order_release);
  if (wakeFd_ >= 0) close(wakeFd_);
}

// Copies the datagram into the batch, so the caller may reuse its buffers at once. The returned
// length means queued: a later refusal by the kernel shows only in the counters.
int BatchedUdpSocket::Send(uint32_t host, uint16_t port, const iovec* buffers, size_t bufferCount) {
  size_t length = 0;
  for (size_t i = 0; i < bufferCount; ++i) length += buffers[i].iov_len;
  if (outBytes_.empty()) {
    outBytes_.resize(kSendBytes);
    outHeaders_.resize(kSendBatch);
    outVectors_.resize(kSendBatch);
    outAddresses_.resize(kSendBatch);
  }
  if (length > kMaxDatagram) {  // ENet never builds one; sent alone, in order
    Flush();
    const auto next = LibenetSend();
    ENetAddress to{host, port};
    return next ? next(fd_, &to, reinterpret_cast<const ENetBuffer*>(buffers), bufferCount) : -1;
  }
  // Flushing here guarantees a free header slot and enough bytes for the copy below.
  if (outCount_ == kSendBatch || outUsed_ + length > outBytes_.size()) Flush();
  uint8_t* at = outBytes_.data() + outUsed_;
  for (size_t i = 0, offset = 0; i < bufferCount; offset += buffers[i].iov_len, ++i)
    std::memcpy(at + offset, buffers[i].iov_base, buffers[i].iov_len);
  outUsed_ += length;
  sockaddr_in& to = outAddresses_[outCount_];
  to = sockaddr_in{};
  to.sin_family = AF_INET;
  // ENet keeps the host in network byte order but the port in the machine's own, so only the port
  // is converted.
  to.sin_port = htons(port);
  to.sin_addr.s_addr = host;
  outVectors_[outCount_] = iovec{at, length};
  // The header points into outAddresses_ and outVectors_, which must therefore not be resized
  // while datagrams are queued.
  msghdr& h = outHeaders_[outCount_].msg_hdr;
  h = msghdr{};
  h.msg_name = &to;
  h.msg_namelen = sizeof to;
  h.msg_iov = &outVectors_[outCount_];
  h.msg_iovlen = 1;
  ++outCount_;
  return int(length);
}

void BatchedUdpSocket::Flush() {
  // sendmmsg may stop early and report the error only on the next call. With 10 queued and 4 sent,
  // the next call starts at the fifth; if that one is refused, it is counted and the loop goes on
  // with the sixth.
  for (size_t done = 0; done < outCount_;) {
    const int n = sendmmsg(fd_, outHeaders_.data() + done, unsigned(outCount_ - done), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      ++counters_.sendCalls;
      counters_.sent += uint64_t(n);
      done += size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS)) {
      // A full send buffer refuses the rest alike: lost, as ENet's own send would lose them.
      counters_.sendFailures += outCount_ - done;
      break;
    } else {
      ++counters_.sendFailures;  // this one datagram (its address, say) was refused
      ++done;
    }
  }
  outCount_ = 0;
  outUsed_ = 0;
}

// Overwrites the whole batch, so it may run only when every datagram in it has been taken. Returns
// how many arrived, 0 when none are waiting and -1 on another error.
int BatchedUdpSocket::Refill() {
  if (inBytes_.empty()) {
    inBytes_.resize(kReceiveBatch * kMaxDatagram);
    inHeaders_.resize(kReceiveBatch);
    inVectors_.resize(kReceiveBatch);
    inAddresses_.resize(kReceiveBatch);
    for (size_t i = 0; i < kReceiveBatch; ++i) {
      inVectors_[i] = iovec{inBytes_.data() + i * kMaxDatagram, kMaxDatagram};
      msghdr& h = inHeaders_[i].msg_hdr;
      h.msg_name = &inAddresses_[i];
      h.msg_iov = &inVectors_[i];
      h.msg_iovlen = 1;
    }
  }
  for (size_t i = 0; i < kReceiveBatch; ++i) {
    // The kernel overwrites both fields on each receive, so they are set again for every batch.
    inHeaders_[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
    inHeaders_[i].msg_hdr.msg_flags = 0;
  }
  int n;
  do {
    n = recvmmsg(fd_, inHeaders_.data(), unsigned(kReceiveBatch), MSG_DONTWAIT, nullptr);
  } while (n < 0 && errno == EINTR);
  inNext_ = 0;
  inCount_ = n > 0 ? size_t(n) : 0;
  if (n > 0) ++counters_.receiveCalls;
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  return n;
}

int BatchedUdpSocket::Receive(uint32_t& host, uint16_t& port, const iovec* buffers, size_t bufferCount) {
  size_t capacity = 0;
  for (size_t i = 0; i < bufferCount; ++i) capacity += buffers[i].iov_len;
  for (int refills = 0;;) {
    if (inNext_ == inCount_) {
      // Sixteen refills are allowed; needing a seventeenth returns 0, and whatever is left waits
      // in the kernel for the next call.
      if (refills++ == kMaxRefillsPerReceive) return 0;
      const int r = Refill();
      if (r <= 0) return r;
    }
    const mmsghdr& m = inHeaders_[inNext_];
    const sockaddr_in& from = inAddresses_[inNext_];
    const uint8_t* data = inBytes_.data() + inNext_ * kMaxDatagram;
    // Moves on before the checks, so a dropped datagram is not looked at again.
    ++inNext_;
    const size_t length = m.msg_len;
    // An empty datagram is dropped too, because returning its length of 0 would tell ENet that the
    // socket has nothing more.
    if (length == 0 || length > capacity || (m.msg_hdr.msg_flags & MSG_TRUNC) ||
        m.msg_hdr.msg_namelen < sizeof(sockaddr_in) || from.sin_family != AF_INET) {
      ++counters_.dropped;
      continue;
    }
    for (size_t i = 0, offset = 0; i < bufferCount && offset < length; ++i) {
      // Fills the buffers in turn: 1,200 bytes into buffers of 1,000 and 400 become parts of 1,000
      // and 200.
      const size_t part = std::min(buffers[i].iov_len, length - offset);
      std::memcpy(buffers[i].iov_base, data + offset, part);
      offset += part;
    }
    host = from.sin_addr.s_addr;
    port = ntohs(from.sin_port);
    ++counters_.received;
    return int(length);
  }
}

bool BatchedUdpSocket::Wait(int timeoutMs) {
  // Queued datagrams must leave before the thread sleeps, or they would wait out the timeout.
  Flush();
  // Datagrams already read into the batch are invisible to poll, so they are checked first.
  if (inNext_ < inCount_) return true;
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  // A negative timeout would make poll wait without end; here it becomes 0.
  const int n = poll(fds, wakeFd_ >= 0 ? 2 : 1, std::max(timeoutMs, 0));
  if (n <= 0) return false;
  if (fds[1].revents & POLLIN) {
    // Reading resets the eventfd's counter; otherwise the next poll would return at once. A wake
    // without socket activity makes Wait return false.
    uint64_t count = 0;
    [[maybe_unused]] ssize_t r = read(wakeFd_, &count, sizeof count);
  }
  // An error waiting on the socket is ENet's to read (and clear), like a datagram.
  return (fds[0].revents & (POLLIN | POLLERR)) != 0;
}

void BatchedUdpSocket::Wake() {
  // The eventfd adds up writes, so several wakes before a Wait end just one, and a wake that comes
  // before the Wait is not lost.
  const uint64_t one = 1;
  if (wakeFd_ >= 0) {
    [[maybe_unused]] ssize_t r = write(wakeFd_, &one, sizeof one);
  }
}

}  // namespace server::rooms

// libenet's platform functions, as libenet calls them: a served socket goes through its batch.
extern "C" int enet_socket_send(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers,
                                size_t bufferCount) {
  // On Unix an ENetBuffer has the layout of an iovec, a pointer and then a length, which the cast
  // relies on.
  if (auto* batch = server::rooms::Served(socket); batch && address)
    return batch->Send(address->host, address->port, reinterpret_cast<const iovec*>(buffers), bufferCount);
  const auto next = server::rooms::LibenetSend();
  return next ? next(socket, address, buffers, bufferCount) : -1;
}

extern "C" int enet_socket_receive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers, size_t bufferCount) {
  if (auto* batch = server::rooms::Served(socket); batch && address)
    return batch->Receive(address->host, address->port, reinterpret_cast<const iovec*>(buffers), bufferCount);
  const auto next = server::rooms::LibenetReceive();
  return next ? next(socket, address, buffers, bufferCount) : -1;
}
